/*
 * Checks a fractional delay line against a slow model that keeps the whole signal and works out
 * one output at a time, accepting nothing short of equal bits. One test crosses three kernels with
 * three lane widths and three longest delays, and feeds both sides the same random blocks. A block
 * is written first and read afterwards, since delays count back from the samples of the block
 * written last. Clears come just before a write, on both sides alike.
 */
#include "dsp/chain/wow/QMR0381WetDelay.h"

#include "dsp/chain/TapeTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using Lanes = QMR0381WetDelay::Lanes;

namespace
{
// The delay read one output at a time over the whole history: the signal
// lookAhead + delay samples behind input sample i of the last block, the
// kernel's points from lookAhead - 1 samples before the interval's left
// sample; samples before the last clear are zero, NaN delays read at 0.
class ReferenceDelay
{
public:
    ReferenceDelay (unsigned channels, unsigned lookAheadIn, double maxDelayIn, QMRInterpolator<double> kernelIn)
        : history (channels),
          lookAhead (lookAheadIn),
          maxDelay (maxDelayIn),
          kernel (kernelIn)
    {
    }

    void write (const QMRAudioBuffer<double>& block, unsigned n)
    {
        for (size_t c = 0; c < history.size(); ++c)
            history[c].insert (history[c].end(), block.channels[c], block.channels[c] + n);
        lastBlock = n;
    }
    // Moves the start of the readable signal up to the present length and erases nothing, so
    // indices keep their meaning. Called before write, it hides the older blocks but not the
    // coming one.
    void clear() { cleared = static_cast<int64_t> (history[0].size()); }

    double read (unsigned channel, double delay, unsigned i) const
    {
        const auto written = static_cast<int64_t> (history[0].size());
        const int64_t at = written - lastBlock + i;
        // NaN has to be caught ahead of clamp, which would pass it through to the integer cast
        // below; infinities land on the bounds.
        const double d = std::isnan (delay) ? 0.0 : std::clamp (delay, 0.0, maxDelay);
        const double whole = std::floor (d);
        const double part = d - whole;
        // Splits the read position into a sample and a fraction towards the next one. With at =
        // 100, lookAhead 2 and a delay of 2.25, left starts at 96, drops to 95, and frac becomes
        // 0.75: 95.75 is 100 - 2 - 2.25. A whole delay keeps frac at 0 and left where it was.
        int64_t left = at - lookAhead - static_cast<int64_t> (whole);
        double frac = 0.0;
        if (part > 0.0)
        {
            left -= 1;
            frac = 1.0 - part;
        }
        // Puts the interval in the middle of the 2 * lookAhead points, 94 to 97 in the example
        // above. The array p has room for a lookAhead of up to 4.
        left -= lookAhead - 1;
        double p[8] = {};
        for (unsigned k = 0; k < 2 * lookAhead; ++k)
        {
            const int64_t a = left + k;
            p[k] = (a < 0 || a < cleared) ? 0.0 : history[channel][static_cast<size_t> (a)];
        }
        return kernel.evaluate (frac, p);
    }

private:
    std::vector<std::vector<double>> history;
    unsigned lookAhead;
    double maxDelay;
    QMRInterpolator<double> kernel;
    int64_t cleared = 0;
    int64_t lastBlock = 0;
};

uint64_t bits (double v)
{
    uint64_t b;
    std::memcpy (&b, &v, sizeof b);
    return b;
}

// Delays of every kind a read meets: smooth sweeps, whole numbers, the
// bounds and beyond, fractions next to 0 and 1, and NaN.
std::vector<double> someDelays (std::mt19937& rng, unsigned n, double maxDelay)
{
    std::uniform_real_distribution<double> u (0.0, 1.0);
    std::vector<double> d (n);
    const double from = u (rng) * maxDelay, slope = (u (rng) - 0.5) * 4.0;
    const int kind = static_cast<int> (u (rng) * 4.0);
    for (unsigned i = 0; i < n; ++i)
    {
        const double r = u (rng);
        switch (kind)
        {
            // The slope lies between -2 and 2 samples per output, so the read position can run
            // backwards and the sweep can leave the valid range.
            case 0: d[i] = from + slope * i; break;
            case 1: d[i] = std::floor (r * maxDelay); break;
            case 2: d[i] = -5.0 + r * (maxDelay + 10.0); break;
            default:
            {
                // The tiny and nearly whole fractions probe rounding: at 1e-300 the part is above
                // 0, yet 1.0 - part rounds to 1.0, so the model steps one sample further back and
                // reads with a frac of exactly 1.
                const double edges[] = { 0.0,
                                         maxDelay,
                                         -0.0,
                                         1e-300,
                                         std::nextafter (1.0, 0.0),
                                         7.0 + 1e-12,
                                         std::numeric_limits<double>::infinity(),
                                         -std::numeric_limits<double>::infinity(),
                                         std::numeric_limits<double>::quiet_NaN(),
                                         maxDelay - 0.5 };
                d[i] = edges[static_cast<size_t> (r * 10.0) % 10];
            }
        }
    }
    return d;
}

struct Kernel
{
    int type;
    uint32_t factor;
};
} // namespace

