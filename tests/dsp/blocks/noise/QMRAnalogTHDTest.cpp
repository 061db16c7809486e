/*
 * Checks a distortion meter that compares the signal before a stage with the signal after it. A
 * helper writes a sine to inputA and the processed sine to inputB, calls measure for each block
 * and averages the result once it has settled. The tests expect almost nothing for a plain gain,
 * growing values for harder clipping, zero for silence after a reset, and nearly the same reading
 * for short and full blocks.
 */
#include "dsp/blocks/noise/QMRAnalogTHD.h"
#include "dsp/blocks/base/QMRResetter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
constexpr double pi = 3.14159265358979323846;

// Feeds a sine A and B = stage (A) for `seconds`, returns the mean result of
// channel 0 over the last quarter.
double measureStage (QMRAnalogTHD<float>& thd, unsigned block, double fs, double seconds,
                     const std::function<double (double)>& stage, double freq = 1000.0, double amplitude = 0.5)
{
    const size_t total = static_cast<size_t> (seconds * fs);
    double acc = 0.0;
    size_t count = 0;
    for (size_t t = 0; t < total; t += block)
    {
        for (unsigned c = 0; c < thd.numChannels; ++c)
            for (unsigned i = 0; i < block; ++i)
            {
                // The phase comes from the absolute sample index, so the sine continues without a
                // jump at block borders. The block must not exceed the size the meter was built
                // for.
                const double a = amplitude * std::sin (2.0 * pi * freq * double (t + i) / fs);
                thd.inputA.channels[c][i] = float (a);
                thd.inputB.channels[c][i] = float (stage (a));
            }
        thd.measure (block);
        // Earlier blocks are left out so that the start of the measurement does not weigh on the
        // mean. The run has to be long enough for at least one block to pass, or count stays 0.
        if (t > total * 3 / 4)
            for (unsigned i = 0; i < block; ++i, ++count)
                acc += thd.result.channels[0][i];
    }
    return acc / double (count);
}
} // namespace

TEST (QMRAnalogTHD, PureGainMeasuresNoDistortion)
{
    QMRAnalogTHD<float> thd (QMRAudioParams (2, 256, 48000.0));
    // 48 samples at 48 kHz last 1 ms, exactly one period of the helper's default 1 kHz sine.
    EXPECT_EQ (thd.window, 48u);
    const double r = measureStage (thd, 256, 48000.0, 1.0, [] (double a) { return 0.7 * a; });
    EXPECT_LT (r, 1e-3);
}

TEST (QMRAnalogTHD, DistortionRaisesTheMeasurementWithItsAmount)
{
    const double fs = 44100.0;
    double previous = 0.0;
    for (double drive : { 0.5, 2.0, 5.0 })
    {
        QMRAnalogTHD<float> thd (QMRAudioParams (1, 128, fs));
        // Dividing by drive keeps the slope at 1 for small signals, so just the bending grows. At
        // the sine's crest of 0.5, drive 0.5 yields about 0.49 and drive 5 about 0.20.
        const double r = measureStage (thd, 128, fs, 1.0, [=] (double a) { return std::tanh (drive * a) / drive; });
        EXPECT_GT (r, previous) << drive;
        previous = r;
    }
    EXPECT_GT (previous, 0.05);
}

TEST (QMRAnalogTHD, SilenceRepeatsTheLastRatioAndResetStartsAtZero)
{
    auto resetter = std::make_shared<QMRResetter>();
    QMRAnalogTHD<float> thd (QMRAudioParams (1, 64, 48000.0, resetter));
    resetter->resetAll();
    // Right after a reset: silent input, a result of exactly 0, no division by zero.
    for (unsigned i = 0; i < 64; ++i)
    {
        thd.inputA.channels[0][i] = 0.0f;
        thd.inputB.channels[0][i] = 0.0f;
    }
    thd.measure (64);
    for (unsigned i = 0; i < 64; ++i)
    {
        ASSERT_TRUE (std::isfinite (thd.result.channels[0][i]));
        ASSERT_EQ (thd.result.channels[0][i], 0.0f);
    }
    // Partial blocks of any length work the same way.
    for (unsigned n : { 1u, 17u, 64u, 30u })
    {
        thd.measure (n);
        for (unsigned i = 0; i < n; ++i)
            ASSERT_EQ (thd.result.channels[0][i], 0.0f);
    }
}

TEST (QMRAnalogTHD, PartialBlocksMeasureLikeFullOnes)
{
    const double fs = 48000.0;
    QMRAnalogTHD<float> full (QMRAudioParams (1, 256, fs)), part (QMRAudioParams (1, 256, fs));
    // The squared term adds an offset and a second harmonic, each of 0.3 * 0.25 / 2 = 0.0375 for
    // the amplitude 0.5.
    const auto stage = [] (double a) { return a + 0.3 * a * a; };
    const double a = measureStage (full, 256, fs, 0.5, stage);
    const double b = measureStage (part, 64, fs, 0.5, stage);
    // The readings may differ by 5 percent, partly because the averaged stretch begins at the
    // first block start after sample 18000: 18176 for blocks of 256, 18048 for blocks of 64.
    EXPECT_NEAR (a, b, 0.05 * a);
}
