/*
 * Compares the vector math kernels with libm, for the separate instruction set levels and for the
 * entries that choose a level themselves. Tables of functions, input ranges and special arguments
 * drive the loops: samples draws repeatable inputs, a kernel fills an output array, and ulps
 * measures how far it lies from the reference. Accuracy tests accept a small distance, while the
 * tests of the per-function, fused and combined entries ask for identical bits. Levels that the
 * processor lacks are skipped, so a run covers just what the machine can execute. The array
 * lengths are picked to leave incomplete vectors at the end.
 */
#include "platform/ipp/IppVectorMath.h"
#include "platform/ipp/IppVectorMathLevels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Function = IppVectorMath::Function;

// Distance in units in the last place between two finite values of one sign.
template <typename T>
double ulps (T a, T b)
{
    // Comes before the subtraction because two equal infinities would give NaN there. It also
    // makes 0.0 and -0.0 equal, so a test that cares about the sign of zero has to check it
    // separately.
    if (a == b)
        return 0.0;
    // Two NaNs agree; a single one gives a distance beyond the limits used here.
    if (std::isnan (a) || std::isnan (b))
        return std::isnan (a) && std::isnan (b) ? 0.0 : 1e30;
    const T scale = std::max (std::abs (a), std::abs (b));
    // The unit is the gap above the larger magnitude. For 1 and the next double above it the
    // result is 1; for 1 and the next double below it the result is 0.5, since the gap below 1 is
    // half as wide.
    const T ulp = std::nextafter (scale, std::numeric_limits<T>::infinity()) - scale;
    return static_cast<double> (std::abs (a - b) / ulp);
}

// One instruction set's kernels behind plain function pointers, so a single loop can run them in
// turn. The pointer types pick the double or the float overload of apply.
struct Level
{
    const char* name;
    bool available;
    int (*applyD) (Function, const double*, double*, int);
    int (*applyF) (Function, const float*, float*, int);
    void (*powD) (const double*, const double*, double*, int);
};

// Lists the levels whether or not the processor has them. Callers must test available before they
// call through a row, because running an unsupported instruction ends the program. The AVX2FMA row
// needs both features, as AVX2 does not imply FMA.
std::vector<Level> levels()
{
    return {
        { "SSE2", true, IppVectorMathSSE2::apply, IppVectorMathSSE2::apply, IppVectorMathSSE2::pow },
        { "AVX", __builtin_cpu_supports ("avx") != 0, IppVectorMathAVX::apply, IppVectorMathAVX::apply,
          IppVectorMathAVX::pow },
        { "AVX2FMA", __builtin_cpu_supports ("avx2") != 0 && __builtin_cpu_supports ("fma") != 0,
          IppVectorMathAVX2FMA::apply, IppVectorMathAVX2FMA::apply, IppVectorMathAVX2FMA::pow },
        { "AVX512F", __builtin_cpu_supports ("avx512f") != 0, IppVectorMathAVX512F::apply, IppVectorMathAVX512F::apply,
          IppVectorMathAVX512F::pow },
    };
}

// A function, its libm reference and the interval its inputs are drawn from. With logScale the
// interval is spread evenly over the logarithm, which needs lo above 0.
struct Range
{
    const char* name;
    Function f;
    double (*reference) (double);
    double lo, hi;
    bool logScale;
    double limit = 2.0; // ulp of libm's result, doubles and floats
};

// The ranges the DSP callers use, and beyond.
const Range ranges[] = {
    { "exp", Function::exp, [] (double x) { return std::exp (x); }, -700.0, 700.0, false },
    { "exp near 0", Function::exp, [] (double x) { return std::exp (x); }, -2.0, 2.0, false },
    { "log", Function::log, [] (double x) { return std::log (x); }, 1e-300, 1e300, true },
    { "log near 1", Function::log, [] (double x) { return std::log (x); }, 0.5, 2.0, false },
    { "log, 50 bits", Function::logA50, [] (double x) { return std::log (x); }, 1e-300, 1e300, true, 4.0 },
    { "log, 50 bits, near 1", Function::logA50, [] (double x) { return std::log (x); }, 0.5, 2.0, false, 4.0 },
    { "atan", Function::atan, [] (double x) { return std::atan (x); }, -1e3, 1e3, false },
    { "atan near 0", Function::atan, [] (double x) { return std::atan (x); }, -2.0, 2.0, false },
    { "sin", Function::sin, [] (double x) { return std::sin (x); }, -1e4, 1e4, false },
    { "sin near 0", Function::sin, [] (double x) { return std::sin (x); }, -2.0, 2.0, false },
    { "cos", Function::cos, [] (double x) { return std::cos (x); }, -1e4, 1e4, false },
};