// Every lane width and both forms of read give the bits of one output at a
// time, over random delays and block sizes, through wraps of the ring and
// clears.
TEST (QMR0381WetDelay, EveryReadEqualsTheReferenceToTheBit)
{
    const unsigned blockSize = 64;
    for (const Kernel kernel : { Kernel { 4, 1 }, Kernel { 2, 1 }, Kernel { 2, 2 } })
        for (Lanes lanes : { Lanes::two, Lanes::four, Lanes::eight })
            for (uint32_t maxDelay : { 37u, 300u, 5000u })
            {
                QMR0381WetDelay delay;
                delay.setup (kernel.type, 2, blockSize, maxDelay, kernel.factor);
                if (! delay.useLanes (lanes))
                    continue;
                QMRInterpolator<double> interpolator;
                interpolator.setKernel (kernel.type, kernel.factor);
                ReferenceDelay reference (2, delay.getLookAhead(), maxDelay, interpolator);

                // Seeded from the case alone, so a failing step can be repeated. The type is left
                // out: kernels 4 and 2 with factor 1 see the same signal and delays.
                std::mt19937 rng (maxDelay + 17u * static_cast<unsigned> (lanes) + 101u * kernel.factor);
                std::uniform_int_distribution<unsigned> size (1, blockSize);
                std::uniform_real_distribution<double> u (-1.0, 1.0);
                auto block = tape_test::makeBuffer (2, blockSize);
                std::vector<double> out0 (blockSize), out1 (blockSize);
                for (int step = 0; step < 600; ++step)
                {
                    const unsigned n = size (rng);
                    for (unsigned c = 0; c < 2; ++c)
                        for (unsigned i = 0; i < n; ++i)
                            block.channels[c][i] = u (rng);
                    // First true at step 50, then every 97 blocks. Blocks average 32.5 samples, so
                    // about 3150 lie between clears, and a delay near 5000 still reaches behind
                    // the last one.
                    if (step % 97 == 50)
                    {
                        delay.clear();
                        reference.clear();
                    }
                    delay.write (block, n);
                    reference.write (block, n);

                    const auto d0 = someDelays (rng, n, maxDelay);
                    const auto d1 = someDelays (rng, n, maxDelay);
                    std::vector<double> shared0 (n), shared1 (n);
                    double* shared[] = { shared0.data(), shared1.data() };
                    // Channel by channel at delays of their own, then both at d1.
                    delay.read (0, d0.data(), out0.data(), n);
                    delay.read (1, d1.data(), out1.data(), n);
                    delay.read (d1.data(), shared, 2, n);
                    for (unsigned i = 0; i < n; ++i)
                    {
                        const double expected0 = reference.read (0, d0[i], i);
                        const double expected1 = reference.read (1, d1[i], i);
                        // The shared read used d1 for both channels, so channel 1 is held against
                        // expected1 again while channel 0 needs a value of its own.
                        const double expectedShared0 = reference.read (0, d1[i], i);
                        if (bits (out0[i]) != bits (expected0) || bits (out1[i]) != bits (expected1)
                            || bits (shared0[i]) != bits (expectedShared0) || bits (shared1[i]) != bits (expected1))
                            FAIL() << "type " << kernel.type << " factor " << kernel.factor << " lanes "
                                   << static_cast<int> (lanes) << " max " << maxDelay << " step " << step << " i " << i
                                   << " of " << n << ": " << out0[i] << " " << expected0 << ", " << out1[i] << " "
                                   << expected1 << ", " << shared0[i] << " " << expectedShared0 << ", " << shared1[i]
                                   << " at delays " << d0[i] << ", " << d1[i];
                    }
                }
            }
}
