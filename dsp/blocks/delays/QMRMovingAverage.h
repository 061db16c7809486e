#pragma once

#include "dsp/blocks/base/QMRAudioBuffer.h"
#include "dsp/blocks/delays/QMRCircularBuffer.h"

#include <cstdint>
#include <vector>

// The mean over all channels of the last `window` samples, per sample; the
// running sum carries over from block to block.
class QMRMovingAverage
{
public:
    QMRMovingAverage (uint32_t numChannels, uint32_t blockSize, uint32_t window);

    // n <= blockSize samples of in (its first numChannels channels) into out.
    void process (const QMRAudioBuffer<float>& in, float* out, unsigned n) noexcept;
    void clear() noexcept;

    uint32_t numChannels;
    uint32_t window;
    std::vector<const float*> readPointers;
    QMRCircularBuffer<float> history;
    double runningSum = 0.0;
};
