/*
 * Checks the element-wise, conversion and reduction functions on small inputs whose results are
 * known, together with the status they return. Unary double functions go through a table that runs
 * them out of place, in place and with refused arguments; the others have tests of their own. Two
 * kinds of status matter throughout: warnings such as ippStsLnZeroArg still fill the output with
 * infinities or NaN, while errors such as ippStsSizeErr must write nothing. Outputs prefilled with
 * a marker value tell the two apart.
 */
#include "platform/ipp/ipps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// No case here produces this value, so an element that still holds it was not written.
constexpr double kSentinel = -12345.0;

// Compares a result a with the expected b. NaN matches NaN whatever its sign or payload, and
// infinities must agree in sign. The tolerance is relative above magnitude 1 and absolute below:
// with 1e-15, an expected 10 allows 1e-14 and an expected 0.25 allows 1e-15. Zeros of either sign
// count as equal.
bool sameValue (double a, double b, double tolerance)
{
    if (std::isnan (a) || std::isnan (b))
        return std::isnan (a) && std::isnan (b);
    // Has to precede the subtraction: infinity minus infinity is NaN, and two equal infinities
    // would then be reported as different.
    if (std::isinf (a) || std::isinf (b))
        return a == b;
    return std::fabs (a - b) <= tolerance * std::max (1.0, std::fabs (b));
}

// A unary element-wise function run out of place and in place.
struct UnaryCase
{
    std::string name;
    // Functions with extra constants are wrapped in lambdas that pass pointers and length on
    // unchanged, so the null and size checks reach the function itself.
    std::function<IppStatus (const double*, double*, int)> run;
    std::vector<double> in;
    // Must be as long as in, since the test indexes both with the same counter.
    std::vector<double> expected;
    IppStatus status;
};

