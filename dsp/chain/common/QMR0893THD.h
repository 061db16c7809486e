#pragma once

#include "dsp/blocks/base/QMRAudioBuffer.h"
#include "dsp/blocks/filters/QMRBiquadM.h"

#include <cstdint>

namespace QMR0893DSP
{
// A level follower: 20 Hz high-pass, magnitude, power 0.70710677, gain.
class THD
{
public:
    THD (unsigned numChannels, unsigned blockSize, double sampleRate, float gainDb);

    // Writes channel `channel` of work from data.
    void process (const double* data, unsigned channel, unsigned n);
    void reset();

    float gain;
    QMRAudioBuffer<float> work;
    QMRBiquadM<float> filters;
};
} // namespace QMR0893DSP
