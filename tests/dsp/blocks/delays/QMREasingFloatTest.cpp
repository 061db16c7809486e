#include "dsp/blocks/delays/QMREasingFloat.h"
#include "dsp/blocks/base/QMRResetter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Runs blocks of n until the value settles; returns every sample produced.
template <typename T>
std::vector<T> runUntilSettled (QMREasingFloat<T>& e, unsigned n, int maxBlocks = 1000)
{
    std::vector<T> samples;
    for (int b = 0; b < maxBlocks; ++b)
    {
        e.processBlock (n);
        if (! e.isRamping())
            break;
        for (unsigned i = 0; i < n; ++i)
            samples.push_back (e.block[i]);
    }
    return samples;
}
} // namespace

TEST (QMREasingFloat, RampLengthsFollowRangeAndRate)
{
    struct Case
    {
        double from, to;
        uint32_t length;
    };
    const Case cases[] = { { 0, 1, 600 }, { 0, 6, 1200 }, { 3, -3, 1200 }, { 0, 0.001, 600 }, { 0, 12, 2400 } };
    for (const auto& k : cases)
    {
        QMREasingFloat<double> e (256, 48000.0);
        e.range = 12;
        e.rate = 240.0 / 48000.0;
        e.jumpTo (k.from);
        e.setTarget (k.to);
        EXPECT_EQ (e.rampLength, k.length) << k.to;
        const auto samples = runUntilSettled (e, 100);
        ASSERT_GE (samples.size(), k.length);
        EXPECT_EQ (samples[k.length - 1], k.to);
        EXPECT_NEAR (samples[k.length / 2 - 1], (k.from + k.to) / 2, 1e-12);
        for (size_t i = 1; i < k.length; ++i)
            EXPECT_TRUE ((k.to - k.from) * (samples[i] - samples[i - 1]) >= 0) << i;
        EXPECT_EQ (e.output, k.to);
        EXPECT_EQ (e.block[0], k.to);
    }
}

TEST (QMREasingFloat, CubicRampStartsFlatAndEndsFlat)
{
    QMREasingFloat<double> e (1000, 1000.0);
    e.rate = 0.001;
    e.setTarget (1.0); // after construction: no jump armed, a ramp
    ASSERT_TRUE (e.ramping);
    e.processBlock (1000);
    const uint32_t len = e.rampLength;
    for (uint32_t k = 0; k < len; ++k)
    {
        const double t = static_cast<double> (k + 1) / len;
        EXPECT_NEAR (e.block[k], 3 * t * t - 2 * t * t * t, 1e-12);
    }
}

TEST (QMREasingFloat, ARedirectedRampKeepsItsSlopeAndStaysWithinTheTargets)
{
    QMREasingFloat<double> e (64, 48000.0);
    e.range = 1;
    e.rate = 1.0 / 4800.0;
    e.jumpTo (1.0);
    e.setTarget (0.0);
    std::vector<double> all;
    for (int b = 0; b < 20; ++b) // 1280 samples: falling, part way
    {
        e.processBlock (64);
        all.insert (all.end(), e.block.begin(), e.block.begin() + 64);
    }
    const double slopeBefore = all[all.size() - 1] - all[all.size() - 2];
    ASSERT_LT (slopeBefore, 0.0);
    e.setTarget (0.2);
    EXPECT_TRUE (e.rampLowerBound.isValid());
    EXPECT_EQ (e.rampLowerBound.get(), 0.0);
    for (int b = 0; b < 200; ++b)
    {
        e.processBlock (64);
        all.insert (all.end(), e.block.begin(), e.block.begin() + 64);
    }
    const double firstStep = all[1281] - all[1280];
    EXPECT_LT (all[1280] - all[1279], 0.0);
    EXPECT_LT (std::abs (all[1280] - all[1279]), 2 * std::abs (slopeBefore));
    EXPECT_LT (firstStep, 0.0); // still falling at first
    for (double v : all)
        EXPECT_GE (v, 0.0);
    EXPECT_EQ (e.output, 0.2);
}

TEST (QMREasingFloat, InfiniteRateAndResetMakeJumps)
{
    QMREasingFloat<float> e (32, 48000.0);
    e.rate = std::numeric_limits<float>::infinity();
    e.setTarget (3.0f);
    EXPECT_FALSE (e.ramping);
    EXPECT_EQ (e.output, 3.0f);

    auto resetter = std::make_shared<QMRResetter>();
    QMREasingFloat<double> d (QMRAudioParams (32, 48000.0, resetter));
    d.setTarget (1.0);
    EXPECT_TRUE (d.ramping);
    resetter->resetAll();
    d.setTarget (2.0);
    EXPECT_FALSE (d.ramping);
    EXPECT_EQ (d.output, 2.0);
    d.processBlock (32);
    d.setTarget (3.0);
    EXPECT_TRUE (d.ramping);

    // Armed, then a block without a target: the jump is disarmed.
    d.reset();
    d.processBlock (32);
    d.setTarget (-1.0);
    EXPECT_TRUE (d.ramping);
}

