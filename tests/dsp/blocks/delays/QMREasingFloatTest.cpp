/*
 * Tests a smoothed value that moves to its target along a cubic ramp, runs the result through
 * unary operations and links to other values, and offers it per sample and as one scalar. The
 * first tests trace ramps, jumps, operations and buffer helpers with worked numbers. The rest is a
 * second, plain implementation, driven side by side with the tested class through random calls and
 * compared bit for bit. A linked value should be processed before its reader, which takes the
 * other's block or output as it stands. A reset only arms a jump, and the next processed block
 * disarms it.
 */
#include "dsp/blocks/delays/QMREasingFloat.h"
#include "dsp/blocks/base/QMRResetter.h"
#include "dsp/vector/vQMR_constants.h"
#include "dsp/vector/vQMR_simd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <random>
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
        // A ramp that ends inside a block counts as ramping until the next block, so the check
        // comes after processing. The block that finds the value settled is not collected: a ramp
        // of 600 in blocks of 256 returns 768 samples.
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
    // A ramp lasts distance / rate samples, but at least a quarter of range / rate. With range 12
    // and rate 0.005 that minimum is 600: a distance of 1 would need 200 and is raised to 600,
    // while 6 needs 1200 and 12 needs 2400.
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
        // Sample i holds ramp position i + 1, so this index is exactly half way, where 3 * 0.25 -
        // 2 * 0.125 = 0.5 of the distance is covered.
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
        // The first sample is already one step into the ramp, hence k + 1, and the last one
        // reaches t = 1.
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
    // After 1280 of 4800 samples the value is near 0.825, above the old target, so the lower bound
    // becomes min (0, 0.2) = 0. It stops the inherited slope from carrying the curve below both
    // targets.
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
    // The slope is carried over per unit of ramp position, not per sample. The new ramp has about
    // 2999 samples instead of 4800, so the step grows by up to 4800 / 2999 = 1.6, which is under
    // the factor of two.
    EXPECT_LT (std::abs (all[1280] - all[1279]), 2 * std::abs (slopeBefore));
    EXPECT_LT (firstStep, 0.0); // still falling at first
    for (double v : all)
        EXPECT_GE (v, 0.0);
    EXPECT_EQ (e.output, 0.2);
}

TEST (QMREasingFloat, InfiniteRateAndResetMakeJumps)
{
    QMREasingFloat<float> e (32, 48000.0);
    // With an infinite rate setTarget becomes a jump, and the output is current before any block
    // is processed.
    e.rate = std::numeric_limits<float>::infinity();
    e.setTarget (3.0f);
    EXPECT_FALSE (e.ramping);
    EXPECT_EQ (e.output, 3.0f);

    auto resetter = std::make_shared<QMRResetter>();
    QMREasingFloat<double> d (QMRAudioParams (32, 48000.0, resetter));
    d.setTarget (1.0);
    EXPECT_TRUE (d.ramping);
    // The resetter reaches the value through its construction parameters and arms the jump.
    // setTarget does not disarm it, processBlock does, so a block has to run before the next
    // target can ramp.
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
    // Operations run in the order they were added, so this one acts on the gain and not on the
    // decibels: 1 - 0.501 = 0.499. Adding it must also drop the held result, or the next block
    // would repeat the old one.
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
        // No block is needed here, because a jump evaluates the operations itself.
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
    // The repeated 2.0 exercises reuse of the held result. 0.0 and -0.0 are equal as numbers, yet
    // they turn 3 / b from plus to minus infinity, so comparing the inputs with == would keep the
    // wrong sign.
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
    // The earlier block disarmed the jump, so b ramps from 1 to 3. At the default rate of 10 /
    // 1000 per sample the distance of 2 takes about 200 samples.
    b.setTarget (3.0);
    b.processBlock (32);
    a.processBlock (32);
    // isRamping also counts a ramping link, while the field covers the value's own ramp only. That
    // is why a multiplies its constant 2 with b's block sample by sample.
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
    // The value weights the first input and its complement the second: 0.25 + 3.75 = 4.
    g.crossfade (a, b, o, 8);
    EXPECT_FLOAT_EQ (o[3], 0.25f * 1.0f + 0.75f * 5.0f);
    g.setTarget (0.0f);
    // The target set just before started a ramp from 0.25. Arming and setting it again turns that
    // into a jump, so the weight is exactly 0 and the second input comes through unchanged.
    g.reset();
    g.setTarget (0.0f);
    g.processBlock (8);
    g.crossfade (a, b, o, 8);
    EXPECT_EQ (o[0], 5.0f);
}

