/*
 * Exercises a tube saturation stage from its lookup tables up to complete signal runs. The table
 * tests check reads at, between and beyond the entries. The stage tests build a processor with
 * makeTube(), feed it a generated signal through run() and judge either the output or the smoothed
 * values the processor exposes. New parameters are followed by at least one processed block before
 * those values are read. Harmonics are measured in the output by harmonic() and predicted straight
 * from the tables by tableSignature(). The last tests cover the two-band tube and the oversampled
 * form with its latency.
 */
#include "dsp/chain/tubetape/QMR0526AnalogTube.h"
#include "dsp/chain/tubetape/QMR0526LevelGainTables.h"
#include "dsp/chain/tubetape/QMR0526Parameters.h"
#include "dsp/chain/tubetape/QMR0526TubeVoicing.h"
#include "dsp/chain/tubetape/QMR0526TwoBandTube.h"
#include "tests/dsp/chain/TapeTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

using tape_test::makeBuffer;

namespace
{
constexpr double fs = 48000.0;
constexpr unsigned block = 512;
constexpr double pi = 3.14159265358979323846;

std::unique_ptr<QMR0526AnalogTube> makeTube (int mode, float amount)
{
    auto comp = std::make_shared<QMREasingFloat<double>> (block, fs);
    comp->jumpTo (1.0);
    auto t = std::make_unique<QMR0526AnalogTube> (block, fs, 2, std::make_shared<QMRResetter>(), 7, false, comp);
    t->setParameter (QMR0526AnalogTube::modeKey, static_cast<float> (mode));
    t->setParameter (QMR0526AnalogTube::amountKey, amount);
    // Minus infinity as the noise level keeps added noise out of the harmonic and pass-through
    // measurements.
    t->setParameter (QMR0526AnalogTube::noiseKey, -std::numeric_limits<float>::infinity());
    return t;
}

// Runs a signal through the stage in blocks; returns channel 0.
template <typename Gen>
std::vector<double> run (QMR0526AnalogTube& t, size_t total, Gen gen, size_t offset = 0)
{
    auto x = makeBuffer (2, block);
    std::vector<double> out;
    out.reserve (total);
    // The generator receives an absolute sample index, and offset lets a second call continue a
    // tone without a phase jump. The final block may be short: 24000 samples make 46 blocks of 512
    // and one of 448. Both channels get the same signal, so returning channel 0 is enough.
    for (size_t pos = 0; pos < total; pos += block)
    {
        const unsigned n = static_cast<unsigned> (std::min<size_t> (block, total - pos));
        for (unsigned c = 0; c < 2; ++c)
            for (unsigned i = 0; i < n; ++i)
                x.channels[c][i] = gen (offset + pos + i);
        t.process (x, nullptr, n);
        out.insert (out.end(), x.channels[0], x.channels[0] + n);
    }
    return out;
}

double harmonic (const std::vector<double>& y, size_t from, size_t len, double hz)
{
    std::complex<double> s;
    for (size_t i = 0; i < len; ++i)
    {
        // A Hann window over a single Fourier bin. With 9600 samples at 48 kHz the bins are 5 Hz
        // apart, so 500, 1000 and 1500 Hz fall on exact bins and the strong fundamental does not
        // leak into its harmonics. A sine of amplitude A reads as A / 4. The caller must keep from
        // + len within y.
        const double w = 0.5 - 0.5 * std::cos (2.0 * pi * i / len);
        s += w * y[from + i] * std::polar (1.0, -2.0 * pi * hz * (from + i) / fs);
    }
    return std::abs (s) / len;
}

// Second and third harmonic of the residue the mode's tables add to a
// sine of a peak at the mode's bias offset (amount 0) and trim.
void tableSignature (int mode, double peak, double& even, double& odd)
{
    const auto& v = QMR0526TubeVoicing::forMode (mode);
    std::complex<double> s2, s3;
    for (int k = 0; k < 256; ++k)
    {
        const double ph = 2.0 * pi * k / 256.0;
        // One sine cycle in 256 steps is shifted by the bias and scaled by the trim before the
        // lookup. The sums are not normalised, since the caller uses the two results just for
        // their ratio and for printing.
        const double u = v.trim * (peak * std::sin (ph) + v.biasLow);
        const double r = QMR0526TubeVoicing::readTable (v.table1, u)
            + (v.table2 != nullptr ? QMR0526TubeVoicing::readTable (v.table2, u) : 0.0);
        s2 += r * std::polar (1.0, -2.0 * ph);
        s3 += r * std::polar (1.0, -3.0 * ph);
    }
    even = std::abs (s2);
    odd = std::abs (s3);
}
} // namespace

