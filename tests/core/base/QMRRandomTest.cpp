/*
 * Checks the generator against std::mt19937 as the reference. Both sides get the same seed and
 * must stay in step draw by draw: a double uses two words, a full-range integer one. The larger
 * tests repeat this for each available kernel set and compare results to the bit, so a kernel that
 * rounds differently or uses an extra word fails at once or on the next call.
 */
#include "core/base/QMRRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <vector>

namespace
{
// nextDouble as two plain std::mt19937 draws give it.
double referenceDouble (std::mt19937& e, double min, double max)
{
    // Each declarator is complete before the next begins, so a is surely the first draw. As two
    // arguments of one call, the draws would have no fixed order.
    const std::uint32_t a = e(), b = e();
    const double r = QMRRandom::toUnitInterval (a, b) * (max - min) + min;
    // Rounding can lift the sum to max, and one step down keeps the range half-open. The test on
    // max > min leaves equal, reversed and NaN ranges as computed. For 0 to infinity a positive
    // fraction gives infinity, which becomes the largest finite double.
    if (max > min && r >= max)
        return std::nextafter (max, min);
    return r;
}

// Compares bytes because == would reject two equal NaNs and would accept -0.0 for 0.0.
bool sameBits (double a, double b)
{
    return std::memcmp (&a, &b, sizeof (double)) == 0;
}

// Runs a test body once with each kernel set the processor has.
template <typename Body>
void withEachKernelSet (Body body)
{
    for (const bool wide : { false, true })
    {
        // A false return means this kernel set cannot be selected here, so the body is skipped for
        // it.
        if (! QMRRandom::useWideKernels (wide))
            continue;
        SCOPED_TRACE (wide ? "wide kernels" : "baseline kernels");
        body();
    }
    // The choice outlives the test, so the wide kernels are selected again for whatever runs next.
    // A failed ASSERT leaves just the body, so this line is still reached.
    QMRRandom::useWideKernels (true);
}

// Negative seeds are compared through their unsigned value: -1 seeds the reference with 4294967295
// and the int minimum with 2147483648.
const int seeds[] = { 0, 1, 5489, 33333, -1, std::numeric_limits<int>::min(), 123456789 };
} // namespace

TEST (QMRRandom, SameSeedSameSequence)
{
    QMRRandom a, b;
    a.setSeed (33333);
    b.setSeed (33333);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (a.nextDouble (-1.0, 1.0), b.nextDouble (-1.0, 1.0));

    QMRRandom c, d; // seeded by the system
    std::vector<double> x (8), y (8);
    c.fillUniform (x.data(), 8, 0.0, 1.0);
    d.fillUniform (y.data(), 8, 0.0, 1.0);
    EXPECT_NE (x, y);
}

TEST (QMRRandom, NextDoubleUsesTwoDrawsLowWordFirst)
{
    QMRRandom r;
    r.setSeed (5489);
    std::mt19937 e (5489u);
    // 64-bit variables, so that b can be shifted up by 32 without losing its bits.
    const std::uint64_t a = e(), b = e();
    // The divisor is 2^64. With a = 0 and b = 0x80000000 the fraction would be 0.5 and the result
    // 0.5 * 4 + 2 = 4.
    const double expected = static_cast<double> (a + (b << 32)) / 18446744073709551616.0 * 4.0 + 2.0;
    EXPECT_EQ (r.nextDouble (2.0, 6.0), expected);
}

TEST (QMRRandom, NextDoubleStaysBelowTheTop)
{
    QMRRandom r;
    r.setSeed (1);
    for (int i = 0; i < 100000; ++i)
    {
        const double v = r.nextDouble (0.0, 1.0);
        ASSERT_GE (v, 0.0);
        ASSERT_LT (v, 1.0);
    }
}

TEST (QMRRandom, TopmostSumsDoNotRoundToOne)
{
    // (2^64 - 1) / 2^64 rounds to 1.0 in double precision.
    EXPECT_LT (QMRRandom::toUnitInterval (0xffffffffu, 0xffffffffu), 1.0);
    // This pair is 2^64 - 1024, halfway between the two nearest doubles, and the tie goes to 2^64.
    // It is the smallest sum that would round to 1.0.
    EXPECT_LT (QMRRandom::toUnitInterval (0xfffffc00u, 0xffffffffu), 1.0);
    EXPECT_EQ (QMRRandom::toUnitInterval (0u, 0u), 0.0);
    EXPECT_EQ (QMRRandom::toUnitInterval (0u, 0x80000000u), 0.5);
}

TEST (QMRRandom, NextIntCoversBothEnds)
{
    QMRRandom r;
    r.setSeed (7);
    std::set<std::int32_t> seen;
    for (int i = 0; i < 2000; ++i)
    {
        const auto v = r.nextInt (1, 6);
        ASSERT_GE (v, 1);
        ASSERT_LE (v, 6);
        seen.insert (v);
        ASSERT_EQ (r.nextInt (5, 5), 5);
        ASSERT_LE (r.nextInt (-3, -1), -1);
    }
    EXPECT_EQ (seen.size(), 6u);

    // These bounds lie above the int32 maximum, so a signed calculation inside would show up here.
    std::set<std::uint32_t> useen;
    for (int i = 0; i < 200; ++i)
        useen.insert (r.nextInt (4000000000u, 4000000002u));
    EXPECT_EQ (useen, (std::set<std::uint32_t> { 4000000000u, 4000000001u, 4000000002u }));

    // The full 32-bit range is one plain draw.
    QMRRandom s;
    s.setSeed (9);
    std::mt19937 e (9u);
    // The reference adds the draw to the lowest int32: draw 0 gives the minimum and draw
    // 0x80000000 gives 0.
    EXPECT_EQ (s.nextInt (std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()),
               static_cast<std::int32_t> (0x80000000u + e()));
}

