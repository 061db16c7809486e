/*
 * Holds one range row for each of the 59 parameters and two stateless functions on their plain
 * values. One maps a value to the 0 .. 1 scale, the other rounds it to a legal value. The rows
 * must stand in index order, because the snapping function picks its row by position. The mapping
 * does not read the table but carries the same bounds as constants in its switch, so the two have
 * to be changed together.
 */
#include "dsp/chain/tubetape/QMR0526Parameters.h"

#include <cmath>

// index, min, max, default, grid, large, small, significantDigits, noDigitScaling, finerBelowTen,
// divisor, name, finerBelowOne, powerOfTwoSteps, finerBelowOneToo
const std::array<TKVParameterRange, QMR0526Parameters::numParameters> QMR0526Parameters::ranges = { {
    { 0, 0.0f, 1.0f, 1.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "power", false, false, false },
    { 1, -100.0f, 100.0f, 0.0f, { 1, 1 }, { 10, 1 }, { 1, 1 }, false, false, false, -1.0f, "drv", false, false, false },
    { 2, 0.0f, 200.0f, 100.0f, { 1, 1 }, { 10, 1 }, { 1, 1 }, false, false, false, -1.0f, "tb", false, false, false },
    { 3, 0.0f, 31.0f, 0.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "tbm", false, false, false },
    { 4, 0.0f, 100.0f, 0.0f, { 1, 1 }, { 10, 1 }, { 1, 1 }, false, false, false, -1.0f, "tbbi", false, false, false },
    { 5, 0.0f, 100.0f, 0.0f, { 1, 1 }, { 10, 1 }, { 1, 1 }, false, false, false, -1.0f, "tbn", false, false, false },
    { 6, 0.0f, 1.0f, 0.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "tto", false, false, false },
    { 7, 0.0f, 200.0f, 100.0f, { 1, 1 }, { 10, 1 }, { 1, 1 }, false, false, false, -1.0f, "tp", false, false, false },
    { 8, 0.0f, 31.0f, 0.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "tpm", false, false, false },
    { 9, 0.0f, 100.0f, 0.0f, { 1, 1 }, { 10, 1 }, { 1, 1 }, false, false, false, -1.0f, "tpbi", false, false, false },
    { 10, 0.0f, 100.0f, 0.0f, { 1, 1 }, { 10, 1 }, { 1, 1 }, false, false, false, -1.0f, "tpn", false, false, false },
    { 11, -24.0f, 24.0f, 0.0f, { 1, 10 }, { 3, 1 }, { 1, 2 }, false, false, false, -1.0f, "og", false, false, false },
    { 12, 0.0f, 1.0f, 0.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "om", false, false, false },
    { 13, 0.0f, 200.0f, 0.0f, { 1, 1 }, { 10, 1 }, { 1, 1 }, false, false, false, -1.0f, "oa", false, false, false },
    { 14, 0.0f, 3.0f, 2.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "op", false, false, false },
    { 15, 0.0f, 100.0f, 100.0f, { 1, 1 }, { 10, 1 }, { 1, 1 }, false, false, true, -1.0f, "mix", false, false, false },
    { 16, 0.0f, 1.0f, 1.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "tboo", false, false, false },
    { 17, 0.0f, 1.0f, 1.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "tpoo", false, false, false },
    { 18, 0.0f, 1.0f, 1.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "ooo", false, false, false },
    { 19, 0.0f, 1.0f, 1.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "foo", false, false, false },
    { 20, 0.0f, 1.0f, 1.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "eoo", false, false, false },
    { 21, 0.0f, 1.0f, 1.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "rwoo", false, false, false },
    { 22, 0.0f, 2.0f, 0.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "vumm", false, false, false },
    { 23, 0.0f, 2.0f, 0.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "flp", false, false, false },
    { 24, -18.0f, 18.0f, 0.0f, { 1, 10 }, { 3, 2 }, { 1, 2 }, false, false, false, -1.0f, "ftl", false, false, false },
    { 25, 20.0f, 20000.0f, 125.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, true, false, false, -1.0f, "ffl", false, true, false },
    { 26, -24.0f, 24.0f, 0.0f, { 1, 10 }, { 3, 1 }, { 1, 2 }, false, false, false, -1.0f, "frsl", false, false, false },
    { 27, -100.0f, 100.0f, 0.0f, { 1, 1 }, { 10, 1 }, { 1, 1 }, false, false, false, -1.0f, "fsl", false, false, false },
    { 28, 20.0f, 20000.0f, 4000.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, true, false, false, -1.0f, "ffh", false, true, false },
    { 29, -24.0f, 24.0f, 0.0f, { 1, 10 }, { 3, 1 }, { 1, 2 }, false, false, false, -1.0f, "frsh", false, false, false },
    { 30, -100.0f, 100.0f, 0.0f, { 1, 1 }, { 10, 1 }, { 1, 1 }, false, false, false, -1.0f, "fsh", false, false, false },
    { 31, 0.0f, 2.0f, 0.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "fls", false, false, false },
    { 32, -18.0f, 18.0f, 0.0f, { 1, 10 }, { 3, 2 }, { 1, 2 }, false, false, false, -1.0f, "ftrm", false, false, false },
    { 33, -18.0f, 18.0f, -6.0f, { 1, 10 }, { 3, 2 }, { 1, 2 }, false, false, false, -1.0f, "cal", false, false, false },
    { 34, -18.0f, 18.0f, 0.0f, { 1, 10 }, { 3, 2 }, { 1, 2 }, false, false, false, -1.0f, "etl", false, false, false },
    { 35, 20.0f, 20000.0f, 125.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, true, false, false, -1.0f, "efl", false, true, false },
    { 36, -24.0f, 24.0f, 0.0f, { 1, 10 }, { 3, 1 }, { 1, 2 }, false, false, false, -1.0f, "ersl", false, false, false },
    { 37, -100.0f, 100.0f, 0.0f, { 1, 1 }, { 10, 1 }, { 1, 1 }, false, false, false, -1.0f, "esl", false, false, false },
    { 38, 20.0f, 20000.0f, 4000.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, true, false, false, -1.0f, "efh", false, true, false },
    { 39, -24.0f, 24.0f, 0.0f, { 1, 10 }, { 3, 1 }, { 1, 2 }, false, false, false, -1.0f, "ersh", false, false, false },
    { 40, -100.0f, 100.0f, 0.0f, { 1, 1 }, { 10, 1 }, { 1, 1 }, false, false, false, -1.0f, "esh", false, false, false },
    { 41, 0.0f, 2.0f, 0.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "eps", false, false, false },
    { 42, -18.0f, 18.0f, 0.0f, { 1, 10 }, { 3, 2 }, { 1, 2 }, false, false, false, -1.0f, "etrm", false, false, false },
    { 43, 0.0f, 2.0f, 0.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "ap", false, false, false },
    { 44, 0.0f, 1.0f, 0.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "hq", false, false, false },
    { 45, 0.0f, 100.0f, 0.0f, { 1, 1 }, { 10, 1 }, { 1, 1 }, false, false, true, -1.0f, "twa", false, false, false },
    { 46, 0.1f, 10.0f, 1.0f, { 1, 100 }, { 1, 1 }, { 1, 100 }, false, false, false, -1.0f, "twsa", false, false, true },
    { 47, 0.0f, 2.0f, 0.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "twsam", false, false, false },
    { 48, 0.0f, 360.0f, 180.0f, { 1, 1 }, { 15, 1 }, { 1, 1 }, false, false, false, -1.0f, "twsp", false, false, false },
    { 49, 0.0f, 1.0f, 0.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "twspe", false, false, false },
    { 50, 0.0f, 100.0f, 50.0f, { 1, 1 }, { 10, 1 }, { 1, 1 }, false, false, true, -1.0f, "twrnd", false, false, false },
    { 51, 0.0f, 1.0f, 0.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "twrnde", false, false, false },
    { 52, 0.0f, 100.0f, 50.0f, { 1, 1 }, { 10, 1 }, { 1, 1 }, false, false, false, -1.0f, "twwd", false, false, false },
    { 53, 0.0f, 1.0f, 0.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "twwde", false, false, false },
    { 54, 0.0f, 100.0f, 0.0f, { 1, 1 }, { 10, 1 }, { 1, 1 }, false, false, true, -1.0f, "trpl", false, false, false },
    { 55, 0.0f, 1.0f, 0.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "trfr", false, false, false },
    { 56, 0.0f, 1.0f, 0.0f, { 1, 1 }, { 1, 1 }, { 1, 1 }, false, false, false, -1.0f, "trfl", false, false, false },
    { 57, -30.0f, 30.0f, 0.0f, { 1, 10 }, { 3, 1 }, { 1, 2 }, false, false, false, -1.0f, "ppig", false, false, false },
    { 58, -30.0f, 30.0f, 0.0f, { 1, 10 }, { 3, 1 }, { 1, 2 }, false, false, false, -1.0f, "ppog", false, false, false },
} };

