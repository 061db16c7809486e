/*
 * Divides a designed section by den0, leaving first-order coefficients with an implied den0 of 1.
 */
#include "dsp/blocks/filters/FirstOrderCoefs.h"

#include <stdexcept>

FirstOrderCoefs::FirstOrderCoefs (const QMRBiquadCoefficients& s)
{
    // Exact comparison: even a tiny second-order term throws.
    if (s.num2 != 0.0 || s.den2 != 0.0)
        throw std::runtime_error ("FirstOrderCoefs: cannot be constructed from biquad");

    num0 = s.num0 / s.den0;
    num1 = s.num1 / s.den0;
    den1 = s.den1 / s.den0;
}
