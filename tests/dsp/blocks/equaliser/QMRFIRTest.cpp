/*
 * Checks the FIR designer and the streaming filter against results worked out independently: plain
 * DFT sums, closed-form taps and convolution sums in double precision. The designer tests write a
 * dB curve into the designer's input, run a design and examine the taps. The filter tests set taps
 * through the filter's kernel, or keep the identity, and stream blocks through it. The history has
 * to carry over from call to call, so the reference sums reach back across block borders.
 */
#include "dsp/blocks/equaliser/QMRFIRDesigner.h"
#include "dsp/blocks/equaliser/QMRFIRFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

// |DFT| of taps at bin k of an N-point grid, in dB.
double magnitudeDb (const std::vector<double>& taps, unsigned k, unsigned N)
{
    // Summed directly, one term per tap, so the check does not depend on an FFT. N sets the
    // frequency grid alone.
    std::complex<double> acc = 0.0;
    for (size_t t = 0; t < taps.size(); ++t)
        acc += taps[t] * std::polar (1.0, -2.0 * pi * double (k) * double (t) / double (N));
    return 20.0 * std::log10 (std::abs (acc));
}

std::vector<double> curve (unsigned n)
{
    // A smooth tilt with a bump: -6 dB at DC rising to +4 dB at the top.
    std::vector<double> db (n);
    for (unsigned k = 0; k < n; ++k)
    {
        // x runs from 0 to just below 1. The bump peaks at x = 0.3, where the curve reaches -6 + 3
        // + 3 = 0 dB; at x = 0 it adds 3 * exp (-36), practically nothing.
        const double x = double (k) / n;
        db[k] = -6.0 + 10.0 * x + 3.0 * std::exp (-std::pow ((x - 0.3) / 0.05, 2.0));
    }
    return db;
}

template <typename T>
QMRAudioBuffer<T> buffer (unsigned channels, unsigned n)
{
    QMRAudioBuffer<T> b (channels);
    b.setSize (n);
    return b;
}
} // namespace

TEST (QMRFIRDesigner, FlatResponseDesignsAUnitImpulse)
{
    for (unsigned len : { 64u, 100u, 1024u })
    {
        QMRFIRDesigner d (len);
        const unsigned N = d.getFFTLength();
        // A power of two shares no bits with the number below it: 128 & 127 is 0. A length of 100
        // therefore needs an FFT of at least 128 points.
        EXPECT_EQ (N & (N - 1), 0u);
        EXPECT_GE (N, len);
        // 0 dB in every bin is a gain of 1 throughout, and the minimum-phase response with that
        // gain is a single 1 at tap 0.
        std::fill (d.getInput(), d.getInput() + d.getNumBins(), 0.0);
        std::vector<double> taps (N);
        d.design (taps.data());
        EXPECT_NEAR (taps[0], 1.0, 1e-12);
        for (unsigned i = 1; i < N; ++i)
            ASSERT_NEAR (taps[i], 0.0, 1e-12) << i;
    }
}

TEST (QMRFIRDesigner, MagnitudeFollowsTheCurveAndEnergyComesFirst)
{
    const unsigned N = 512;
    QMRFIRDesigner minimum (N), linear (N, true);
    const auto db = curve (N / 2);
    std::copy (db.begin(), db.end(), minimum.getInput());
    std::copy (db.begin(), db.end(), linear.getInput());
    std::vector<double> m (N), l (N);
    minimum.design (m.data());
    linear.design (l.data());
    for (unsigned k = 0; k < N / 2; k += 7)
        EXPECT_NEAR (magnitudeDb (m, k, N), db[k], 0.05) << k;
    // A minimum-phase response has the most energy in every leading run of
    // taps among responses of the same magnitude.
    double em = 0.0, el = 0.0;
    for (unsigned i = 0; i < N; ++i)
    {
        em += m[i] * m[i];
        el += l[i] * l[i];
        ASSERT_GE (em, el - 1e-9) << i;
    }
    // By Parseval's theorem equal magnitudes mean equal total energy, so the two running sums must
    // meet at the last tap.
    EXPECT_NEAR (em, el, 1e-6 * el);
    // The linear-phase response is symmetric about N/2.
    for (unsigned i = 1; i < N / 2; ++i)
        EXPECT_NEAR (l[N / 2 + i], l[N / 2 - i], 1e-9);
}