TEST (QMR0526TubeVoicing, TablesAreZeroAtZeroAndReadEntriesExactly)
{
    for (int mode = 0; mode <= 8; ++mode)
    {
        const auto& v = QMR0526TubeVoicing::forMode (mode);
        // Entries 0 to 8190 span inputs from -4 to +4, so entry 4095 is the exact centre: 4095 x 8
        // / 8190 - 4 = 0. Entry 100 lies at about -3.9023.
        EXPECT_EQ (v.table1[4095], 0.0) << mode;
        EXPECT_EQ (QMR0526TubeVoicing::readTable (v.table1, 0.0), 0.0) << mode;
        if (v.table2 != nullptr)
        {
            EXPECT_EQ (v.table2[4095], 0.0) << mode;
        }
        // An input on an entry's position gives that entry.
        const double at100 = (100.0 * 8.0 / 8190.0) - 4.0;
        EXPECT_NEAR (QMR0526TubeVoicing::readTable (v.table1, at100), v.table1[100], 1e-12);
    }
    // A mode may have no second table, so callers must test the pointer before reading it.
    EXPECT_EQ (QMR0526TubeVoicing::forMode (6).table2, nullptr);
    EXPECT_EQ (&QMR0526TubeVoicing::forMode (9), &QMR0526TubeVoicing::forMode (0));
}

TEST (QMR0526TubeVoicing, TellingValuesAndTheRuleOfTable2e)
{
    struct Case
    {
        int mode;
        bool second;
        double v, expected;
    };
    const Case cases[] = { { 0, false, -4, 0.0175 },   { 0, false, 1, -0.008131 }, { 0, true, 4, -0.4976 },
                           { 1, false, -2, -0.04359 }, { 1, true, 2, 0.06671 },    { 3, false, 4, -2.857 },
                           { 3, true, -1, 0.02315 },   { 6, false, 0.5, -0.1952 }, { 7, false, -4, 2.758 } };
    for (const auto& c : cases)
    {
        const auto& v = QMR0526TubeVoicing::forMode (c.mode);
        const double got = QMR0526TubeVoicing::readTable (c.second ? v.table2 : v.table1, c.v);
        // The expected values are rounded, so the tolerance is 0.1 % of the value plus a small
        // absolute part. For -0.008131 that allows about 1.8e-5.
        EXPECT_NEAR (got, c.expected, 1e-3 * std::abs (c.expected) + 1e-5) << c.mode << " " << c.v;
    }
    const double* t2e = QMR0526TubeVoicing::forMode (7).table2;
    for (double v : { -3.0, -1.0, -0.5, 0.25, 1.0, 2.5 })
    {
        const double a = std::abs (v);
        // A parabola up to |v| = 1, continued by its tangent. Both pieces give -0.15 with a slope
        // of 0.3 in magnitude at the joint, so there is no corner. At 2.5 the line gives -0.6.
        EXPECT_NEAR (QMR0526TubeVoicing::readTable (t2e, v), a <= 1 ? -0.15 * v * v : -0.15 * (2 * a - 1), 2e-6);
    }
    // Linear extrapolation beyond the range.
    const double* t1 = QMR0526TubeVoicing::forMode (0).table1;
    // The last step between entries times 8190 / 8 entries per unit is the slope per unit of
    // input. Since 5.0 is one unit past the end at 4, the expected value is the last entry plus
    // one slope.
    const double slope = (t1[8190] - t1[8189]) * 8190.0 / 8.0;
    EXPECT_NEAR (QMR0526TubeVoicing::readTable (t1, 5.0), t1[8190] + slope, 1e-9);
}