// The logarithm rows fix how one status covers a whole array: a negative input outranks a zero
// even when the zero comes first, -0 counts as zero, -infinity counts as negative, and a NaN input
// gives no warning. The smallest subnormal, 2^-1074, must give -1074 * ln 2, about -744.44, and
// not be flushed to zero.
std::vector<UnaryCase> unaryCases()
{
    // The sine and cosine inputs are rounded multiples of pi, so results such as 0.5 are met
    // within the tolerance and not necessarily exactly.
    const double pi = 3.141592653589793;
    // In the threshold rows NaN passes through, because it compares neither below nor above a
    // limit. The row with limits 0 and 5 and replacements 10 and 20 shows that an element is
    // replaced once: -1 becomes 10 and is not then tested against 5, while 6 becomes 20 and 3
    // stays.
    return {
        { "Ln_64f", ippsLn_64f, { 1.0, std::exp (2.0), 10.0 }, { 0.0, 2.0, std::log (10.0) }, ippStsNoErr },
        { "Ln_64f zero", ippsLn_64f, { 0.0, 1.0 }, { -kInf, 0.0 }, ippStsLnZeroArg },
        { "Ln_64f negative", ippsLn_64f, { 0.0, -1.0 }, { -kInf, kNaN }, ippStsLnNegArg },
        // The sign of -0, subnormals and NaN, one of them among ordinary values.
        { "Ln_64f -0",
          ippsLn_64f,
          { 2.0, 1.0, 4.0, -0.0, 1.0 },
          { std::log (2.0), 0.0, std::log (4.0), -kInf, 0.0 },
          ippStsLnZeroArg },
        { "Ln_64f subnormal", ippsLn_64f, { 1.0, 4.9406564584124654e-324 }, { 0.0, -744.44007192138126 }, ippStsNoErr },
        { "Ln_64f NaN", ippsLn_64f, { 1.0, kNaN, -kNaN }, { 0.0, kNaN, kNaN }, ippStsNoErr },
        { "Ln_64f -inf", ippsLn_64f, { 1.0, -kInf, 1.0 }, { 0.0, kNaN, 0.0 }, ippStsLnNegArg },
        { "Ln_64f_A50", ippsLn_64f_A50, { 1.0, std::exp (2.0), 10.0 }, { 0.0, 2.0, std::log (10.0) }, ippStsNoErr },
        { "Ln_64f_A50 zero", ippsLn_64f_A50, { 3.0, 0.0, 1.0 }, { std::log (3.0), -kInf, 0.0 }, ippStsLnZeroArg },
        { "Ln_64f_A50 negative", ippsLn_64f_A50, { 0.0, -1.0 }, { -kInf, kNaN }, ippStsLnNegArg },
        { "Exp_64f", ippsExp_64f, { 0.0, 1.0, -1000.0, 1000.0 }, { 1.0, std::exp (1.0), 0.0, kInf }, ippStsNoErr },
        { "Sqrt_64f", ippsSqrt_64f, { 4.0, 2.0, 0.0 }, { 2.0, std::sqrt (2.0), 0.0 }, ippStsNoErr },
        { "Sqrt_64f negative", ippsSqrt_64f, { -1.0, 9.0 }, { kNaN, 3.0 }, ippStsSqrtNegArg },
        { "Abs_64f", ippsAbs_64f, { -2.5, 3.0, -0.0 }, { 2.5, 3.0, 0.0 }, ippStsNoErr },
        { "Frac_64f", ippsFrac_64f, { -1.75, 2.5, 7.0, -0.25 }, { -0.75, 0.5, 0.0, -0.25 }, ippStsNoErr },
        { "Atan_64f_A53", ippsAtan_64f_A53, { 0.0, 1.0, 1e300, -1e300 }, { 0.0, pi / 4, pi / 2, -pi / 2 }, ippStsNoErr },
        { "Sin_64f_A53", ippsSin_64f_A53, { 0.0, pi / 2, pi / 6 }, { 0.0, 1.0, 0.5 }, ippStsNoErr },
        { "Cos_64f_A53", ippsCos_64f_A53, { 0.0, pi, pi / 3 }, { 1.0, -1.0, 0.5 }, ippStsNoErr },
        { "InvSqrt_64f_A53", ippsInvSqrt_64f_A53, { 4.0, 0.25, 0.0 }, { 0.5, 2.0, kInf }, ippStsNoErr },
        { "SubCRev_64f 1.0",
          [] (const double* s, double* d, int n) { return ippsSubCRev_64f (s, 1.0, d, n); },
          { 0.25, 1.0, -2.0 },
          { 0.75, 0.0, 3.0 },
          ippStsNoErr },
        { "DivC_64f 4",
          [] (const double* s, double* d, int n) { return ippsDivC_64f (s, 4.0, d, n); },
          { 1.0, -8.0, 0.0 },
          { 0.25, -2.0, 0.0 },
          ippStsNoErr },
        { "Threshold_LT_64f 0",
          [] (const double* s, double* d, int n) { return ippsThreshold_LT_64f (s, d, n, 0.0); },
          { -1.0, 2.0, kNaN, 0.0 },
          { 0.0, 2.0, kNaN, 0.0 },
          ippStsNoErr },
        { "Threshold_LTValGTVal_64f [-1, 1]",
          [] (const double* s, double* d, int n) { return ippsThreshold_LTValGTVal_64f (s, d, n, -1, -1, 1, 1); },
          { -3.0, -1.0, 0.5, 1.0, 7.0, kNaN },
          { -1.0, -1.0, 0.5, 1.0, 1.0, kNaN },
          ippStsNoErr },
        { "Threshold_LTValGTVal_64f other values",
          [] (const double* s, double* d, int n) { return ippsThreshold_LTValGTVal_64f (s, d, n, 0, 10, 5, 20); },
          { -1.0, 3.0, 6.0 },
          { 10.0, 3.0, 20.0 },
          ippStsNoErr },
    };
}
} // namespace

