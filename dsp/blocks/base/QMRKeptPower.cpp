/*
 * Keeps the last power, so that std::pow runs only on changed input.
 */
#include "dsp/blocks/base/QMRKeptPower.h"

#include <cmath>

double QMRKeptPower::operator() (double base, double exponent) noexcept
{
    // x starts as NaN, which is unequal to everything, so the first call computes; -0.0 == 0.0
    // holds, so the sign needs its own test.
    if (base != x || exponent != y || std::signbit (base) != std::signbit (x))
    {
        x = base;
        y = exponent;
        value = std::pow (base, exponent);
    }
    return value;
}
