/*
 * Measures the opto compressor as output divided by input and compares that with formulas written
 * out here. A Rig builds and resets the stage, runBlocks feeds it block by block, and the tests
 * look at the settled gain, attack and release times, channel linking, metering, mix and the drive
 * curve. Hostile input must leave the output finite and the gain bounded. The last tests cover the
 * oversampled form and the kit behind it, including a dry path that must arrive exactly as late as
 * the filtered one.
 */
#include "dsp/chain/opto/QMROptoCompressor.h"

#include "dsp/chain/DynamicsTestSignals.h"
#include "dsp/blocks/base/QMRResetter.h"
#include "dsp/vector/vQMR_FlushDenormalsGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace dynamics_test;

namespace
{
constexpr double fs = 48000.0;
constexpr unsigned blockSize = 256;
// Copies of the expected constants, not read from the compressor, so a change to its tuning shows
// up as a failure here.
constexpr double threshold = 0.9885530946569389;
constexpr double knee = 3.9355007545577756;
constexpr double fastExponent = 0.3374625311957465;
constexpr double slowExponent = 0.4729189342922634;

// A compressor without oversampling, ready to process. Amounts and mix are fractions, so 1.0 is
// 100 % and an amount of 2.0 is 200 %.
struct Rig
{
    explicit Rig (unsigned channels = 2, bool slow = false, double comp = 1.0, double mixValue = 1.0)
        : resetter (std::make_shared<QMRResetter>()),
          comp (QMRAudioParams (channels, blockSize, fs, resetter), false, 0)
    {
        // The reset comes before the setters, so the values given to the constructor are applied
        // last.
        resetter->resetAll();
        // The parameter comp hides the member of the same name, hence this.
        this->comp.setMode (slow);
        this->comp.setCompAmount (comp);
        this->comp.setMix (mixValue);
    }

    // Must stay declared before comp: members are initialised in this order, and the compressor's
    // parameters take the resetter.
    std::shared_ptr<QMRResetter> resetter;
    QMROptoCompressor comp;
};

// out / in in steady state for a DC input of level l.
double staticGain (double l, double x, bool slow, double d = 1.0)
{
    // Up to 100 % the amount scales the depth of the reduction; at 0 the gain is 1. Above 100 %
    // the depth stays full and the rest becomes drive b, which is 10 to the 0.9, about 7.94, at
    // 200 %.
    const double a = std::min (x, 1.0);
    const double b = x > 1.0 ? std::pow (10.0, 0.9 * (x - 1.0)) : 1.0;
    const double p = slow ? slowExponent : fastExponent;
    const double w = slow ? 1.0 : 0.0;
    const double driven = l * b;
    // The slow set limits the arctangent-shaped level, the fast set the plain one.
    const double level = w * knee * std::atan (driven / knee) + (1.0 - w) * driven;
    const double g = level > threshold ? threshold / level : 1.0;
    // Part of the drive stays in the output as make-up. With l = 1, x = 1.5 and the fast set, b is
    // 2.818, g is 0.351 and the make-up 1.987, so the wet gain is about 0.697. The share 1 - d
    // passes dry.
    return d * std::pow (b, 1.0 - p) * (1.0 + (g - 1.0) * a) + (1.0 - d);
}

// Feeds a constant level and returns the gain of the last sample of channel 0. The level must not
// be zero. Nothing is reset here, so the compressor starts from whatever state the caller left and
// keeps the settled one.
double settle (QMROptoCompressor& comp, double level, unsigned channels, unsigned samples)
{
    double last = 0.0;
    runBlocks (
        channels, blockSize, samples, [&] (unsigned, unsigned) { return level; },
        [&] (QMRAudioBuffer<double>& b, unsigned n) { comp.process (b, nullptr, nullptr, n, false); },
        [&] (unsigned c, unsigned, double v) {
            if (c == 0)
                last = v;
        });
    return last / level;
}
} // namespace

// One steady-state point. The level is linear, and it is compared with the threshold of about
// 0.989 only after the drive of amounts above 1.
struct StaticCase
{
    double comp;
    double level;
    bool slow;
    double mix;
};

class OptoStaticGain : public ::testing::TestWithParam<StaticCase>
{
};