TEST (QMR0526TubeVoicing, TwoBandCurveClampsAtTheEnds)
{
    // This curve holds its end values outside its range, unlike readTable(), which continues along
    // a straight line.
    EXPECT_DOUBLE_EQ (QMR0526TubeVoicing::readTwoBand (0.7), 0.3150175);
    EXPECT_DOUBLE_EQ (QMR0526TubeVoicing::readTwoBand (3.0), 0.3150175);
    EXPECT_DOUBLE_EQ (QMR0526TubeVoicing::readTwoBand (-9.0), QMR0526TubeVoicing::twoBandCurve()[0]);
    EXPECT_NEAR (QMR0526TubeVoicing::readTwoBand (0.0), -0.00048, 1e-9);
    EXPECT_NEAR (QMR0526TubeVoicing::readTwoBand (0.25), 0.1977, 1e-3);
    const double* t = QMR0526TubeVoicing::twoBandCurve();
    EXPECT_NEAR (*std::min_element (t, t + QMR0526TubeVoicing::twoBandLength), -0.5877, 1e-3);
}

TEST (QMR0526LevelGainTables, LowestLevelReadsAtTheArithmeticPositionNotEntryZero)
{
    QMR0526LevelGainTables t (64, fs, 1);
    t.setMode (0);
    ASSERT_NE (t.tableA, nullptr);
    t.resetState();
    std::vector<double> silent (64, 0.0);
    // Long enough for the envelope to fall to its floor.
    for (int k = 0; k < 200; ++k)
        t.process (silent.data(), 0, 64);
    const double p = 20.0 * std::log10 (QMR0526LevelGainTables::lowestLevel) + QMR0526LevelGainTables::positionOffset;
    EXPECT_NEAR (p, 0.282006430392414, 1e-9);
    // The lowest level lands at position 0.282, so the gain is 28 % of the way from entry 0 to
    // entry 1. Interpolation happens in decibels, and the result is then turned into a linear
    // factor.
    const double db = t.tableA[0] + p * (t.tableA[1] - t.tableA[0]);
    EXPECT_NEAR (t.gainA.channels[0][63], std::pow (10.0, db / 20.0), 1e-9);
}

TEST (QMR0526AnalogTube, EveryModeOnASweepIsFiniteBoundedWithItsHarmonicSignature)
{
    for (int mode = 0; mode <= 8; ++mode)
    {
        auto t = makeTube (mode, 2.0f);
        // Sweep 20 Hz .. 20 kHz over 2 s at -6 dBFS.
        const size_t sweepLength = static_cast<size_t> (2 * fs);
        // k is ln 1000, the ratio of the end frequencies. The phase below is the integral of 20 x
        // exp (k t / 2), which runs from 20 Hz at t = 0 to 20 kHz at t = 2 s.
        const double k = std::log (1000.0);
        auto sweep = [&] (size_t i) {
            const double tt = static_cast<double> (i) / fs;
            return 0.5 * std::sin (2.0 * pi * 20.0 * 2.0 / k * (std::exp (k * tt / 2.0) - 1.0));
        };
        const auto y = run (*t, sweepLength, sweep);
        double peak = 0.0;
        for (double v : y)
        {
            ASSERT_TRUE (std::isfinite (v)) << mode;
            peak = std::max (peak, std::abs (v));
        }
        EXPECT_LT (peak, 4.0) << mode;
        EXPECT_GT (peak, 0.05) << mode;

        // Mode 8 gets the finite and peak checks alone; the harmonic checks below cover modes 0 to
        // 7.
        if (mode == 8)
            continue;
        // Every voicing is asymmetric (a bias offset or lopsided tables), so
        // the second harmonic leads wherever the tables alone already show
        // it clearly; mode 1's post filter evens the two out.
        // Harmonic signature on a steady 500 Hz tone.
        auto t2 = makeTube (mode, 2.0f);
        const auto s = run (*t2, static_cast<size_t> (fs),
                            [] (size_t i) { return 0.5 * std::sin (2.0 * pi * 500.0 * i / fs); });
        // The first half second is left out so that ramps and filters can settle. The measured
        // 9600 samples hold exactly 100 cycles of the tone.
        const size_t from = static_cast<size_t> (0.5 * fs), len = 9600;
        const double h2 = harmonic (s, from, len, 1000.0), h3 = harmonic (s, from, len, 1500.0);
        double even = 0.0, odd = 0.0;
        // The peak is raised by 3 dB, the drive that mode 0 shows at amount 2 in
        // AmountRulesOfModeZero, which gives about 0.706.
        tableSignature (mode, 0.5 * std::pow (10.0, 3.0 / 20.0), even, odd);
        if (mode != 1)
        {
            EXPECT_GT (h2, 1.5 * h3) << "mode " << mode;
        }
        if (even > 2.0 * odd && mode != 1)
        {
            EXPECT_GT (h2, 2.0 * h3) << "mode " << mode;
        }
        std::printf ("mode %d: tables h2 %.3g h3 %.3g, output h2 %.3g h3 %.3g\n", mode, even, odd, h2, h3);
        // For mode 1 this is the one harmonic requirement: the stage must add some distortion at
        // all.
        EXPECT_GT (h2 + h3, 1e-6) << "mode " << mode;
    }
}

