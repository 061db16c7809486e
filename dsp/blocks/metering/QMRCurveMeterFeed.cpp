/*
 * Reduces two sides of a signal to peaks and sparse level pairs. Each call rectifies a copy of the
 * block, takes the highest channel peak and feeds a moving average. The output call then samples
 * both level lines at the same positions, so the input call must come first with the same n.
 */
#include "dsp/blocks/metering/QMRCurveMeterFeed.h"

#include "platform/ipp/ipps.h"

#include <algorithm>
#include <cmath>

namespace
{
uint32_t decimationStep (double sampleRate)
{
    // A tenth of a millisecond in samples, rounded up: 4.41 becomes 5 at 44100 Hz. The minimum of
    // 1 keeps the decimation loop advancing.
    return std::max<uint32_t> (1, static_cast<uint32_t> (std::ceil (sampleRate / 1000.0 * 0.1)));
}
} // namespace

QMRCurveMeterFeed::QMRCurveMeterFeed (uint32_t blockSize, uint32_t numChannels, double sampleRate)
    : step (decimationStep (sampleRate)),
      stepsPerBlock (static_cast<uint32_t> (std::ceil (static_cast<float> (blockSize) / static_cast<float> (step)))),
      inputAverage (numChannels, blockSize, step),
      outputAverage (numChannels, blockSize, step),
      scratch (numChannels),
      levels (2),
      points (2),
      phase (static_cast<int32_t> (step))
{
    scratch.setSize (blockSize);
    levels.setSize (blockSize);
    points.setSize (blockSize);
}

void QMRCurveMeterFeed::measureBlockLevel (const QMRAudioBuffer<float>& block, unsigned n, bool outputSide) noexcept
{
    n = std::min (n, scratch.numSamples);
    if (n == 0)
        return;
    scratch.copyFrom (block, n);
    float peak = 0.0f;
    for (uint32_t c = 0; c < scratch.numChannels; ++c)
    {
        ippsAbs_32f (scratch.channels[c], scratch.channels[c], static_cast<int> (n));
        float channelPeak = 0.0f;
        ippsMax_32f (scratch.channels[c], static_cast<int> (n), &channelPeak);
        peak = c == 0 ? channelPeak : std::max (peak, channelPeak);
    }
    if (! outputSide)
    {
        inputPeak = peak;
        inputAverage.process (scratch, levels.channels[0], n);
        return;
    }
    outputPeak = peak;
    outputAverage.process (scratch, levels.channels[1], n);

    count = 0;
    int32_t i = phase;
    for (; i < static_cast<int32_t> (n); i += static_cast<int32_t> (step))
    {
        points.channels[0][count] = levels.channels[0][i];
        points.channels[1][count] = levels.channels[1][i];
        ++count;
    }
    // Carries the spacing across blocks: with step 5, phase 5 and n = 512 the last point is at
    // 510, i ends at 515 and the next block starts at 3.
    phase = i - static_cast<int32_t> (n);
}
