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
// Audio thread only, after construction.
class QMR0526TapeLevelModulator
{
public:
    QMR0526TapeLevelModulator (uint32_t blockSize, double sampleRate, uint32_t numChannels);

    // In place; n up to the block size.
    void process (QMRAudioBuffer<double>& x, unsigned n);
    // Both filters reset, inactive.
    void resetFilters();

    // The gain curve in dB and its knee position for a level x.
    static double curve (double x, double threshold, double slope, double& knee) noexcept;

    // The curve's terms of a block, per sample, from the walk's positions.
    struct CurveTerms
    {
        explicit CurveTerms (uint32_t blockSize);
        QMRArray<double> threshold, slope, span, c2, c1, c0, offset;
    };
    // The terms for n positions of the walk (offset and range as members).
    static void curveTerms (const double* position, double offset, double range, CurveTerms& terms,
                            unsigned n) noexcept;
    // For n levels in ln units: the knee and the target gain in ln units,
    // as curve() gives them for the level in dB.
    static void curveGains (const double* lnLevel, const CurveTerms& terms, double* knee, double* lnGain,
                            unsigned n) noexcept;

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
    // Per channel of a pair, the level follower's rise coefficients of a
    // block, then its fall ones.
    uint32_t coefficientStride;
    QMRArray<double> coefficientBlock;

private:
    // The walk's positions of a block, in order.
    void walk (unsigned n);
    // The follower's coefficients from the knee into up: m rise then m
    // fall values; m is 1 while the knee rests, else n.
    unsigned followerCoefficients (const double* knee, unsigned n, double* up);

    // One channel's level follower over a block: gain[i] becomes the
    // smoothed target minus 1.
    struct Follower
    {
        double s;
        const double* up;
        const double* down;
        size_t stride;
        double* gain;

        void step (unsigned i) noexcept
        {
            const double b = gain[i];
            s = b + (s - b) * (s < b ? up[i * stride] : down[i * stride]);
            gain[i] = s - 1.0;
        }
    };

    QMRArray<double> positionBlock;
    CurveTerms terms;
};
