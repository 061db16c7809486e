/*
 * Compares a noise generator bit for bit with a plain reference, then checks its seeding, its
 * distribution and its muting. The reference keeps a table of random values, replaces one entry
 * per channel call, advances the entries in use and folds two of them into each sample. The
 * channels of a block are produced one after the other from the same table, so the reference has
 * to be called in the same channel order and with the same lengths as the generator.
 */
#include "dsp/blocks/noise/QMRNoiseSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace
{
// The generator written out from its definition: a table of uniform values
// from a Mersenne twister (two 32-bit draws each) advanced by a fixed
// recurrence in double arithmetic, two table values per output sample.
struct ReferenceNoise
{
    explicit ReferenceNoise (unsigned maxBlock) : size (2 * maxBlock), table (2 * maxBlock)
    {
        engine.seed (33333u);
        for (auto& v : table)
            v = draw();
    }

    double draw()
    {
        // The first draw forms the low 32 bits and the second the high 32 bits, so swapping them
        // would change the sequence.
        const uint64_t a = engine(), b = engine();
        double unit = static_cast<double> (a + (b << 32)) / 18446744073709551616.0;
        // The largest 64-bit values round up to 2^64 when converted to double, which would give
        // exactly 1. The next lower double keeps the range half open.
        if (unit >= 1.0)
            unit = std::nextafter (1.0, 0.0);
        return unit * 2147483647.0;
    }

    void channel (double* out, unsigned n)
    {
        // The position moves before it is used, so the first call replaces entry 1. It wraps over
        // the whole table, not over the 2 * n entries in use, and a value placed further back
        // waits until a longer block reaches it.
        position = (position + 1) % size;
        table[position] = draw();
        for (unsigned i = 0; i < 2 * n; ++i)
        {
            // The volatile variables force each step to be rounded to double, so the compiler
            // cannot fuse a multiplication with an addition or keep extra precision and alter the
            // bits.
            volatile double v = table[i] * 2147483629.0;
            v = v + 2147483587.0;
            volatile double q = v * (1.0 / 2147483647.0);
            // Keeping the fraction of the quotient and scaling it back is the remainder by
            // 2147483647 in floating point. The rounding it leaves belongs to the sequence, so an
            // integer remainder would not match.
            table[i] = 2147483647.0 * (q - std::floor (q));
        }
        const double k = 0.0000000009313225754828403 / 2.0;
        // Each entry is centred by subtracting 1073741823, and the factor averages the pair: two
        // entries of 0 give about -1, two of 1073741823 give 0.
        for (unsigned i = 0; i < n; ++i)
            out[i] = ((table[2 * i] - 1073741823.0) + (table[2 * i + 1] - 1073741823.0)) * k;
    }

    std::mt19937 engine;
    unsigned size;
    std::vector<double> table;
    unsigned position = 0;
};

QMRAudioBuffer<double> buffer (unsigned channels, unsigned n)
{
    QMRAudioBuffer<double> b (channels);
    b.setSize (n);
    return b;
}
} // namespace

TEST (QMRNoiseSource, SequenceFromTheFixedSeedIsExact)
{
    const unsigned maxBlock = 256;
    QMRNoiseSource noise (maxBlock);
    ReferenceNoise ref (maxBlock);
    auto buf = buffer (2, maxBlock);
    std::vector<double> expected (maxBlock);
    // Short blocks between full ones leave the rear of the table untouched for a while. The 40
    // rounds make 720 channel calls, more than the 512 table entries, so the replacement position
    // also wraps.
    const unsigned pattern[] = { 256, 1, 17, 256, 100, 255, 3, 256, 64 };
    for (int round = 0; round < 40; ++round)
        for (unsigned n : pattern)
        {
            noise.process (buf, n);
            for (unsigned c = 0; c < 2; ++c)
            {
                ref.channel (expected.data(), n);
                // memcmp compares the bits, which would even tell 0.0 from -0.0.
                ASSERT_EQ (std::memcmp (buf.channels[c], expected.data(), n * sizeof (double)), 0)
                    << "round " << round << " block " << n << " channel " << c;
            }
        }
}

