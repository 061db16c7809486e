#pragma once

#include "dsp/blocks/QMRAbstractDSP.h"

// The product chain's stand-in: passes its input through unchanged, with
// the product's parameter slots, no latency and no meters of its own.
class QMRPassThroughDSP : public QMRAbstractDSP
{
public:
    QMRPassThroughDSP (const HostConfig& config, unsigned oversamplingFactor);
    ~QMRPassThroughDSP() override;

    void process (const QMRAudioBuffer<float>& in, QMRAudioBuffer<float>& out, const QMRAudioBuffer<float>* sidechain,
                  unsigned n, bool flag) override;
};