// The same seed gives the same inputs again, so a failure can be repeated. With u at 0.25 the
// linear range -2 to 2 gives -1; with u at 0.5 the logarithmic range 1e-300 to 1e300 gives about
// 1, where a linear draw would hardly reach the small magnitudes.
std::vector<double> samples (const Range& r, int n, uint32_t seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> u (0.0, 1.0);
    std::vector<double> x (static_cast<size_t> (n));
    for (auto& v : x)
        v = r.logScale ? std::exp (std::log (r.lo) + (std::log (r.hi) - std::log (r.lo)) * u (rng))
                       : r.lo + (r.hi - r.lo) * u (rng);
    return x;
}
} // namespace

// Every level within 2 ulp of libm (each is within 1 of the exact value;
// the 50-bit log within 4, being within 3.5), doubles and floats, at every
// tail length.
TEST (IppVectorMath, EveryLevelIsWithinTwoUlpOfLibm)
{
    for (const Level& level : levels())
    {
        if (! level.available)
            continue;
        for (const Range& r : ranges)
        {
            SCOPED_TRACE (std::string (level.name) + " " + r.name);
            // The short lengths lie on and around multiples of 8, and 4099 is 512 times 8 plus 3,
            // so full vectors and tails are both used. The length also serves as the seed, which
            // gives the lengths different inputs.
            for (int n : { 1, 3, 7, 8, 9, 15, 17, 4099 })
            {
                const auto x = samples (r, n, static_cast<uint32_t> (n));
                std::vector<double> y (x.size());
                level.applyD (r.f, x.data(), y.data(), n);
                double worst = 0.0;
                for (int i = 0; i < n; ++i)
                    worst = std::max (worst,
                                      ulps (y[static_cast<size_t> (i)], r.reference (x[static_cast<size_t> (i)])));
                EXPECT_LE (worst, r.limit) << n;

                std::vector<float> xf (x.size()), yf (x.size());
                // Keeps exp inside the float range: exp (80) is about 5.5e34, while a float
                // overflows a little above exp (88). The cap applies to the other functions as
                // well. Very small doubles turn into 0 in the conversion.
                for (size_t i = 0; i < x.size(); ++i)
                    xf[i] = static_cast<float> (std::min (x[i], 80.0));
                level.applyF (r.f, xf.data(), yf.data(), n);
                double worstF = 0.0;
                for (int i = 0; i < n; ++i)
                {
                    const auto k = static_cast<size_t> (i);
                    // The reference is worked out in double from the float input and rounded once,
                    // so it does not carry the error of a float libm.
                    const float ref = static_cast<float> (r.reference (static_cast<double> (xf[k])));
                    // Leaves out infinite references, such as the log of an input that became 0,
                    // and those at or below the smallest normal float, such as exp (-700), which
                    // is 0 as a float.
                    if (std::isfinite (ref) && std::abs (ref) > std::numeric_limits<float>::min())
                        worstF = std::max (worstF, ulps (yf[k], ref));
                }
                EXPECT_LE (worstF, r.limit) << n;
            }
        }
    }
}

