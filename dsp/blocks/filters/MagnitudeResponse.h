#pragma once

#include "dsp/blocks/filters/QMRBiquadCoefficients.h"
#include "dsp/vector/QMRArray.h"

#include <cstdint>
#include <vector>

// |H(e^jw)| of a cascade of sections on a fixed frequency grid, with the
// trigonometric terms of every grid point computed once.
class MagnitudeResponse
{
public:
    // Grid frequencies are floored at 0.1 Hz.
    MagnitudeResponse (const double* gridFrequencies, unsigned count, double sampleRate, unsigned maxSections);

    // out[k] = product over sections of |num(e^-jw)| / |den(e^-jw)|.
    void magnitude (double* out, const QMRBiquadCoefficients* sections, unsigned numSections);
    // Designs at this object's rate, then magnitude.
    void designAndMagnitude (double* out, double freq, double gainDb, double Q, unsigned order, int type);
    // Linear blend between the magnitudes of the two neighbouring integer orders.
    void fractionalOrderMagnitude (double* out, double freq, double gainDb, double Q, double order, int type);

    uint32_t count = 0;
    double sampleRate = 0.0;
    QMRArray<double> frequencies;
    QMRArray<double> cosW, sinW, cos2W, sin2W;
    QMRArray<double> work0, work1, work2;
    std::vector<QMRBiquadCoefficients> design;
    unsigned lastSections = 0;
};
