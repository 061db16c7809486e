#pragma once

#include "dsp/blocks/filters/QMRBiquadCoefficients.h"

// A first-order section taken from a designed section with num2 = den2 = 0,
// normalised by den0.
struct FirstOrderCoefs
{
    // Throws std::runtime_error when the section is second-order.
    explicit FirstOrderCoefs (const QMRBiquadCoefficients& section);

    double num0 = 1.0;
    double num1 = 0.0;
    double den1 = 0.0;
};
