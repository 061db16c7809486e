#include "dsp/blocks/equaliser/QMRFAMEQ.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <complex>
#include <random>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr unsigned block = 64;

std::vector<double> bellCurve (unsigned bins, unsigned N, double centre, double db)
{
    std::vector<double> c (bins);
    for (unsigned k = 0; k < bins; ++k)
    {
        const double f = std::max (k * rate / N, 1.0);
        const double octaves = std::log2 (f / centre);
        c[k] = db * std::exp (-octaves * octaves / 2.0);
    }
    return c;
}

// Runs an impulse through the equaliser and returns `length` samples.
template <typename T>
std::vector<double> impulseResponse (QMRFAMEQ<T>& eq, unsigned length, unsigned blockLength = block)
{
    QMRAudioBuffer<T> b (1);
    b.setSize (block);
    std::vector<double> out;
    for (unsigned pos = 0; pos < length; pos += blockLength)
    {
        for (unsigned i = 0; i < blockLength; ++i)
            b.channels[0][i] = (T) (pos + i == 0 ? 1 : 0);
        eq.processBlock (b, blockLength);
        for (unsigned i = 0; i < blockLength; ++i)
            out.push_back ((double) b.channels[0][i]);
    }
    out.resize (length);
    return out;
}

double magnitudeDbAt (const std::vector<double>& h, double hz)
{
    std::complex<double> acc = 0.0;
    for (size_t n = 0; n < h.size(); ++n)
        acc += h[n] * std::polar (1.0, -2.0 * M_PI * hz * (double) n / rate);
    return 20.0 * std::log10 (std::abs (acc));
}

template <typename T>
class FAMEQTyped : public ::testing::Test
{
};
using SampleTypes = ::testing::Types<double, float>;
TYPED_TEST_SUITE (FAMEQTyped, SampleTypes);

TYPED_TEST (FAMEQTyped, RealisedMagnitudeFollowsTheCurve)
{
    const unsigned N = 4096;
    QMRFAMEQ<TypeParam> eq;
    eq.prepare (block, rate, 1, N, false, 1.0);
    ASSERT_EQ (eq.getNumBins(), N / 2);
    const auto curve = bellCurve (N / 2, N, 1000.0, 9.0);
    eq.setMagnitudes (curve.data());
    const auto h = impulseResponse (eq, N);
    // Tolerance 0.3 dB from 40 Hz to 20 kHz.
    for (double hz = 40.0; hz < 20000.0; hz *= 1.19)
    {
        const double octaves = std::log2 (hz / 1000.0);
        const double wanted = 9.0 * std::exp (-octaves * octaves / 2.0);
        EXPECT_NEAR (magnitudeDbAt (h, hz), wanted, 0.3) << hz;
    }
}

TYPED_TEST (FAMEQTyped, FlatCurveCostsNoConvolution)
{
    QMRFAMEQ<TypeParam> eq;
    eq.prepare (block, rate, 2, 1024, false, 1.0);
    std::vector<double> flat (512, 5e-7);
    eq.setMagnitudes (flat.data());
    QMRAudioBuffer<TypeParam> b (2);
    b.setSize (block);
    for (int k = 0; k < 10; ++k)
    {
        for (unsigned c = 0; c < 2; ++c)
            for (unsigned i = 0; i < block; ++i)
                b.channels[c][i] = (TypeParam) std::sin (0.01 * (k * block + i) + c);
        const auto before = std::vector<TypeParam> (b.channels[1], b.channels[1] + block);
        EXPECT_FALSE (eq.processBlock (b, block));
        for (unsigned i = 0; i < block; ++i)
            ASSERT_EQ (b.channels[1][i], before[i]);
    }
    EXPECT_TRUE (eq.isIdentity());
    EXPECT_TRUE (eq.engineA->isPassThrough() && eq.engineB->isPassThrough());
}

TEST (QMRFAMEQ, SecondFlatCurveCrossfadesWithoutChangingTheSignal)
{
    QMRFAMEQ<double> eq;
    eq.prepare (block, rate, 1, 1024, false, 1.0);
    QMRAudioBuffer<double> b (1);
    b.setSize (block);
    std::vector<double> flat (512, 0.0);
    int fadingBlocks = 0;
    for (int k = 0; k < 100; ++k)
    {
        if (k == 2)
            eq.setMagnitudes (flat.data());
        for (unsigned i = 0; i < block; ++i)
            b.channels[0][i] = std::sin (0.05 * (k * block + i));
        eq.processBlock (b, block);
        fadingBlocks += eq.isFading() ? 1 : 0;
        for (unsigned i = 0; i < block; ++i)
            ASSERT_NEAR (b.channels[0][i], std::sin (0.05 * (k * block + i)), 1e-12);
    }
    // 75 ms at 48 kHz: 3600 samples, about 56 blocks.
    EXPECT_GE (fadingBlocks, 55);
    EXPECT_LE (fadingBlocks, 58);
}

