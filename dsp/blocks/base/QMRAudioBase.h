#pragma once

#include "dsp/blocks/base/QMRAudioParams.h"
#include "dsp/blocks/base/QMRResettable.h"

// A block with a largest block size and a sample rate.
class QMRAudioBase : public QMRResettable
{
public:
    explicit QMRAudioBase (const QMRAudioParams& params);
    QMRAudioBase (uint32_t blockSize, double sampleRate, std::shared_ptr<QMRResetter> resetter = nullptr);
    ~QMRAudioBase() override;

    void reset() override;

    uint32_t blockSize = 0;
    double sampleRate = 0.0;
};
