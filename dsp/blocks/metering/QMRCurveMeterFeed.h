#pragma once

#include "dsp/blocks/base/QMRAudioBuffer.h"
#include "dsp/blocks/delays/QMRMovingAverage.h"

#include <cstdint>

// Turns a chain's input and output into decimated (input level, output
// level) pairs and block peaks for the soft-clip meter. Measure the input
// side first, then the output side.
class QMRCurveMeterFeed
{
public:
    QMRCurveMeterFeed (uint32_t blockSize, uint32_t numChannels, double sampleRate);

    void measureBlockLevel (const QMRAudioBuffer<float>& block, unsigned n, bool outputSide) noexcept;

    uint32_t step;
    uint32_t stepsPerBlock;
    QMRMovingAverage inputAverage;
    QMRMovingAverage outputAverage;
    uint32_t count = 0;
    QMRAudioBuffer<float> scratch;
    QMRAudioBuffer<float> levels;
    QMRAudioBuffer<float> points;
    float inputPeak = 0.0f;
    float outputPeak = 0.0f;
    int32_t phase;
};