// The result is not clamped: og at 30 gives 54 / 48 = 1.125. A caller that needs 0 .. 1 has to
// pass a value within the row's bounds, for instance one that went through snapToLegalValue.
float QMR0526Parameters::convertTo0to1 (unsigned index, float x) noexcept
{
    // Tested before the switch, whose default would return x itself for an unknown index.
    if (index >= numParameters)
        return 0.0f;
    // The cases are grouped by bounds, not by index; each maps the row's minimum to 0 and its
    // maximum to 1.
    switch (index)
    {
        // -100 to 100: 0 lands at 0.5 and 50 at 150 / 200 = 0.75.
        case drv:
        case fsl:
        case fsh:
        case esl:
        case esh: return (x + 100.0f) / 200.0f;
        // 0 to 200, so the default 100 of tb and tp sits at 0.5, while the default of oa is at 0.
        case tb:
        case tp:
        case oa: return x / 200.0f;
        // 32 whole steps, 0 to 31, each 1 / 31 wide.
        case tbm:
        case tpm: return x / 31.0f;
        // 0 to 100 in a straight line; twa and trpl have the same bounds but are curved further
        // down.
        case tbbi:
        case tbn:
        case tpbi:
        case tpn:
        case mix:
        case twrnd:
        case twwd: return x / 100.0f;
        // -24 to 24: 12 gives 36 / 48 = 0.75.
        case og:
        case frsl:
        case frsh:
        case ersl:
        case ersh: return (x + 24.0f) / 48.0f;
        // Four whole steps, 0 to 3; the default 2 gives 0.667.
        case op: return x / 3.0f;
        // Three whole steps, which come out at 0, 0.5 and 1.
        case vumm:
        case flp:
        case fls:
        case eps:
        case ap:
        case twsam: return x / 2.0f;
        // -18 to 18: the default -6 of cal gives 12 / 36 = 0.333.
        case ftl:
        case ftrm:
        case cal:
        case etl:
        case etrm: return (x + 18.0f) / 36.0f;
        // Logarithmic over the three decades from 20 to 20000, so equal ratios cover equal
        // distances: 125 gives ln 6.25 / ln 1000 = 0.265 and 4000 gives 0.767. x must be above 0.
        case ffl:
        case ffh:
        case efl:
        case efh: return std::log (x / 20.0f) / std::log (1000.0f);
        // Steep near 0 and flat near the top: 10 already gives 11.25 / 22.5 = 0.5, and 50 gives
        // 0.9. The factor 1.125 brings 100 to 112.5 / 112.5 = 1.
        case twa:
        case trpl: return 1.125f * x / (x + 12.5f);
        // Two decades from 0.1 to 10 with the default 1 in the middle: log10 (10) / 2 = 0.5. x
        // must be above 0 here too.
        case twsa: return std::log10 (x / 0.1f) / 2.0f;
        case twsp: return x / 360.0f;
        // -30 to 30, so the default 0 gives 30 / 60 = 0.5.
        case ppig:
        case ppog: return (x + 30.0f) / 60.0f;
        // The remaining rows have the bounds 0 and 1, so the value already is its place on the
        // scale. A new parameter with other bounds needs a case of its own, or it comes out
        // unscaled.
        default: return x;
    }
}

// Unlike convertTo0to1 this works from the row itself, so a changed bound or grid in the table
// takes effect here without further edits.
float QMR0526Parameters::snapToLegalValue (unsigned index, float x) noexcept
{
    // The array access below does not check its index, so this test is what keeps it in bounds.
    if (index >= numParameters)
        return 0.0f;
    // The leading :: is needed: inside the struct the plain name finds this member, which hides
    // the free function.
    return ::snapToLegalValue (ranges[index], x);
}