TEST (IppsVector, UnaryFunctionsOutOfPlaceAndInPlace)
{
    for (const UnaryCase& c : unaryCases())
    {
        SCOPED_TRACE (c.name);
        const int n = static_cast<int> (c.in.size());
        std::vector<double> out (c.in.size(), kSentinel);
        EXPECT_EQ (c.run (c.in.data(), out.data(), n), c.status);
        // Works on a copy, because the in-place call overwrites its input and c.in is needed again
        // below.
        std::vector<double> inPlace = c.in;
        EXPECT_EQ (c.run (inPlace.data(), inPlace.data(), n), c.status);
        for (int i = 0; i < n; ++i)
        {
            EXPECT_TRUE (sameValue (out[i], c.expected[i], 1e-15)) << i << ": " << out[i] << " vs " << c.expected[i];
            // Compares bits instead of values, so in-place and out-of-place results must agree
            // even in the sign of zero, and equal NaNs pass where == would fail.
            EXPECT_EQ (std::memcmp (&out[i], &inPlace[i], sizeof (double)), 0) << i;
        }
        // Null pointers and empty lengths are refused and write nothing.
        std::vector<double> untouched (c.in.size(), kSentinel);
        EXPECT_EQ (c.run (nullptr, untouched.data(), n), ippStsNullPtrErr);
        EXPECT_EQ (c.run (c.in.data(), nullptr, n), ippStsNullPtrErr);
        EXPECT_EQ (c.run (c.in.data(), untouched.data(), 0), ippStsSizeErr);
        EXPECT_EQ (c.run (c.in.data(), untouched.data(), -1), ippStsSizeErr);
        for (double v : untouched)
            EXPECT_EQ (v, kSentinel);
    }
}

TEST (IppsVector, FloatFormsMatchFloatArithmetic)
{
    const std::vector<float> in = { 0.5f, 1.0f, 2.0f, 10.0f, 1e-3f };
    std::vector<float> out (in.size());
    ASSERT_EQ (ippsLn_32f (in.data(), out.data(), 5), ippStsNoErr);
    // For a float argument std::log picks the float overload, and the match must be exact. The exp
    // and sqrt loops below work the same way.
    for (std::size_t i = 0; i < in.size(); ++i)
        EXPECT_EQ (out[i], std::log (in[i]));
    ASSERT_EQ (ippsExp_32f (in.data(), out.data(), 5), ippStsNoErr);
    for (std::size_t i = 0; i < in.size(); ++i)
        EXPECT_EQ (out[i], std::exp (in[i]));
    ASSERT_EQ (ippsSqrt_32f (in.data(), out.data(), 5), ippStsNoErr);
    for (std::size_t i = 0; i < in.size(); ++i)
        EXPECT_EQ (out[i], std::sqrt (in[i]));

    const float zeroNeg[2] = { 0.0f, -2.0f };
    float lnOut[2];
    // Length 1 covers the zero alone; length 2 takes in the negative value as well, which changes
    // the status.
    EXPECT_EQ (ippsLn_32f (zeroNeg, lnOut, 1), ippStsLnZeroArg);
    EXPECT_EQ (lnOut[0], -std::numeric_limits<float>::infinity());
    EXPECT_EQ (ippsLn_32f (zeroNeg, lnOut, 2), ippStsLnNegArg);
    EXPECT_TRUE (std::isnan (lnOut[1]));

    const float signedIn[3] = { -1.5f, 0.0f, 2.0f };
    float absOut[3];
    ASSERT_EQ (ippsAbs_32f (signedIn, absOut, 3), ippStsNoErr);
    EXPECT_EQ (absOut[0], 1.5f);
    EXPECT_EQ (absOut[2], 2.0f);

    float thr[3];
    // The limit 0.5 lies above zero, so both -1.5 and 0 are raised to it and 2 is kept.
    ASSERT_EQ (ippsThreshold_LT_32f (signedIn, thr, 3, 0.5f), ippStsNoErr);
    EXPECT_EQ (thr[0], 0.5f);
    EXPECT_EQ (thr[1], 0.5f);
    EXPECT_EQ (thr[2], 2.0f);
    // Limits equal to their replacement values make this a clamp to [-1, 1]: -1.5, 0, 2 become -1,
    // 0, 1.
    ASSERT_EQ (ippsThreshold_LTValGTVal_32f (signedIn, thr, 3, -1.0f, -1.0f, 1.0f, 1.0f), ippStsNoErr);
    EXPECT_EQ (thr[0], -1.0f);
    EXPECT_EQ (thr[1], 0.0f);
    EXPECT_EQ (thr[2], 1.0f);
}