TEST_P (OptoStaticGain, MatchesTheLimiterLawInSteadyState)
{
    vQMR_FlushDenormalsGuard ftz;
    const auto p = GetParam();
    Rig rig (2, p.slow, p.comp, p.mix);
    // Four seconds are many time constants even for the slow set, whose attack takes at most 70
    // ms.
    const double measured = settle (rig.comp, p.level, 2, static_cast<unsigned> (fs * 4));
    // The detector stops within 1e-6 of its target; the make-up share scales that.
    const double makeUpShare = p.comp > 1.0 ? std::pow (10.0, 0.9 * (p.comp - 1.0) * (1.0 - fastExponent)) : 1.0;
    // At 200 % the make-up share is about 3.95, which widens the tolerance to about 4.1e-6. The
    // fast exponent serves the slow cases too: it is the smaller one, so it gives the wider bound.
    EXPECT_NEAR (measured, staticGain (p.level, p.comp, p.slow, p.mix), 1.05e-6 * makeUpShare)
        << "comp " << p.comp << " level " << p.level;
}

INSTANTIATE_TEST_SUITE_P (CompValues, OptoStaticGain,
                          ::testing::Values (StaticCase { 0.5, 0.5, false, 1.0 }, StaticCase { 0.5, 2.0, false, 1.0 },
                                             StaticCase { 1.0, 0.5, false, 1.0 }, StaticCase { 1.0, 0.98, false, 1.0 },
                                             StaticCase { 1.0, 2.0, false, 1.0 }, StaticCase { 1.0, 8.0, false, 1.0 },
                                             StaticCase { 1.5, 0.25, false, 1.0 }, StaticCase { 1.5, 1.0, false, 1.0 },
                                             StaticCase { 2.0, 0.05, false, 1.0 }, StaticCase { 2.0, 0.5, false, 1.0 },
                                             StaticCase { 2.0, 3.0, false, 1.0 }, StaticCase { 1.0, 2.0, true, 1.0 },
                                             StaticCase { 2.0, 0.5, true, 1.0 }, StaticCase { 1.0, 4.0, false, 0.5 },
                                             StaticCase { 0.0, 4.0, false, 1.0 }));

TEST (OptoCompressor, LevelAtTheThresholdLeavesTheGainAtUnity)
{
    Rig rig (2);
    // Exact equality is meant: only a level above the threshold lowers the target, so the gain
    // must never leave 1.
    EXPECT_EQ (settle (rig.comp, threshold, 2, 48000), 1.0);
}

// The depth is given as a positive number of decibels: 10 means a target gain of 0.316.
struct TimingCase
{
    bool slow;
    double targetDb;
    double statedAttackMs = 0.0; // the attack time the product states, or 0
};

class OptoTiming : public ::testing::TestWithParam<TimingCase>
{
};

// Attack from unity towards a step's target, then release back to unity;
// each covers 98 % of the distance in its time constant.
TEST_P (OptoTiming, AttackAndReleaseTimesFollowTheTargetDepth)
{
    vQMR_FlushDenormalsGuard ftz;
    const auto p = GetParam();
    Rig rig (1, p.slow);
    const double t = std::pow (10.0, -p.targetDb / 20.0);
    // The level that gives target t after the slow set's soft knee.
    const double shaped = threshold / t;
    // Inverts the knee, so that the shaped level lands on threshold / t. At 10 dB, shaped is 3.126
    // and the level about 4.01. The tangent needs shaped / knee below pi / 2, which limits slow
    // cases to depths under about 15.9 dB.
    const double level = p.slow ? knee * std::tan (shaped / knee) : shaped;
    const double lt = std::log (t);
    // For the slow set at 10 dB, lt squared is 1.325, so the time is 0.065 / 26 + 0.005 = 7.5 ms;
    // at 1 dB it is 0.065 / 1.25 + 0.005 = 57 ms.
    const double attack = p.slow ? 0.065 / (1.0 + 18.861169701161398 * lt * lt) + 0.005
                                 : 0.013 / (1.0 + 18.861169701161398 * lt * lt) + 0.00025;
    // The release heads for unity, where the log of the target is 0, so the time does not depend
    // on the depth.
    const double release = p.slow ? 0.59 + 0.005 : 0.295 + 0.0025;

    const unsigned total = static_cast<unsigned> (fs * 4);
    const unsigned releaseStart = static_cast<unsigned> (fs * 2);
    // Far below the threshold but not zero, because the gain is found by dividing by the input.
    const double quiet = 0.01;
    std::vector<double> g (total);
    runBlocks (
        1, blockSize, total, [&] (unsigned, unsigned i) { return i < releaseStart ? level : quiet; },
        [&] (QMRAudioBuffer<double>& b, unsigned n) { rig.comp.process (b, nullptr, nullptr, n, false); },
        [&] (unsigned, unsigned i, double v) { g[i] = v / (i < releaseStart ? level : quiet); });

    // Amount 100 %, no make-up and no mix: the output gain is the detector gain.
    const double attackMark = 1.0 - 0.98 * (1.0 - t);
    // Counts the samples still above the mark. Index a is the first one at or under it, so a + 1
    // samples were processed by then.
    unsigned a = 0;
    while (a < releaseStart && g[a] > attackMark)
        ++a;
    EXPECT_NEAR (a + 1.0, attack * fs, 1.5);
    if (p.statedAttackMs > 0.0)
    {
        EXPECT_NEAR ((a + 1.0) / fs * 1000.0, p.statedAttackMs, 1.5 / fs * 1000.0);
    }

    // The distance is taken from the gain actually reached, as the detector halts slightly before
    // its target.
    const double start = g[releaseStart - 1];
    const double releaseMark = 1.0 - 0.02 * (1.0 - start);
    unsigned r = releaseStart;
    while (r < total && g[r] < releaseMark)
        ++r;
    EXPECT_NEAR (r - releaseStart + 1.0, release * fs, 1.5);
}

