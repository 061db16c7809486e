#pragma once

#include "dsp/blocks/delays/QMRDelay.h"
#include "dsp/blocks/resampling/QMRSRCOversampler.h"

#include <cstdint>

namespace QMR0893DSP
{
// The oversampling kit of the non-linear stages: a resampler pair at the
// power-of-two factor that brings the rate nearest to 705.6 kHz, and a dry
// delay of the pair's round-trip latency. The owner drives all three.
template <typename T>
class SatOversampling
{
public:
    SatOversampling (unsigned blockSize, double sampleRate, unsigned numChannels, unsigned dryChannels);

    // 2^round(max(0, log2(705600 / rate))), at least 1.
    static uint32_t factorFor (double sampleRate) noexcept;

    uint32_t getUpsampledBlockSize() const noexcept { return oversampler.up.maxDestLength; }
    int32_t getLatency() const noexcept { return oversampler.latency; }

    uint32_t factor;
    QMRSRCOversampler oversampler;
    QMRDelay<double> dryDelay;
};

extern template class SatOversampling<float>;
} // namespace QMR0893DSP
