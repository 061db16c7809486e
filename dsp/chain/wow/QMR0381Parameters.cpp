/*
 * Holds the legal range of each wow-and-flutter parameter, and turns a plain value into its
 * position on a 0 .. 1 scale or into a permitted value. Both functions keep no state and pick
 * their rule by index. Table rows stand in index order, so ranges[i] is the row whose first field
 * is i. The conversions do not read the table: their constants repeat its bounds, so a changed
 * minimum or maximum must be carried into the switch too.
 */
#include "dsp/chain/wow/QMR0381Parameters.h"

#include <cmath>

// index, min, max, default, grid, large, small, significantDigits, noDigitScaling, finerBelowTen,
// divisor, name, finerBelowOne, powerOfTwoSteps, finerBelowOneToo
const std::array<TKVParameterRange, QMR0381Parameters::numParameters> QMR0381Parameters::ranges = { {
    { 0, 0.0f, 1.0f, 1.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "power", false, false, false },
    { 1, 0.0f, 1.0f, 0.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "rm", false, false, false },
    { 2, 0.1f, 20.0f, 0.55f, { 1, 100 }, { 1, 1 }, { 1, 10 }, true, false, false, -1.0f, "wfs", false, false, false },
    { 3, 0.0f, 15.0f, 6.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "n", false, false, false },
    { 4, 30.0f, 300.0f, 120.0f, { 1, 10 }, { 10, 1 }, { 1, 1 }, false, false, false, -1.0f, "tmp", false, false, false },
    { 5, 0.0f, 1.0f, 1.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "ts", false, false, false },
    { 6, 0.0f, 100.0f, 15.0f, { 1, 1 }, { 10, 1 }, { 1, 1 }, false, false, true, -1.0f, "a", false, false, false },
    { 7, 0.0f, 8.0f, 0.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "am", false, false, false },
    { 8, 0.0f, 100.0f, 0.0f, { 1, 1 }, { 10, 1 }, { 1, 1 }, false, false, false, -1.0f, "s", false, false, false },
    { 9, 0.0f, 100.0f, 100.0f, { 1, 1 }, { 10, 1 }, { 1, 1 }, false, false, false, -1.0f, "wd", false, false, false },
    { 10, 0.0f, 1.0f, 1.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "aoo", false, false, false },
    { 11, 0.0f, 200.0f, 100.0f, { 1, 1 }, { 10, 1 }, { 1, 1 }, false, false, false, -1.0f, "aco", false, false, false },
    { 12, 0.0f, 200.0f, 100.0f, { 1, 1 }, { 10, 1 }, { 1, 1 }, false, false, false, -1.0f, "asa", false, false, false },
    { 13, 0.0f, 2.0f, 0.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "amo", false, false, false },
    { 14, -24.0f, 12.0f, 0.0f, { 1, 10 }, { 3, 1 }, { 1, 2 }, false, false, false, -1.0f, "ig", false, false, false },
    { 15, -24.0f, 12.0f, 0.0f, { 1, 10 }, { 3, 1 }, { 1, 2 }, false, false, false, -1.0f, "og", false, false, false },
    { 16, 0.0f, 360.0f, 0.0f, { 1, 1 }, { 15, 1 }, { 1, 1 }, false, false, false, -1.0f, "sp", false, false, false },
    { 17, 0.0f, 360.0f, 0.0f, { 1, 1 }, { 15, 1 }, { 1, 1 }, false, false, false, -1.0f, "po", false, false, false },
    { 18, 0.0f, 100.0f, 50.0f, { 1, 1 }, { 10, 1 }, { 1, 1 }, false, false, true, -1.0f, "fa", false, false, false },
    { 19, -96.0f, 24.0f, -6.0f, { 1, 10 }, { 3, 1 }, { 1, 2 }, false, false, false, -1.0f, "ang", false, false, false },
    { 20, 0.0f, 1.0f, 0.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "hq", false, false, false },
    { 21, 0.0f, 7.0f, 0.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "rmo", false, false, false },
    { 22, 0.1f, 10.0f, 1.0f, { 1, 100 }, { 1, 1 }, { 1, 100 }, true, false, false, -1.0f, "rsp", false, false, false },
    { 23, 0.0f, 200.0f, 100.0f, { 1, 1 }, { 10, 1 }, { 1, 1 }, false, false, false, -1.0f, "ram", false, false, false },
    { 24, 25.0f, 200.0f, 100.0f, { 1, 1 }, { 10, 1 }, { 1, 1 }, false, false, false, -1.0f, "rsm", false, false, false },
    { 25, 0.0f, 500.0f, 0.0f, { 1, 1 }, { 50, 1 }, { 1, 1 }, false, false, false, -1.0f, "wdly", false, false, false },
    { 26, 0.0f, 9999.0f, 0.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "rsd", false, false, false },
    { 27, -30.0f, 30.0f, 0.0f, { 1, 10 }, { 3, 1 }, { 1, 2 }, false, false, false, -1.0f, "ppig", false, false, false },
    { 28, -30.0f, 30.0f, 0.0f, { 1, 10 }, { 3, 1 }, { 1, 2 }, false, false, false, -1.0f, "ppog", false, false, false },
} };