TEST (QMR0526AnalogTube, ModeChangesFadeWithoutClicks)
{
    auto t = makeTube (0, 1.0f);
    auto tone = [] (size_t i) { return 0.5 * std::sin (2.0 * pi * 200.0 * i / fs); };
    auto warm = run (*t, 24000, tone);
    t->setParameter (QMR0526AnalogTube::modeKey, 3.0f);
    const auto y = run (*t, 24000, tone, 24000);
    // The tone's largest step is 0.5 x 2 pi 200 / fs; a click would be far larger.
    double step = std::abs (y[0] - warm.back());
    double minimum = 1e9;
    for (size_t i = 1; i < y.size(); ++i)
        step = std::max (step, std::abs (y[i] - y[i - 1]));
    // At 200 Hz, 60 samples are a quarter period, so for a steady tone the two magnitudes never
    // vanish together. A tiny sum therefore means a real fade to silence and not a zero crossing.
    for (size_t i = 0; i < 4800; ++i)
        minimum = std::min (minimum, std::abs (y[i]) + std::abs (y[i + 60]));
    EXPECT_LT (step, 0.05);
    EXPECT_EQ (t->getCurrentMode(), 3);
    // It went through silence on the way.
    EXPECT_LT (minimum, 1e-3);
}

TEST (QMR0526AnalogTube, AmountRulesOfModeZero)
{
    auto t = makeTube (0, 1.0f);
    run (*t, block, [] (size_t) { return 0.0; });
    EXPECT_NEAR (t->outputGain.current, -0.0911409482359886, 1e-12);
    EXPECT_NEAR (t->distortionLevel.current, 1.0 / 1.0026863033213806, 1e-12);
    EXPECT_NEAR (t->wetAmount.current, 1.0, 0.0);
    t->setParameter (QMR0526AnalogTube::amountKey, 2.0f);
    // One second lets the ramps finish. The output gain then ends near -3.561, because the drive
    // of 3 is taken off again, and the distortion level ends near 4.44.
    run (*t, static_cast<size_t> (fs), [] (size_t) { return 0.0; });
    EXPECT_NEAR (t->driveGain.current, 3.0, 1e-9);
    EXPECT_NEAR (t->outputGain.current, -0.0911409482359886 - 0.4697152972221375 - 3.0, 1e-9);
    EXPECT_NEAR (t->distortionLevel.current, std::pow (10.0, 12.96898947580245 / 20.0) / 1.0026863033213806, 1e-9);
}

TEST (QMR0526AnalogTube, FallingTargetsRampByTheMagnitudeOfTheDifference)
{
    auto t = makeTube (0, 2.0f);
    run (*t, block, [] (size_t) { return 0.0; });
    const double high = t->distortionLevel.current;
    t->setParameter (QMR0526AnalogTube::amountKey, 1.0f);
    run (*t, block, [] (size_t) { return 0.0; });
    // The ramp stores the size of the change as a positive number even when the target lies below
    // the start. One block of 512 samples is about 11 ms, so the 250 ms ramp is still under way
    // here.
    EXPECT_GT (t->distortionLevel.range, 0.0);
    EXPECT_NEAR (t->distortionLevel.range, high - 1.0 / 1.0026863033213806, 1e-9);
    EXPECT_GT (t->distortionLevel.rate, 0.0);
    EXPECT_TRUE (t->distortionLevel.isRamping());
    // 250 ms for the residue level; the output gain lands with the drive.
    run (*t, static_cast<size_t> (0.26 * fs), [] (size_t) { return 0.0; });
    EXPECT_NEAR (t->distortionLevel.current, 1.0 / 1.0026863033213806, 1e-9);
    // More time after the ramp's end must leave the value where it landed, without running past
    // the target.
    run (*t, static_cast<size_t> (0.3 * fs), [] (size_t) { return 0.0; });
    EXPECT_NEAR (t->distortionLevel.current, 1.0 / 1.0026863033213806, 1e-9);
    EXPECT_NEAR (t->outputGain.current, -0.0911409482359886, 1e-6);
}