// Largest sample-to-sample step of a sine through the equaliser while its
// curve changes at block 20 and again at block 60.
double largestStep (double smoothingMs)
{
    const unsigned N = 2048;
    QMRFAMEQ<double> eq;
    eq.prepare (block, rate, 1, N, false, 1.0);
    eq.setSmoothingTime (smoothingMs);
    const auto boost = bellCurve (N / 2, N, 1000.0, 6.0);
    const auto cut = bellCurve (N / 2, N, 1000.0, -6.0);
    QMRAudioBuffer<double> b (1);
    b.setSize (block);
    double previous = 0.0, worst = 0.0;
    for (int k = 0; k < 200; ++k)
    {
        if (k == 20)
            eq.setMagnitudes (boost.data());
        if (k == 90)
            eq.setMagnitudes (cut.data());
        for (unsigned i = 0; i < block; ++i)
            b.channels[0][i] = 0.5 * std::sin (2.0 * M_PI * 1000.0 * (k * block + i) / rate);
        eq.processBlock (b, block);
        for (unsigned i = 0; i < block; ++i)
        {
            if (k > 0 || i > 0)
                worst = std::max (worst, std::fabs (b.channels[0][i] - previous));
            previous = b.channels[0][i];
        }
    }
    return worst;
}

TEST (QMRFAMEQ, CurveChangesDoNotClick)
{
    const double inputStep = 0.5 * 2.0 * M_PI * 1000.0 / rate; // largest step of the input sine
    const double boostGain = std::pow (10.0, 6.0 / 20.0);
    const double smooth = largestStep (75.0);
    // The largest step never exceeds that of the input sine at the largest
    // gain the curves apply to it.
    EXPECT_LT (smooth, inputStep * boostGain * 1.05);
}

TEST (QMRFAMEQ, OnlyTheLastCurveOfACrossfadeIsDesigned)
{
    const unsigned N = 1024;
    QMRFAMEQ<double> eq;
    eq.prepare (block, rate, 1, N, false, 1.0);
    QMRAudioBuffer<double> b (1);
    b.setSize (block);
    b.clear (block);
    eq.processBlock (b, block);
    const auto first = bellCurve (N / 2, N, 1000.0, 6.0);
    const auto second = bellCurve (N / 2, N, 4000.0, -6.0);
    const auto third = bellCurve (N / 2, N, 300.0, 3.0);
    eq.setMagnitudes (first.data());
    eq.processBlock (b, block);
    for (int k = 0; k < 10 && eq.isDesigning(); ++k) // a spread design
        eq.processBlock (b, block);
    ASSERT_TRUE (eq.isFading());
    eq.setMagnitudes (second.data());
    eq.setMagnitudes (third.data());
    EXPECT_TRUE (eq.designPending);
    for (int k = 0; k < 200; ++k)
        eq.processBlock (b, block);
    EXPECT_FALSE (eq.isFading());
    EXPECT_FALSE (eq.designPending);
    eq.setSmoothingTime (0.0);
    eq.reset();
    const auto h = impulseResponse (eq, N);
    EXPECT_NEAR (magnitudeDbAt (h, 300.0), 3.0, 0.3);
    EXPECT_NEAR (magnitudeDbAt (h, 4000.0), 0.0, 0.3);
}

// A bell whose gain is set from outside; counts how often it is computed.
struct CountedBell : QMRFAMEQ<double>::CurveSource
{
    void fillCurve (double* dB, uint32_t numBins) const noexcept override
    {
        ++fills;
        const auto c = bellCurve (numBins, 2 * numBins, 1000.0, gain);
        std::copy (c.begin(), c.end(), dB);
    }
    double gain = 0.0;
    mutable int fills = 0;
};

