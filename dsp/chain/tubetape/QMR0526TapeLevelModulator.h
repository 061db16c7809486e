#pragma once

#include "core/base/QMRRandom.h"
#include "dsp/blocks/base/QMRAudioBuffer.h"
#include "dsp/blocks/filters/QMRBiquadM.h"
#include "dsp/blocks/delays/QMREasingFloat.h"
#include "dsp/vector/QMRArray.h"

#include <cstdint>
#include <vector>

// Random level modulation of the tape stage: a level-dependent gain curve
// whose threshold and slope wander with a bounded random walk.
class QMR0526TapeLevelModulator
{
public:
    QMR0526TapeLevelModulator (uint32_t blockSize, double sampleRate, uint32_t numChannels);

    void process (QMRAudioBuffer<double>& x, unsigned n);
    // Both filters reset, inactive.
    void resetFilters();

    // The gain curve in dB and its knee position for a level x.
    static double curve (double x, double threshold, double slope, double& knee) noexcept;

    double sampleRate;
    double offset = 0.0;
    double range = 0.0;
    bool active = false;
    QMRRandom random;
    double position = 0.0;
    double lower = 0.0;
    double upper = 1.0;
    double step;
    QMRAudioBuffer<double> gainBlock, kneeBlock;
    std::vector<double> smoothed;
    QMRAudioBuffer<double> level;
    QMRBiquadM<double> detectFilter;
    QMRBiquadM<double> smoothFilter;
    QMREasingFloat<double> depth;
    // The level follower's rise and fall coefficients of a block.
    QMRArray<double> upBlock, downBlock;
};
