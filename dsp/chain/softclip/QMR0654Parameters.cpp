/*
 * Holds the range table of the forty parameters and two functions on plain values: one maps a
 * value to its position from 0 to 1, the other brings it onto the parameter's grid and into its
 * range. A parameter's index is its place in the table, so the rows must stay in the order of the
 * Index enum. Only the snapping reads the table. The mapping has the bounds written out again in
 * its switch and in the three curve helpers, so a changed bound has to be changed in both places.
 * Nothing here keeps state, so the calls need no order.
 */
#include "dsp/chain/softclip/QMR0654Parameters.h"

#include <cmath>

// index, min, max, default, grid, large, small, significantDigits, noDigitScaling, finerBelowTen,
// divisor, name, finerBelowOne, powerOfTwoSteps, finerBelowOneToo
const std::array<TKVParameterRange, QMR0654Parameters::numParameters> QMR0654Parameters::ranges = { {
    { 0, 0.0f, 1.0f, 1.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "power", false, false, false },
    { 1, 0.0f, 2.0f, 0.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "vumm", false, false, false },
    { 2, -20.0f, 0.0f, 0.0f, { 1, 10 }, { 3, 1 }, { 1, 2 }, false, false, false, -1.0f, "vumrl", false, false, false },
    { 3, 0.0f, 1.0f, 1.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "scsoo", false, false, false },
    { 4, 0.0f, 3.0f, 0.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "scmo", false, false, false },
    { 5, 0.0f, 200.0f, 100.0f, { 1, 1 }, { 10, 1 }, { 1, 1 }, false, false, false, -1.0f, "scss", false, false, false },
    { 6, 0.0f, 11.0f, 0.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "scr", false, false, false },
    { 7, 0.0f, 1.0f, 1.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "scloo", false, false, false },
    { 8, 0.0f, 1.0f, 1.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "sclbw", false, false, false },
    { 9, 0.0f, 200.0f, 100.0f, { 1, 1 }, { 10, 1 }, { 1, 1 }, false, false, false, -1.0f, "scls", false, false, false },
    { 10, 0.0f, 1.0f, 0.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "sciol", false, false, false },
    { 11, -30.0f, 30.0f, 0.0f, { 1, 10 }, { 3, 1 }, { 1, 2 }, false, false, true, -1.0f, "sci", false, false, false },
    { 12, 0.0f, 200.0f, 100.0f, { 1, 1 }, { 10, 1 }, { 1, 1 }, false, false, false, -1.0f, "scd", false, false, false },
    { 13, 0.0f, 1.0f, 0.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "scgc", false, false, false },
    { 14, 0.0f, 100.0f, 100.0f, { 1, 1 }, { 10, 1 }, { 1, 1 }, false, false, false, -1.0f, "scmx", false, false, false },
    { 15, -30.0f, 30.0f, 0.0f, { 1, 10 }, { 3, 1 }, { 1, 2 }, false, false, true, -1.0f, "sco", false, false, false },
    { 16, 0.0f, 1.0f, 1.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "emfoo", false, false, false },
    { 17, -30.0f, 30.0f, 0.0f, { 1, 10 }, { 3, 2 }, { 1, 2 }, false, false, false, -1.0f, "emtl", false, false, false },
    { 18, 20.0f, 20000.0f, 125.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, true, false, false, -1.0f, "emfl", false, false, false },
    { 19, -24.0f, 24.0f, 0.0f, { 1, 10 }, { 3, 1 }, { 1, 2 }, false, false, false, -1.0f, "emrl", false, false, false },
    { 20, -100.0f, 100.0f, 0.0f, { 1, 1 }, { 10, 1 }, { 1, 1 }, false, false, false, -1.0f, "emsl", false, false, false },
    { 21, 20.0f, 20000.0f, 4000.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, true, false, false, -1.0f, "emfh", false, false, false },
    { 22, -24.0f, 24.0f, 0.0f, { 1, 10 }, { 3, 1 }, { 1, 2 }, false, false, false, -1.0f, "emrh", false, false, false },
    { 23, -100.0f, 100.0f, 0.0f, { 1, 1 }, { 10, 1 }, { 1, 1 }, false, false, false, -1.0f, "emsh", false, false, false },
    { 24, 0.0f, 2.0f, 0.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "emsc", false, false, false },
    { 25, -96.0f, 36.0f, 0.0f, { 1, 10 }, { 3, 1 }, { 1, 2 }, false, false, false, -1.0f, "emtr", false, false, false },
    { 26, 0.0f, 1.0f, 0.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "ems", false, false, false },
    { 27, 0.0f, 1.0f, 0.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "eml", false, false, false },
    { 28, 0.0f, 100.0f, 100.0f, { 1, 1 }, { 10, 1 }, { 1, 1 }, false, false, false, -1.0f, "emb", false, false, false },
    { 29, 0.0f, 2.0f, 1.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "scll", false, false, false },
    { 30, -96.0f, 18.0f, 0.0f, { 1, 10 }, { 3, 1 }, { 1, 2 }, false, false, false, -1.0f, "sclsg", false, false, false },
    { 31, 0.0f, 100.0f, 0.0f, { 1, 1 }, { 10, 1 }, { 1, 1 }, false, false, false, -1.0f, "lfela", false, false, false },
    { 32, -96.0f, 18.0f, 0.0f, { 1, 10 }, { 3, 1 }, { 1, 2 }, false, false, false, -1.0f, "lfelt", false, false, false },
    { 33, 0.0f, 100.0f, 0.0f, { 1, 1 }, { 10, 1 }, { 1, 1 }, false, false, false, -1.0f, "ctrla", false, false, false },
    { 34, -96.0f, 18.0f, 0.0f, { 1, 10 }, { 3, 1 }, { 1, 2 }, false, false, false, -1.0f, "ctrlt", false, false, false },
    { 35, 0.0f, 1.0f, 0.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "ap", false, false, false },
    { 36, 0.0f, 1.0f, 0.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "hq", false, false, false },
    { 37, 0.0f, 1.0f, 0.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "rstm", false, false, false },
    { 38, -30.0f, 30.0f, 0.0f, { 1, 10 }, { 3, 1 }, { 1, 2 }, false, false, false, -1.0f, "ppig", false, false, false },
    { 39, -30.0f, 30.0f, 0.0f, { 1, 10 }, { 3, 1 }, { 1, 2 }, false, false, false, -1.0f, "ppog", false, false, false },
} };

