/*
 * Compares the coefficients from designFilter with analogue transfer functions carried through the
 * bilinear transform. A table of cases pairs each design request with a closed-form response, and
 * one helper checks section count, magnitude and phase over several sample rates. The remaining
 * tests read the coefficients themselves or the cascade response to pin down resonance, section
 * structure, shelf limits, polarity inversion and the frequency cap near Nyquist. The caller
 * supplies the section vector, and the returned count says how many of its entries belong to the
 * design.
 */
#include "dsp/blocks/FilterResponse.h"

#include "dsp/blocks/filters/QMRFilterDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <vector>

using namespace filters_test;

namespace
{
const double kRates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
// Fractions of the sample rate, kept below 0.5 because tan (pi * f / fs) has its pole at Nyquist.
// At 48 kHz they run from 24 Hz to 23520 Hz.
const double kEvalFractions[] = { 0.0005, 0.002, 0.01, 0.03, 0.08, 0.15, 0.25, 0.35, 0.45, 0.49 };

// Bilinear-transform variable of a design prewarped at fc: s = j tan (w/2) / tan (wc/2).
cplx sAt (double f, double fc, double fs)
{
    // At f = fc the tangents cancel and s is exactly j, so digital and analogue responses coincide
    // at the design frequency whatever the sample rate.
    return cplx (0.0, std::tan (pi * f / fs) / std::tan (pi * fc / fs));
}

// Analogue Butterworth low-pass prototype of order N at normalised s.
cplx butterworthPrototype (int N, cplx s)
{
    cplx h = 1.0;
    for (int k = 1; k <= N; ++k)
    {
        // The poles sit on the left half of the unit circle: N = 1 gives p = -1, and N = 2 gives
        // angles of 135 and 225 degrees. The factor -p in the numerator makes each term 1 at s =
        // 0, so the prototype has unity gain at DC.
        const cplx p = std::polar (1.0, pi * (2.0 * k + N - 1.0) / (2.0 * N));
        h *= -p / (s - p);
    }
    return h;
}

// One design request with the section count and response it must produce. The expected response
// takes fs as well as f because the prewarping depends on the rate.
struct Case
{
    const char* name;
    int type;
    double freq, gainDb, Q, order;
    unsigned sections;
    std::function<cplx (double f, double fs)> expected;
};

void expectMatches (const Case& c)
{
    std::vector<QMRBiquadCoefficients> s (8);
    for (double fs : kRates)
    {
        const unsigned count = designFilter (s, fs, c.freq, c.gainDb, c.Q, c.order, c.type, false);
        // A failed ASSERT leaves this helper only, so the calling test still goes on to its next
        // case.
        ASSERT_EQ (count, c.sections) << c.name << " at " << fs;
        for (double fraction : kEvalFractions)
        {
            const double f = fraction * fs;
            const cplx got = cascadeResponse (s, count, f, fs);
            const cplx want = c.expected (f, fs);
            // The tolerance is relative above unity gain and absolute below it: a gain of 2 allows
            // 2e-9, while a gain of 0.001 still allows 1e-9.
            const double tol = 1e-9 * std::max (1.0, std::abs (want));
            EXPECT_NEAR (std::abs (got), std::abs (want), tol) << c.name << " |H| at " << f << " Hz, fs " << fs;
            // Close to a zero of the response the phase is dominated by rounding, so only the
            // magnitude is compared there.
            if (std::abs (want) > 1e-6)
            {
                // Taking the angle of the quotient avoids a false difference of nearly 2 pi when
                // the two phases lie on either side of the +pi/-pi cut.
                EXPECT_NEAR (std::abs (std::arg (got / want)), 0.0, 1e-7)
                    << c.name << " phase at " << f << " Hz, fs " << fs;
            }
        }
    }
}
} // namespace

