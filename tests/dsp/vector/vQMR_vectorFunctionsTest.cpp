// The free vector functions: stored constants, special values, in-place
// use, the packed-spectrum fix-up of bin 0 and the refused cases.

#include "dsp/vector/vQMR_simd.h"
#include "dsp/vector/vQMR_vectorFunctions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const float kNaNf = std::numeric_limits<float>::quiet_NaN();

std::vector<double> noise (size_t n, unsigned seed, double lo = -1, double hi = 1)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> d (lo, hi);
    std::vector<double> v (n);
    for (double& x : v)
        x = d (rng);
    return v;
}
} // namespace

TEST (vQMR_vectorFunctions, DecibelConversionsUseTheStoredConstants)
{
    // The inputs cover 0 dB, 20 dB, the logarithm of zero (minus infinity) and the logarithm of a
    // negative number (NaN).
    const double a[] = { 1, 10, 0, -1 };
    double db[4];
    vQMR_vAmpToDbDouble (a, db, 4);
    EXPECT_EQ (db[0], 0.0);
    EXPECT_NEAR (db[1], 20.0, 1e-13);
    EXPECT_EQ (db[2], -std::numeric_limits<double>::infinity());
    EXPECT_TRUE (std::isnan (db[3]));
    // The factor is 20 / ln 10, because 20 log10(x) = ln(x) * 20 / ln 10. Exact equality pins both
    // the stored constant and the use of the natural logarithm; a version built on log10 could
    // differ in the last bit.
    EXPECT_EQ (db[1], std::log (10.0) * 8.685889638065037);
    const double d[] = { 20, -6 };
    double amp[2];
    vQMR_vDbToAmpDouble (d, amp, 2);
    EXPECT_NEAR (amp[0], 10.0, 1e-13);
    // 10^(-6/20) is about 0.501187.
    EXPECT_NEAR (amp[1], 0.501187, 1e-6);
    float f[] = { 10, 1 };
    vQMR_vAmpToDbFloat (f, f, 2); // in place
    EXPECT_EQ (f[0], std::log (10.0f) * 8.68588924407959f);
    vQMR_vDbToAmpFloat (f, f, 2);
    EXPECT_NEAR (f[0], 10.0f, 1e-5);
    EXPECT_EQ (f[1], 1.0f);
}

TEST (vQMR_vectorFunctions, PowersAndSaturation)
{
    const double a[] = { 2, 9, 0.25 };
    double out[3];
    vQMR_vRaiseToScalarDouble (a, 0.5, out, 3);
    EXPECT_NEAR (out[0], std::sqrt (2.0), 1e-15);
    EXPECT_NEAR (out[1], 3.0, 1e-14);
    // Base and exponent swap roles compared with the call above: here the array supplies the
    // exponents, so 2^2 = 4 and 2^9 = 512.
    vQMR_vScalarToPowerDouble (2.0, a, out, 3);
    EXPECT_NEAR (out[0], 4.0, 1e-14);
    EXPECT_NEAR (out[1], 512.0, 1e-11);
    const float af[] = { 4, 8 };
    float of[2];
    vQMR_vRaiseToScalarFloat (af, 1.5f, of, 2);
    EXPECT_NEAR (of[0], 8.0f, 1e-5);
    const double big[] = { 1e6, -1e6, 1e-4, 0 };
    double sat[4];
    // Large inputs level off near +1 and -1, small ones pass almost unchanged (slope about one at
    // the origin), and zero stays exactly zero.
    vQMR_vArctanSaturateDouble (big, 1.0, sat, 4);
    EXPECT_NEAR (sat[0], 1.0, 1e-6);
    EXPECT_NEAR (sat[1], -1.0, 1e-6);
    EXPECT_NEAR (sat[2], 1e-4, 1e-12);
    EXPECT_EQ (sat[3], 0.0);
}

TEST (vQMR_vectorFunctions, RmsOfNoSamplesIsNaNNotAStaleValue)
{
    // The squares are 9, 16, 9 and 16, with a mean of 12.5.
    const double a[] = { 3, -4, 3, -4 };
    double out = 123;
    EXPECT_DOUBLE_EQ (vQMR_vRmsDouble (a, &out, 4), std::sqrt (12.5));
    EXPECT_DOUBLE_EQ (out, std::sqrt (12.5));
    // A recognisable old value is planted so that a call with no samples cannot pass by leaving
    // the output alone. The result is both returned and stored, and both must be NaN.
    out = 5;
    EXPECT_TRUE (std::isnan (vQMR_vRmsDouble (a, &out, 0)));
    EXPECT_TRUE (std::isnan (out));
}