TEST (IppsVector, RefusedCallsLeaveTheOutputAsItWas)
{
    const double in[3] = { 1.0, 2.0, 3.0 };
    double out[3] = { kSentinel, kSentinel, kSentinel };
    EXPECT_EQ (ippsDivC_64f (in, 0.0, out, 3), ippStsDivByZeroErr);
    // Negative zero compares equal to zero, so it must be refused as a divisor too.
    EXPECT_EQ (ippsDivC_64f (in, -0.0, out, 3), ippStsDivByZeroErr);
    // The lower limit 2 lies above the upper limit 1, which is an error and not an empty range.
    EXPECT_EQ (ippsThreshold_LTValGTVal_64f (in, out, 3, 2.0, 2.0, 1.0, 1.0), ippStsThresholdErr);
    for (double v : out)
        EXPECT_EQ (v, kSentinel);

    const float inF[2] = { 1.0f, 2.0f };
    float outF[2] = { -7.0f, -7.0f };
    EXPECT_EQ (ippsDivC_32f (inF, 0.0f, outF, 2), ippStsDivByZeroErr);
    EXPECT_EQ (ippsThreshold_LTValGTVal_32f (inF, outF, 2, 1.5f, 0.0f, 1.0f, 0.0f), ippStsThresholdErr);
    EXPECT_EQ (outF[0], -7.0f);
    EXPECT_EQ (outF[1], -7.0f);

    // A dot product over no elements is refused, not reported as 0, so the result variable keeps
    // its marker.
    double dp = kSentinel;
    EXPECT_EQ (ippsDotProd_64f (in, in, 0, &dp), ippStsSizeErr);
    EXPECT_EQ (dp, kSentinel);
    EXPECT_EQ (ippsMaxEvery_64f (in, in, out, 0u), ippStsSizeErr);
    EXPECT_EQ (out[0], kSentinel);

    // A single-valued range is accepted.
    EXPECT_EQ (ippsThreshold_LTValGTVal_64f (in, out, 3, 2.0, 2.0, 2.0, 2.0), ippStsNoErr);
    // With both limits at 2, the inputs 1, 2 and 3 all end up as 2.
    EXPECT_EQ (out[0], 2.0);
    EXPECT_EQ (out[2], 2.0);
    float divided[2];
    EXPECT_EQ (ippsDivC_32f (inF, 4.0f, divided, 2), ippStsNoErr);
    EXPECT_EQ (divided[1], 0.5f);
}

TEST (IppsVector, DivDividesTheSecondSourceByTheFirst)
{
    // The zeros sit in the last two places, so a length of 2 tests plain division and a length of
    // 4 adds x / 0 and 0 / 0.
    const double divisor[4] = { 2.0, 4.0, 0.0, 0.0 };
    const double dividend[4] = { 1.0, 2.0, 3.0, 0.0 };
    double out[4];
    EXPECT_EQ (ippsDiv_64f (divisor, dividend, out, 2), ippStsNoErr);
    EXPECT_EQ (out[0], 0.5);
    EXPECT_EQ (out[1], 0.5);
    // Zero elements in a divisor array give a warning and the output is still filled: 3 / 0 is
    // infinity and 0 / 0 is NaN. A zero constant passed to ippsDivC_64f is an error instead.
    EXPECT_EQ (ippsDiv_64f (divisor, dividend, out, 4), ippStsDivByZero);
    EXPECT_EQ (out[2], kInf);
    EXPECT_TRUE (std::isnan (out[3]));

    double inPlace[2] = { 1.0, 2.0 };
    // Here the output overlaps the dividend, the second source, so inPlace[0] becomes 1 / 2.
    EXPECT_EQ (ippsDiv_64f (divisor, inPlace, inPlace, 2), ippStsNoErr);
    EXPECT_EQ (inPlace[0], 0.5);
}