// A kept curve designed again at other scales, from its kept spectrum or its
// first taps by the recursion: the taps a full design of the scaled values
// gives, the recursion's within the design's time aliasing.
TEST (QMRFIRDesigner, AKeptCurveScaledDesignsLikeItsScaledValues)
{
    const unsigned N = 8192;
    QMRFIRDesigner kept (N, false, true), full (N);
    const auto db = curve (N / 2);
    std::vector<double> taps (N), reference (N), early (QMRFIRDesigner::maxEarlyTaps);
    EXPECT_FALSE (kept.hasKeptShape());
    EXPECT_FALSE (kept.beginScaledDesign (2.0));
    std::copy (db.begin(), db.end(), kept.getInput());
    // Passing true keeps the curve's shape for the scaled designs below; the plain design() at the
    // end must leave it alone.
    kept.beginDesign (true);
    kept.finishDesign (taps.data());
    ASSERT_TRUE (kept.hasKeptShape());
    // Scaling dB values raises the gain to a power: with ratio -1.3 the -6 dB at DC becomes +7.8
    // dB, and ratio 1 must give back the original taps.
    for (const double ratio : { 1.0, 0.5, -1.3, 2.0 })
    {
        for (unsigned k = 0; k < N / 2; ++k)
            full.getInput()[k] = ratio * db[k];
        full.design (reference.data());
        double peak = 0.0;
        for (double v : reference)
            peak = std::max (peak, std::fabs (v));

        ASSERT_TRUE (kept.beginScaledDesign (ratio));
        kept.finishDesign (taps.data());
        for (unsigned i = 0; i < N; ++i)
            ASSERT_NEAR (taps[i], reference[i], 1e-12 * peak) << ratio << " tap " << i;

        // The leading taps come from the recursion here, hence a bound of 1e-9 against 1e-12 for
        // the design from the kept spectrum.
        ASSERT_TRUE (kept.earlyTaps (ratio, early.data(), (uint32_t) early.size()));
        for (size_t i = 0; i < early.size(); ++i)
            ASSERT_NEAR (early[i], reference[i], 1e-9 * peak) << ratio << " tap " << i;
    }
    // The array holds exactly maxEarlyTaps values, so a request for one more must fail before
    // anything is written past its end.
    EXPECT_FALSE (kept.earlyTaps (1.0, early.data(), QMRFIRDesigner::maxEarlyTaps + 1));
    // A design that does not keep leaves the kept curve.
    std::fill (kept.getInput(), kept.getInput() + N / 2, 0.0);
    kept.design (taps.data());
    EXPECT_TRUE (kept.hasKeptShape());
}

TEST (QMRFIRFilter, IdentityKernelPassesTheSignal)
{
    // No taps are set, so this also pins down that a new filter starts with the identity kernel.
    // The comparisons are exact: neither entry point may round a sample.
    QMRFIRFilter<double> f (2, 64, 32);
    auto in = buffer<double> (2, 64), out = buffer<double> (2, 64);
    std::mt19937 rng (1);
    std::uniform_real_distribution<double> u (-1.0, 1.0);
    for (int b = 0; b < 5; ++b)
    {
        for (unsigned c = 0; c < 2; ++c)
            for (unsigned i = 0; i < 64; ++i)
                in.channels[c][i] = u (rng);
        f.process (in, out, 64);
        for (unsigned c = 0; c < 2; ++c)
            for (unsigned i = 0; i < 64; ++i)
                ASSERT_EQ (out.channels[c][i], in.channels[c][i]);
        f.processWithShortcut (in, out, 64);
        for (unsigned c = 0; c < 2; ++c)
            for (unsigned i = 0; i < 64; ++i)
                ASSERT_EQ (out.channels[c][i], in.channels[c][i]);
    }
}