INSTANTIATE_TEST_SUITE_P (Depths, OptoTiming,
                          ::testing::Values (TimingCase { false, 1.0 }, TimingCase { false, 10.0 },
                                             // The slow set's stated attacks: 57 ms at -1 dB, 7.5 ms at -10 dB.
                                             TimingCase { true, 1.0, 57.0 }, TimingCase { true, 10.0, 7.5 },
                                             TimingCase { true, 6.0 }));

TEST (OptoCompressor, LinkedChannelsShareOneGain)
{
    Rig rig (2);
    auto b = makeBuffer (2, blockSize);
    for (int block = 0; block < 100; ++block)
    {
        // Refilled for each block, since process overwrites the buffer.
        for (unsigned i = 0; i < blockSize; ++i)
        {
            b.channels[0][i] = 3.0;
            b.channels[1][i] = 0.1;
        }
        rig.comp.process (b, nullptr, nullptr, blockSize, false);
    }
    for (unsigned i = 0; i < blockSize; ++i)
        EXPECT_DOUBLE_EQ (b.channels[0][i] / 3.0, b.channels[1][i] / 0.1);
    // A level of 0.1 alone would not be reduced at all. A gain below 0.5 shows that the loud
    // channel, with a target near 0.33, also drives the quiet one.
    EXPECT_LT (b.channels[1][0] / 0.1, 0.5);
}

TEST (OptoCompressor, DisengagedCompressorPassesTheBlockUntouchedAndRestartsFromUnity)
{
    Rig rig (2);
    // Pulls the gain well below unity first, so that the final check of the detector state has
    // something to undo.
    settle (rig.comp, 4.0, 2, 24000);
    EXPECT_TRUE (rig.comp.isActive());
    rig.resetter->resetAll();
    rig.comp.setCompAmount (0.0);
    auto b = makeBuffer (2, blockSize);
    for (unsigned i = 0; i < blockSize; ++i)
        b.channels[0][i] = b.channels[1][i] = 4.0 * std::sin (i * 0.1);
    // Taken before the call because process works in place.
    const std::vector<double> before (b.channels[0], b.channels[0] + blockSize);
    rig.comp.process (b, nullptr, nullptr, blockSize, false);
    EXPECT_FALSE (rig.comp.isActive());
    for (unsigned i = 0; i < blockSize; ++i)
        EXPECT_EQ (b.channels[0][i], before[i]);
    EXPECT_EQ (rig.comp.detector->state[0], 1.0);
}

TEST (OptoCompressor, MeterLoopCoversOnlyTheChannelsBothHave)
{
    Rig rig (2);
    QMRGainMeterBuffer narrow (blockSize, 1);
    QMRGainMeterBuffer wide (blockSize, 3);
    narrow.enabled = wide.enabled = true;
    auto b = makeBuffer (2, blockSize);
    for (unsigned i = 0; i < blockSize; ++i)
        b.channels[0][i] = b.channels[1][i] = 5.0;
    rig.comp.process (b, &narrow, &wide, blockSize, false);
    for (unsigned i = 0; i < blockSize; ++i)
    {
        EXPECT_EQ (narrow.gain.channels[0][i], wide.gain.channels[0][i]);
        // The stage has two channels, so the third meter channel must keep its resting value of 1.
        EXPECT_EQ (wide.gain.channels[2][i], 1.0f);
    }
    EXPECT_LT (wide.gain.channels[1][blockSize - 1], 1.0f);
}

