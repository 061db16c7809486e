/*
 * Chooses an oversampling factor, builds the resampler pair with it and sizes a dry delay to the
 * pair's latency, so that dry and processed signals can line up.
 */
#include "dsp/chain/common/QMR0893SatOversampling.h"

#include <algorithm>
#include <cmath>

namespace QMR0893DSP
{
template <typename T>
uint32_t SatOversampling<T>::factorFor (double sampleRate) noexcept
{
    if (! (sampleRate > 0.0))
        return 1;
    // Rounding happens in octaves: 48000 gives 3.88, so 4 octaves and factor 16, while 192000
    // gives 1.88 and factor 4.
    const double octaves = std::round (std::max (0.0, std::log2 (705600.0 / sampleRate)));
    return std::max<uint32_t> (1u, static_cast<uint32_t> (std::ldexp (1.0, static_cast<int> (octaves))));
}

template <typename T>
SatOversampling<T>::SatOversampling (unsigned blockSize, double sampleRate, unsigned numChannels, unsigned dryChannels)
    : factor (factorFor (sampleRate)),
      oversampler (blockSize, sampleRate, numChannels, factor, 8)
{
    const auto latency = static_cast<uint32_t> (std::max (0, oversampler.latency));
    dryDelay.allocate (dryChannels, blockSize, latency);
    dryDelay.extraDelay = latency;
}

template class SatOversampling<float>;
} // namespace QMR0893DSP
