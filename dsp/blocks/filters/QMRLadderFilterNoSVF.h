/*
 * A ladder variant that supplies only its own block loop and parameter update, and inherits its
 * constructors and everything else.
 */
#pragma once

#include "dsp/blocks/filters/QMRLadderFilterBase.h"

// The ladder without the state-variable section.
class QMRLadderFilterNoSVF : public QMRLadderFilterBase
{
public:
    using QMRLadderFilterBase::QMRLadderFilterBase;
    ~QMRLadderFilterNoSVF() override;

    void process (QMRAudioBuffer<double>& buffer, unsigned n) override;
    void setParameters (double freq, double gainDb, double slope) override;
};