TEST (QMRFAMEQ, ACurveFromASourceIsComputedWhenItsDesignStartsAndOnlyOnce)
{
    // Curves asked for every block, from a source and as values: the same
    // output, with the source computed once per design rather than per request.
    const unsigned N = 1024;
    QMRFAMEQ<double> fromSource, fromValues;
    CountedBell bell;
    std::vector<double> out[2];
    int requests = 0;
    for (auto* eq : { &fromSource, &fromValues })
    {
        eq->prepare (block, rate, 1, N, false, 1.0);
        QMRAudioBuffer<double> b (1);
        b.setSize (block);
        for (int k = 0; k < 300; ++k)
        {
            // Before the first block too, where it is designed at once.
            bell.gain = k < 200 ? 6.0 * std::sin (0.05 * k) : -3.0;
            if (k <= 200 && eq == &fromSource)
            {
                eq->setMagnitudesFrom (bell);
                ++requests;
            }
            else if (k <= 200)
                eq->setMagnitudes (bellCurve (N / 2, N, 1000.0, bell.gain).data());
            for (unsigned i = 0; i < block; ++i)
                b.channels[0][i] = std::sin (0.13 * (k * block + i));
            eq->processBlock (b, block);
            for (unsigned i = 0; i < block; ++i)
                out[eq == &fromValues].push_back (b.channels[0][i]);
        }
    }
    for (size_t i = 0; i < out[0].size(); ++i)
        ASSERT_EQ (out[0][i], out[1][i]) << i;
    EXPECT_GT (bell.fills, 2);
    EXPECT_LT (bell.fills, requests / 10);
    // The last request (-3 dB) is the one in effect.
    fromSource.setSmoothingTime (0.0);
    fromSource.reset();
    EXPECT_NEAR (magnitudeDbAt (impulseResponse (fromSource, N), 1000.0), -3.0, 0.3);
}

TEST (QMRFAMEQ, FloatFormRunsDoubleBuffersThroughItsConversion)
{
    QMRFAMEQ<float> eq;
    eq.prepare (block, rate, 1, 1024, false, 1.0);
    std::vector<double> curve (512, -6.0);
    eq.setMagnitudes (curve.data());
    QMRAudioBuffer<double> b (1);
    b.setSize (block);
    double power = 0.0;
    for (int k = 0; k < 100; ++k)
    {
        for (unsigned i = 0; i < block; ++i)
            b.channels[0][i] = std::sin (2.0 * M_PI * 1000.0 * (k * block + i) / rate);
        eq.process (b, block);
        if (k >= 50)
            for (unsigned i = 0; i < block; ++i)
                power += b.channels[0][i] * b.channels[0][i];
    }
    EXPECT_NEAR (10.0 * std::log10 (power / (50.0 * block * 0.5)), -6.0, 0.2);
}

TEST (QMRFAMEQ, CurveResamplingHoldsTheEndValues)
{
    QMRFAMEQ<double> eq;
    eq.prepare (block, rate, 1, 1024, false, 1.0);
    std::vector<double> bins (512);
    eq.getBinFrequencies (bins.data());
    EXPECT_DOUBLE_EQ (bins[1], rate / 1024.0);
    double f1[] = { 1000.0 };
    const double d1[] = { 4.0 };
    eq.setMagnitudesFromCurve (f1, d1, 1);
    for (unsigned k = 0; k < 512; ++k)
        ASSERT_DOUBLE_EQ (eq.curve[k], 4.0);
    double f3[] = { 0.5, 1000.0, 1e6 };
    const double d3[] = { -2.0, 0.0, 2.0 };
    eq.setMagnitudesFromCurve (f3, d3, 3);
    EXPECT_DOUBLE_EQ (f3[0], 1.0);
    EXPECT_DOUBLE_EQ (f3[2], rate / 2.0);
    EXPECT_DOUBLE_EQ (eq.curve[0], -2.0);
    EXPECT_DOUBLE_EQ (eq.curve[511], 2.0);
}
// A sine through an equaliser at `fs`, in blocks of `blockLength`; the curve
// arrives after the first block. Returns the output.
template <typename T>
std::vector<double> sineThroughCurveChange (QMRFAMEQ<T>& eq, double fs, unsigned blockLength, const double* curve,
                                            unsigned length, unsigned* designBlocks = nullptr)
{
    QMRAudioBuffer<T> b (1);
    b.setSize (blockLength);
    std::vector<double> out;
    unsigned designing = 0;
    for (unsigned pos = 0, k = 0; pos < length; pos += blockLength, ++k)
    {
        if (k == 1)
            eq.setMagnitudes (curve);
        for (unsigned i = 0; i < blockLength; ++i)
            b.channels[0][i] = (T) (0.5 * std::sin (2.0 * M_PI * 3000.0 * (pos + i) / fs));
        eq.processBlock (b, blockLength);
        designing += eq.isDesigning() ? 1 : 0;
        for (unsigned i = 0; i < blockLength; ++i)
            out.push_back ((double) b.channels[0][i]);
    }
    if (designBlocks != nullptr)
        *designBlocks = designing;
    return out;
}

