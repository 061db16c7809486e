/*
 * Bodies of the one-value helpers, which share no state: the absolute value edits the bit pattern,
 * the others multiply or call the maths library.
 */
#include "dsp/vector/QMRScalarMath.h"

#include <cmath>
#include <cstdint>
#include <cstring>

double scalarAbsDouble (double x)
{
    uint64_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    // Bit 63 is the sign of a double, so -2.5 becomes 2.5 with the other bits untouched.
    bits &= ~(uint64_t (1) << 63);
    std::memcpy (&x, &bits, sizeof bits);
    return x;
}

double scalarLogDouble (double x)
{
    return std::log (x);
}

double scalarSqrtDouble (double x)
{
    return std::sqrt (x);
}

float scalarSquareFloat (float x)
{
    return x * x;
}

double scalarSquareDouble (double x)
{
    return x * x;
}

double scalarRoundDouble (double x)
{
    return std::round (x);
}