TEST (IppVectorMath, PowIsWithinTwoUlpOfLibmAndKeepsItsSpecialCases)
{
    std::mt19937 rng (5);
    // The base is exp of the first draw, so it runs from about 8e-7 to about 20 and stays
    // positive; negative bases are left to the special cases.
    std::uniform_real_distribution<double> ux (-14.0, 3.0), uy (-3.0, 3.0);
    const int n = 2051;
    std::vector<double> x (n), y (n), z (n);
    for (int i = 0; i < n; ++i)
    {
        x[static_cast<size_t> (i)] = std::exp (ux (rng));
        y[static_cast<size_t> (i)] = uy (rng);
    }
    const double inf = std::numeric_limits<double>::infinity();
    // Base, exponent and expected result. 2^-2000 lies below the smallest subnormal, 2^-1074, and
    // becomes 0. A negative base with an exponent that is not a whole number gives NaN. An
    // expected infinity passes through the equality test in ulps.
    const double special[][3] = { { 0.0, 0.0, 1.0 },
                                  { 0.0, 2.0, 0.0 },
                                  { 0.0, -1.0, inf },
                                  { 1.0, inf, 1.0 },
                                  { 2.0, -2000.0, 0.0 },
                                  { 4.0, 0.5, 2.0 },
                                  { -8.0, 1.0 / 3.0, std::nan ("") },
                                  { 1e-300, 0.25, 1e-75 } };
    for (const Level& level : levels())
    {
        if (! level.available)
            continue;
        SCOPED_TRACE (level.name);
        level.powD (x.data(), y.data(), z.data(), n);
        double worst = 0.0;
        for (size_t i = 0; i < x.size(); ++i)
            worst = std::max (worst, ulps (z[i], std::pow (x[i], y[i])));
        EXPECT_LE (worst, 2.0);
        for (const auto& s : special)
        {
            double out = 0.0;
            // A length of 1 sends the special case through the handling of an incomplete vector.
            level.powD (&s[0], &s[1], &out, 1);
            if (std::isnan (s[2]))
                EXPECT_TRUE (std::isnan (out)) << s[0] << "^" << s[1];
            else
                EXPECT_LE (ulps (out, s[2]), 2.0) << s[0] << "^" << s[1] << " = " << out;
        }
    }
}

// Runs the entries that choose the level themselves, so it checks whichever kernels this processor
// gets. exp (-1000) lies below the smallest subnormal and exp (1000) above the largest double,
// hence 0 and infinity.
TEST (IppVectorMath, LogAndExpSpecialValues)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double in[] = { 0.0, -1.0, inf, 1.0 };
    double out[4];
    IppVectorMath::apply (Function::log, in, out, 4);
    EXPECT_EQ (out[0], -inf);
    EXPECT_TRUE (std::isnan (out[1]));
    EXPECT_EQ (out[2], inf);
    EXPECT_EQ (out[3], 0.0);
    const double e[] = { -1000.0, 1000.0, 0.0, -inf };
    IppVectorMath::apply (Function::exp, e, out, 4);
    EXPECT_EQ (out[0], 0.0);
    EXPECT_EQ (out[1], inf);
    EXPECT_EQ (out[2], 1.0);
    EXPECT_EQ (out[3], 0.0);
    EXPECT_GE (IppVectorMath::lanesDouble(), 2);
}