TEST (QMRFAMEQ, ASpreadDesignEndsWithTheKernelOfAnImmediateOne)
{
    // The size used at 192 kHz: small blocks spread the design, a block as
    // long as the spread takes it at once.
    const double fs = 192000.0;
    const unsigned N = 32768, small = 64;
    QMRFAMEQ<float> spread, immediate;
    spread.prepare (small, fs, 1, N, false, 1.0);
    immediate.prepare (N / 8, fs, 1, N, false, 1.0);
    ASSERT_EQ (spread.getDesignSpreadSamples(), N / 8);
    std::vector<double> curve (N / 2);
    for (unsigned k = 0; k < N / 2; ++k)
    {
        const double o = std::log2 (std::max (k * fs / N, 1.0) / 3000.0);
        curve[k] = 8.0 * std::exp (-o * o / 2.0);
    }
    const unsigned length = 16 * (N / 8) + N / 8; // the fade and the spread well past
    unsigned designBlocks = 0, immediateBlocks = 0;
    const auto a = sineThroughCurveChange (spread, fs, small, curve.data(), length, &designBlocks);
    const auto b = sineThroughCurveChange (immediate, fs, N / 8, curve.data(), length, &immediateBlocks);

    // Spread over more than a few blocks, and done within the spread and a block.
    EXPECT_GT (designBlocks, 8u);
    EXPECT_LE (designBlocks * small, N / 8 + small);
    EXPECT_EQ (immediateBlocks, 0u);
    EXPECT_FALSE (spread.isFading());
    // Both settle on the same filter: +8 dB on the sine.
    double peakA = 0.0;
    for (size_t i = a.size() - 4096; i < a.size(); ++i)
    {
        ASSERT_NEAR (a[i], b[i], 2e-5) << i;
        peakA = std::max (peakA, std::fabs (a[i]));
    }
    EXPECT_NEAR (20.0 * std::log10 (peakA / 0.5), 8.0, 0.1);
}

TEST (QMRFAMEQ, ContinuousAutomationKeepsDesigningTheLatestCurve)
{
    const double fs = 192000.0;
    const unsigned N = 32768, small = 32;
    QMRFAMEQ<float> eq;
    eq.prepare (small, fs, 2, N, false, 1.0);
    QMRAudioBuffer<float> b (2);
    b.setSize (small);
    std::vector<double> curve (N / 2);
    int designs = 0;
    bool wasDesigning = false;
    double worst = 0.0;
    // Two seconds of a curve that moves every block, then it stops at +5 dB.
    const unsigned moving = (unsigned) (2.0 * fs) / small;
    for (unsigned k = 0; k < moving + 1200; ++k)
    {
        const double gain = k < moving ? 5.0 * std::sin (0.01 * k) : 5.0;
        if (k <= moving)
        {
            std::fill (curve.begin(), curve.end(), gain);
            eq.setMagnitudes (curve.data());
        }
        for (unsigned c = 0; c < 2; ++c)
            for (unsigned i = 0; i < small; ++i)
                b.channels[c][i] = (float) (0.25 * std::sin (0.003 * (k * small + i)));
        eq.processBlock (b, small);
        designs += (wasDesigning && ! eq.isDesigning()) ? 1 : 0;
        wasDesigning = eq.isDesigning();
        for (unsigned i = 0; i < small; ++i)
        {
            ASSERT_TRUE (std::isfinite (b.channels[0][i]));
            worst = std::max (worst, (double) std::fabs (b.channels[1][i]));
        }
    }
    // A design every fade (75 ms) and spread (about 11 ms): some 20 in 2 s.
    EXPECT_GE (designs, 15);
    EXPECT_LE (worst, 0.25 * std::pow (10.0, 5.0 / 20.0) * 1.02);
    EXPECT_FALSE (eq.isDesigning() || eq.isFading() || eq.designPending);
    // The last curve is the one in effect: +5 dB.
    double peak = 0.0;
    for (unsigned i = 0; i < small; ++i)
        peak = std::max (peak, (double) std::fabs (b.channels[0][i]));
    EXPECT_GT (20.0 * std::log10 (peak / 0.25), 4.0);
    EXPECT_LT (20.0 * std::log10 (peak / 0.25), 5.1);
}

TEST (QMRFAMEQ, AResetLeavesASpreadDesignToTheComingBlocks)
{
    const unsigned N = 16384;
    QMRFAMEQ<double> eq;
    eq.prepare (block, rate, 1, N, false, 1.0);
    QMRAudioBuffer<double> b (1);
    b.setSize (block);
    b.clear (block);
    eq.processBlock (b, block);
    const auto curve = bellCurve (N / 2, N, 1000.0, -6.0);
    eq.setMagnitudes (curve.data());
    eq.processBlock (b, block);
    ASSERT_TRUE (eq.isDesigning());
    // A reset (as on an order change) takes one step, not the whole design.
    eq.reset();
    EXPECT_TRUE (eq.isDesigning());
    eq.setSmoothingTime (0.0);
    int blocks = 0;
    for (; eq.isDesigning() && blocks < 100; ++blocks)
        eq.processBlock (b, block);
    EXPECT_GT (blocks, 1);
    EXPECT_LE (blocks * block, N / 8);
    const auto h = impulseResponse (eq, N);
    EXPECT_NEAR (magnitudeDbAt (h, 1000.0), -6.0, 0.3);
}

} // namespace

