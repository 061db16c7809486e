#pragma once

#include "dsp/blocks/base/QMRAbstractDSP.h"
#include "dsp/blocks/delays/QMRDelay.h"

// Stands in for the product chain until it exists: the product's parameter
// slots, a fixed latency and a fixed gain on every output channel.
class QMRStandInDSP : public QMRAbstractDSP
{
public:
    static constexpr uint32_t defaultLatency = 64;
    static constexpr float defaultGain = 0.5f;

    QMRStandInDSP (const HostConfig& config, unsigned oversamplingFactor, uint32_t latency = defaultLatency,
                   float gain = defaultGain);
    ~QMRStandInDSP() override;

    void process (const QMRAudioBuffer<float>& in, QMRAudioBuffer<float>& out, const QMRAudioBuffer<float>* sidechain,
                  unsigned n, bool reserved) override;
    void reset() override;

    const uint32_t latency;
    const float gain;

private:
    QMRDelay<float> delay;
};