TEST (IppsVector, BinaryAndConversionFunctions)
{
    const double a[4] = { 3.0, -1.0, 2.0, 0.5 };
    const double b[4] = { 4.0, 5.0, -2.0, 2.0 };
    double out[4];

    // 3 and 4 give exactly 5, while sqrt(26) is irrational and is compared with a few units of
    // rounding allowed.
    ASSERT_EQ (ippsMagnitude_64f (a, b, out, 4), ippStsNoErr);
    EXPECT_EQ (out[0], 5.0);
    EXPECT_DOUBLE_EQ (out[1], std::sqrt (26.0));

    // The first array is the base: 3^4 = 81, (-1)^5 = -1, 2^-2 = 0.25 and 0.5^2 = 0.25. Swapped
    // arguments would give 4^3 = 64 in the first place.
    ASSERT_EQ (ippsPow_64f (a, b, out, 4), ippStsNoErr);
    EXPECT_EQ (out[0], 81.0);
    EXPECT_EQ (out[1], -1.0);
    EXPECT_EQ (out[2], 0.25);
    EXPECT_EQ (out[3], 0.25);

    ASSERT_EQ (ippsMaxEvery_64f (a, b, out, 4u), ippStsNoErr);
    EXPECT_EQ (out[0], 4.0);
    EXPECT_EQ (out[1], 5.0);
    EXPECT_EQ (out[2], 2.0);
    ASSERT_EQ (ippsMinEvery_64f (a, b, out, 4u), ippStsNoErr);
    EXPECT_EQ (out[0], 3.0);
    EXPECT_EQ (out[1], -1.0);
    EXPECT_EQ (out[2], -2.0);

    // Same values as a, but writable, so the output can replace the first source.
    double inPlace[4] = { 3.0, -1.0, 2.0, 0.5 };
    ASSERT_EQ (ippsMaxEvery_64f (inPlace, b, inPlace, 4u), ippStsNoErr);
    EXPECT_EQ (inPlace[3], 2.0);

    // One value that must be rounded, one too large for float, which becomes infinity, and one
    // that converts exactly.
    const double wide[3] = { 1.0 / 3.0, 1e300, -2.5 };
    float narrow[3];
    ASSERT_EQ (ippsConvert_64f32f (wide, narrow, 3), ippStsNoErr);
    EXPECT_EQ (narrow[0], static_cast<float> (1.0 / 3.0));
    EXPECT_EQ (narrow[1], std::numeric_limits<float>::infinity());
    EXPECT_EQ (narrow[2], -2.5f);
    double back[3];
    ASSERT_EQ (ippsConvert_32f64f (narrow, back, 3), ippStsNoErr);
    EXPECT_EQ (back[0], static_cast<double> (narrow[0]));

    double sinOut[2], cosOut[2];
    const double angles[2] = { 0.5, -2.0 };
    ASSERT_EQ (ippsSinCos_64f_A53 (angles, sinOut, cosOut, 2), ippStsNoErr);
    // Exact equality with std::sin and std::cos, with no tolerance.
    EXPECT_EQ (sinOut[1], std::sin (-2.0));
    EXPECT_EQ (cosOut[1], std::cos (-2.0));
}