TEST (QMRFAMEQ, AResetBeforeTheFirstBlockKeepsTheFirstCurveImmediate)
{
    // The owner resets at construction; the curve set in the first block is
    // still taken at once, in any block pattern. A later change crossfades.
    const unsigned N = 1024;
    const auto curve = bellCurve (N / 2, N, 1000.0, -12.0);
    const auto render = [&] (unsigned blockLength, bool resetFirst) {
        QMRFAMEQ<double> eq;
        eq.prepare (block, rate, 1, N, false, 1.0);
        if (resetFirst)
            eq.reset();
        eq.setMagnitudes (curve.data());
        return impulseResponse (eq, 4096, blockLength);
    };
    const auto reference = render (block, false);
    for (const unsigned blockLength : { block, 1u, 7u })
    {
        const auto h = render (blockLength, true);
        for (size_t i = 0; i < h.size(); ++i)
            ASSERT_NEAR (h[i], reference[i], 1e-12) << i << " in blocks of " << blockLength;
    }
    EXPECT_NEAR (magnitudeDbAt (reference, 1000.0), -12.0, 0.3);
}

TEST (QMRFAMEQ, AFlatOnlyEqualiserHasItsBinsAndPassesEverySignalUntouched)
{
    const unsigned N = 4096;
    QMRFAMEQ<float> eq;
    eq.prepareFlat (block, rate, 2, N);
    ASSERT_TRUE (eq.isFlatOnly());
    ASSERT_EQ (eq.getNumBins(), N / 2);
    std::vector<double> bins (N / 2);
    eq.getBinFrequencies (bins.data());
    EXPECT_DOUBLE_EQ (bins[1], rate / N);
    EXPECT_EQ (eq.engineA, nullptr);
    EXPECT_EQ (eq.designer, nullptr);

    // A curve is ignored, before and after the first block and across resets.
    const auto curve = bellCurve (N / 2, N, 1000.0, 12.0);
    eq.setMagnitudes (curve.data());
    eq.reset();
    QMRAudioBuffer<float> f (2);
    QMRAudioBuffer<double> d (2);
    f.setSize (block);
    d.setSize (block);
    for (int k = 0; k < 4; ++k)
    {
        for (unsigned c = 0; c < 2; ++c)
            for (unsigned i = 0; i < block; ++i)
                d.channels[c][i] = f.channels[c][i] = (float) std::sin (0.01 * (k * block + i) + c);
        const QMRAudioBuffer<float> fBefore (f);
        const QMRAudioBuffer<double> dBefore (d);
        EXPECT_FALSE (eq.processBlock (f, block));
        eq.process (d, block);
        for (unsigned c = 0; c < 2; ++c)
            for (unsigned i = 0; i < block; ++i)
            {
                ASSERT_EQ (f.channels[c][i], fBefore.channels[c][i]);
                ASSERT_EQ (d.channels[c][i], dBefore.channels[c][i]);
            }
        eq.setMagnitudes (curve.data());
    }
    EXPECT_TRUE (eq.isIdentity());
}

TEST (QMRFAMEQ, ACurveDesignedBeforeTheFirstBlockIsTheOneTheFirstBlockAsksFor)
{
    // An owner designs ahead (in preparation) and asks again in the first
    // block: the same curve is not designed twice, and a different one still
    // replaces it at once. Either way the response is that of a design made
    // in the first block alone.
    const unsigned N = 1024;
    const auto first = bellCurve (N / 2, N, 1000.0, -12.0);
    const auto other = bellCurve (N / 2, N, 3000.0, 6.0);
    const auto render = [&] (const std::vector<double>* ahead, const std::vector<double>& inBlock, bool resetBetween) {
        QMRFAMEQ<float> eq;
        eq.prepare (block, rate, 1, N, false, 1.0);
        eq.reset();
        if (ahead != nullptr)
        {
            eq.setMagnitudes (ahead->data());
            EXPECT_FALSE (eq.isDesigning());
        }
        if (resetBetween)
            eq.reset();
        eq.setMagnitudes (inBlock.data());
        EXPECT_FALSE (eq.isDesigning());
        return impulseResponse (eq, 4096);
    };
    for (const auto* wanted : { &first, &other })
    {
        const auto reference = render (nullptr, *wanted, false);
        for (const bool resetBetween : { false, true })
        {
            const auto h = render (&first, *wanted, resetBetween);
            for (size_t i = 0; i < h.size(); ++i)
                ASSERT_EQ (h[i], reference[i]) << i << (wanted == &first ? " same" : " other") << resetBetween;
        }
    }
    // A flat request before any block needs no design either.
    const std::vector<double> flat (N / 2, 0.0);
    const auto h = render (&flat, flat, false);
    EXPECT_EQ (h[0], 1.0);
    EXPECT_EQ (h[1], 0.0);
}