namespace
{
// Logarithmic position between 20 and 20000: 2.9957323 is ln 20 and 0.14476483 is 1 / ln 1000, so
// equal ratios cover equal distances. 20 gives 0, 200 gives 2.302585 x 0.14476483 = 0.3333 and
// 20000 gives 1. x must be above 0 for the logarithm to be finite.
float logCurve (float x) noexcept
{
    return (std::log (x) - 2.9957323f) * 0.14476483f;
}

float splitAt36 (float x) noexcept
{
    // At -96 the power is 10 ^ (-60 / 122.26772) = 0.32305, which the subtraction cancels to 0.
    // Above -96 both factors are negative, so the position is positive and rises with x.
    if (x < -36.0f)
        return (0.32305288f - std::pow (10.0f, (x + 36.0f) / 122.26772f)) * -0.49191433f;
    return (x + 71.94603f) / 107.94603f;
}

// Same shape as splitAt36 for the range -96 to 18, with the joint at -18, where both pieces give
// 0.333. The lower 78 units share the first third of the scale and the upper 36 units the rest.
float splitAt18 (float x) noexcept
{
    if (x < -18.0f)
        return (0.013846124f - std::pow (10.0f, (x + 18.0f) / 41.96545f)) * -0.33767548f;
    // 0 lands on 35.973015 / 53.973015 = 0.6665, the same position it has in splitAt36, and 18 on
    // 1.
    return (x + 35.973015f) / 53.973015f;
}
} // namespace

// The linear cases are (x - min) / (max - min): 12 for emrl gives 36 / 48 = 0.75. The input is not
// limited, so 250 for scss gives 1.25; a caller that needs 0 to 1 has to pass a value within the
// range.
float QMR0654Parameters::convertTo0to1 (unsigned index, float x) noexcept
{
    switch (index)
    {
        case vumm:
        case emsc:
        case scll: return x / 2.0f;
        case vumrl: return (x + 20.0f) / 20.0f;
        case scmo: return x / 3.0f;
        case scss:
        case scls:
        case scd: return x / 200.0f;
        case scr: return x / 11.0f;
        case sci:
        case sco:
        case emtl:
        case ppig:
        case ppog: return (x + 30.0f) / 60.0f;
        case scmx:
        case emb:
        case lfela:
        case ctrla: return x / 100.0f;
        case emfl:
        case emfh: return logCurve (x);
        case emrl:
        case emrh: return (x + 24.0f) / 48.0f;
        case emsl:
        case emsh: return (x + 100.0f) / 200.0f;
        case emtr: return splitAt36 (x);
        case sclsg:
        case lfelt:
        case ctrlt: return splitAt18 (x);
        // The parameters without a case already run from 0 to 1, so x is its own position. A new
        // parameter with other bounds needs a case, or it comes out unscaled.
        default: return index < numParameters ? x : 0.0f;
    }
}

float QMR0654Parameters::snapToLegalValue (unsigned index, float x) noexcept
{
    // The [] of std::array does not check its index, so this has to come before the table is read.
    if (index >= numParameters)
        return 0.0f;
    // The leading :: reaches the free function; without it the name would find this member, which
    // takes an index and not a range.
    return ::snapToLegalValue (ranges[index], x);
}