namespace
{
// Full evaluation of a smoothed value every block, the way the class is
// specified, without any held-value shortcut: the oracle for the fast paths.
template <typename T>
struct FullEvaluation
{
    struct Link
    {
        int op;
        FullEvaluation* other;
    };

    explicit FullEvaluation (uint32_t size, double fs) : block (size), rate (static_cast<T> (10.0 / fs))
    {
        applyOperations (1);
    }

    std::vector<T> block;
    T cachedConstant = 0;
    // Number of leading samples in block that hold cachedConstant; later ones may be left from
    // earlier blocks.
    uint32_t cachedLength = 0;
    bool cacheValid = false;
    T cachedInput = 0;
    std::vector<T> cachedOthers;
    T current = 0, target = 0;
    bool ramping = false;
    T range = 1, rate = 0;
    uint32_t rampLength = 0, rampPosition = 0;
    T cubicA3 = 0, cubicA2 = 0, cubicA1 = 0, rampStart = 0;
    bool snapPending = false;
    std::optional<T> lower, upper;
    T output = 0;
    std::vector<int> unary;
    std::vector<Link> links;
    // The chain in the order added: first is 0 for an entry of unary and 1 for one of links,
    // second is its index there. Unlike pointers, indices stay valid when those vectors grow.
    std::vector<std::pair<int, int>> order;

    // Bit for bit, signed zeros apart; NaNs match any NaN, as the compiler
    // picks the operand order that decides a NaN's sign.
    static bool same (T a, T b) { return std::memcmp (&a, &b, sizeof (T)) == 0 || (std::isnan (a) && std::isnan (b)); }

    // Follows the links recursively, so a ramp several links away counts too. A cycle of links
    // would never end.
    bool isRamping() const
    {
        if (ramping)
            return true;
        for (const auto& l : links)
            if (l.other->isRamping())
                return true;
        return false;
    }

    // Evaluates one sample so that output is valid at once; the next processBlock fills the rest.
    // snapPending stays as it is, so a second target before that block jumps as well.
    void jumpTo (T x)
    {
        current = target = output = x;
        ramping = false;
        lower.reset();
        upper.reset();
        applyOperations (1);
    }