TEST (QMRFilterDesign, ResponsesMatchTheAnalogueFormulasThroughTheBilinearTransform)
{
    const double Q = 0.9;
    const double fc = 1200.0;
    // The divisor is 40 rather than 20 because the peak and shelf formulas reach their full gain
    // as A squared: 6 dB gives A = 1.4125 and A * A = 1.995.
    const double A6 = std::pow (10.0, 6.0 / 40.0);
    const double Am4 = std::pow (10.0, -4.5 / 40.0);
    // These lambdas capture by reference, which holds because Q, fc, A6 and Am4 live until the
    // loop at the end of this test has called them.
    std::vector<Case> cases = {
        { "low-pass", lowPass, fc, 0.0, Q, 0.0, 1,
          [&] (double f, double fs) {
              const cplx s = sAt (f, fc, fs);
              return 1.0 / (s * s + s / Q + 1.0);
          } },
        { "high-pass", highPass, fc, 0.0, Q, 0.0, 1,
          [&] (double f, double fs) {
              const cplx s = sAt (f, fc, fs);
              return s * s / (s * s + s / Q + 1.0);
          } },
        { "band-pass +3 dB", bandPass, fc, 3.0, Q, 0.0, 1,
          [&] (double f, double fs) {
              const cplx s = sAt (f, fc, fs);
              return std::pow (10.0, 3.0 / 20.0) * (s / Q) / (s * s + s / Q + 1.0);
          } },
        { "notch", notch, fc, 0.0, Q, 0.0, 1,
          [&] (double f, double fs) {
              const cplx s = sAt (f, fc, fs);
              return (s * s + 1.0) / (s * s + s / Q + 1.0);
          } },
        { "peak +6 dB", peaking, fc, 6.0, Q, 0.0, 1,
          [&] (double f, double fs) {
              const cplx s = sAt (f, fc, fs);
              // At s = j the terms s * s + 1 cancel, leaving (A / Q) / (1 / (A * Q)) = A * A, the
              // full peak gain regardless of Q.
              return (s * s + s * (A6 / Q) + 1.0) / (s * s + s / (A6 * Q) + 1.0);
          } },
        { "peak -4.5 dB", peaking, fc, -4.5, Q, 0.0, 1,
          [&] (double f, double fs) {
              const cplx s = sAt (f, fc, fs);
              return (s * s + s * (Am4 / Q) + 1.0) / (s * s + s / (Am4 * Q) + 1.0);
          } },
        { "low shelf +6 dB S 0.8", lowShelf, fc, 6.0, 0.8, 0.0, 1,
          [&] (double f, double fs) {
              const double A = A6, S = 0.8;
              const double k = std::sqrt (A) * std::sqrt ((A + 1.0 / A) * (1.0 / S - 1.0) + 2.0);
              const cplx s = sAt (f, fc, fs);
              // At s = 0 this is A * A, the full shelf gain, and for large s it tends to 1.
              return A * (s * s + k * s + A) / (A * s * s + k * s + 1.0);
          } },
        { "high shelf -4.5 dB S 1", highShelf, fc, -4.5, 1.0, 0.0, 1,
          [&] (double f, double fs) {
              const double A = Am4, S = 1.0;
              // With S = 1 the slope term vanishes and k reduces to sqrt (2 * A).
              const double k = std::sqrt (A) * std::sqrt ((A + 1.0 / A) * (1.0 / S - 1.0) + 2.0);
              const cplx s = sAt (f, fc, fs);
              return A * (A * s * s + k * s + 1.0) / (s * s + k * s + A);
          } },
        { "all-pass", allPassFirstOrder, fc, 0.0, 0.0, 0.0, 1,
          [&] (double f, double fs) {
              // K uses pi * fc / fs itself instead of its tangent, so this design is not
              // prewarped. At 44.1 kHz the 90 degree point for 1200 Hz lands near 1197 Hz, which
              // is why sAt does not fit here.
              const double K = fs / (pi * fc);
              const cplx s = cplx (0.0, K * std::tan (pi * f / fs));
              return (s - 1.0) / (s + 1.0);
          } },
        { "gain -7 dB", gain, fc, -7.0, 0.0, 0.0, 1,
          [&] (double, double) { return cplx (std::pow (10.0, -7.0 / 20.0), 0.0); } },
    };
    for (int N = 1; N <= 6; ++N)
    {
        const double order = N + 0.7; // the order truncates
        // One section per pole pair plus a first-order one for odd N: N = 5 gives 2 + 1 = 3.
        const unsigned count = static_cast<unsigned> (N / 2 + N % 2);
        // N and count belong to the loop body, so the lambda must copy what it uses; a reference
        // would dangle by the time the cases run.
        cases.push_back ({ "Butterworth low-pass", butterworthLowPass, fc, 0.0, 0.0, order, count,
                           [=] (double f, double fs) { return butterworthPrototype (N, sAt (f, fc, fs)); } });
        // The high-pass is the low-pass at fs/2 - fc mirrored about fs/4.
        cases.push_back (
            { "Butterworth high-pass", butterworthHighPass, fc, 0.0, 0.0, order, count, [=] (double f, double fs) {
                 // Mirroring the frequency axis reverses the sign of the phase, and the conjugate
                 // puts it back. Without it the magnitudes would agree but the phase check would
                 // fail.
                 return std::conj (butterworthPrototype (N, sAt (fs * 0.5 - f, fs * 0.5 - fc, fs)));
             } });
    }
    for (int order : { 4, 6, 8 })
    {
        // The filter is two Butterworth cascades of half the order in series, so the response is
        // squared and is 0.5 (about -6 dB) at fc. Order 6 means N = 3 and 2 * (1 + 1) = 4
        // sections.
        const int N = order / 2;
        const unsigned count = 2 * static_cast<unsigned> (N / 2 + N % 2);
        cases.push_back ({ "Linkwitz-Riley low-pass", linkwitzRileyLowPass, fc, 0.0, 0.0, double (order), count,
                           [=] (double f, double fs) {
                               const cplx h = butterworthPrototype (N, sAt (f, fc, fs));
                               return h * h;
                           } });
    }
    // Order 2 fits in a single section with a double pole at s = -1. The gain of 5 dB and Q of 3
    // are absent from the expected formula, so the test also shows that they have no effect.
    cases.push_back (
        { "Linkwitz-Riley low-pass order 2", linkwitzRileyLowPass, fc, 5.0, 3.0, 2.0, 1, [=] (double f, double fs) {
             const cplx s = sAt (f, fc, fs);
             return 1.0 / ((s + 1.0) * (s + 1.0));
         } });
    cases.push_back (
        { "Linkwitz-Riley high-pass order 2", linkwitzRileyHighPass, fc, 0.0, 0.0, 2.0, 1, [=] (double f, double fs) {
             const cplx s = sAt (f, fc, fs);
             return s * s / ((s + 1.0) * (s + 1.0));
         } });

    for (const auto& c : cases)
        expectMatches (c);
}

