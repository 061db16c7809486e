/*
 * Tests the interpolation kernels alone, then the classes that select them, then a delay line that
 * writes blocks and reads them back at whole or fractional delays. A kernel needs samples after
 * the read position, so the line adds a fixed look-ahead to the requested delay, and the expected
 * values subtract it as well. In the delay tests a block is written before it is read, and sample
 * i of a read belongs to sample i of the block just written.
 */
#include "dsp/blocks/delays/QMRInterpolatedDelay.h"
#include "dsp/blocks/delays/QMRInterpolator.h"
#include "dsp/blocks/delays/QMRInterpolatorOS.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;
using Interp = QMRInterpolator<double>;

// A kernel reads points samples and interpolates between p[left] at x = 0 and p[left + 1] at x =
// 1. The samples after left set the look-ahead: 8 - 1 - 3 = 4 for D and 6 - 1 - 2 = 3 for A.
struct KernelCase
{
    const char* name;
    Interp::KernelFunction kernel;
    int points;
    int left; // index of the left sample of the interval
};
const KernelCase kExactKernels[] = { { "A", &Interp::kernelA, 6, 2 }, { "D", &Interp::kernelD, 8, 3 } };

QMRAudioBuffer<double> buffer (unsigned channels, unsigned n)
{
    QMRAudioBuffer<double> b (channels);
    b.setSize (n);
    return b;
}
} // namespace

TEST (QMRInterpolator, KernelsHitTheSamplesAtTheIntervalEnds)
{
    // The fixed seed repeats the same samples in each run.
    std::mt19937 rng (1);
    std::uniform_real_distribution<double> u (-1.0, 1.0);
    for (const auto& k : kExactKernels)
        for (int trial = 0; trial < 20; ++trial)
        {
            double p[8];
            for (double& v : p)
                v = u (rng);
            EXPECT_NEAR (k.kernel (0.0, p), p[k.left], 1e-14) << k.name;
            EXPECT_NEAR (k.kernel (1.0, p), p[k.left + 1], 1e-13) << k.name;
        }
}

TEST (QMRInterpolator, KernelsReproducePolynomialsOfTheirDegree)
{
    // A ramp by A and D; any polynomial up to degree 7 by D.
    const std::function<double (double)> ramp = [] (double t) { return 0.5 - 1.5 * t; };
    const std::function<double (double)> quintic = [] (double t) {
        return 1.0 + t - 0.3 * t * t + 0.02 * std::pow (t, 5);
    };
    const std::function<double (double)> septic = [] (double t) {
        return 0.1 * t - 0.05 * std::pow (t, 4) + 0.001 * std::pow (t, 7);
    };
    struct Poly
    {
        const std::function<double (double)>* f;
        int degree;
    };
    for (const auto& k : kExactKernels)
        for (const Poly& poly : { Poly { &ramp, 1 }, Poly { &quintic, 5 }, Poly { &septic, 7 } })
        {
            // Eight points determine a polynomial of degree 7, so only that kernel is held to the
            // higher degrees.
            if (poly.degree > 1 && k.points != 8)
                continue;
            double p[8];
            // Shifting by left puts the left sample at 0, so the polynomial can be evaluated
            // directly at x.
            for (int i = 0; i < k.points; ++i)
                p[i] = (*poly.f) (double (i - k.left));
            for (double x : { 0.1, 0.25, 0.5, 0.77, 0.999 })
                EXPECT_NEAR (k.kernel (x, p), (*poly.f) (x), 1e-12)
                    << k.name << " degree " << poly.degree << " x " << x;
        }
}

TEST (QMRInterpolator, OversampledKernelFollowsASlowSine)
{
    // Kernel B does not pass through the samples, but on a signal
    // oversampled by 2 it stays close to it.
    double p[6];
    const double w = 2.0 * pi * 0.05;
    for (double x : { 0.0, 0.3, 0.5, 0.9 })
    {
        for (int i = 0; i < 6; ++i)
            p[i] = std::sin (w * (i - 2));
        EXPECT_NEAR (Interp::kernelB (x, p), std::sin (w * x), 0.01) << x;
    }
}

