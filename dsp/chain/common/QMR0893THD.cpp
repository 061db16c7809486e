/*
 * Turns each channel into a compressed level signal, left in work for the owner to read. Filter
 * state carries over between blocks, so a channel's blocks must arrive in order until reset()
 * clears both.
 */
#include "dsp/chain/common/QMR0893THD.h"

#include "dsp/blocks/filters/QMRBiquadCoefficients.h"

#include <algorithm>
#include <cmath>

namespace QMR0893DSP
{
THD::THD (unsigned numChannels, unsigned blockSize, double sampleRate, float gainDb)
    : gain (std::pow (10.0f, gainDb / 20.0f)),
      work (numChannels),
      filters (numChannels, blockSize, sampleRate)
{
    work.setSize (blockSize);
    for (unsigned c = 0; c < numChannels; ++c)
    {
        filters[c].clearSections();
        filters[c].appendDesign (20.0, 0.0, 0.0, 2.0, butterworthHighPass, false);
    }
}

void THD::process (const double* data, unsigned channel, unsigned n)
{
    if (channel >= work.numChannels)
        return;
    float* w = work.channels[channel];
    for (unsigned i = 0; i < n; ++i)
        w[i] = static_cast<float> (data[i]);
    filters[channel].process (w, n);
    for (unsigned i = 0; i < n; ++i)
    {
        const float a = std::abs (w[i]);
        // The power is taken as exp(p * log(a)), so 0.25 becomes about 0.375 before the gain. Zero
        // skips the logarithm and yields zero.
        w[i] = (a > 0.0f ? std::exp (0.70710677f * std::log (a)) : 0.0f) * gain;
    }
}

void THD::reset()
{
    filters.reset();
    work.clear (work.channelStride);
}
} // namespace QMR0893DSP