// Runs long enough for the eight-wide path and its tail: the same values as
// converting one by one (rounding ties, subnormals, overflow, NaN included).
TEST (IppsVector, ConvertRunsMatchOneByOne)
{
    std::mt19937 rng (7);
    std::uniform_real_distribution<double> mantissa (-2.0, 2.0);
    // Reaches past both ends of the float range: normal floats start at 2^-126, subnormals end at
    // 2^-149 and values from 2^128 up overflow. The random part thus includes results that become
    // zero, subnormal or infinite.
    std::uniform_int_distribution<int> exponent (-160, 140);
    // 1037 = 129 * 8 + 5, so the longest run has many full groups of eight and a tail.
    std::vector<double> wide (1037);
    for (auto& x : wide)
        x = std::ldexp (mantissa (rng), exponent (rng));
    // Halfway between 1 and the next float, 1 + 2^-23; the even neighbour is 1. The special values
    // sit at indices 3 to 7, inside the first group of eight.
    wide[3] = 1.0 + std::ldexp (1.0, -24); // a tie: rounds to even
    wide[4] = std::ldexp (1.0, -140);
    wide[5] = 1e300;
    wide[6] = kNaN;
    wide[7] = -kInf;
    // Lengths just below, at and just above one group, two full groups, three groups with a tail
    // of 7, and the whole array.
    for (int len : { 1, 7, 8, 9, 16, 31, 1037 })
    {
        std::vector<float> narrow (len);
        ASSERT_EQ (ippsConvert_64f32f (wide.data(), narrow.data(), len), ippStsNoErr);
        std::vector<double> back (len);
        ASSERT_EQ (ippsConvert_32f64f (narrow.data(), back.data(), len), ippStsNoErr);
        for (int i = 0; i < len; ++i)
        {
            const float expected = static_cast<float> (wide[i]);
            // Bits are compared because a NaN never equals itself, and because the sign of a value
            // that underflowed to zero must survive.
            EXPECT_EQ (std::memcmp (&narrow[i], &expected, sizeof (float)), 0) << len << " " << i;
            const double again = static_cast<double> (narrow[i]);
            EXPECT_EQ (std::memcmp (&back[i], &again, sizeof (double)), 0) << len << " " << i;
        }
    }
}

TEST (IppsVector, RealToCplxInterleavesAndTreatsMissingHalvesAsZero)
{
    const double re[3] = { 1, 2, 3 };
    const double im[3] = { 4, 5, 6 };
    Ipp64fc out[3];
    ASSERT_EQ (ippsRealToCplx_64f (re, im, out, 3), ippStsNoErr);
    EXPECT_EQ (out[2].re, 3);
    EXPECT_EQ (out[2].im, 6);
    // A missing half is read as zeros, so this call must also overwrite the imaginary parts left
    // by the previous one.
    ASSERT_EQ (ippsRealToCplx_64f (re, nullptr, out, 3), ippStsNoErr);
    EXPECT_EQ (out[1].re, 2);
    EXPECT_EQ (out[1].im, 0);
    ASSERT_EQ (ippsRealToCplx_64f (nullptr, im, out, 3), ippStsNoErr);
    EXPECT_EQ (out[0].re, 0);
    EXPECT_EQ (out[0].im, 4);
    // With both halves missing there is nothing to convert, and the call is refused.
    EXPECT_EQ (ippsRealToCplx_64f (nullptr, nullptr, out, 3), ippStsNullPtrErr);

    const float reF[2] = { 1.5f, 2.5f };
    const float imF[2] = { -1.0f, -2.0f };
    Ipp32fc outF[2];
    ASSERT_EQ (ippsRealToCplx_32f (reF, imF, outF, 2), ippStsNoErr);
    EXPECT_EQ (outF[1].re, 2.5f);
    EXPECT_EQ (outF[1].im, -2.0f);
}

TEST (IppsVector, VectorSlopeComputesEachValueInDouble)
{
    float f[5];
    ASSERT_EQ (ippsVectorSlope_32f (f, 5, 0.1, 0.1), ippStsNoErr);
    // Each expected value is computed from its index in double and narrowed once. Adding a float
    // step repeatedly would gather rounding errors and fail the exact comparison.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (f[i], static_cast<float> (0.1 + 0.1 * i));
    double d[5];
    ASSERT_EQ (ippsVectorSlope_64f (d, 5, 0.0, 0.25), ippStsNoErr);
    EXPECT_EQ (d[4], 1.0);
    EXPECT_EQ (ippsVectorSlope_64f (d, 0, 0.0, 1.0), ippStsSizeErr);
}