TEST (QMRFilterDesign, ButterworthResonanceScalesTheDampingOfEverySection)
{
    // gainDb g scales each pole pair's damping by v = 2^(-g / (6P)).
    const double fs = 48000.0, fc = 3000.0, g = 6.0;
    const int N = 4, P = 2;
    // Here v = 2^(-6 / 12), about 0.707, so positive gain lowers the damping and raises the
    // resonance.
    const double v = std::pow (2.0, -g / (6.0 * P));
    std::vector<QMRBiquadCoefficients> s (4);
    ASSERT_EQ (designFilter (s, fs, fc, g, 0.0, N, butterworthLowPass, false), 2u);
    for (double fraction : kEvalFractions)
    {
        const double f = fraction * fs;
        const cplx sv = sAt (f, fc, fs);
        cplx want = 1.0;
        for (int k = 1; k <= P; ++k)
        {
            // The cosines are negative, -0.383 and -0.924, so the damping terms -2 * v * ck come
            // out positive at about 0.541 and 1.307. Each pass covers a conjugate pair, which is
            // why k stops at P and not N.
            const double ck = std::cos ((2.0 * k + N - 1.0) * pi / (2.0 * N));
            want *= 1.0 / (sv * sv - 2.0 * v * ck * sv + 1.0);
        }
        EXPECT_NEAR (std::abs (cascadeResponse (s, 2, f, fs) - want), 0.0, 1e-9 * std::abs (want)) << f;
    }
}

