/*
 * Computes a moving mean over time and channels at a cost that does not grow with the window.
 * process stores the block, then adds each entering sample to the running sum and subtracts the
 * one leaving the window.
 */
#include "dsp/blocks/delays/QMRMovingAverage.h"

#include "dsp/vector/vQMR_simd.h"

#include <algorithm>

QMRMovingAverage::QMRMovingAverage (uint32_t channels, uint32_t blockSize, uint32_t w)
    : numChannels (channels),
      window (w),
      readPointers (channels, nullptr),
      history (channels, blockSize + w, true)
{
    history.clear();
}

void QMRMovingAverage::clear() noexcept
{
    // Sum and history go together: clearing one alone would leave a constant error in every later
    // mean.
    history.clear();
    runningSum = 0.0;
}

void QMRMovingAverage::process (const QMRAudioBuffer<float>& in, float* out, unsigned n) noexcept
{
    // On such input neither out nor the history changes.
    if (n == 0 || numChannels == 0 || in.numChannels < numChannels)
        return;
    history.write (in.channels.data(), 0, n);

    // The newest block starts at the last write; the samples `window` places
    // before it start `window` earlier, both read as contiguous runs.
    const uint32_t newest = history.lastWriteStart;
    const uint32_t oldest = history.startOfRunBeforeLastWrite (window);
    for (uint32_t c = 0; c < numChannels; ++c)
        readPointers[c] = history.channelData[c].data() + newest;

    for (unsigned j = 0; j < n; ++j)
    {
        // Summed in double, since rounding errors stay in the carried sum.
        double delta = 0.0;
        for (uint32_t c = 0; c < numChannels; ++c)
        {
            const float* data = history.channelData[c].data();
            delta += static_cast<double> (data[newest + j]) - static_cast<double> (data[oldest + j]);
        }
        runningSum += delta;
        out[j] = static_cast<float> (runningSum);
    }
    // A window of 4 over 2 channels divides by 8.
    vQMR_simd->divideByScalarFloat (out, static_cast<float> (window * numChannels), out, n);
}