// Before any audio the curve set last is in place (designed at once); from
// the first block on, setting it again is not a no-op.
TEST (QMRFAMEQ, HoldsItsLastCurveOnlyBeforeAnyBlock)
{
    const unsigned N = 4096;
    const auto curve = bellCurve (N / 2, N, 1000.0, 6.0);
    QMRFAMEQ<float> eq;
    eq.prepare (block, rate, 1, N, false, 1.0);
    EXPECT_TRUE (eq.holdsItsLastCurveBeforeAnyBlock()) << "the identity of a fresh equaliser";
    eq.setMagnitudes (curve.data());
    EXPECT_TRUE (eq.holdsItsLastCurveBeforeAnyBlock());
    eq.reset();
    EXPECT_TRUE (eq.holdsItsLastCurveBeforeAnyBlock()) << "a reset before any block keeps it";
    QMRAudioBuffer<float> b (1);
    b.setSize (block);
    eq.processBlock (b, block);
    EXPECT_FALSE (eq.holdsItsLastCurveBeforeAnyBlock());
}

// A design made at once before the first block goes into its engine block by
// block, ahead of what each block reads, and done within half the spread. It
// sounds bit for bit like the same design loaded whole: through calls of
// mixed sizes, a curve change whose design overwrites the taps, and resets.
TEST (QMRFAMEQ, AKernelLoadedBlockByBlockSoundsLikeOneLoadedWhole)
{
    const double fs = 192000.0;
    const unsigned N = 32768, maxBlock = 512;
    std::vector<double> first (N / 2), second (N / 2);
    for (unsigned k = 0; k < N / 2; ++k)
    {
        const double o = std::log2 (std::max (k * fs / N, 1.0) / 3000.0);
        first[k] = 8.0 * std::exp (-o * o / 2.0);
        second[k] = -5.0 * std::exp (-o * o / 8.0);
    }
    struct Plan
    {
        std::vector<unsigned> sizes;
        unsigned changeAt, resetAt;
    };
    const std::vector<Plan> plans = {
        { { 64 }, 3, 400 }, // the second design starts while the first still loads
        { { 512, 1, 63 }, 60, 7 }, // a reset while it loads
        { { 37 }, 1000, 1000 }, // neither
    };
    for (const auto& plan : plans)
    {
        QMRFAMEQ<float> lazy, whole;
        for (auto* eq : { &lazy, &whole })
        {
            eq->prepare (maxBlock, fs, 2, N, false, 1.0);
            eq->setMagnitudes (first.data());
        }
        ASSERT_GT (lazy.kernelPartitionsToLoad(), 0u);
        whole.completeKernelLoad();
        ASSERT_EQ (whole.kernelPartitionsToLoad(), 0u);

        std::mt19937 rng (3);
        std::uniform_real_distribution<float> u (-0.5f, 0.5f);
        QMRAudioBuffer<float> a (2), b (2);
        a.setSize (maxBlock);
        b.setSize (maxBlock);
        unsigned loadingUntil = 0;
        for (unsigned pos = 0, k = 0; pos < 3 * N; ++k)
        {
            const unsigned n = plan.sizes[k % plan.sizes.size()];
            if (k == plan.changeAt)
                for (auto* eq : { &lazy, &whole })
                    eq->setMagnitudes (second.data());
            if (k == plan.resetAt)
                for (auto* eq : { &lazy, &whole })
                    eq->reset();
            for (unsigned i = 0; i < n; ++i)
                a.channels[0][i] = b.channels[0][i] = u (rng), a.channels[1][i] = b.channels[1][i] = u (rng);
            lazy.processBlock (a, n);
            whole.processBlock (b, n);
            for (unsigned c = 0; c < 2; ++c)
                for (unsigned i = 0; i < n; ++i)
                    ASSERT_EQ (a.channels[c][i], b.channels[c][i]) << "block " << k << " sample " << pos + i;
            pos += n;
            if (lazy.kernelPartitionsToLoad() > 0)
                loadingUntil = pos;
        }
        EXPECT_GT (loadingUntil, 0u);
        EXPECT_LE (loadingUntil, lazy.getDesignSpreadSamples() / 2 + maxBlock);
    }
}

