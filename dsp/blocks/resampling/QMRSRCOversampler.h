#pragma once

#include "dsp/blocks/resampling/QMRSRC.h"

#include <cstdint>

// A matched pair of converters: up to factor x the sample rate and back,
// with the summed latency of both at the base rate. The owner drives up and
// down directly.
class QMRSRCOversampler
{
public:
    QMRSRCOversampler (unsigned maxBlockSize, double sampleRate, unsigned numChannels, unsigned factor, int quality);

    QMRSRC up;
    QMRSRC down;
    int32_t latency = 0;
};