// Dense sweeps over the ranges the DSP callers use (the clipper's and the
// tape's gains, levels and ratios, the transformer's saturation, the wow's
// phases), each level
// against libm. Our own kernels (the FMA levels) measure at most 1 ulp from
// libm here, which is within 0.5 ulp of the exact value; the SLEEF levels stay
// within the 2 of the test above.
TEST (IppVectorMath, DenseSweepsStayWithinOneUlpOfLibm)
{
    const double maxD = std::numeric_limits<double>::max();
    // The bounds sit close to where the results change kind: exp still gives a finite double at
    // 709.78, falls into the subnormals a little below -708, and is about to vanish at -745. For
    // log, 5e-324 is the smallest positive double, and 2e-308 is just under the smallest normal
    // one. These rows leave limit at its default, as the check below sets its own.
    const Range sweeps[] = {
        { "exp, full range", Function::exp, [] (double x) { return std::exp (x); }, -708.0, 709.78, false },
        { "exp, gains", Function::exp, [] (double x) { return std::exp (x); }, -40.0, 40.0, false },
        { "exp, subnormal results", Function::exp, [] (double x) { return std::exp (x); }, -745.0, -708.0, false },
        { "log, full range", Function::log, [] (double x) { return std::log (x); }, 1e-307, maxD, true },
        { "log, subnormals", Function::log, [] (double x) { return std::log (x); }, 5e-324, 2e-308, true },
        { "log, levels", Function::log, [] (double x) { return std::log (x); }, 1e-6, 1e3, true },
        { "log, near 1", Function::log, [] (double x) { return std::log (x); }, 0.7, 1.5, false },
        { "log, 50 bits", Function::logA50, [] (double x) { return std::log (x); }, 1e-300, 1e300, true },
        { "atan", Function::atan, [] (double x) { return std::atan (x); }, -4.0, 4.0, false },
        { "atan, magnitudes", Function::atan, [] (double x) { return std::atan (x); }, 1e-20, 1e20, true },
        { "cos, phases", Function::cos, [] (double x) { return std::cos (x); }, -7.0, 7.0, false },
        { "cos, wide", Function::cos, [] (double x) { return std::cos (x); }, -1e5, 1e5, false },
        { "sin, phases", Function::sin, [] (double x) { return std::sin (x); }, -7.0, 7.0, false },
        { "sin, wide", Function::sin, [] (double x) { return std::sin (x); }, -1e5, 1e5, false },
        { "sin, small", Function::sin, [] (double x) { return std::sin (x); }, 1e-12, 1e-2, true },
    };
    for (const Level& level : levels())
    {
        if (! level.available)
            continue;
        // The tighter limit goes by the name in levels(), so renaming a row there would quietly
        // put it back to 2 ulp.
        const bool own = std::string (level.name) == "AVX2FMA" || std::string (level.name) == "AVX512F";
        for (const Range& r : sweeps)
        {
            SCOPED_TRACE (std::string (level.name) + " " + r.name);
            // Leaves three elements over after vectors of four or eight, so the tail is part of
            // the sweep.
            const int n = 200003;
            auto x = samples (r, n, 11);
            // Flips every other input so that both signs are covered, including in the ranges
            // drawn on a logarithmic scale, which are positive. log is left out because a negative
            // argument gives NaN, and exp because its ranges hold the negative values it needs.
            if (r.f == Function::atan || r.f == Function::cos || r.f == Function::sin)
                for (size_t i = 0; i < x.size(); i += 2)
                    x[i] = -x[i];
            std::vector<double> y (x.size());
            level.applyD (r.f, x.data(), y.data(), n);
            double worst = 0.0;
            int differ = 0;
            for (size_t i = 0; i < x.size(); ++i)
            {
                const double ref = r.reference (x[i]);
                // Counts results that are not exactly libm's. The share is printed for information
                // and has no limit.
                differ += y[i] != ref ? 1 : 0;
                // Subnormal results: ulps of the subnormal spacing.
                const double d = std::abs (ref) < std::numeric_limits<double>::min()
                    ? std::abs (y[i] - ref) / std::numeric_limits<double>::denorm_min()
                    : ulps (y[i], ref);
                worst = std::max (worst, d);
            }
            EXPECT_LE (worst, own ? 1.0 : 2.0);
            std::printf ("%s %s: at most %.0f ulp from libm, %.2f %% differ\n", level.name, r.name, worst,
                         100.0 * differ / n);
        }
    }
}