TEST (vQMR_vectorFunctions, SincHannAndButterworth)
{
    // The array is not const because the function writes to it; the checks on a[] below pin what
    // it leaves behind.
    double a[] = { 0, 0.5, 1, kNaN };
    double out[4];
    vQMR_vSincDouble (a, out, 4);
    EXPECT_EQ (out[0], 1.0);
    // sinc(0.5) = sin(pi/2) / (pi/2) = 2/pi, so the argument is scaled by pi.
    EXPECT_NEAR (out[1], 2 / M_PI, 1e-15);
    EXPECT_NEAR (out[2], 0.0, 1e-15);
    EXPECT_EQ (out[3], 1.0);
    // The input is overwritten with the scaled arguments: 0.5 becomes pi/2 and 1 becomes pi, while
    // zero and NaN are replaced by 1. A caller that still needs the original values must keep a
    // copy.
    EXPECT_EQ (a[0], 1.0);
    EXPECT_EQ (a[1], M_PI / 2);
    EXPECT_EQ (a[2], M_PI);
    EXPECT_EQ (a[3], 1.0);
    // The argument is a fraction of the whole window: 0 is the edge, 0.25 gives one half and 0.5
    // is the peak.
    const double h[] = { 0, 0.25, 0.5 };
    double w[3];
    vQMR_vHannDouble (h, w, 3);
    EXPECT_NEAR (w[0], 0.0, 1e-15);
    EXPECT_NEAR (w[1], 0.5, 1e-15);
    EXPECT_NEAR (w[2], 1.0, 1e-15);
    const double freqs[] = { 100, 1000, 10000 };
    double mag[3];
    vQMR_vButterworthHighpassMagnitudeDouble (1000, 2, 999, freqs, mag, 3);
    // The exponent 4 is twice the order 2. At the 1000 cutoff the value is 1/sqrt(2), about 0.707.
    // The third argument, 999, plays no part in the expected result.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR (mag[i], 1 / std::sqrt (1 + std::pow (1000 / freqs[i], 4)), 1e-14);
}

TEST (vQMR_vectorFunctions, RangesRemaindersAndOneMinus)
{
    const float five = 5;
    float m;
    // The input range comes before the output pointer and the output range after it. The midpoint
    // 5 of 0 to 10 lands on 0, the midpoint of -1 to 1.
    vQMR_vMapRangeFloat (&five, { 0.0f, 10.0f }, &m, { -1.0f, 1.0f }, 1);
    EXPECT_EQ (m, 0.0f);
    const double x[2] = { 0, 10 }, y[2] = { -1, 1 };
    const double v[] = { 2.5, 10 };
    double md[2];
    vQMR_vMapRangeDouble (v, x, md, y, 2);
    // 2.5 is a quarter of the way through the input range, so the result is -1 + 0.25 * 2 = -0.5.
    EXPECT_EQ (md[0], -0.5);
    EXPECT_EQ (md[1], 1.0);
    const double fm[] = { -7, 7 };
    double r[2];
    vQMR_vFmodScalarDouble (fm, 4, r, 2);
    // The remainder keeps the sign of the dividend: -7 = -1 * 4 - 3, where a floored modulo would
    // give 1.
    EXPECT_EQ (r[0], -3.0);
    EXPECT_EQ (r[1], 3.0);
    const auto A = noise (21, 1), W = noise (21, 2);
    // One run writes to a separate buffer and the other over its own input; they must agree
    // exactly. A length of 21 also leaves a remainder for blocks of 2, 4 or 8.
    std::vector<double> sep (21), inPlace = A;
    vQMR_vMulOneMinusDouble (A.data(), W.data(), sep.data(), 21);
    vQMR_vMulOneMinusDouble (inPlace.data(), W.data(), inPlace.data(), 21);
    EXPECT_EQ (sep, inPlace);
    double om[2];
    vQMR_vOneMinusDouble (v, om, 2);
    EXPECT_EQ (om[0], -1.5);
    std::vector<double> so (21);
    vQMR_vScaleOffsetDouble (A.data(), 1.3, -0.2, so.data(), 21);
    for (size_t i = 0; i < 21; ++i)
    {
        // volatile forces the product to be stored as a rounded double, so the compiler cannot
        // merge it with the addition into a fused step that rounds only once.
        volatile double p = A[i] * 1.3; // two roundings
        EXPECT_EQ (so[i], p + -0.2);
    }
}