template <typename T>
void checkAgainstDirectSum (double tol)
{
    const unsigned K = 37, block = 50;
    QMRFIRFilter<T> f (2, block, K);
    std::mt19937 rng (2);
    std::uniform_real_distribution<double> u (-1.0, 1.0);
    std::vector<T> h (K);
    for (auto& v : h)
        v = static_cast<T> (u (rng));
    f.getKernel().setTaps (h.data());
    EXPECT_FALSE (f.getKernel().identity);

    const size_t total = 1000;
    std::vector<std::vector<T>> x (2, std::vector<T> (total));
    for (auto& ch : x)
        for (auto& v : ch)
            v = static_cast<T> (u (rng));
    auto buf = buffer<T> (2, block);
    const unsigned sizes[] = { 1, 50, 7, 13, 50, 2, 49 };
    size_t pos = 0;
    // Call lengths repeat after 172 samples and stay within the block length given to the filter.
    // Five rounds make 860; in the sixth, 983 samples are done when 49 is due, so the last call is
    // cut to 17.
    for (int k = 0; pos < total; ++k)
    {
        const unsigned n = static_cast<unsigned> (std::min<size_t> (sizes[k % 7], total - pos));
        for (unsigned c = 0; c < 2; ++c)
            std::copy (x[c].begin() + pos, x[c].begin() + pos + n, buf.channels[c]);
        f.process (buf, buf, n); // in place
        for (unsigned c = 0; c < 2; ++c)
            for (unsigned i = 0; i < n; ++i)
            {
                // Reads x, not buf, since the in-place call has overwritten its input. The limit m
                // <= pos + i makes the signal before the first sample count as zero.
                double want = 0.0;
                for (unsigned m = 0; m < K && m <= pos + i; ++m)
                    want += double (h[m]) * double (x[c][pos + i - m]);
                ASSERT_NEAR (buf.channels[c][i], want, tol) << "sample " << pos + i << " channel " << c;
            }
        pos += n;
    }
}

TEST (QMRFIRFilter, MatchesDirectConvolutionForVaryingBlocks)
{
    checkAgainstDirectSum<double> (1e-12);
    checkAgainstDirectSum<float> (2e-5);
}

TEST (QMRFIRFilter, TrimmingDropsOnlyATailWithinTheThreshold)
{
    QMRFIRFilter<double>::Kernel k (8);
    k.trim = true;
    k.trimThreshold = 0.1;
    const double taps[8] = { 1.0, 0.5, -0.3, 0.2, 0.05, -0.03, 0.0, 0.0 };
    k.setTaps (taps);
    EXPECT_EQ (k.effectiveLength, 4u); // 0 + 0 + 0.03 + 0.05 <= 0.1, + 0.2 is not
    EXPECT_EQ (k.trimmed, 4u);
    // A large last tap blocks trimming at once: 0.5 exceeds 0.1, so the zeros before it stay as
    // well.
    const double loud[8] = { 1.0, 0, 0, 0, 0, 0, 0, 0.5 };
    k.setTaps (loud);
    EXPECT_EQ (k.effectiveLength, 8u);
    // The magnitudes add up to 2.08, well within 10, yet the first tap must remain: the length
    // does not fall to 0.
    k.trimThreshold = 10.0;
    k.setTaps (taps);
    EXPECT_EQ (k.effectiveLength, 1u);
    k.setIdentity();
    EXPECT_TRUE (k.identity);
    EXPECT_EQ (k.effectiveLength, 1u);
    // Switched off, trimming keeps even the trailing zeros. The new setting shows at the next
    // setTaps.
    k.trim = false;
    k.setTaps (taps);
    EXPECT_EQ (k.effectiveLength, 8u);
}