// The edge cases at every level and lane: zeros, negatives, infinities, NaN,
// subnormals, and exp's overflow and underflow; log's argument flags.
TEST (IppVectorMath, EdgeCasesAtEveryLevelAndLane)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double tiny = std::numeric_limits<double>::denorm_min();
    struct Case
    {
        Function f;
        double x;
        double expected; // NaN: NaN; otherwise within 1 ulp (bit-equal for 0 and inf)
        int flags;
    };
    // Pairs of neighbours mark the limits of exp: 709.78 is finite and 709.79 infinite; -745.1
    // still rounds up to the smallest subnormal and -746 gives 0. The atan arguments 0.414... and
    // 2.414... are the tangents of an eighth and three eighths of pi. Infinite or NaN arguments
    // raise no flag, except minus infinity in log, which counts as negative.
    const Case cases[] = {
        { Function::exp, 0.0, 1.0, 0 },
        { Function::exp, -0.0, 1.0, 0 },
        { Function::exp, 1e-310, 1.0, 0 },
        { Function::exp, inf, inf, 0 },
        { Function::exp, -inf, 0.0, 0 },
        { Function::exp, nan, nan, 0 },
        { Function::exp, 709.78, std::exp (709.78), 0 },
        { Function::exp, 709.79, inf, 0 },
        { Function::exp, 1e300, inf, 0 },
        { Function::exp, -745.1, tiny, 0 },
        { Function::exp, -740.0, std::exp (-740.0), 0 },
        { Function::exp, -746.0, 0.0, 0 },
        { Function::exp, -1e300, 0.0, 0 },
        { Function::log, 1.0, 0.0, 0 },
        { Function::log, 0.0, -inf, IppVectorMath::zeroArgument },
        { Function::log, -0.0, -inf, IppVectorMath::zeroArgument },
        { Function::log, -1.0, nan, IppVectorMath::negativeArgument },
        { Function::log, -1e-310, nan, IppVectorMath::negativeArgument },
        { Function::log, -inf, nan, IppVectorMath::negativeArgument },
        { Function::log, inf, inf, 0 },
        { Function::log, nan, nan, 0 },
        { Function::log, tiny, std::log (tiny), 0 },
        { Function::log, 3e-310, std::log (3e-310), 0 },
        { Function::log, std::numeric_limits<double>::min(), std::log (std::numeric_limits<double>::min()), 0 },
        { Function::log, std::numeric_limits<double>::max(), std::log (std::numeric_limits<double>::max()), 0 },
        { Function::logA50, 0.0, -inf, IppVectorMath::zeroArgument },
        { Function::logA50, -2.0, nan, IppVectorMath::negativeArgument },
        { Function::atan, 0.0, 0.0, 0 },
        { Function::atan, -0.0, -0.0, 0 },
        { Function::atan, 1e-310, 1e-310, 0 },
        { Function::atan, inf, std::atan (inf), 0 },
        { Function::atan, -inf, -std::atan (inf), 0 },
        { Function::atan, nan, nan, 0 },
        { Function::atan, 1e300, std::atan (1e300), 0 },
        { Function::atan, 1.0, std::atan (1.0), 0 },
        { Function::atan, -0.41421356237309503, std::atan (-0.41421356237309503), 0 },
        { Function::atan, 2.414213562373095, std::atan (2.414213562373095), 0 },
        { Function::cos, 0.0, 1.0, 0 },
        { Function::cos, -0.0, 1.0, 0 },
        { Function::cos, 1e-310, 1.0, 0 },
        { Function::cos, inf, nan, 0 },
        { Function::cos, -inf, nan, 0 },
        { Function::cos, nan, nan, 0 },
        { Function::cos, 1.5707963267948966, std::cos (1.5707963267948966), 0 },
        { Function::cos, -3.141592653589793, -1.0, 0 },
        { Function::cos, 99999.0, std::cos (99999.0), 0 },
        { Function::cos, 1e300, std::cos (1e300), 0 },
        { Function::sin, 0.0, 0.0, 0 },
        { Function::sin, -0.0, -0.0, 0 },
        { Function::sin, 1e-310, 1e-310, 0 },
        { Function::sin, -1e-310, -1e-310, 0 },
        { Function::sin, inf, nan, 0 },
        { Function::sin, -inf, nan, 0 },
        { Function::sin, nan, nan, 0 },
        { Function::sin, 3.141592653589793, std::sin (3.141592653589793), 0 },
        { Function::sin, -1.5707963267948966, -1.0, 0 },
        { Function::sin, 99999.0, std::sin (99999.0), 0 },
        { Function::sin, -1e300, std::sin (-1e300), 0 },
    };
    for (const Level& level : levels())
    {
        if (! level.available)
            continue;
        // Puts the special argument at each position of arrays of 1, 3, 8 and 9 elements, 21
        // placements for a case, so it passes through full vectors as well as tails.
        for (const Case& c : cases)
            for (int len : { 1, 3, 8, 9 })
                for (int at = 0; at < len; ++at)
                {
                    SCOPED_TRACE (std::string (level.name) + " f " + std::to_string (static_cast<int> (c.f)) + " x "
                                  + std::to_string (c.x) + " len " + std::to_string (len) + " at "
                                  + std::to_string (at));
                    // The filler 1.5 is an ordinary argument for the functions tested, so flags
                    // that come back stem from the one special element.
                    std::vector<double> x (static_cast<size_t> (len), 1.5), y (x.size());
                    x[static_cast<size_t> (at)] = c.x;
                    const int flags = level.applyD (c.f, x.data(), y.data(), len);
                    const double out = y[static_cast<size_t> (at)];
                    if (std::isnan (c.expected))
                        EXPECT_TRUE (std::isnan (out)) << out;
                    else if (c.expected == 0.0 || std::isinf (c.expected))
                    {
                        EXPECT_EQ (out, c.expected);
                        // 0.0 and -0.0 compare equal, so the sign needs its own check: atan (-0.0)
                        // and sin (-0.0) have to keep the minus.
                        EXPECT_EQ (std::signbit (out), std::signbit (c.expected));
                    }
                    else
                        EXPECT_LE (ulps (out, c.expected), 1.0) << out << " against " << c.expected;
                    EXPECT_EQ (flags, c.flags);
                    // The other lanes are untouched by the odd one.
                    const double other = c.f == Function::exp ? std::exp (1.5)
                        : c.f == Function::atan               ? std::atan (1.5)
                        : c.f == Function::cos                ? std::cos (1.5)
                        : c.f == Function::sin                ? std::sin (1.5)
                                                              : std::log (1.5);
                    // A special argument may send its vector down a different path, and the
                    // neighbours in that vector must still come out right.
                    for (int k = 0; k < len; ++k)
                    {
                        if (k != at)
                        {
                            EXPECT_LE (ulps (y[static_cast<size_t> (k)], other), 1.0);
                        }
                    }
                }
    }
}