TEST (OptoCompressor, KeepGainLeavesMeterAAloneAndStoresTheWholeStageGain)
{
    Rig rig (2, false, 2.0);
    QMRGainMeterBuffer meterA (blockSize, 2);
    QMRGainMeterBuffer meterB (blockSize, 2);
    meterA.enabled = meterB.enabled = true;
    auto b = makeBuffer (2, blockSize);
    // These levels, 0.5 to 0.755, are below the threshold by themselves. The drive at 200 % lifts
    // even the first to about 3.97, so every sample is reduced.
    for (unsigned i = 0; i < blockSize; ++i)
        b.channels[0][i] = b.channels[1][i] = 0.5 + 0.001 * i;
    auto input = b;
    rig.comp.process (b, &meterA, &meterB, blockSize, true);
    for (unsigned i = 0; i < blockSize; ++i)
    {
        EXPECT_EQ (meterA.gain.channels[0][i], 1.0f);
        EXPECT_LT (meterB.gain.channels[0][i], 1.0f);
    }
    // Called with true after the kept-gain pass, this must bring the input back within rounding,
    // which works only if the stored gain covers the whole stage, make-up included.
    rig.comp.applyGain (b, blockSize, true);
    for (unsigned i = 0; i < blockSize; ++i)
        EXPECT_NEAR (b.channels[0][i], input.channels[0][i], 1e-12);
}

TEST (OptoCompressor, MixHalfLetsHalfTheSignalPassAtUnity)
{
    vQMR_FlushDenormalsGuard ftz;
    Rig full (1, false, 1.0, 1.0);
    Rig half (1, false, 1.0, 0.5);
    const double g = settle (full.comp, 6.0, 1, 96000);
    // At level 6 the full gain is about 0.165, so half mix gives about 0.582.
    EXPECT_NEAR (settle (half.comp, 6.0, 1, 96000), 0.5 * g + 0.5, 1e-9);
}

TEST (OptoCompressor, DriveCompensationCurveAndEstimate)
{
    Rig rig (2, false, 1.5);
    // Above 100 % and with drive: R = o (Q - P) + P at u = 0.
    EXPECT_NEAR (rig.comp.driveCurve (6.0, 24.0), 0.5 * (0.213961735367775 - 0.2613073289394379) + 0.2613073289394379,
                 1e-15);
    EXPECT_NEAR (rig.comp.driveCurve (0.0, 24.0), 0.5 * (18.0 / 24.0 - 1.0) + 1.0, 1e-15);
    const double y = std::pow (rig.comp.driveCurve (6.0, 24.0), 1.5);
    // The curve gives y of about 0.116, so e stands for (y - 1) * 6, about -5.3 dB. The estimate
    // is half of that with the sign turned, about 2.65 dB.
    const double e = std::pow (10.0, (y - 1.0) * 6.0 / 20.0);
    EXPECT_NEAR (rig.comp.driveGainEstimate (6.0, 24.0), 20.0 * std::log10 (std::sqrt (1.0 / e)), 1e-12);
    // Unused by the product: drive and slope stay 0 and the compensation is 1.
    auto b = makeBuffer (2, blockSize);
    for (unsigned i = 0; i < blockSize; ++i)
        b.channels[0][i] = b.channels[1][i] = 0.3;
    rig.comp.process (b, nullptr, nullptr, blockSize, false);
    EXPECT_EQ (rig.comp.compensation[0], 1.0);
}