// Before any block, a curve of a kernel this long is not designed whole: the
// first block runs on taps from its cepstrum, and the rest of the design
// follows over the next blocks and replaces them in the engine that runs, to
// the kernel a whole design gives, before the engine reads past them. The
// response is the whole design's within the tail its length cuts off.
TEST (QMRFAMEQ, ALongDesignBeforeTheFirstBlockRunsOnItsFirstTapsThenWhole)
{
    const double fs = 192000.0;
    const unsigned N = 32768, length = 2 * N;
    struct Curve
    {
        const char* name;
        double centre, gain, width;
    };
    for (const Curve& c : { Curve { "presence", 3000.0, 8.0, 2.0 }, Curve { "low bump", 40.0, 6.0, 0.25 },
                            Curve { "deep cut", 60.0, -24.0, 1.0 } })
    {
        std::vector<double> dB (N / 2);
        for (unsigned k = 0; k < N / 2; ++k)
        {
            const double o = std::log2 (std::max (k * fs / N, 1.0) / c.centre);
            dB[k] = c.gain * std::exp (-o * o / c.width);
        }
        QMRFIRDesigner whole (N);
        std::copy (dB.begin(), dB.end(), whole.getInput());
        std::vector<double> reference (N);
        whole.design (reference.data());

        QMRFAMEQ<double> eq;
        eq.prepare (block, fs, 1, N, false, 1.0);
        eq.setMagnitudes (dB.data());
        QMRAudioBuffer<double> b (1);
        b.setSize (block);
        std::vector<double> out;
        // The full design runs from the second block on.
        bool designingAfterFirst = false;
        for (unsigned pos = 0; pos < length; pos += block)
        {
            for (unsigned i = 0; i < block; ++i)
                b.channels[0][i] = pos + i == 0 ? 1.0 : 0.0;
            eq.processBlock (b, block);
            if (pos == block)
                designingAfterFirst = eq.isDesigning();
            out.insert (out.end(), b.channels[0], b.channels[0] + block);
        }
        EXPECT_TRUE (designingAfterFirst) << c.name;
        EXPECT_FALSE (eq.isDesigning()) << c.name;
        EXPECT_EQ (eq.kernelPartitionsToLoad(), 0u) << c.name;
        double peak = 0.0, kernelError = 0.0, responseError = 0.0;
        for (unsigned k = 0; k < N; ++k)
        {
            const double tap = reference[k] * eq.window[k];
            peak = std::max (peak, std::fabs (tap));
            kernelError = std::max (kernelError, std::fabs (eq.kernel->taps[k] - tap));
            responseError = std::max (responseError, std::fabs (out[k] - tap));
        }
        EXPECT_LE (kernelError / peak, 1e-14) << c.name;
        EXPECT_LE (responseError / peak, 1e-9) << c.name;
        std::printf ("%s: response within %.3g of the whole design's peak\n", c.name, responseError / peak);
    }
}

// A bell at fs: gain times a fixed shape (one per centre), which it says.
struct DescribedBell : QMRFAMEQ<float>::CurveSource
{
    void fillCurve (double* dB, uint32_t numBins) const noexcept override
    {
        const double N = 2.0 * numBins;
        for (uint32_t k = 0; k < numBins; ++k)
        {
            const double o = std::log2 (std::max (k * fs / N, 1.0) / centre);
            dB[k] = gain * std::exp (-o * o / 2.0);
        }
    }
    bool describe (Shape& shape) const noexcept override
    {
        static const int bells = 0;
        shape.what = &bells;
        shape.parameter = centre;
        shape.scale = gain;
        return true;
    }
    std::vector<double> values (uint32_t numBins) const
    {
        std::vector<double> v (numBins);
        fillCurve (v.data(), numBins);
        return v;
    }
    double fs = rate, centre = 1000.0, gain = 0.0;
};

// The largest difference between two kernels, relative to the first's peak.
template <typename T>
double kernelDifference (const QMRFAMEQ<T>& a, const QMRFAMEQ<T>& b)
{
    double peak = 0.0, difference = 0.0;
    for (uint32_t k = 0; k < a.getFftSize(); ++k)
    {
        peak = std::max (peak, std::fabs ((double) a.kernel->taps[k]));
        difference = std::max (difference, std::fabs ((double) a.kernel->taps[k] - (double) b.kernel->taps[k]));
    }
    return difference / peak;
}