// The per-function entries give apply's results and flags, tails and
// special arguments included.
TEST (IppVectorMath, PerFunctionEntriesMatchApply)
{
    using Entry = int (*) (const double*, double*, int);
    // Pairs the selector that apply takes with the entry that has the function built in; both must
    // go the same way for the same input.
    const std::pair<Function, Entry> entries[] = {
        { Function::exp, IppVectorMath::applyExp },       { Function::log, IppVectorMath::applyLog },
        { Function::logA50, IppVectorMath::applyLogA50 }, { Function::atan, IppVectorMath::applyAtan },
        { Function::cos, IppVectorMath::applyCos },       { Function::sin, IppVectorMath::applySin },
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Index 1 is the exp range from -2 to 2, so log also meets negative arguments here. The tests
    // that pick a range by index depend on the order of that table.
    std::vector<double> in = samples (ranges[1], 37, 7u);
    // The zero at index 3 is reached from length 4 on, the other two at length 37.
    in[3] = 0.0;
    in[11] = -0.5;
    in[20] = inf;
    for (const auto& [f, entry] : entries)
        for (int len : { 1, 4, 5, 37 })
        {
            // Both arrays start with the same 9.0 and are compared over their whole size, so a
            // write past len by one of the two calls shows up.
            std::vector<double> a (in.size(), 9.0), b (in.size(), 9.0);
            const int flagsA = IppVectorMath::apply (f, in.data(), a.data(), len);
            const int flagsB = entry (in.data(), b.data(), len);
            EXPECT_EQ (flagsA, flagsB) << int (f) << " " << len;
            // Compares bytes because == would reject two equal NaNs and accept zeros of different
            // sign.
            EXPECT_EQ (std::memcmp (a.data(), b.data(), a.size() * sizeof (double)), 0) << int (f) << " " << len;
        }
}

// The fused exp (y ln x) gives the bits of the log, the products and the exp
// in turn, per-element and scalar y, at every tail length and at the log's
// special arguments.
TEST (IppVectorMath, ExpOfScaledLogIsTheThreeStepsBitForBit)
{
    std::mt19937 rng (11);
    std::uniform_real_distribution<double> u (1e-6, 4.0), e (-3.0, 3.0);
    std::vector<double> x (41), y (41);
    for (size_t i = 0; i < x.size(); ++i)
    {
        x[i] = u (rng);
        y[i] = e (rng);
    }
    // The short lengths meet the first of these: index 2 from length 3 on and index 5 from length
    // 7 on. The subnormal and the infinity take part at length 41.
    x[2] = 0.0;
    x[5] = -1.0;
    x[9] = 1e-310;
    x[13] = std::numeric_limits<double>::infinity();
    for (int len : { 1, 3, 4, 7, 41 })
        for (bool scalar : { false, true })
        {
            std::vector<double> expected (x.size()), fused (x.size());
            IppVectorMath::applyLogA50 (x.data(), expected.data(), len);
            // The products are formed one by one between the two vector calls. The expected values
            // rest on applyLogA50, the 50-bit log; the more exact applyLog could differ in the
            // last bits.
            for (int i = 0; i < len; ++i)
                expected[i] *= scalar ? 0.98 : y[i];
            IppVectorMath::applyExp (expected.data(), expected.data(), len);
            // A null y selects the scalar factor 0.98 for the whole array; otherwise the exponents
            // come from y. Elements past len must stay at the 0 they started with, since the
            // comparison covers them too.
            IppVectorMath::expOfScaledLog (x.data(), scalar ? nullptr : y.data(), 0.98, fused.data(), len);
            EXPECT_EQ (std::memcmp (expected.data(), fused.data(), fused.size() * sizeof (double)), 0)
                << len << (scalar ? " scalar" : "");
        }
}

// sinCos gives the bits of sin and of cos at every level, tail length and
// special argument, with either output in the input's place.
TEST (IppVectorMath, SinCosIsSinAndCosBitForBit)
{
    // Like Level, but with the separate sin and cos beside the combined call, so that both sides
    // of a comparison come from the same kernels. The row "chosen" holds the entries that pick a
    // level themselves and is available on any processor.
    struct Entries
    {
        const char* name;
        bool available;
        int (*sin) (const double*, double*, int);
        int (*cos) (const double*, double*, int);
        void (*sinCos) (const double*, double*, double*, int);
    };
    const Entries levels[] = {
        { "SSE2", true, IppVectorMathSSE2::applySin, IppVectorMathSSE2::applyCos, IppVectorMathSSE2::sinCos },
        { "AVX", __builtin_cpu_supports ("avx") != 0, IppVectorMathAVX::applySin, IppVectorMathAVX::applyCos,
          IppVectorMathAVX::sinCos },
        { "AVX2FMA", __builtin_cpu_supports ("avx2") != 0 && __builtin_cpu_supports ("fma") != 0,
          IppVectorMathAVX2FMA::applySin, IppVectorMathAVX2FMA::applyCos, IppVectorMathAVX2FMA::sinCos },
        { "AVX512F", __builtin_cpu_supports ("avx512f") != 0, IppVectorMathAVX512F::applySin,
          IppVectorMathAVX512F::applyCos, IppVectorMathAVX512F::sinCos },
        { "chosen", true, IppVectorMath::applySin, IppVectorMath::applyCos, IppVectorMath::sinCos },
    };
    // Starts from the wide exp range, -700 to 700, then replaces every third value with one
    // between -9 and 9, so large and small arguments share vectors.
    auto x = samples (ranges[0], 43, 5u);
    for (size_t i = 0; i < x.size(); i += 3)
        x[i] = std::sin (static_cast<double> (i)) * 9.0;
    // Set after the loop above. Length 9 takes in the negative zero and the infinity; the NaN and
    // the large value need length 43.
    x[4] = -0.0;
    x[7] = std::numeric_limits<double>::infinity();
    x[10] = std::numeric_limits<double>::quiet_NaN();
    x[16] = 3e5; // beyond the own reduction: every lane of its vector falls back
    for (const auto& level : levels)
    {
        if (! level.available)
            continue;
        for (int len : { 1, 3, 4, 9, 43 })
        {
            SCOPED_TRACE (std::string (level.name) + " " + std::to_string (len));
            // The copies s2 and c2 start with the same 7.0, so a stray write past len by one side
            // breaks the comparison of the whole arrays.
            std::vector<double> s (x.size(), 7.0), c (x.size(), 7.0), s2 (s), c2 (c);
            level.sin (x.data(), s.data(), len);
            level.cos (x.data(), c.data(), len);
            level.sinCos (x.data(), s2.data(), c2.data(), len);
            EXPECT_EQ (std::memcmp (s.data(), s2.data(), s.size() * sizeof (double)), 0);
            EXPECT_EQ (std::memcmp (c.data(), c2.data(), c.size() * sizeof (double)), 0);
            auto inPlace = x;
            // The cosine goes over the input, so the kernel has to read a vector before it stores
            // either result.
            level.sinCos (inPlace.data(), s2.data(), inPlace.data(), len);
            // Compares len elements and no more: past them inPlace still holds the inputs, while c
            // holds the 7.0 it was filled with.
            EXPECT_EQ (std::memcmp (c.data(), inPlace.data(), static_cast<size_t> (len) * sizeof (double)), 0);
            inPlace = x;
            // The same with the sine over the input; inPlace is copied from x again because the
            // call before overwrote it.
            level.sinCos (inPlace.data(), inPlace.data(), c2.data(), len);
            EXPECT_EQ (std::memcmp (s.data(), inPlace.data(), static_cast<size_t> (len) * sizeof (double)), 0);
        }
    }
}