TEST (QMRRandom, FillUniformWritesExactlyCount)
{
    QMRRandom r;
    // The value -7.0 lies outside the ranges filled below, so any slot still holding it was not
    // written.
    std::vector<double> out (4, -7.0);
    r.fillUniform (out.data(), 0, 0.0, 1.0);
    EXPECT_EQ (out, (std::vector<double> (4, -7.0)));
    r.fillUniform (out.data(), 3, 10.0, 20.0);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (out[static_cast<size_t> (i)] >= 10.0 && out[static_cast<size_t> (i)] < 20.0);
    EXPECT_EQ (out[3], -7.0);
}

TEST (QMRRandom, WordsMatchTheStandardEngine)
{
    withEachKernelSet ([] {
        for (const int seed : seeds)
        {
            QMRRandom r;
            r.setSeed (seed);
            std::mt19937 e (static_cast<std::uint32_t> (seed));
            // Five refills, and the first draw after each.
            for (int i = 0; i < 5 * 624 + 1; ++i)
                ASSERT_EQ (r.nextInt (0u, 0xffffffffu), e()) << "seed " << seed << " draw " << i;
        }

        // A seed_seq cannot be copied, so each engine gets its own with the same contents.
        std::seed_seq s1 { 1u, 2u, 3u, 0xdeadbeefu, 0u, 7u, 8u, 9u }, s2 { 1u, 2u, 3u, 0xdeadbeefu, 0u, 7u, 8u, 9u };
        QMRRandom r (s1);
        std::mt19937 e (s2);
        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ (r.nextInt (0u, 0xffffffffu), e()) << "draw " << i;
    });
}

// Calls of many lengths (around the 312 values of one refill, odd ones, 0)
// with single draws between them, so that runs start at odd words and pairs
// straddle a refill; every value to the bit.
TEST (QMRRandom, FillUniformMatchesTheStandardEngine)
{
    struct Range
    {
        double min, max;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Besides ordinary ranges, these cover an empty one, a reversed one, signed zeros, infinities
    // and NaN, where the vector kernels must agree with the plain formula.
    const Range ranges[] = {
        { -100.0 / 48000.0, 100.0 / 48000.0 },
        { 0.0, 1.0 },
        { 2.0, 6.0 },
        { 1.0, std::nextafter (1.0, 2.0) }, // about half the values round up to max
        { 5.0, 5.0 },
        { 3.0, -3.0 },
        { -0.0, 0.0 },
        { -inf, 0.0 },
        { 0.0, inf },
        { std::numeric_limits<double>::quiet_NaN(), 1.0 },
    };
    const unsigned lengths[] = { 0, 1, 2, 3, 4, 5, 7, 8, 63, 64, 65, 311, 312, 313, 511, 512, 623, 624, 625, 1249 };

    withEachKernelSet ([&] {
        // Fixed seed and local to the body, so each kernel set sees the same sequence of calls. It
        // runs on across seeds and ranges, which gives them different mixes of lengths.
        std::minstd_rand pick (17);
        std::vector<double> out (1300);
        for (const int seed : seeds)
            for (const auto range : ranges)
            {
                QMRRandom r;
                r.setSeed (seed);
                std::mt19937 e (static_cast<std::uint32_t> (seed));
                for (int call = 0; call < 60; ++call)
                {
                    // A single word shifts the position by one, so later pairs start at an odd
                    // word.
                    if (pick() % 3 == 0)
                    {
                        ASSERT_EQ (r.nextInt (0u, 0xffffffffu), e());
                    }
                    const unsigned count = lengths[pick() % std::size (lengths)];
                    // The extra slot at the end is a guard that must keep its -7.0.
                    out.assign (count + 1, -7.0);
                    r.fillUniform (out.data(), count, range.min, range.max);
                    for (unsigned i = 0; i < count; ++i)
                    {
                        // The reference takes exactly two words per value. A fill that used more
                        // or fewer would put the engines out of step and fail in a later
                        // comparison.
                        const double expected = referenceDouble (e, range.min, range.max);
                        ASSERT_TRUE (sameBits (out[i], expected))
                            << "seed " << seed << " range [" << range.min << ", " << range.max << ") call " << call
                            << " value " << i << ": " << out[i] << " for " << expected;
                    }
                    ASSERT_EQ (out[count], -7.0);
                }
            }
    });
}

TEST (QMRRandom, FillUniformKeepsTheRangeEdges)
{
    withEachKernelSet ([] {
        QMRRandom r;
        r.setSeed (4);
        std::vector<double> out (1000);
        // No double lies between 1.0 and this max, so 1.0 is the one value the half-open range
        // permits.
        const double max = std::nextafter (1.0, 2.0);
        r.fillUniform (out.data(), 1000, 1.0, max);
        std::set<double> seen (out.begin(), out.end());
        // Rounding up to max is pulled back below it.
        EXPECT_EQ (seen, (std::set<double> { 1.0 }));

        r.fillUniform (out.data(), 1000, -2.0, 2.0);
        for (const double v : out)
            ASSERT_TRUE (v >= -2.0 && v < 2.0) << v;
    });
}