// Curves that are one shape at other gains: from the second on, designed from
// the first's kept spectrum in fewer steps, to the kernel a full design of
// the values gives.
TEST (QMRFAMEQ, AScaledShapeIsDesignedFasterToTheKernelOfItsValues)
{
    const unsigned N = 4096;
    QMRFAMEQ<float> described, values;
    for (auto* eq : { &described, &values })
        eq->prepare (block, rate, 1, N, false, 1.0);
    DescribedBell bell;
    QMRAudioBuffer<float> b (1);
    b.setSize (block);
    unsigned k = 0;
    for (const double gain : { 6.0, 3.0, -4.0, 0.0, 9.0, 6.0 })
    {
        bell.gain = gain;
        described.setMagnitudesFrom (bell);
        values.setMagnitudes (bell.values (N / 2).data());
        unsigned designing[2] = {};
        for (unsigned blocks = 0; blocks < 1000; ++blocks, ++k)
        {
            for (auto* eq : { &described, &values })
            {
                for (unsigned i = 0; i < block; ++i)
                    b.channels[0][i] = (float) std::sin (0.13 * (k * block + i));
                eq->processBlock (b, block);
                designing[eq == &values] += eq->isDesigning() ? 1 : 0;
            }
            if (! described.isDesigning() && ! described.isFading() && ! values.isDesigning() && ! values.isFading())
                break;
        }
        EXPECT_EQ (described.isIdentity(), gain == 0.0) << gain;
        EXPECT_EQ (values.isIdentity(), gain == 0.0) << gain;
        if (gain != 0.0)
        {
            EXPECT_LT (kernelDifference (values, described), 1e-6) << gain;
        }
        if (k > 0 && gain != 0.0)
        {
            EXPECT_GT (designing[1], 0u) << gain;
            EXPECT_LT (designing[0], designing[1]) << gain;
        }
    }
}

// Before any block, a curve of the shape designed ahead at another gain: the
// first block runs on taps made without a transform, the full design follows.
// The response is that of the values designed in the first block, within the
// tail the design's length cuts off; a curve asked for after it replaces it.
TEST (QMRFAMEQ, AScaledShapeBeforeTheFirstBlockSoundsLikeItsValues)
{
    const double fs = 192000.0;
    const unsigned N = 32768, length = 2 * N;
    DescribedBell ahead, wanted, other;
    for (auto* bell : { &ahead, &wanted, &other })
        bell->fs = fs, bell->centre = 3000.0;
    ahead.gain = 8.0;
    wanted.gain = 5.0;
    other.gain = -3.0;
    struct Request
    {
        const DescribedBell* bell;
        bool asValues;
    };
    const auto render = [&] (const std::vector<Request>& requests, bool resetBetween) {
        QMRFAMEQ<float> eq;
        eq.prepare (block, fs, 1, N, false, 1.0);
        for (const auto& r : requests)
        {
            if (r.asValues)
                eq.setMagnitudes (r.bell->values (N / 2).data());
            else
                eq.setMagnitudesFrom (*r.bell);
            EXPECT_TRUE (eq.holdsItsLastCurveBeforeAnyBlock());
            if (resetBetween)
                eq.reset();
        }
        QMRAudioBuffer<float> b (1);
        b.setSize (block);
        std::vector<double> out;
        for (unsigned pos = 0; pos < length; pos += block)
        {
            for (unsigned i = 0; i < block; ++i)
                b.channels[0][i] = pos + i == 0 ? 1.0f : 0.0f;
            eq.processBlock (b, block);
            out.insert (out.end(), b.channels[0], b.channels[0] + block);
        }
        return out;
    };
    // The largest differences in the first block and after, relative to the
    // reference's peak.
    const auto compare = [&] (const std::vector<double>& h, const std::vector<double>& reference, double firstBlock,
                              double later, const char* what) {
        double peak = 0.0, early = 0.0, rest = 0.0;
        for (size_t i = 0; i < h.size(); ++i)
        {
            peak = std::max (peak, std::fabs (reference[i]));
            double& worst = i < block ? early : rest;
            worst = std::max (worst, std::fabs (h[i] - reference[i]));
        }
        EXPECT_LE (early / peak, firstBlock) << what;
        EXPECT_LE (rest / peak, later) << what;
    };
    const auto wantedValues = render ({ { &wanted, true } }, false);
    const auto otherValues = render ({ { &other, true } }, false);
    for (const bool resetBetween : { false, true })
    {
        compare (render ({ { &ahead, false }, { &wanted, false } }, resetBetween), wantedValues, 1e-6, 1e-6, "scaled");
        compare (render ({ { &ahead, false }, { &wanted, false }, { &other, false } }, resetBetween), otherValues, 1e-6,
                 1e-6, "scaled twice");
        compare (render ({ { &ahead, false }, { &wanted, false }, { &other, true } }, resetBetween), otherValues, 0.0,
                 0.0, "values after it");
        compare (render ({ { &ahead, false }, { &wanted, false }, { &ahead, false } }, resetBetween),
                 render ({ { &ahead, true } }, false), 1e-6, 1e-6, "back to the first");
    }
}