TEST (vQMR_vectorFunctions, PlainLoops)
{
    double rs[] = { 1, 2, 3, 4 };
    // The sums replace the input: 1, 3, 6, 10.
    vQMR_vRunningSumDouble (rs, 4);
    EXPECT_EQ (rs[3], 10.0);
    double one[] = { 5 };
    vQMR_vRunningSumDouble (one, 1);
    EXPECT_EQ (one[0], 5.0);
    const float in[] = { 1, 2, 3, 4, 5 };
    float ss[3];
    // Three windows of three samples read five inputs, the number of outputs plus the window
    // length minus one: 1+2+3, 2+3+4 and 3+4+5.
    vQMR_vSlidingSumFloat (in, ss, 3, 3);
    EXPECT_EQ (ss[0], 6.0f);
    EXPECT_EQ (ss[1], 9.0f);
    EXPECT_EQ (ss[2], 12.0f);
    double lin[5];
    const double range[2] = { 0, 1 };
    // Both ends are included, so five points have four steps of 0.25 and the last one is exactly
    // 1.
    vQMR_vLinspaceDouble (lin, range, 5);
    EXPECT_EQ (lin[1], 0.25);
    EXPECT_EQ (lin[4], 1.0);
    float ramp[4];
    vQMR_vRampFloat (1, 0.5f, ramp, 4);
    EXPECT_EQ (ramp[3], 2.5f);
    const double src[] = { 1, 2, 3, 4, 5, 6 };
    double every2[3], sum[3];
    // Reads elements 0, 2 and 4 and packs them next to each other.
    vQMR_vStridedCopyDouble (src, 2, every2, 1, 3);
    EXPECT_EQ (every2[2], 5.0);
    // The second operand starts one element later, so the sums are 1+2, 3+4 and 5+6.
    vQMR_vAddStridedDouble (src, 2, src + 1, 2, sum, 1, 3);
    EXPECT_EQ (sum[0], 3.0);
    EXPECT_EQ (sum[2], 11.0);
    const float table[] = { 10, 11, 12, 13 };
    // Indices are truncated toward zero: 0.9 selects entry 0 and 2.5 entry 2. Rounding down
    // instead would turn -0.5 into -1 and read before the table.
    const float idx[] = { 0.9f, 2.5f, -0.5f, 3 };
    float g[4];
    vQMR_vGatherFloat (table, idx, g, 4);
    EXPECT_EQ (g[0], 10.0f);
    EXPECT_EQ (g[1], 12.0f);
    EXPECT_EQ (g[2], 10.0f);
    EXPECT_EQ (g[3], 13.0f);
}

TEST (vQMR_vectorFunctions, MinMaxAndClipFollowTheirOwnNaNRules)
{
    const float a[] = { -1, 1, kNaNf };
    float o[3];
    vQMR_vMinScalarFloat (a, 0, o, 3);
    EXPECT_EQ (o[0], -1.0f);
    EXPECT_EQ (o[1], 0.0f);
    // The minimum replaces NaN by the scalar, while the maximum below lets it through. Callers
    // cannot rely on both to remove NaN, and clipping keeps it as well.
    EXPECT_EQ (o[2], 0.0f);
    vQMR_vMaxScalarFloat (a, 0, o, 3);
    EXPECT_EQ (o[0], 0.0f);
    EXPECT_EQ (o[1], 1.0f);
    EXPECT_TRUE (std::isnan (o[2]));
    const double c[] = { -2, 0.5, 2, kNaN };
    double oc[4];
    vQMR_vClipDouble (c, -1, 1, oc, 4);
    EXPECT_EQ (oc[0], -1.0);
    EXPECT_EQ (oc[1], 0.5);
    EXPECT_EQ (oc[2], 1.0);
    EXPECT_TRUE (std::isnan (oc[3]));
    double untouched[4] = { 7, 7, 7, 7 };
    vQMR_vClipDouble (c, 1, -1, untouched, 4); // low above high is refused
    EXPECT_EQ (untouched[0], 7.0);
}