TEST (QMRFilterDesign, SectionCountsAndStructure)
{
    std::vector<QMRBiquadCoefficients> s (8);
    const double fs = 48000.0;
    // Order 0 designs nothing, and order 1 uses one section whose second-order coefficients stay
    // exactly zero.
    EXPECT_EQ (designFilter (s, fs, 1000.0, 0.0, 0.7, 0.0, butterworthLowPass, false), 0u);
    ASSERT_EQ (designFilter (s, fs, 1000.0, 0.0, 0.7, 1.0, butterworthLowPass, false), 1u);
    EXPECT_EQ (s[0].num2, 0.0);
    EXPECT_EQ (s[0].den2, 0.0);

    // The high-pass sections carry num = (u^2, -2u^2, u^2).
    ASSERT_EQ (designFilter (s, fs, 1000.0, 0.0, 0.7, 2.0, butterworthHighPass, false), 1u);
    // The mirrored low-pass sits at 23000 Hz, giving u of about 15.26. The numerator is expected
    // without normalisation.
    const double u = std::tan (pi * (fs * 0.5 - 1000.0) / fs);
    EXPECT_DOUBLE_EQ (s[0].num0, u * u);
    EXPECT_DOUBLE_EQ (s[0].num1, -2.0 * u * u);
    EXPECT_DOUBLE_EQ (s[0].num2, u * u);

    // Linkwitz-Riley 4: two identical sections; 6: 2nd, 1st, 2nd, 1st order.
    ASSERT_EQ (designFilter (s, fs, 1000.0, 0.0, 0.7, 4.0, linkwitzRileyLowPass, false), 2u);
    EXPECT_EQ (s[0].den1, s[1].den1);
    EXPECT_EQ (s[0].num0, s[1].num0);
    ASSERT_EQ (designFilter (s, fs, 1000.0, 0.0, 0.7, 6.0, linkwitzRileyHighPass, false), 4u);
    EXPECT_NE (s[0].den2, 0.0);
    EXPECT_EQ (s[1].den2, 0.0);
    EXPECT_NE (s[2].den2, 0.0);
    EXPECT_EQ (s[3].den2, 0.0);

    // Types outside 0 to 12 yield zero sections on both sides of the range.
    EXPECT_EQ (designFilter (s, fs, 1000.0, 0.0, 0.7, 2.0, 13, false), 0u);
    EXPECT_EQ (designFilter (s, fs, 1000.0, 0.0, 0.7, 2.0, -1, false), 0u);
}

TEST (QMRFilterDesign, ShelfEdgeCases)
{
    std::vector<QMRBiquadCoefficients> s (2), t (2);
    const double fs = 44100.0;
    // At 0 dB A is 1, and the slope limit used below would divide by (A - 1)^2 = 0. The result
    // must be an exact unity section, not merely one close to it.
    ASSERT_EQ (designFilter (s, fs, 500.0, 0.0, 1.0, 0.0, lowShelf, false), 1u);
    EXPECT_EQ (s[0].num0, 1.0);
    EXPECT_EQ (s[0].den0, 1.0);
    EXPECT_EQ (s[0].num1, 0.0);
    EXPECT_EQ (s[0].num2, 0.0);
    EXPECT_EQ (s[0].den1, 0.0);
    EXPECT_EQ (s[0].den2, 0.0);

    // A slope above (A^2 + 1) / (A - 1)^2 behaves as exactly that slope.
    const double g = 12.0;
    const double A = std::pow (10.0, g / 40.0);
    // Beyond this slope the square root in the shelf formula gets a negative argument and would
    // turn into NaN. For 12 dB the limit is about 5.03, and the first design asks for three times
    // that.
    const double Smax = (A * A + 1.0) / ((A - 1.0) * (A - 1.0));
    designFilter (s, fs, 500.0, g, Smax * 3.0, 0.0, highShelf, false);
    designFilter (t, fs, 500.0, g, Smax, 0.0, highShelf, false);
    EXPECT_DOUBLE_EQ (s[0].num0, t[0].num0);
    EXPECT_DOUBLE_EQ (s[0].den2, t[0].den2);
    for (double f : { 100.0, 500.0, 5000.0 })
        EXPECT_FALSE (std::isnan (std::abs (cascadeResponse (s, 1, f, fs))));
}