    void setTarget (T x)
    {
        if (snapPending || rate == std::numeric_limits<T>::infinity())
            return jumpTo (x);
        const T oldTarget = target;
        const bool wasRamping = ramping;
        lower.reset();
        upper.reset();
        // A falling ramp gives a lower bound, a rising one an upper bound. Each takes in the new
        // target, so it cannot stop the new ramp short of its end.
        if (wasRamping && current > oldTarget)
            lower = std::min (oldTarget, x);
        if (wasRamping && oldTarget > current)
            upper = std::max (oldTarget, x);
        if (x == current)
        {
            ramping = false;
            target = x;
            return;
        }
        const auto minimumLength = static_cast<uint32_t> (std::ceil (range / rate * static_cast<T> (0.25)));
        // A finished ramp keeps its flag until the next block. It has no slope left, so p = 1
        // selects a start slope of zero below.
        const bool wasRunning = ramping && rampLength > 0 && rampPosition < rampLength;
        const T p = wasRunning ? static_cast<T> (rampPosition) / static_cast<T> (rampLength) : T (1);
        const T d = x - current;
        // The clamped step has the sign of the distance, which makes the quotient positive: -0.5
        // at rate 0.01 gives -0.5 / -0.01 = 50 samples. A distance within the rate gives 1.
        const T step = std::clamp (d, -rate, rate);
        const T quotient = std::ceil (d / step);
        // An infinite distance saturates here, because converting a value beyond 32 bits is
        // undefined.
        const auto q = quotient >= T (4294967295.0) ? 0xffffffffu : static_cast<uint32_t> (std::max (quotient, T (1)));
        rampLength = std::max (minimumLength, q);
        rampPosition = 0;
        target = x;
        // Slope of the old cubic at p, taken before its coefficients are overwritten.
        const T s = (wasRunning && p != T (1)) ? (T (3) * cubicA3 * p + T (2) * cubicA2) * p + cubicA1 : T (0);
        rampStart = current;
        // The curve starts at rampStart with slope s and ends at x with slope zero. For a ramp
        // from 0 to 1 with s = 0 the coefficients are 0, 3 and -2.
        cubicA1 = s;
        cubicA2 = T (3) * (x - rampStart) - T (2) * s;
        cubicA3 = T (2) * (rampStart - x) + s;
        ramping = true;
    }

    T limit (T v) const
    {
        if (lower)
            v = std::max (v, *lower);
        if (upper)
            v = std::min (v, *upper);
        return v;
    }

    static T unaryOf (int code, T x)
    {
        const T dbFactor = std::is_same_v<T, float> ? T (0.115129255f) : T (vQMR_constants::dbToLn);
        switch (code)
        {
            case 0: return std::exp (x * dbFactor);
            case 1: return std::exp (x);
            case 2: return std::abs (x);
            case 3: return x * x;
            case 4: return std::sqrt (x);
            case 5: return std::pow (x, static_cast<T> (0.3333333333333333));
            case 6: return std::pow (x, static_cast<T> (0.25));
            case 7: return T (1) - x;
            case 8: return std::log (x);
            default: return x;
        }
    }

    static T binaryOf (int code, T a, T b)
    {
        switch (code)
        {
            case 0: return a * b;
            case 1: return a / b;
            case 2: return std::pow (a, b);
            case 3: return std::pow (b, a);
            default: return a;
        }
    }

    void processBlock (unsigned n)
    {
        // A length of 0 counts as 1 and one above the block size is cut to it.
        n = std::min<unsigned> (std::max (n, 1u), static_cast<unsigned> (block.size()));
        // The flag falls only in the first block after the ramp's end, so linked values still read
        // the block containing that end sample by sample.
        if (ramping && rampPosition < rampLength)
        {
            cacheValid = false;
            for (unsigned k = 0; k < n; ++k)
            {
                // Formed in 64 bits, since rampLength can be 4294967295 and a 32-bit sum could
                // wrap round.
                const uint64_t pos = static_cast<uint64_t> (rampPosition) + 1 + k;
                const T t = pos >= rampLength ? T (1) : static_cast<T> (pos) / static_cast<T> (rampLength);
                block[k] = limit (((cubicA3 * t + cubicA2) * t + cubicA1) * t + rampStart);
            }
            rampPosition = static_cast<uint32_t> (std::min<uint64_t> (uint64_t (rampPosition) + n, rampLength));
            // The end value comes from the target itself, because the cubic at t = 1 may be off by
            // rounding.
            current = rampPosition >= rampLength ? limit (target) : block[n - 1];
            block[n - 1] = current;
        }
        else if (ramping)
            ramping = false;
        applyOperations (n);
        snapPending = false;
    }