TEST (vQMR_vectorFunctions, DivisionByAZeroScalarIsRefused)
{
    const float a[] = { 1, 2 };
    float o[2] = { 9, 9 };
    vQMR_vDivScalarFloat (a, 4, o, 2);
    EXPECT_EQ (o[1], 0.5f);
    float stale[2] = { 9, 9 };
    // In debug builds the statement must end the process with this message, and it runs in a child
    // process. With NDEBUG it simply runs here, which is why the checks for unchanged output are
    // compiled only in that case.
    EXPECT_DEBUG_DEATH (vQMR_vDivScalarFloat (a, 0, stale, 2), "division by zero");
#ifdef NDEBUG
    EXPECT_EQ (stale[0], 9.0f);
    EXPECT_EQ (stale[1], 9.0f);
#endif
    const double ad[] = { 1 };
    double od = 3;
    EXPECT_DEBUG_DEATH (vQMR_vDivScalarDouble (ad, 0.0, &od, 1), "division by zero");
#ifdef NDEBUG
    EXPECT_EQ (od, 3.0);
#endif
}

TEST (vQMR_vectorFunctions, ConvolutionWithAnyStride)
{
    const auto x = noise (40, 3), h = noise (20, 4);
    std::vector<double> y (10), want (10);
    // Stride 2 through the plain loop; -1 and +1 through the kernel.
    vQMR_vConvolveDouble (x.data(), 1, h.data(), 2, y.data(), 1, 10, 7);
    // Output k is the sum of x[k + j] * h[2j] for j from 0 to 6, so the last output reads x up to
    // index 15 and h up to index 12. The terms are added in rising j because exact equality
    // depends on the order of the roundings.
    for (int k = 0; k < 10; ++k)
    {
        double s = 0;
        for (int j = 0; j < 7; ++j)
            s = s + x[size_t (k + j)] * h[size_t (2 * j)];
        EXPECT_EQ (y[size_t (k)], s);
    }
    // Starting at h[6] with stride -1 walks back to h[0], so the pointer must address the last
    // coefficient and not the first.
    vQMR_vConvolveDouble (x.data(), 1, h.data() + 6, -1, y.data(), 1, 10, 7);
    vQMR_simd->convolveDouble (x.data(), 1, h.data() + 6, -1, want.data(), 1, 10, 7);
    EXPECT_EQ (y, want);
    const float xf[] = { 1, 2, 3, 4 }, hf[] = { 1, 10 };
    float yf[3];
    vQMR_vConvolveFloat (xf, 1, hf + 1, -1, yf, 1, 3, 2);
    // 1 * 10 + 2 * 1 = 12, since the coefficients are taken in reverse.
    EXPECT_EQ (yf[0], 12.0f);
}

TEST (vQMR_vectorFunctions, TableInterpolation)
{
    const float table[] = { 0, 10, 30 };
    // These map to positions -1, 3, 2 and 1.5, which are below the table, above it, on its last
    // entry and between two entries.
    const float a[] = { -10, 30, 20, 15 };
    float o[4];
    // x in (0, 20) maps to positions (0, 2): position = x / 10.
    vQMR_vTableInterpolateExtrapolatedFloat (a, { 0.0f, 20.0f }, { 0.0f, 2.0f }, table, 3, o, 4);
    // Outside the table the nearest segment is continued: 0 - 10 = -10 below and 30 + 20 = 50
    // above. Position 1.5 gives 10 + 0.5 * 20 = 20.
    EXPECT_FLOAT_EQ (o[0], -10.0f);
    EXPECT_FLOAT_EQ (o[1], 50.0f);
    EXPECT_FLOAT_EQ (o[2], 30.0f);
    EXPECT_FLOAT_EQ (o[3], 20.0f);
    vQMR_vTableInterpolateClampedFloat (a, { 0.0f, 20.0f }, { 0.0f, 2.0f }, table, 3, o, 4);
    // The same outside positions now stop at the end entries, 0 and 30.
    EXPECT_FLOAT_EQ (o[0], 0.0f);
    EXPECT_FLOAT_EQ (o[1], 30.0f);
    const double td[] = { 0, 10, 30 };
    const double ad[] = { 5 };
    const double xr[2] = { 0, 20 }, zr[2] = { 0, 2 };
    double od;
    vQMR_vTableInterpolateClampedDouble (ad, xr, zr, td, 3, &od, 1);
    EXPECT_DOUBLE_EQ (od, 5.0);
    vQMR_vTableInterpolateExtrapolatedDouble (ad, xr, zr, td, 3, &od, 1);
    EXPECT_DOUBLE_EQ (od, 5.0);
}