TEST (QMRFilterDesign, InvertFlipsOnlyTheFirstSection)
{
    std::vector<QMRBiquadCoefficients> a (8), b (8);
    const double fs = 96000.0;
    const unsigned n = designFilter (a, fs, 800.0, 0.0, 0.7, 8.0, linkwitzRileyLowPass, false);
    ASSERT_EQ (designFilter (b, fs, 800.0, 0.0, 0.7, 8.0, linkwitzRileyLowPass, true), n);
    // The sign is applied to the numerator of one section. Order 8 has four sections, so negating
    // all of them would cancel out and leave the polarity unchanged.
    EXPECT_EQ (b[0].num0, -a[0].num0);
    EXPECT_EQ (b[0].num1, -a[0].num1);
    EXPECT_EQ (b[0].num2, -a[0].num2);
    EXPECT_EQ (b[0].den1, a[0].den1);
    for (unsigned i = 1; i < n; ++i)
        EXPECT_EQ (b[i].num0, a[i].num0);
    const cplx ha = cascadeResponse (a, n, 500.0, fs), hb = cascadeResponse (b, n, 500.0, fs);
    EXPECT_NEAR (std::abs (ha + hb), 0.0, 1e-12);
}

TEST (QMRFilterDesign, FrequenciesAtOrAboveNyquistAreCappedJustBelowIt)
{
    const double fs = 44100.0;
    // The cap is 21829.5 Hz at this rate, and the three requests below (22050, 26460 and 88200 Hz)
    // all lie above it. Each must therefore match the capped design bit for bit.
    const double capped = 0.99 * fs * 0.5;
    std::vector<QMRBiquadCoefficients> above (8), at (8), reference (8);
    for (int type = 0; type <= 12; ++type)
    {
        for (double f : { fs * 0.5, fs * 0.6, fs * 2.0 })
        {
            const unsigned n = designFilter (above, fs, f, 3.0, 0.8, 4.0, type, false);
            const unsigned m = designFilter (reference, fs, capped, 3.0, 0.8, 4.0, type, false);
            ASSERT_EQ (n, m) << "type " << type;
            for (unsigned i = 0; i < n; ++i)
            {
                EXPECT_EQ (above[i].num0, reference[i].num0) << "type " << type << " at " << f;
                EXPECT_EQ (above[i].den1, reference[i].den1) << "type " << type << " at " << f;
                EXPECT_EQ (above[i].den2, reference[i].den2) << "type " << type << " at " << f;
            }
            // A pole radius below 1 means the capped design is still stable.
            EXPECT_LT (largestPoleRadius (above, n), 1.0) << "type " << type << " at " << f;
            for (double e : { 100.0, 1000.0, 20000.0 })
                EXPECT_TRUE (std::isfinite (std::abs (cascadeResponse (above, n, e, fs)))) << "type " << type;
        }
    }
    // Just below the cap nothing changes.
    const double below = capped * 0.999;
    designFilter (at, fs, below, 0.0, 0.7, 2.0, lowPass, false);
    const double w0 = 2.0 * pi * below / fs;
    // The expected den1 depends on the frequency alone, so it reveals that the requested 21807.7
    // Hz was used and not some lower limit.
    EXPECT_DOUBLE_EQ (at[0].den1, -2.0 * std::cos (w0));
}