    void applyOperations (unsigned n)
    {
        n = std::min<unsigned> (std::max (n, 1u), static_cast<unsigned> (block.size()));
        if (isRamping())
        {
            // Operations work in place. An own ramp has just written raw samples, but if only a
            // link ramps, the block still holds earlier results and must be refilled first.
            if (! ramping)
            {
                std::fill (block.begin(), block.begin() + n, current);
                cacheValid = false;
            }
            for (const auto& [kind, index] : order)
            {
                const Link* l = kind == 0 ? nullptr : &links[size_t (index)];
                if (l != nullptr && l->op == 0) // the vector kernel: its NaN signs
                {
                    if constexpr (std::is_same_v<T, float>)
                        vQMR_simd->multiplyInPlaceFloat (l->other->block.data(), block.data(), n);
                    else
                        vQMR_simd->multiplyInPlaceDouble (l->other->block.data(), block.data(), n);
                    continue;
                }
                for (unsigned i = 0; i < n; ++i)
                    block[i] = l == nullptr ? unaryOf (unary[size_t (index)], block[i])
                                            : binaryOf (l->op, block[i], l->other->block[i]);
            }
            output = block[n - 1];
            return;
        }
        T value = current;
        for (const auto& [kind, index] : order)
            value = kind == 0 ? unaryOf (unary[size_t (index)], value)
                              : binaryOf (links[size_t (index)].op, value, links[size_t (index)].other->output);
        output = value;
        // NaN never matches and is refilled each time. 0 and -0 do match, so the block can keep
        // its zero while output takes the new sign.
        const bool sameValue = cacheValid && cachedConstant == value;
        if (! (sameValue && cachedLength >= n))
            std::fill (block.begin(), block.begin() + n, value);
        // An unchanged value keeps the longest filled length: 32 followed by a block of 8 stays
        // 32. A new value in a block of 8 sets it to 8.
        cachedLength = sameValue ? std::max (cachedLength, uint32_t (n)) : uint32_t (n);
        cachedConstant = value;
        cacheValid = true;
    }

    void addUnaryOp (int code)
    {
        unary.push_back (code);
        order.emplace_back (0, int (unary.size() - 1));
        cacheValid = false;
    }

    void addBinaryOp (int code, FullEvaluation* other)
    {
        links.push_back ({ code, other });
        order.emplace_back (1, int (links.size() - 1));
        cacheValid = false;
    }
};
} // namespace