TEST (QMRFIRFilter, MonoInputFeedsEveryHistoryButWritesOneChannel)
{
    QMRFIRFilter<double> f (3, 16, 4);
    const double h[4] = { 0.0, 1.0, 0.0, 0.0 }; // one sample of delay
    f.getKernel().setTaps (h);
    auto mono = buffer<double> (1, 16);
    auto out = buffer<double> (3, 16);
    for (unsigned i = 0; i < 16; ++i)
        mono.channels[0][i] = i + 1.0;
    for (unsigned c = 0; c < 3; ++c)
        std::fill (out.channels[c], out.channels[c] + 16, -7.0);
    f.process (mono, out, 16);
    // The first output is the empty history's 0; output 5 is input 4, which has the value 5.
    EXPECT_EQ (out.channels[0][0], 0.0);
    EXPECT_EQ (out.channels[0][5], 5.0);
    EXPECT_EQ (out.channels[1][5], -7.0);
    EXPECT_EQ (out.channels[2][5], -7.0);
    // Every history got the mono block: a stereo+1 block now shows it.
    auto three = buffer<double> (3, 16);
    // One sample is enough: tap 0 is 0, so the output is each channel's previous input, the 16
    // that ended the mono block.
    f.process (three, out, 1);
    for (unsigned c = 0; c < 3; ++c)
        EXPECT_EQ (out.channels[c][0], 16.0) << c;
}

TEST (QMRFIRFilter, InputWithMoreChannelsThanTheFilterStaysWithinTheFilter)
{
    // Only min (input, filter) channels are read, filtered and written.
    QMRFIRFilter<float> f (2, 32, 8);
    auto in = buffer<float> (4, 32), out = buffer<float> (4, 32);
    for (unsigned c = 0; c < 4; ++c)
        std::fill (in.channels[c], in.channels[c] + 32, float (c + 1));
    // The inputs 1 to 4 cannot give -1 through an identity kernel, so it marks what was not
    // written.
    for (unsigned c = 0; c < 4; ++c)
        std::fill (out.channels[c], out.channels[c] + 32, -1.0f);
    f.process (in, out, 32);
    EXPECT_EQ (out.channels[0][10], 1.0f);
    EXPECT_EQ (out.channels[1][10], 2.0f);
    EXPECT_EQ (out.channels[2][10], -1.0f);
    EXPECT_EQ (out.channels[3][10], -1.0f);
    f.processWithShortcut (in, out, 32);
    EXPECT_EQ (out.channels[3][0], -1.0f);
    // And an output with fewer channels than the filter is safe too.
    auto narrow = buffer<float> (1, 32);
    f.process (in, narrow, 32);
    EXPECT_EQ (narrow.channels[0][3], 1.0f);
}

TEST (QMRFIRFilter, LongStreamsInEveryBlockLengthEqualTheDirectSum)
{
    // Many blocks of mixed lengths: the history moves back several times.
    constexpr unsigned taps = 37, block = 64, length = 5000;
    QMRFIRFilter<double> f (2, block, taps);
    std::vector<double> h (taps);
    for (unsigned j = 0; j < taps; ++j)
        h[j] = std::sin (1.3 * j + 0.2) / (1.0 + j);
    f.getKernel().setTaps (h.data());
    std::vector<double> x (length);
    for (unsigned i = 0; i < length; ++i)
        x[i] = std::sin (0.05 * i) + 0.5 * std::cos (0.37 * i * i);
    auto b = buffer<double> (2, block);
    const unsigned lengths[] = { 1, 64, 17, 63, 5, 64, 64 };
    for (unsigned pos = 0, k = 0; pos < length; ++k)
    {
        const unsigned n = std::min (lengths[k % std::size (lengths)], length - pos);
        for (unsigned i = 0; i < n; ++i)
        {
            b.channels[0][i] = x[pos + i];
            b.channels[1][i] = -x[pos + i];
        }
        f.process (b, b, n);
        for (unsigned i = 0; i < n; ++i)
        {
            double ref = 0.0, magnitude = 0.0;
            for (unsigned j = 0; j < taps && j <= pos + i; ++j)
            {
                ref += h[j] * x[pos + i - j];
                // Rounding error grows with the sizes of the terms, not with their sum, so the
                // bound uses the sum of magnitudes and stays fair where terms cancel.
                magnitude += std::abs (h[j] * x[pos + i - j]);
            }
            ASSERT_NEAR (b.channels[0][i], ref, 1e-13 * magnitude) << pos + i;
            ASSERT_NEAR (b.channels[1][i], -ref, 1e-13 * magnitude) << pos + i;
        }
        pos += n;
    }
}