TEST (QMREasingFloat, UnaryOperations)
{
    QMREasingFloat<double> e (16, 48000.0);
    e.addUnaryOp (QMREasingFloat<double>::dbToGain);
    e.reset();
    e.setTarget (-6.0);
    e.processBlock (16);
    EXPECT_DOUBLE_EQ (e.output, 0.5011872336272722);
    e.addUnaryOp (QMREasingFloat<double>::oneMinus);
    e.processBlock (16);
    EXPECT_DOUBLE_EQ (e.output, 1.0 - 0.5011872336272722);
    EXPECT_DOUBLE_EQ (e.block[15], 1.0 - 0.5011872336272722);

    struct Case
    {
        int op;
        double in, out;
    };
    const Case cases[] = { { 1, 1.0, std::exp (1.0) },
                           { 2, -2.0, 2.0 },
                           { 3, -3.0, 9.0 },
                           { 4, 16.0, 4.0 },
                           { 5, 27.0, std::pow (27.0, 0.3333333333333333) },
                           { 6, 16.0, 2.0 },
                           { 7, 0.25, 0.75 },
                           { 8, std::exp (2.0), 2.0 } };
    for (const auto& k : cases)
    {
        QMREasingFloat<double> v (4, 48000.0);
        v.addUnaryOp (k.op);
        v.reset();
        v.setTarget (k.in);
        EXPECT_NEAR (v.output, k.out, 1e-12) << k.op;
    }
}

TEST (QMREasingFloat, AHeldValueFollowsEveryJumpOfItsInputs)
{
    // Held values keep their last result only while their inputs stay the
    // same bit for bit; a signed zero counts as a change.
    QMREasingFloat<double> a (8, 48000.0), b (8, 48000.0);
    a.jumpTo (3.0);
    b.jumpTo (2.0);
    a.addBinaryOp (QMREasingFloat<double>::divide, &b);
    const struct
    {
        double b, expected;
    } steps[] = { { 2.0, 1.5 },
                  { 2.0, 1.5 },
                  { 4.0, 0.75 },
                  { 0.0, std::numeric_limits<double>::infinity() },
                  { -0.0, -std::numeric_limits<double>::infinity() },
                  { 4.0, 0.75 } };
    for (const auto& k : steps)
    {
        b.jumpTo (k.b);
        b.processBlock (8);
        a.processBlock (8);
        EXPECT_FALSE (a.isRamping());
        EXPECT_EQ (a.output, k.expected) << k.b;
        EXPECT_EQ (a.block[7], k.expected) << k.b;
    }
    a.jumpTo (-3.0);
    a.processBlock (8);
    EXPECT_EQ (a.output, -0.75);
}

TEST (QMREasingFloat, LinkedValuesMultiplyPerSampleWhileOneRamps)
{
    QMREasingFloat<double> a (32, 1000.0), b (32, 1000.0);
    a.reset();
    b.reset();
    a.setTarget (2.0);
    b.setTarget (1.0);
    a.addBinaryOp (QMREasingFloat<double>::multiply, &b);
    b.addBinaryOp (QMREasingFloat<double>::multiply, &a); // refused: no two-way links
    EXPECT_TRUE (b.binaryOps.empty());

    b.processBlock (32);
    a.processBlock (32);
    EXPECT_EQ (a.output, 2.0);
    b.setTarget (3.0);
    b.processBlock (32);
    a.processBlock (32);
    EXPECT_TRUE (a.isRamping());
    EXPECT_FALSE (a.ramping);
    for (int i = 0; i < 32; ++i)
        EXPECT_DOUBLE_EQ (a.block[i], 2.0 * b.block[i]);
    for (int k = 0; k < 40; ++k)
    {
        b.processBlock (32);
        a.processBlock (32);
    }
    EXPECT_FALSE (a.isRamping());
    EXPECT_EQ (a.output, 6.0);
    EXPECT_TRUE (a.cacheValid);
    EXPECT_EQ (a.cachedConstant, 6.0);
    EXPECT_EQ (a.block[31], 6.0);
}

TEST (QMREasingFloat, BufferHelpers)
{
    QMREasingFloat<double> e (8, 48000.0);
    e.reset();
    e.setTarget (0.0);
    e.processBlock (8);
    std::vector<double> data { -1, 2, -3, 4, 5, 6, 7, 8 };
    e.applyPower (data.data(), 8);
    for (double v : data)
        EXPECT_EQ (v, 1.0);

    e.setTarget (1.0); // ramps
    e.processBlock (8);
    QMRAudioBuffer<double> in (1), out (1);
    in.setSize (8);
    out.setSize (8);
    for (int i = 0; i < 8; ++i)
        in.channels[0][i] = 2.0;
    e.processAndApplyGain (in, out, 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_DOUBLE_EQ (out.channels[0][i], 2.0 * e.block[i]);

    QMREasingFloat<float> g (8, 48000.0);
    g.reset();
    g.setTarget (0.25f);
    g.processBlock (8);
    float a[8], b[8], o[8];
    for (int i = 0; i < 8; ++i)
    {
        a[i] = 1.0f;
        b[i] = 5.0f;
    }
    g.crossfade (a, b, o, 8);
    EXPECT_FLOAT_EQ (o[3], 0.25f * 1.0f + 0.75f * 5.0f);
    g.setTarget (0.0f);
    g.reset();
    g.setTarget (0.0f);
    g.processBlock (8);
    g.crossfade (a, b, o, 8);
    EXPECT_EQ (o[0], 5.0f);
}