TEST (OptoCompressor, StaysFiniteAndBoundedForHostileInput)
{
    vQMR_FlushDenormalsGuard ftz;
    for (const auto& s : hostileSignals (fs))
        for (double comp : { 1.0, 2.0 })
        {
            // A fresh rig for each signal and amount, so no state carries over.
            Rig rig (2, false, comp);
            bool finite = true;
            double worstGain = 0.0;
            runBlocks (
                2, blockSize, 24000, s.fill,
                [&] (QMRAudioBuffer<double>& b, unsigned n) { rig.comp.process (b, nullptr, nullptr, n, false); },
                [&] (unsigned c, unsigned i, double v) {
                    finite = finite && std::isfinite (v);
                    const double in = s.fill (c, i);
                    // Silent samples have no gain to measure, but their output is still checked
                    // for being finite.
                    if (in != 0.0)
                        worstGain = std::max (worstGain, std::abs (v / in));
                });
            EXPECT_TRUE (finite) << s.name;
            // The largest gain is the make-up share at amount 200 %.
            EXPECT_LE (worstGain, std::pow (10.0, 0.9 * (1.0 - fastExponent)) * (1.0 + 1e-9)) << s.name;
        }
}

TEST (OptoCompressor, OversampledFormRunsItsDetectorAtTheHighRate)
{
    vQMR_FlushDenormalsGuard ftz;
    auto resetter = std::make_shared<QMRResetter>();
    QMROptoCompressor comp (QMRAudioParams (2, blockSize, fs, resetter), true, 0);
    resetter->resetAll();
    comp.setMode (false);
    comp.setCompAmount (1.0);
    comp.setMix (1.0);
    ASSERT_TRUE (comp.isOversampled());
    EXPECT_EQ (comp.oversampler->factor, 16u);
    // 48000 * 16 gives a detector rate of 768000 Hz.
    EXPECT_FLOAT_EQ (comp.detectorOs->sampleRate, static_cast<float> (fs * 16));
    bool finite = true;
    double last = 0.0;
    runBlocks (
        2, blockSize, 48000, [] (unsigned, unsigned i) { return 3.0 * std::sin (i * 0.05); },
        [&] (QMRAudioBuffer<double>& b, unsigned n) { comp.process (b, nullptr, nullptr, n, false); },
        [&] (unsigned, unsigned, double v) {
            finite = finite && std::isfinite (v);
            // Despite its name this holds the largest magnitude of the whole run, both channels
            // included, so the start must stay below the input peak of 3 too.
            last = std::max (last, std::abs (v));
        });
    EXPECT_TRUE (finite);
    EXPECT_LT (last, 3.0);
}

TEST (SatOversampling, FactorIsThePowerOfTwoNearestInOctaves)
{
    // The rows fit 705600 / rate rounded in octaves and held at 1 or more. For 470400 the ratio is
    // 1.5, or 0.585 octaves, which rounds to 1 and gives a factor of 2.
    const std::pair<double, uint32_t> table[] = { { 44100.0, 16 }, { 48000.0, 16 }, { 88200.0, 8 },
                                                  { 96000.0, 8 },  { 176400.0, 4 }, { 192000.0, 4 },
                                                  { 470400.0, 2 }, { 705600.0, 1 }, { 1411200.0, 1 } };
    for (const auto& [rate, factor] : table)
        EXPECT_EQ (QMR0893DSP::SatOversampling<float>::factorFor (rate), factor) << rate;
}

TEST (SatOversampling, DryDelayMatchesThePairLatency)
{
    QMR0893DSP::SatOversampling<float> kit (64, 48000.0, 2, 2);
    EXPECT_EQ (kit.factor, 16u);
    EXPECT_GT (kit.getLatency(), 0);
    EXPECT_EQ (kit.dryDelay.extraDelay, static_cast<uint32_t> (kit.getLatency()));
    EXPECT_GE (kit.getUpsampledBlockSize(), 64u * 16u);
    auto b = makeBuffer (2, 64);
    const unsigned latency = static_cast<unsigned> (kit.getLatency());
    std::vector<double> out;
    // Runs until the output reaches past the latency: a latency of 100 would take three blocks,
    // 192 samples.
    for (unsigned k = 0; k * 64 < latency + 64; ++k)
    {
        for (unsigned i = 0; i < 64; ++i)
            b.channels[0][i] = b.channels[1][i] = (k * 64 + i == 0) ? 1.0 : 0.0;
        // The block is written before the read replaces it with delayed samples.
        kit.dryDelay.write (b, 64);
        kit.dryDelay.read (0u, b, 64);
        out.insert (out.end(), b.channels[0], b.channels[0] + 64);
    }
    // An impulse at sample 0 must come out whole at the latency, with exact zeros around it, so
    // the delay may not interpolate.
    for (unsigned i = 0; i < out.size(); ++i)
        EXPECT_EQ (out[i], i == latency ? 1.0 : 0.0) << i;
}