TEST (QMRInterpolator, InterpolateReadsEachOutputFromItsOwnSample)
{
    Interp interp;
    interp.setKernel (4, 1);
    EXPECT_EQ (interp.offset, 3);
    std::vector<double> samples (64);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 2.0 * double (i) - 5.0;
    // Positions are relative to the output index: output i is read at i + pos[i]. A constant 10.25
    // therefore advances by one sample per output, giving 15.5, 17.5 and so on from this ramp.
    std::vector<double> pos (20, 10.25), out (20);
    interp.interpolate (samples.data(), pos.data(), out.data(), 20);
    for (int i = 0; i < 20; ++i)
        EXPECT_NEAR (out[i], 2.0 * (10.25 + i) - 5.0, 1e-12) << i;

    interp.setKernel (2, 1);
    EXPECT_EQ (interp.offset, 2);
    EXPECT_EQ (interp.kernel, &Interp::kernelA);
    // The type is still 2; the second argument alone switches from kernel A to B.
    interp.setKernel (2, 2);
    EXPECT_EQ (interp.kernel, &Interp::kernelB);
}

TEST (QMRInterpolatorOS, FactorTwoKernelGetsItsPreEmphasis)
{
    QMRInterpolatorOS<double> os;
    os.setInterpolationType (2, 2, 64, 96000.0, 2);
    ASSERT_TRUE (os.preEmphasis);
    ASSERT_NE (os.getEmphasis(), nullptr);
    EXPECT_EQ ((*os.getEmphasis())[1].getActiveSections(), 2);
    // Changing the type on the same object must also drop the emphasis set up before.
    os.setInterpolationType (4, 2, 64, 96000.0, 2);
    EXPECT_FALSE (os.preEmphasis);
    EXPECT_EQ (os.getEmphasis(), nullptr);
}

namespace
{
// Writes a sine block by block and reads it back at a delay per sample.
double worstDelayError (int type, unsigned block, const std::vector<unsigned>& sizes,
                        const std::function<double (size_t)>& delayAt, double freq, double fs)
{
    QMRInterpolatedDelay<double> d;
    const uint32_t maxDelay = 300;
    d.setup (type, 2, block, maxDelay, fs, 1);
    const double look = d.lookAhead;
    auto in = buffer (2, block);
    std::vector<double> delays (block), out (block);
    const double w = 2.0 * pi * freq / fs;
    double worst = 0.0;
    size_t t = 0;
    for (size_t k = 0; t < 20000; ++k)
    {
        const unsigned n = sizes[k % sizes.size()];
        for (unsigned i = 0; i < n; ++i)
        {
            in.channels[0][i] = std::sin (w * double (t + i));
            // Sine and cosine differ, so reading the wrong channel would show as an error.
            in.channels[1][i] = std::cos (w * double (t + i));
            delays[i] = delayAt (t + i);
        }
        d.write (in, n);
        for (unsigned c = 0; c < 2; ++c)
        {
            d.readFractional (c, delays.data(), out.data(), n);
            for (unsigned i = 0; i < n; ++i)
            {
                // Time of the signal that the output should show. With t + i = 64, look-ahead 4
                // and delay 37.3 it is 22.7. Times below 16 are skipped, since the kernel would
                // also reach into the silence before the start.
                const double back = double (t + i) - look - delays[i];
                if (back < 16.0)
                    continue; // history not written yet
                const double want = c == 0 ? std::sin (w * back) : std::cos (w * back);
                worst = std::max (worst, std::abs (out[i] - want));
            }
        }
        // Advances only after both channels are read, as they share the same block times.
        t += n;
    }
    return worst;
}
} // namespace