// The table's minimum maps to 0 and its maximum to 1. x is not clamped, so a value outside the
// range can give a result outside 0 .. 1. In the two std::pow curves a value below the minimum
// makes a negative base, which yields NaN.
float QMR0381Parameters::convertTo0to1 (unsigned index, float x) noexcept
{
    switch (index)
    {
        // These ranges already run from 0 to 1, so the value is its own position.
        case 0:
        case 1:
        case 5:
        case 10:
        case 20: return x;
        // 19.9 is 20 - 0.1; the default 0.55 gives 0.45 / 19.9, about 0.023.
        case 2: return (x - 0.1f) / 19.9f;
        case 3: return x / 15.0f;
        // A curve that puts 120 in the middle: 30 gives 0 / 270 = 0, 120 gives 180 / 360 = 0.5 and
        // 300 gives 540 / 540 = 1. A straight line would put 120 at one third.
        case 4: return (2.0f * x - 60.0f) / (x + 240.0f);
        case 6:
        case 8:
        case 9:
        case 18: return x / 100.0f;
        case 7: return x / 8.0f;
        case 11:
        case 12:
        case 23: return x / 200.0f;
        case 13: return x / 2.0f;
        case 14:
        // The range reaches twice as far below zero as above it, so 0 lands at 24 / 36, two thirds
        // up.
        case 15: return (x + 24.0f) / 36.0f;
        case 16:
        case 17: return x / 360.0f;
        case 19: return (x + 96.0f) / 120.0f;
        case 21: return x / 7.0f;
        // The exponent puts the default 1.0 at half: 0.9 / 9.9 is 1 / 11, and that to the power
        // 0.289 is 0.5.
        case 22: return std::pow ((x - 0.1f) / 9.9f, 0.28906482f);
        case 24: return (x - 25.0f) / 175.0f;
        // Here 100 sits at half: 100 / 500 = 0.2, and 0.2 to the power 0.4307 is 0.5.
        case 25: return std::pow (x / 500.0f, 0.43067655f);
        case 26: return x / 9999.0f;
        case 27:
        case 28: return (x + 30.0f) / 60.0f;
        default: return 0.0f;
    }
}

float QMR0381Parameters::snapToLegalValue (unsigned index, float x) noexcept
{
    // Tested before the table is touched, because operator[] of std::array does not check its
    // index.
    if (index >= numParameters)
        return 0.0f;
    // The leading :: is needed: inside the struct the bare name finds the two-argument member,
    // which hides this three-argument function.
    return ::snapToLegalValue (ranges[index], x, StepGranularity::Grid);
}
