/*
 * Sets up two converters back to back and adds up their delay. The upward one comes first because
 * its largest output block is the largest input block of the downward one.
 */
#include "dsp/blocks/resampling/QMRSRCOversampler.h"

QMRSRCOversampler::QMRSRCOversampler (unsigned maxBlockSize, double sampleRate, unsigned numChannels, unsigned factor,
                                      int quality)
{
    const uint32_t maxIn = maxBlockSize;
    const double high = static_cast<double> (factor) * sampleRate;
    up.setup (sampleRate, &maxIn, high, numChannels, static_cast<uint32_t> (quality));
    const uint32_t maxUp = up.maxDestLength;
    down.setup (high, &maxUp, sampleRate, numChannels, static_cast<uint32_t> (quality));
    const auto upLatency = static_cast<int32_t> (up.getLatency());
    // The upward delay is counted at the high rate, so it is divided by the factor: 52 samples at
    // factor 4 plus 13 downward give 26.
    latency = upLatency / static_cast<int32_t> (factor == 0 ? 1u : factor) + static_cast<int32_t> (down.getLatency());
}
