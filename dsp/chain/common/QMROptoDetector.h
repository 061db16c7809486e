#pragma once

#include "dsp/blocks/base/QMRAudioBuffer.h"

#include <cstdint>
#include <vector>

// Per-channel gain computer of the opto compressor: a limiter towards the
// threshold whose attack and release times shorten as the target gain
// deepens. The level buffer is the input and, after process, the gain.
template <typename T>
class QMROptoDetector
{
public:
    QMROptoDetector (double sampleRate, unsigned numChannels, unsigned blockSize);

    // Overwrites the first n samples of the processed level channels with
    // the gain; linked, every channel receives channel 0's gain.
    void process (unsigned n);
    void resetState();

    T sampleRate;
    uint32_t numChannels;
    bool linked = false;
    T weight = T (0);
    std::vector<double> state;
    T threshold = T (1);
    T knee = T (1);
    QMRAudioBuffer<T> level;
    QMRAudioBuffer<T> shaped;
    T attackBase = T (0.013);
    T attackMin = T (0.00025);
    T releaseBase = T (0.295);
    T releaseMin = T (0.0025);

private:
    void processChannel (unsigned c, unsigned n);
};

extern template class QMROptoDetector<float>;
extern template class QMROptoDetector<double>;