TEST (vQMR_vectorFunctions, PackedSpectrumAccumulationTreatsBinZeroAsTwoReals)
{
    // Bin 0 carries two independent real values, so the parts multiply separately: 2 * 5 = 10 and
    // 3 * 7 = 21. An ordinary complex product would give -11 and 29.
    double are = 2, aim = 3, bre = 5, bim = 7, cre = 0, cim = 0;
    vQMR_vPackedSpectrumMultiplyAccumulateDouble (&are, &aim, &bre, &bim, &cre, &cim, 1);
    EXPECT_EQ (cre, 10.0);
    EXPECT_EQ (cim, 21.0);
    // Other bins are ordinary complex products.
    float Ar[] = { 2, 1 }, Ai[] = { 3, 2 }, Br[] = { 5, 3 }, Bi[] = { 7, 4 }, Cr[] = { 1, 1 }, Ci[] = { 1, 1 };
    vQMR_vPackedSpectrumMultiplyAccumulateFloat (Ar, Ai, Br, Bi, Cr, Ci, 2);
    EXPECT_EQ (Cr[0], 11.0f);
    EXPECT_EQ (Ci[0], 22.0f);
    // (1 + 2i)(3 + 4i) = -5 + 10i, added to the 1 + 1i already there.
    EXPECT_EQ (Cr[1], -4.0f);
    EXPECT_EQ (Ci[1], 11.0f);
    double xr = 2, xi = 3, yr = 1, yi = 4, sr = 5, si = 7, c1r = 0, c1i = 0, c2r = 1, c2i = 1;
    // Two accumulators share the factor s: the first gains x times s and the second y times s. Bin
    // 0 is again split, so the second becomes 1 + 1 * 5 = 6 and 1 + 4 * 7 = 29.
    vQMR_vPackedSpectrumMultiplyAccumulate2Double (&xr, &xi, &yr, &yi, &sr, &si, &c1r, &c1i, &c2r, &c2i, 1);
    EXPECT_EQ (c1r, 10.0);
    EXPECT_EQ (c1i, 21.0);
    EXPECT_EQ (c2r, 6.0);
    EXPECT_EQ (c2i, 29.0);
    double untouched = 4;
    // With no bins, the special handling of bin 0 must be skipped too, or it would write to an
    // element the caller never offered.
    vQMR_vPackedSpectrumMultiplyAccumulateDouble (&are, &aim, &bre, &bim, &untouched, &untouched, 0);
    EXPECT_EQ (untouched, 4.0);
}

TEST (vQMR_vectorFunctions, ForwardersGiveTheKernelResults)
{
    const auto A = noise (19, 5), B = noise (19, 6);
    std::vector<double> got (19), want (19);
    // The weight 0.3 goes to the first input and the remainder to the second. Results are compared
    // exactly, so the wrapper must pass its arguments on in the order used here.
    vQMR_vCrossfadeScalarDouble (A.data(), B.data(), 0.3, got.data(), 19);
    vQMR_simd->weightedSumDouble (A.data(), 0.3, B.data(), 1.0 - 0.3, want.data(), 19);
    EXPECT_EQ (got, want);
    vQMR_vScalarMulAddDouble (A.data(), 0.7, B.data(), got.data(), 19);
    vQMR_simd->scalarMultiplyAddDouble (A.data(), 0.7, B.data(), want.data(), 19);
    EXPECT_EQ (got, want);
    vQMR_vThresholdSignedDouble (A.data(), 0.1, 2, got.data(), 19);
    vQMR_simd->thresholdSignedDouble (A.data(), 0.1, 2, want.data(), 19);
    EXPECT_EQ (got, want);
    vQMR_vFillDouble (got.data(), 2.5, 19);
    EXPECT_EQ (got[18], 2.5);
}
