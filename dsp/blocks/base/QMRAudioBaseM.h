#pragma once

#include "dsp/blocks/base/QMRAudioBase.h"

// A block with a channel count as well.
class QMRAudioBaseM : public QMRAudioBase
{
public:
    explicit QMRAudioBaseM (const QMRAudioParams& params);
    ~QMRAudioBaseM() override;

    void reset() override;

    uint32_t numChannels = 0;
};
