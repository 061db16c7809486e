/*
 * Accumulates the gains of successive stages as a running product per channel. reset() starts the
 * product at one; each stage then multiplies in either a ready gain signal or the ratio of its
 * output to its input. Both routes convert to float in scratch arrays shared by all channels, so
 * calls on one object must not overlap.
 */
#include "dsp/chain/common/QMRGainMeterBuffer.h"

#include "dsp/vector/vQMR_clones.h"
#include "dsp/vector/vQMR_simd.h"

#include <algorithm>
#include <cmath>

namespace
{
void toFloat (const double* in, float* out, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        out[i] = static_cast<float> (in[i]);
}
} // namespace

QMRGainMeterBuffer::QMRGainMeterBuffer (unsigned blockSize, unsigned numChannels)
    : scratch (std::max (blockSize, 1u)),
      scratch2 (std::max (blockSize, 1u)),
      gain (numChannels)
{
    gain.setSize (std::max (blockSize, 1u));
    reset();
}

void QMRGainMeterBuffer::reset()
{
    // The whole stride is set to one, so samples beyond a shorter block also read as unity gain.
    for (uint32_t c = 0; c < gain.numChannels; ++c)
        vQMR_simd->fillFloat (gain.channels[c], 1.0f, gain.channelStride);
}

void QMRGainMeterBuffer::multiplyBy (const QMRAudioBuffer<double>& g, unsigned n)
{
    // Longer blocks are cut to the scratch size, leaving the gain beyond it unchanged.
    n = std::min<unsigned> (n, scratch.size());
    const auto count = std::min (g.numChannels, gain.numChannels);
    for (uint32_t c = 0; c < count; ++c)
    {
        toFloat (g.channels[c], scratch.data(), n);
        vQMR_simd->multiplyInPlaceFloat (scratch.data(), gain.channels[c], n);
    }
}

vQMR_CLONES void QMRGainMeterBuffer::multiplyByRatio (const double* wet, const double* dry, unsigned n,
                                                      unsigned channel)
{
    if (channel >= gain.numChannels)
        return;
    n = std::min<unsigned> (n, scratch.size());
    float* a = scratch.data();
    float* b = scratch2.data();
    toFloat (wet, a, n);
    toFloat (dry, b, n);
    vQMR_simd->absFloat (a, a, n);
    vQMR_simd->absFloat (b, b, n);
    constexpr float floorValue = 1e-6f;
    for (unsigned i = 0; i < n; ++i)
    {
        // The floor applies to both sides: silence in and out gives a ratio of 1 and leaves the
        // gain alone, and a silent dry signal cannot cause a division by zero.
        a[i] = std::max (a[i], floorValue);
        b[i] = std::max (b[i], floorValue);
    }
    vQMR_simd->divideFloat (a, b, a, n);
    vQMR_simd->multiplyInPlaceFloat (a, gain.channels[channel], n);
}
