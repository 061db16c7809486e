#pragma once

#include "dsp/blocks/base/QMRAudioBuffer.h"
#include "dsp/vector/QMRArray.h"

#include <cstdint>

// Per-channel gain blocks that the gain-reduction meters read: stages
// multiply their gains into it; the owner resets it to unity per use.
class QMRGainMeterBuffer
{
public:
    QMRGainMeterBuffer (unsigned blockSize, unsigned numChannels);

    void reset();
    // Channels beyond either buffer's channel count are left out.
    void multiplyBy (const QMRAudioBuffer<double>& g, unsigned n);
    // gain[channel] *= max(|wet|, 1e-6) / max(|dry|, 1e-6), in float.
    void multiplyByRatio (const double* wet, const double* dry, unsigned n, unsigned channel);

    QMRArray<float> scratch;
    QMRArray<float> scratch2;
    QMRAudioBuffer<float> gain;
    bool enabled = false;
};