TEST (QMRNoiseSource, FirstValuesAreFixed)
{
    // Pins the sequence itself: a change of arithmetic, seed or draw order
    // shows here.
    QMRNoiseSource noise (64);
    auto buf = buffer (1, 64);
    noise.process (buf, 4);
    ReferenceNoise ref (64);
    double expected[4];
    ref.channel (expected, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (buf.channels[0][i], expected[i]);
    EXPECT_NE (buf.channels[0][0], buf.channels[0][1]);
}

TEST (QMRNoiseSource, SameConstructionSameOutputAndSeedRestarts)
{
    QMRNoiseSource a (128), b (128);
    auto ba = buffer (3, 128), bb = buffer (3, 128);
    std::vector<double> first;
    for (int k = 0; k < 5; ++k)
    {
        a.process (ba, 100);
        b.process (bb, 100);
        for (unsigned c = 0; c < 3; ++c)
            ASSERT_EQ (std::memcmp (ba.channels[c], bb.channels[c], 100 * sizeof (double)), 0);
        if (k == 0)
            first.assign (ba.channels[0], ba.channels[0] + 100);
    }
    // The channels of one block differ.
    EXPECT_NE (std::memcmp (ba.channels[0], ba.channels[1], 100 * sizeof (double)), 0);
    // Five blocks have changed the table by now. Getting the first block back shows that seeding
    // rebuilds the whole state and that 33333 is also the seed used at construction.
    a.seed (33333);
    a.process (ba, 100);
    EXPECT_EQ (std::memcmp (ba.channels[0], first.data(), 100 * sizeof (double)), 0);
    a.seed (4);
    a.process (ba, 100);
    EXPECT_NE (std::memcmp (ba.channels[0], first.data(), 100 * sizeof (double)), 0);
}

TEST (QMRNoiseSource, TriangularDistributionInUnitRange)
{
    QMRNoiseSource noise (512);
    auto buf = buffer (1, 512);
    double sum = 0.0, sumSq = 0.0, peak = 0.0;
    const int blocks = 400;
    for (int k = 0; k < blocks; ++k)
    {
        noise.process (buf, 512);
        for (unsigned i = 0; i < 512; ++i)
        {
            const double v = buf.channels[0][i];
            sum += v;
            sumSq += v * v;
            peak = std::max (peak, std::abs (v));
        }
    }
    const double n = 512.0 * blocks;
    EXPECT_LE (peak, 1.0);
    // About one value in 400 lies beyond 0.95 in magnitude, so 204800 samples reach it with a wide
    // margin.
    EXPECT_GT (peak, 0.95);
    EXPECT_NEAR (sum / n, 0.0, 0.01);
    // A uniform value on [-1, 1] has variance 1/3, and averaging two independent ones halves it to
    // 1/6.
    EXPECT_NEAR (sumSq / n, 1.0 / 6.0, 0.01); // mean of two uniforms on [-1, 1]
}

TEST (QMRNoiseSource, ZeroScaleGivesExactZerosWithoutTouchingTheTable)
{
    QMRNoiseSource a (64), b (64);
    auto ba = buffer (2, 64), bb = buffer (2, 64);
    a.process (ba, 64);
    b.process (bb, 64);
    a.setOutputScale (0.0);
    EXPECT_TRUE (a.isMuted());
    for (int k = 0; k < 3; ++k)
    {
        a.process (ba, 64);
        for (unsigned c = 0; c < 2; ++c)
            for (unsigned i = 0; i < 64; ++i)
                ASSERT_EQ (ba.channels[c][i], 0.0);
    }
    // This scale restores the level used from construction. Since b skipped the three muted
    // blocks, equal bits show that muting did not advance the sequence of a.
    a.setOutputScale (0.0000000009313225754828403);
    EXPECT_FALSE (a.isMuted());
    a.process (ba, 64);
    b.process (bb, 64);
    EXPECT_EQ (std::memcmp (ba.channels[1], bb.channels[1], 64 * sizeof (double)), 0);

    a.setGain (0.0);
    EXPECT_TRUE (a.isMuted());
    // The gain is relative to that same level, so 0.5 yields half of what b produces.
    a.setGain (0.5);
    a.process (ba, 64);
    b.process (bb, 64);
    for (unsigned i = 0; i < 64; ++i)
        EXPECT_DOUBLE_EQ (ba.channels[0][i], 0.5 * bb.channels[0][i]);
}