TEST (QMR0526AnalogTube, AmountZeroTurnsTheStageOffAndPassesTheSignal)
{
    auto t = makeTube (0, 0.0f);
    auto tone = [] (size_t i) { return 0.3 * std::sin (2.0 * pi * 300.0 * i / fs); };
    // The construction's nominal amount fades out first.
    run (*t, static_cast<size_t> (fs), tone);
    // The second run continues the tone at sample 48000, so each output can be compared with the
    // input of the same index. This form is built without oversampling, so no delay is expected.
    const auto y = run (*t, 4 * block, tone, static_cast<size_t> (fs));
    for (size_t i = 0; i < y.size(); ++i)
        ASSERT_DOUBLE_EQ (y[i], tone (static_cast<size_t> (fs) + i));
    EXPECT_FALSE (t->active);
}

TEST (QMR0526TwoBandTube, AmountZeroPassesUnchanged)
{
    QMR0526TwoBandTube e (block, fs, 2, std::make_shared<QMRResetter>(), nullptr);
    e.setAmount (0.0, 1.0);
    // The jumps replace the ramps started by setAmount(), so the stage is neutral from the first
    // block.
    e.drive.jumpTo (0.0);
    e.mix.jumpTo (1.0);
    e.output.jumpTo (1.0);
    auto x = makeBuffer (2, block), dry = makeBuffer (2, block);
    for (int b = 0; b < 40; ++b)
    {
        for (unsigned c = 0; c < 2; ++c)
            for (unsigned i = 0; i < block; ++i)
                x.channels[c][i] = 0.25 * std::sin (2.0 * pi * 440.0 * (b * block + i) / fs);
        e.process (x, dry, nullptr, block);
    }
    // The input is generated again because x was processed in place. Just the last of the 40
    // blocks is compared, which leaves about 0.4 s for settling.
    for (unsigned i = 0; i < block; ++i)
        EXPECT_NEAR (x.channels[0][i], 0.25 * std::sin (2.0 * pi * 440.0 * (39 * block + i) / fs), 1e-9);
}

TEST (QMR0526AnalogTube, OversampledModesStayFiniteAndOffDelaysByTheLatency)
{
    auto comp = std::make_shared<QMREasingFloat<double>> (block, 2 * fs);
    comp->jumpTo (1.0);
    for (int mode : { 0, 3, 6, 8 })
    {
        QMR0526AnalogTube t (block, 2 * fs, 2, std::make_shared<QMRResetter>(), 3, true, comp);
        ASSERT_GT (t.getOversamplerLatency(), 0);
        t.setParameter (QMR0526AnalogTube::modeKey, static_cast<float> (mode));
        t.setParameter (QMR0526AnalogTube::amountKey, 1.5f);
        t.setParameter (QMR0526AnalogTube::noiseKey, -std::numeric_limits<float>::infinity());
        const auto y = run (t, 20 * block, [] (size_t i) { return 0.5 * std::sin (2.0 * pi * 300.0 * i / (2 * fs)); });
        double peak = 0.0;
        for (double v : y)
        {
            ASSERT_TRUE (std::isfinite (v)) << mode;
            peak = std::max (peak, std::abs (v));
        }
        EXPECT_GT (peak, 0.1) << mode;
        EXPECT_LT (peak, 4.0) << mode;
    }
    QMR0526AnalogTube t (block, 2 * fs, 2, std::make_shared<QMRResetter>(), 3, true, comp);
    t.setParameter (QMR0526AnalogTube::amountKey, 0.0f);
    auto ramp = [] (size_t i) { return std::sin (0.01 * static_cast<double> (i)); };
    const auto y = run (t, 200 * block, ramp);
    const size_t lag = static_cast<size_t> (t.getOversamplerLatency());
    // By block 150, 0.8 s at 96 kHz, the fade to off is over. A switched-off stage still delays by
    // its latency, so turning it off does not shift the signal in time; the late start also keeps
    // i - lag from wrapping.
    for (size_t i = 150 * block; i < y.size(); ++i)
        ASSERT_NEAR (y[i], ramp (i - lag), 1e-12) << i;
}
