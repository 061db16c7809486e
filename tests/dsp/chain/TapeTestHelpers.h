#pragma once

#include "dsp/blocks/base/QMRAbstractDSP.h"
#include "dsp/blocks/base/QMRAudioBuffer.h"

#include <cmath>
#include <vector>

// Shared helpers of the wow and tape stage tests.
namespace tape_test
{
inline QMRAbstractDSP::HostConfig stereoConfig (double fs, int blockSize = 512)
{
    QMRAbstractDSP::HostConfig c;
    c.blockSize = blockSize;
    c.sampleRate = fs;
    c.numInputs = 2;
    c.numOutputs = 2;
    return c;
}

inline QMRAudioBuffer<double> makeBuffer (unsigned channels, unsigned n)
{
    QMRAudioBuffer<double> b (channels);
    b.setSize (n);
    b.numSamples = n;
    return b;
}

// Frequencies between successive rising zero crossings, with the time (in
// samples) of each estimate.
struct FrequencyTrack
{
    std::vector<double> time;
    std::vector<double> hz;
};

inline FrequencyTrack trackFrequency (const std::vector<double>& x, double fs, size_t from = 0)
{
    FrequencyTrack t;
    double last = -1.0;
    for (size_t i = std::max<size_t> (from, 1); i < x.size(); ++i)
        if (x[i - 1] < 0.0 && x[i] >= 0.0)
        {
            const double crossing = (i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (last >= 0.0)
            {
                t.time.push_back (0.5 * (crossing + last));
                t.hz.push_back (fs / (crossing - last));
            }
            last = crossing;
        }
    return t;
}
} // namespace tape_test