TEST (QMRInterpolatedDelay, SineAtAFractionalDelayMatchesTheExactlyDelayedSine)
{
    const std::vector<std::vector<unsigned>> patterns = { { 64 }, { 1 }, { 13, 64, 5, 64, 40 }, { 64, 63, 2 } };
    for (double fs : { 44100.0, 96000.0 })
        for (const auto& p : patterns)
        {
            const double err = worstDelayError (
                4, 64, p, [] (size_t) { return 37.3; }, 1000.0, fs);
            EXPECT_LT (err, 1e-7) << fs << " pattern size " << p.size();
            // Delays below the block length: the reads wrap round the ring.
            const double small = worstDelayError (
                4, 64, p, [] (size_t) { return 0.6; }, 1000.0, fs);
            EXPECT_LT (small, 1e-7) << fs;
        }
}

TEST (QMRInterpolatedDelay, DelayMayChangeEverySample)
{
    // The delay swings between 30 and 270, inside the maximum of 300, and changes by at most 0.12
    // per sample.
    const auto sweep = [] (size_t t) { return 150.0 + 120.0 * std::sin (double (t) * 0.001); };
    EXPECT_LT (worstDelayError (4, 64, { 64, 17, 3 }, sweep, 500.0, 48000.0), 1e-8);
    // The six-point kernel is less exact but close.
    EXPECT_LT (worstDelayError (2, 64, { 64, 17, 3 }, sweep, 500.0, 48000.0), 1e-5);
}

TEST (QMRInterpolatedDelay, IntegerDelaysReturnTheWrittenSamples)
{
    QMRInterpolatedDelay<double> d;
    d.setup (4, 1, 32, 100, 48000.0, 1);
    EXPECT_EQ (d.lookAhead, 4);
    auto in = buffer (1, 32);
    std::vector<double> history, out (32);
    for (int k = 0; k < 30; ++k)
    {
        const unsigned n = k % 3 == 0 ? 32 : 11;
        for (unsigned i = 0; i < n; ++i)
        {
            // Values count up from 1, so each names its own position and none can be mistaken for
            // the zeros read before the start.
            in.channels[0][i] = double (history.size()) + 1.0;
            history.push_back (in.channels[0][i]);
        }
        d.write (in, n);
        for (uint32_t delay : { 0u, 1u, 20u, 96u })
        {
            d.read (delay, out.data(), n);
            for (unsigned i = 0; i < n; ++i)
            {
                // The last n entries of history are the block just written. In the first block,
                // with n = 32, delay 20 and i = 30, the index is 32 - 32 + 30 - 4 - 20 = 6, where
                // the value is 7. A negative index lies before the first sample.
                const long idx = long (history.size()) - n + i - 4 - long (delay);
                const double want = idx >= 0 ? history[size_t (idx)] : 0.0;
                ASSERT_EQ (out[i], want) << "block " << k << " delay " << delay << " i " << i;
            }
        }
    }
}

TEST (QMRInterpolatedDelay, PreEmphasisPathFiltersWhatIsWritten)
{
    QMRInterpolatedDelay<double> d;
    d.setup (2, 1, 64, 50, 96000.0, 2);
    ASSERT_TRUE (d.interpolator.preEmphasis);
    EXPECT_EQ (d.lookAhead, 3);
    // A slow sine passes the emphasis and the kernel nearly unchanged
    // (the peaks sit at a quarter of the rate); read at an integer delay.
    auto in = buffer (1, 64);
    std::vector<double> out (64);
    const double w = 2.0 * pi * 200.0 / 96000.0;
    double worst = 0.0;
    for (size_t t = 0, k = 0; k < 100; ++k, t += 64)
    {
        for (unsigned i = 0; i < 64; ++i)
            in.channels[0][i] = std::sin (w * double (t + i));
        d.write (in, 64);
        d.read (10u, out.data(), 64);
        // The first 21 blocks are left out so that the filter's start-up does not count. The
        // magnitude is compared with the sine's peak of 1 and not with a delayed sine, so a phase
        // shift from the emphasis does not matter. The remaining 79 blocks cover about ten periods
        // of 480 samples.
        if (k > 20)
            for (unsigned i = 0; i < 64; ++i)
                worst = std::max (worst, std::abs (out[i]) - 1.0);
    }
    EXPECT_LT (worst, 0.05);
}
