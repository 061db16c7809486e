#include "core/base/QMRRandom.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <vector>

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
    const std::uint64_t a = e(), b = e();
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

    std::set<std::uint32_t> useen;
    for (int i = 0; i < 200; ++i)
        useen.insert (r.nextInt (4000000000u, 4000000002u));
    EXPECT_EQ (useen, (std::set<std::uint32_t> { 4000000000u, 4000000001u, 4000000002u }));

    // The full 32-bit range is one plain draw.
    QMRRandom s;
    s.setSeed (9);
    std::mt19937 e (9u);
    EXPECT_EQ (s.nextInt (std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()),
               static_cast<std::int32_t> (0x80000000u + e()));
}

TEST (QMRRandom, FillUniformWritesExactlyCount)
{
    QMRRandom r;
    std::vector<double> out (4, -7.0);
    r.fillUniform (out.data(), 0, 0.0, 1.0);
    EXPECT_EQ (out, (std::vector<double> (4, -7.0)));
    r.fillUniform (out.data(), 3, 10.0, 20.0);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (out[static_cast<size_t> (i)] >= 10.0 && out[static_cast<size_t> (i)] < 20.0);
    EXPECT_EQ (out[3], -7.0);
}