TEST (IppsVector, FlipReversesInPlace)
{
    // Covers odd and even lengths: with 5 elements the middle one, index 2, keeps its place, and a
    // single element stays as it is.
    for (int n : { 1, 2, 5, 8 })
    {
        std::vector<double> d (n);
        std::vector<float> f (n);
        // Small integers are exact in float, so both arrays hold the same values and can be
        // compared exactly.
        for (int i = 0; i < n; ++i)
            d[i] = f[i] = static_cast<float> (i);
        ASSERT_EQ (ippsFlip_64f_I (d.data(), n), ippStsNoErr);
        ASSERT_EQ (ippsFlip_32f_I (f.data(), n), ippStsNoErr);
        for (int i = 0; i < n; ++i)
        {
            EXPECT_EQ (d[i], n - 1 - i);
            EXPECT_EQ (f[i], static_cast<float> (n - 1 - i));
        }
    }
}

TEST (IppsVector, Reductions)
{
    // The value of largest magnitude is negative, so the maximum, 3, and the maximum of absolute
    // values, 4, differ and a mix-up would show.
    const double d[5] = { 1.0, -4.0, 2.5, 3.0, -0.5 };
    const float f[5] = { 1.0f, -4.0f, 2.5f, 3.0f, -0.5f };
    double rd = 0;
    float rf = 0;
    ASSERT_EQ (ippsDotProd_64f (d, d, 5, &rd), ippStsNoErr);
    EXPECT_EQ (rd, 1 + 16 + 6.25 + 9 + 0.25);
    ASSERT_EQ (ippsMean_64f (d, 5, &rd), ippStsNoErr);
    // The sum is 2, so the mean is 0.4, which binary floating point cannot hold exactly; hence the
    // comparison with a few units of rounding allowed.
    EXPECT_DOUBLE_EQ (rd, 0.4);
    ASSERT_EQ (ippsMean_32f (f, 5, &rf, ippAlgHintAccurate), ippStsNoErr);
    EXPECT_FLOAT_EQ (rf, 0.4f);
    ASSERT_EQ (ippsMin_64f (d, 5, &rd), ippStsNoErr);
    EXPECT_EQ (rd, -4.0);
    ASSERT_EQ (ippsMin_32f (f, 5, &rf), ippStsNoErr);
    EXPECT_EQ (rf, -4.0f);
    ASSERT_EQ (ippsMax_32f (f, 5, &rf), ippStsNoErr);
    EXPECT_EQ (rf, 3.0f);
    ASSERT_EQ (ippsMaxAbs_64f (d, 5, &rd), ippStsNoErr);
    EXPECT_EQ (rd, 4.0);
    ASSERT_EQ (ippsMaxAbs_32f (f, 5, &rf), ippStsNoErr);
    EXPECT_EQ (rf, 4.0f);
    ASSERT_EQ (ippsSum_32f (f, 5, &rf, ippAlgHintNone), ippStsNoErr);
    EXPECT_EQ (rf, 2.0f);
    // A single element, taken from index 3, must be its own maximum.
    ASSERT_EQ (ippsMax_32f (f + 3, 1, &rf), ippStsNoErr);
    EXPECT_EQ (rf, 3.0f);

    float untouched = -9.0f;
    EXPECT_EQ (ippsMaxAbs_32f (f, 0, &untouched), ippStsSizeErr);
    EXPECT_EQ (ippsSum_32f (f, 5, nullptr, ippAlgHintFast), ippStsNullPtrErr);
    EXPECT_EQ (untouched, -9.0f);
}

TEST (IppsVector, SumHintChoosesTheAccumulator)
{
    // 1e8 + 1 is not representable in float: a float running sum loses the 1.
    const float v[3] = { 1e8f, 1.0f, -1e8f };
    // Both start at -1, which neither sum can give, so a result that was not written fails.
    float fast = -1, accurate = -1;
    ASSERT_EQ (ippsSum_32f (v, 3, &fast, ippAlgHintFast), ippStsNoErr);
    ASSERT_EQ (ippsSum_32f (v, 3, &accurate, ippAlgHintAccurate), ippStsNoErr);
    // Neighbouring floats near 1e8 are 8 apart, so 1e8 + 1 rounds back to 1e8 and subtracting 1e8
    // leaves 0. The accurate hint must keep the 1, as a double running sum does.
    EXPECT_EQ (fast, 0.0f);
    EXPECT_EQ (accurate, 1.0f);
}