// Random op chains on a small graph of linked values (a chain three links
// deep and a value with two links), driven by targets, jumps, resets and
// blocks of every length, including NaN and signed-zero inputs: every block,
// output and ramping state matches the full evaluation bit for bit.
template <typename T>
void checkAgainstFullEvaluation (uint32_t seed)
{
    constexpr uint32_t size = 32;
    constexpr int count = 5;
    std::mt19937 random (seed);
    const auto pick = [&] (int n) { return static_cast<int> (random() % static_cast<uint32_t> (n)); };
    // Which earlier values each value links to.
    const std::vector<std::vector<int>> graph = { {}, { 0 }, { 1 }, { 2, 0 }, { 1, 3 } };
    const T inputs[] = { T (0),
                         T (-0.0),
                         T (1),
                         T (-1),
                         T (0.5),
                         T (2),
                         T (-6),
                         std::numeric_limits<T>::quiet_NaN(),
                         std::numeric_limits<T>::infinity() };

    std::vector<std::unique_ptr<QMREasingFloat<T>>> fast;
    std::vector<std::unique_ptr<FullEvaluation<T>>> full;
    for (int v = 0; v < count; ++v)
    {
        fast.push_back (std::make_unique<QMREasingFloat<T>> (size, 1000.0));
        full.push_back (std::make_unique<FullEvaluation<T>> (size, 1000.0));
        const T range = T (1 + pick (3));
        fast[size_t (v)]->range = full[size_t (v)]->range = range;
        std::vector<int> links = graph[size_t (v)];
        // Links and unary codes share one list so that the shuffle can mix them. Codes are stored
        // as -1 - code, which keeps code 0 apart from link 0: code 3 becomes -4.
        for (int k = pick (3); k > 0; --k)
            links.push_back (-1 - pick (9)); // unary op codes
        std::shuffle (links.begin(), links.end(), random);
        for (const int l : links)
        {
            if (l < 0)
            {
                fast[size_t (v)]->addUnaryOp (-1 - l);
                full[size_t (v)]->addUnaryOp (-1 - l);
                continue;
            }
            const int op = pick (4) == 0 ? pick (4) : 0;
            fast[size_t (v)]->addBinaryOp (op, fast[size_t (l)].get());
            full[size_t (v)]->addBinaryOp (op, full[size_t (l)].get());
        }
    }

    const auto compare = [&] (int v, int step) {
        const auto& a = *fast[size_t (v)];
        const auto& b = *full[size_t (v)];
        SCOPED_TRACE (testing::Message() << "seed " << seed << " step " << step << " value " << v);
        ASSERT_TRUE (FullEvaluation<T>::same (a.output, b.output)) << a.output << " " << b.output;
        ASSERT_TRUE (FullEvaluation<T>::same (a.current, b.current));
        ASSERT_EQ (a.ramping, b.ramping);
        ASSERT_EQ (a.cachedLength, b.cachedLength);
        ASSERT_EQ (a.snapPending, b.snapPending);
        for (uint32_t i = 0; i < size; ++i)
            ASSERT_TRUE (FullEvaluation<T>::same (a.block[i], b.block[i])) << i;
        for (int w = 0; w < count; ++w)
            ASSERT_EQ (fast[size_t (w)]->isRamping(), full[size_t (w)]->isRamping()) << w;

        // The gain the value applies to a stereo block.
        QMRAudioBuffer<T> buffer (2);
        buffer.setSize (size);
        std::vector<T> expected (size);
        for (uint32_t i = 0; i < size; ++i)
            buffer.channels[0][i] = buffer.channels[1][i] = expected[i] = T (0.25) * T (i) - T (3);
        // The gain covers only the first n samples, but all are compared, so a write beyond n
        // shows up.
        const unsigned n = 1 + static_cast<unsigned> (step) % size;
        a.applyGain (buffer, n);
        if (b.isRamping())
            for (unsigned i = 0; i < n; ++i)
                expected[i] *= b.block[i];
        else if (b.output != T (1))
            for (unsigned i = 0; i < n; ++i)
                expected[i] *= b.output;
        for (uint32_t c = 0; c < 2; ++c)
            for (uint32_t i = 0; i < size; ++i)
                ASSERT_TRUE (FullEvaluation<T>::same (buffer.channels[c][i], expected[i])) << c << " " << i;
    };

    const unsigned lengths[] = { 0, 1, 7, 16, 31, 32 };
    for (int step = 0; step < 400; ++step)
    {
        // Values are driven in random order, so one may read a link's block from an earlier call.
        // Both sides then read the same old samples.
        const int v = pick (count);
        auto& a = *fast[size_t (v)];
        auto& b = *full[size_t (v)];
        switch (pick (12))
        {
            case 0:
            {
                const T x = inputs[pick (9)];
                a.setTarget (x);
                b.setTarget (x);
                break;
            }
            case 1:
            {
                const T x = pick (2) == 0 ? a.current : inputs[pick (9)];
                a.jumpTo (x);
                b.jumpTo (x);
                break;
            }
            case 2:
                a.reset();
                b.snapPending = true;
                break;
            case 3:
                a.setTarget (a.current); // the same value again
                b.setTarget (b.current);
                break;
            default:
            {
                const unsigned n = lengths[pick (6)];
                a.processBlock (n);
                b.processBlock (n);
                break;
            }
        }
        compare (v, step);
        // A failed ASSERT leaves only the lambda, so the loop has to ask for it and stop.
        if (testing::Test::HasFatalFailure())
            return;
    }
}

TEST (QMREasingFloat, HeldValuesMatchAFullEvaluationBitForBit)
{
    for (uint32_t seed = 1; seed <= 300; ++seed)
    {
        checkAgainstFullEvaluation<double> (seed);
        checkAgainstFullEvaluation<float> (seed + 1000);
        if (HasFatalFailure())
            return;
    }
}
