/*
 * Tests the clipper core, its Hilbert filter and the output clipper that wraps the core with a
 * delay. Most signal tests build a ClipperRig, set its speed and push blocks through in place,
 * then check delay, ceiling or gain. Others configure the core directly to read its curves, its
 * state requests or its slow gain. The last group compares the core's fast maths with libm or long
 * double over dense grids and bounds the worst relative error. Settings are made before the blocks
 * they apply to, and resetAll on the shared resetter clears the processing state.
 */
#include "dsp/chain/softclip/QMR0654EvenkeelClipper.h"
#include "dsp/chain/product/QMR0712Clipper.h"

#include "dsp/chain/DynamicsTestSignals.h"
#include "dsp/blocks/equaliser/QMRKaiserWindow.h"
#include "dsp/blocks/base/QMRResetter.h"
#include "dsp/vector/vQMR_FlushDenormalsGuard.h"
#include "dsp/vector/vQMR_vectorFunctions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace dynamics_test;

namespace
{
constexpr double ceiling = 0.9988493699365049;

// The resetter is declared first because members are built in declaration order and the clipper's
// constructor takes it.
struct ClipperRig
{
    ClipperRig (double fs, unsigned blockSize, unsigned channels = 2)
        : resetter (std::make_shared<QMRResetter>()),
          clipper (QMRAudioParams (channels, blockSize, fs, resetter), 0)
    {
        // Comes after construction, so that the clipper is there to be reset through the shared
        // resetter.
        resetter->resetAll();
    }
    std::shared_ptr<QMRResetter> resetter;
    QMR0712Clipper clipper;
};

// Largest magnitude from index from onwards; 0 for an empty range.
double peakOf (const std::vector<double>& v, size_t from = 0)
{
    double p = 0.0;
    for (size_t i = from; i < v.size(); ++i)
        p = std::max (p, std::abs (v[i]));
    return p;
}
} // namespace

TEST (EvenkeelClipper, LookAheadFollowsTheRate)
{
    // The rows fit a latency of 4 ms rounded up to whole samples and a kernel of twice that plus
    // one. At 44.1 kHz, 176.4 becomes 177 and the length 355; at 48 kHz, 192 gives 385. The odd
    // length puts the latency exactly on the middle tap.
    const std::tuple<double, uint32_t, uint32_t> table[] = {
        { 44100.0, 355, 177 }, { 48000.0, 385, 192 }, { 96000.0, 769, 384 }, { 192000.0, 1537, 768 }
    };
    for (const auto& [rate, length, latency] : table)
    {
        auto resetter = std::make_shared<QMRResetter>();
        QMR0654EvenkeelClipper core (QMRAudioParams (2, 64, rate, resetter), 0);
        EXPECT_EQ (core.getKernelLength(), length) << rate;
        EXPECT_EQ (core.getTotalLatency(), latency) << rate;
        QMR0712Clipper clipper (QMRAudioParams (2, 64, rate, resetter), 0);
        // The wrapper adds no delay of its own to the core's.
        EXPECT_EQ (clipper.getLatency(), latency) << rate;
    }
}

TEST (EvenkeelClipper, CeilingIsTheMinusHundredthDecibel)
{
    auto resetter = std::make_shared<QMRResetter>();
    QMR0654EvenkeelClipper plain (QMRAudioParams (1, 64, 48000.0, resetter), 0);
    QMR0654EvenkeelClipper four (QMRAudioParams (1, 64, 48000.0, resetter), 4);
    EXPECT_EQ (plain.getCeiling(), 0.9988493699365049);
    // The second argument picks the ceiling: 0 gives -0.01 dB and 4 gives 10 ^ (-0.05 / 20), that
    // is -0.05 dB.
    EXPECT_EQ (four.getCeiling(), 0.9942600739529566);
}

TEST (EvenkeelClipper, HilbertKernelHasOddTapsOnly)
{
    QMR0654HilbertFilter h (1, 64, 385, 2.7);
    const auto& taps = h.getTaps();
    std::vector<double> w (385);
    // Same length and shape value as the filter was built with; the expected taps are right only
    // while the two agree.
    kaiserWindow (w.data(), 385, 2.7, false);
    for (int k = 0; k < 385; ++k)
    {
        // Distance from the middle tap. Even distances are zero, including m = 0, where the
        // formula would divide by zero. At k = 191, m is 1 and the tap is 2 / pi times the window.
        // The signs mirror around the middle, which makes the kernel antisymmetric.
        const int m = 192 - k;
        if (m % 2 == 0)
            EXPECT_EQ (taps[k], 0.0) << k;
        else
            EXPECT_NEAR (taps[k], 2.0 / (3.141592653589793 * m) * w[k], 1e-15) << k;
    }
}

TEST (EvenkeelClipper, SparseHilbertEqualsTheDirectFilter)
{
    // The last length runs in the FFT form.
    for (unsigned length : { 355u, 385u, 1537u })
    {
        QMR0654HilbertFilter h (2, 100, length, 2.7);
        // Pins which form each length takes, so that the comparison below covers both.
        EXPECT_EQ (h.usesFft(), length >= QMR0654HilbertFilter::fftFromLength);
        const auto& taps = h.getTaps();
        // Long enough for the streams to move back several times.
        std::vector<double> x (3000);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = std::sin (0.037 * i) + 0.3 * std::cos (0.31 * i * i);
        auto in = makeBuffer (2, 100);
        std::vector<double> y;
        // Block sizes run 37, 50, 63, 76, 89, then 102 cut to 100, then 13 and up again. The
        // uneven sizes place the block edges at changing positions in the filter's history.
        for (unsigned start = 0, n = 37; start < x.size(); start += n, n = (n % 100) + 13)
        {
            // No block may exceed the 100 samples the filter was built for, nor run past the end
            // of the input.
            n = std::min<unsigned> ({ n, 100u, static_cast<unsigned> (x.size()) - start });
            for (unsigned i = 0; i < n; ++i)
                in.channels[0][i] = in.channels[1][i] = x[start + i];
            h.process (in, in, n);
            // Channel 1 is kept, so the check also covers a channel other than the first.
            y.insert (y.end(), in.channels[1], in.channels[1] + n);
        }
        for (size_t k = 0; k < x.size(); ++k)
        {
            double ref = 0.0, magnitude = 0.0;
            for (unsigned j = 0; j < length; ++j)
            {
                // Tap 0 meets the oldest sample and the last tap the newest one. The index is
                // signed because it goes below zero at the start, where the history counts as
                // silence.
                const long idx = static_cast<long> (k + j) - static_cast<long> (length - 1);
                if (idx >= 0)
                {
                    ref += taps[j] * x[static_cast<size_t> (idx)];
                    // Rounding error grows with the size of the summed terms and not with their
                    // sum, which can cancel to almost nothing; the tolerance therefore scales with
                    // this.
                    magnitude += std::abs (taps[j] * x[static_cast<size_t> (idx)]);
                }
            }
            // The correlations run in single precision.
            ASSERT_NEAR (y[k], ref, 1e-6 * magnitude + 1e-12) << length << " " << k;
        }
    }
}

TEST (EvenkeelClipper, DriveAndReleaseCurves)
{
    auto resetter = std::make_shared<QMRResetter>();
    QMR0654EvenkeelClipper core (QMRAudioParams (2, 64, 48000.0, resetter), 0);
    // q = 1, 0.75, 0.5 of the output clipper.
    const std::tuple<double, double, double, double> drives[] = { { 0.55, 1.9488, 1.2515, 0.4146 },
                                                                  { 0.6625, 2.5917, 1.3477, 0.3567 },
                                                                  { 0.775, 3.4617, 1.4896, 0.2785 } };
    for (const auto& [x, db, d, t] : drives)
    {
        EXPECT_NEAR (core.setDrive (x, false), t, 5e-5);
        EXPECT_NEAR (20.0 * std::log10 (core.drive.target), db, 5e-5);
        EXPECT_NEAR (core.drive.target, d, 5e-5);
        // With level matching off the input is scaled down by exactly the drive, and the make-up
        // gain stays at 1.
        EXPECT_NEAR (core.preGain.target, 1.0 / core.drive.target, 1e-15);
        EXPECT_EQ (core.makeUp1.target, 1.0);
    }
    // With level matching on, the pre-gain is minus the drive position in decibels, so 0.5 gives
    // -0.5 dB, and the make-up is that times the drive.
    core.setDrive (0.5, true);
    EXPECT_NEAR (core.preGain.target, std::pow (10.0, -0.5 / 20.0), 1e-15);
    EXPECT_NEAR (core.makeUp1.target, core.preGain.target * core.drive.target, 1e-15);

    // The release multiplier spans more than seventeen decades, with 1 at the middle of the
    // control, so the tolerance is relative; the tiny constant matters only near zero.
    const std::pair<double, double> releases[] = { { 0.0, 7.4e-17 }, { 0.145, 0.0823 },  { 0.29, 0.2662 },
                                                   { 0.5, 1.0 },     { 0.58, 1.159744 }, { 1.0, 40.0 } };
    for (const auto& [x, r] : releases)
    {
        core.setReleaseCurve (x);
        EXPECT_NEAR (core.getReleaseMultiplier(), r, r * 1e-3 + 1e-20) << x;
    }
}

TEST (EvenkeelClipper, StateRequestsFollowEnableAmountAndBrickwall)
{
    auto resetter = std::make_shared<QMRResetter>();
    QMR0654EvenkeelClipper core (QMRAudioParams (2, 64, 48000.0, resetter), 0);
    // The fields are set directly, and nothing is requested until updateState turns them into a
    // state.
    core.amount = 1.0;
    core.brickwall = true;
    core.enabled = true;
    core.updateState();
    // Amount exactly 1 keeps the brickwall off.
    EXPECT_TRUE (core.stateFader.requested);
    EXPECT_EQ (core.stateFader.pending, (QMR0654EvenkeelClipper::State { 1.0, false }));
    core.amount = 0.5;
    core.updateState();
    EXPECT_EQ (core.stateFader.pending, (QMR0654EvenkeelClipper::State { 0.5, true }));
    // Disabling overrides both amount and brickwall, and gives the zero state.
    core.enabled = false;
    core.updateState();
    EXPECT_EQ (core.stateFader.pending, (QMR0654EvenkeelClipper::State { 0.0, false }));
    // Back to the current state: nothing is requested.
    EXPECT_FALSE (core.stateFader.requested);
}

TEST (OutputClipper, ImpulseComesOutExactlyTheLatencyLater)
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        ClipperRig rig (rate, 128);
        // Slowest drive of the speed range, which setSpeed maps to a core drive.
        rig.clipper.setSpeed (1.0);
        const unsigned latency = rig.clipper.getLatency();
        std::vector<double> out;
        runBlocks (
            2, 128, latency + 300, [] (unsigned, unsigned i) { return i == 5 ? 0.1 : 0.0; },
            [&] (QMRAudioBuffer<double>& b, unsigned n) { rig.clipper.process (b, n); },
            [&] (unsigned c, unsigned, double v) {
                if (c == 1)
                    out.push_back (v);
            });
        // Compared exactly: a quiet signal must pass with a gain of exactly 1. At 44.1 kHz the
        // impulse at sample 5 comes out at 5 + 177 = 182.
        for (unsigned i = 0; i < out.size(); ++i)
            ASSERT_EQ (out[i], i == 5 + latency ? 0.1 : 0.0) << rate << " " << i;
    }
}

TEST (OutputClipper, DryPathStaysAlignedUnderClipping)
{
    // A loud impulse comes out at the latency, scaled by the gain, with nothing before it.
    ClipperRig rig (48000.0, 64);
    rig.clipper.setSpeed (1.0);
    std::vector<double> out;
    runBlocks (
        1 + 1, 64, 600, [] (unsigned, unsigned i) { return i == 10 ? 4.0 : 0.0; },
        [&] (QMRAudioBuffer<double>& b, unsigned n) { rig.clipper.process (b, n); },
        [&] (unsigned c, unsigned, double v) {
            if (c == 0)
                out.push_back (v);
        });
    for (unsigned i = 0; i < out.size(); ++i)
    {
        // 10 + 192 = 202. Everywhere else the output must be exactly zero, as a gain can scale the
        // delayed silence but not add to it.
        if (i != 202)
        {
            EXPECT_EQ (out[i], 0.0) << i;
        }
    }
    // A clipper that simply muted the impulse would pass the ceiling check, so a lower bound is
    // needed as well.
    EXPECT_GT (out[202], 0.5);
    EXPECT_LE (out[202], ceiling * (1.0 + 1e-12));
}

// The parameter is the speed q, from 0.5 to 1.
class OutputClipperCeiling : public ::testing::TestWithParam<double>
{
};

TEST_P (OutputClipperCeiling, HoldsForSineBurstsAndImpulses)
{
    vQMR_FlushDenormalsGuard ftz;
    const double q = GetParam();
    const double fs = 48000.0;
    for (double amplitude : { 1.0, 2.0, 8.0, 30.0 })
    {
        ClipperRig rig (fs, 256);
        rig.clipper.setSpeed (q);
        std::vector<double> out;
        const auto burst = [&] (unsigned, unsigned i) {
            // Each cycle lasts 12000 samples: 4000 of a 997 Hz burst, 100 of 61 Hz, then silence
            // with a lone impulse of 1.5 times the amplitude at 9000. The 60000 samples hold five
            // cycles, so the gain recovers and is hit again.
            const unsigned phase = i % 12000;
            if (phase == 9000)
                return -amplitude * 1.5;
            return phase < 4000 ? sine (amplitude, 997.0, fs, i) : (phase < 4100 ? sine (amplitude, 61.0, fs, i) : 0.0);
        };
        runBlocks (
            2, 256, 60000, burst, [&] (QMRAudioBuffer<double>& b, unsigned n) { rig.clipper.process (b, n); },
            [&] (unsigned, unsigned, double v) { out.push_back (v); });
        // The margin covers double rounding only; both channels are in out.
        EXPECT_LE (peakOf (out), ceiling * (1.0 + 1e-12)) << "q " << q << " amplitude " << amplitude;
        EXPECT_GT (peakOf (out), 0.5);
    }
}

INSTANTIATE_TEST_SUITE_P (SpeedLimit, OutputClipperCeiling, ::testing::Values (0.5, 0.625, 0.75, 0.875, 1.0));

// The parameter is used both as the drive and as the position on the release curve.
class CoreCeiling : public ::testing::TestWithParam<double>
{
};

// The core at every drive, level matching off, amount 1, fed delayed audio.
TEST_P (CoreCeiling, HoldsAtEveryDrive)
{
    vQMR_FlushDenormalsGuard ftz;
    const double fs = 44100.0;
    auto resetter = std::make_shared<QMRResetter>();
    QMR0712Clipper rig (QMRAudioParams (2, 100, fs, resetter), 0);
    resetter->resetAll();
    // Set on the core itself, since setSpeed would confine the drive to the output clipper's
    // range.
    rig.core.setDrive (GetParam(), false);
    rig.core.setReleaseCurve (GetParam());
    std::vector<double> out;
    runBlocks (
        2, 100, 40000,
        [&] (unsigned c, unsigned i) {
            // A loud left and a quiet right channel share impulses of 20 every 7000 samples, first
            // at 3000, so the linked gain of one channel must not let the other through.
            return (i % 7000 == 3000) ? 20.0 : sine (c == 0 ? 5.0 : 0.2, 300.0 + c, fs, i);
        },
        [&] (QMRAudioBuffer<double>& b, unsigned n) { rig.process (b, n); },
        [&] (unsigned, unsigned, double v) { out.push_back (v); });
    EXPECT_LE (peakOf (out), ceiling * (1.0 + 1e-12));
}

INSTANTIATE_TEST_SUITE_P (Drives, CoreCeiling, ::testing::Values (0.0, 0.2, 0.4, 0.55, 0.7, 0.85, 1.0));

TEST (OutputClipper, SilenceGivesUnityGainAndDelayedSilence)
{
    ClipperRig rig (48000.0, 64);
    rig.clipper.setSpeed (0.75);
    auto b = makeBuffer (2, 64);
    for (int k = 0; k < 20; ++k)
    {
        // Cleared on each pass because process writes its output into the same buffer.
        b.clear (64);
        rig.clipper.process (b, 64);
        for (unsigned i = 0; i < 64; ++i)
        {
            ASSERT_EQ (b.channels[0][i], 0.0);
            // Exactly 1, so silence neither lifts the gain nor leaves it drifting.
            ASSERT_EQ (rig.clipper.getGainBlock().channels[0][i], 1.0);
        }
    }
}

TEST (OutputClipper, ResetClearsTheDelay)
{
    ClipperRig rig (48000.0, 64);
    rig.clipper.setSpeed (1.0);
    auto b = makeBuffer (2, 64);
    for (int k = 0; k < 10; ++k)
    {
        // Refilled for each block, since the previous output has replaced the input. Ten blocks
        // are 640 samples, enough to fill the 192-sample delay.
        for (unsigned i = 0; i < 64; ++i)
            b.channels[0][i] = b.channels[1][i] = 0.3;
        rig.clipper.process (b, 64);
    }
    rig.resetter->resetAll();
    std::vector<double> out;
    for (int k = 0; k < 4; ++k)
    {
        for (unsigned i = 0; i < 64; ++i)
            b.channels[0][i] = b.channels[1][i] = 0.3;
        rig.clipper.process (b, 64);
        out.insert (out.end(), b.channels[0], b.channels[0] + 64);
    }
    // Any 0.3 here would be audio left over from before the reset.
    for (unsigned i = 0; i < 192; ++i)
        ASSERT_EQ (out[i], 0.0) << i;
    // The knee's lower end lifts by a few parts per million.
    EXPECT_NEAR (out[200], 0.3, 1e-5);
}

TEST (EvenkeelClipper, DisabledCoreOnlyDelaysTheGainBlock)
{
    auto resetter = std::make_shared<QMRResetter>();
    const QMRAudioParams params (2, 64, 48000.0, resetter);
    QMR0654EvenkeelClipper core (params, 0);
    resetter->resetAll();
    // Full drive and a detector level of 10 would cause heavy clipping if the core were active, so
    // any gain reduction would show in the ramp.
    core.setDrive (1.0, false);
    core.enabled = false;
    core.updateState();
    auto det = makeBuffer (2, 64);
    auto gain = makeBuffer (2, 64);
    std::vector<double> out;
    for (unsigned k = 0; k < 8; ++k)
    {
        for (unsigned i = 0; i < 64; ++i)
        {
            det.channels[0][i] = det.channels[1][i] = 10.0 * std::sin (0.2 * (64 * k + i));
            // The ramp never repeats a value, so each output sample shows which input sample it
            // came from. The core writes its result over the gain block, hence the refill.
            gain.channels[0][i] = gain.channels[1][i] = 0.5 + 0.001 * (64 * k + i);
        }
        core.process (det, det, gain, 64);
        out.insert (out.end(), gain.channels[0], gain.channels[0] + 64);
    }
    // The gain delay starts filled with ones and not zeros, otherwise the first 192 samples would
    // be muted. Sample 192 is the first of the ramp, 0.5, and sample 193 is 0.501.
    for (unsigned i = 0; i < out.size(); ++i)
        ASSERT_DOUBLE_EQ (out[i], i < 192 ? 1.0 : 0.5 + 0.001 * (i - 192)) << i;
}

TEST (EvenkeelClipper, MaximumLinkGivesBothChannelsOneSlowGain)
{
    vQMR_FlushDenormalsGuard ftz;
    using Link = QMR0654EvenkeelClipper::LinkMode;
    for (Link mode : { Link::independent, Link::ratio, Link::maximum })
    {
        auto resetter = std::make_shared<QMRResetter>();
        QMR0712Clipper rig (QMRAudioParams (2, 128, 48000.0, resetter), 0);
        resetter->resetAll();
        rig.setSpeed (1.0);
        rig.core.linkMode = mode;
        runBlocks (
            2, 128, 12800, [] (unsigned c, unsigned i) { return sine (c == 0 ? 8.0 : 0.1, 200.0, 48000.0, i); },
            [&] (QMRAudioBuffer<double>& b, unsigned n) { rig.process (b, n); }, [] (unsigned, unsigned, double) {});
        // The run is exactly 100 blocks of 128, so index 127 is the last sample of the run, after
        // the gains have settled.
        const double left = rig.core.slowGain.channels[0][127];
        const double right = rig.core.slowGain.channels[1][127];
        if (mode == Link::independent)
            EXPECT_GT (right, left + 0.05);
        else
            EXPECT_NEAR (right, left, 1e-12) << static_cast<int> (mode);
    }
}

// Two channels take the ratio link's own pass; with a silent third channel
// (never the loudest) the same two channels go through the general one.
TEST (EvenkeelClipper, RatioLinkOfTwoChannelsEqualsTheGeneralLinkBitForBit)
{
    vQMR_FlushDenormalsGuard ftz;
    for (unsigned block : { 64u, 17u })
    {
        // Index 0 holds the two-channel run and index 1 the run with the silent third channel.
        std::vector<std::vector<double>> outputs[2];
        for (unsigned channels : { 2u, 3u })
        {
            auto resetter = std::make_shared<QMRResetter>();
            QMR0712Clipper rig (QMRAudioParams (channels, block, 48000.0, resetter), 0);
            resetter->resetAll();
            rig.setSpeed (0.8);
            rig.core.linkMode = QMR0654EvenkeelClipper::LinkMode::ratio;
            auto& out = outputs[channels - 2];
            out.assign (2, {});
            runBlocks (
                channels, block, 9600,
                [] (unsigned c, unsigned i) {
                    if (c == 2)
                        return 0.0;
                    // Channels that take turns at being the louder.
                    const double swing = 1.0 + 0.9 * std::sin (2.0 * 3.141592653589793 * 3.0 * i / 48000.0);
                    return sine (c == 0 ? 4.0 * swing : 4.0 * (2.0 - swing), c == 0 ? 220.0 : 330.0, 48000.0, i);
                },
                [&] (QMRAudioBuffer<double>& b, unsigned n) { rig.process (b, n); },
                [&] (unsigned c, unsigned, double v) {
                    // The third channel is there only to select the general pass, so its output is
                    // dropped.
                    if (c < 2)
                        out[c].push_back (v);
                });
        }
        for (unsigned c = 0; c < 2; ++c)
        {
            // Checked first, so that the loop below cannot read past the shorter run.
            ASSERT_EQ (outputs[0][c].size(), outputs[1][c].size());
            for (size_t i = 0; i < outputs[0][c].size(); ++i)
                ASSERT_EQ (outputs[0][c][i], outputs[1][c][i]) << block << " " << c << " " << i;
        }
        EXPECT_LT (peakOf (outputs[0][0]), ceiling * 1.0001);
    }
}

TEST (EvenkeelClipper, StaysFiniteAndBoundedForHostileInput)
{
    vQMR_FlushDenormalsGuard ftz;
    for (double fs : { 48000.0, 96000.0 })
        for (const auto& s : hostileSignals (fs))
        {
            ClipperRig rig (fs, 256);
            rig.clipper.setSpeed (0.5);
            bool finite = true;
            double peak = 0.0;
            runBlocks (
                2, 256, 24000, s.fill, [&] (QMRAudioBuffer<double>& b, unsigned n) { rig.clipper.process (b, n); },
                [&] (unsigned, unsigned, double v) {
                    // NaN does not get through std::max, so finiteness is tracked separately from
                    // the peak.
                    finite = finite && std::isfinite (v);
                    peak = std::max (peak, std::abs (v));
                });
            EXPECT_TRUE (finite) << s.name;
            EXPECT_LE (peak, ceiling * 1.05) << s.name;
        }
}

// The envelope's power v ^ q (q = (0.4217 / (v d)) ^ 0.25 at drives up to 4,
// v from the envelope floor to 16) and the knee's a ^ 0.98 (0 < a < 1), as
// exp (y ln x), against libm's pow: relative errors measured 6.7e-14 near
// the floor, 5.6e-15 above 1e-3 and 3.6e-15 for the knee (they grow with
// |y ln x|, up to 500 at the floor).
TEST (EvenkeelClipper, PowersThroughLogAndExpStayWithinTheirErrorOfLibm)
{
    // A range of bases with its error limit; knee selects the fixed exponent 0.98 and the other
    // vector routine.
    struct Case
    {
        const char* name;
        double lo, hi;
        bool knee;
        double limit;
    };
    const Case cases[] = {
        { "envelope near the floor", 1e-6, 1e-3, false, 1e-13 },
        { "envelope", 1e-3, 16.0, false, 1e-14 },
        { "knee", 1e-9, 1.0, true, 5e-15 },
    };
    // Odd, so a vector loop is left with a remainder and its tail is measured too.
    constexpr unsigned n = 4099;
    std::vector<double> x (n), y (n), out (n);
    for (const auto& c : cases)
        for (const double d : { 1.0, 1.122, 2.0, 4.0 })
        {
            SCOPED_TRACE (std::string (c.name) + " at drive " + std::to_string (d));
            for (unsigned i = 0; i < n; ++i)
            {
                // Geometric spacing gives each decade equal weight. The half step keeps the points
                // inside the range, so the knee's base stays below 1.
                x[i] = c.lo * std::pow (c.hi / c.lo, (i + 0.5) / n);
                // Two square roots make the fourth root. A base of 1e-6 at drive 1 gets an
                // exponent of about 25.5, so the power is near 1e-153, still a normal double; a
                // base of 16 at drive 4 gets about 0.28.
                y[i] = c.knee ? 0.98 : std::sqrt (std::sqrt (0.42169650342858245 / x[i] / d));
            }
            if (c.knee)
                vQMR_vRaiseToScalarDouble (x.data(), 0.98, out.data(), n);
            else
                QMR0654EvenkeelClipper::raisePositive (x.data(), y.data(), out.data(), n);
            double worst = 0.0;
            for (unsigned i = 0; i < n; ++i)
            {
                const double ref = std::pow (x[i], y[i]);
                worst = std::max (worst, std::abs (out[i] - ref) / ref);
            }
            EXPECT_LE (worst, c.limit);
        }
}

// The release's exponent through ln with its scales in one product, against
// the drop in decibels, the rate and its exponent in long double: relative
// error measured 4.8e-16 (about 2 ulp) over ratios from just above 1 to
// 1e12, the four rates and release times from 1 ms to 20 s.
TEST (EvenkeelClipper, ReleaseExponentThroughLnStaysWithinThreeUlpOfTheDecibelForm)
{
    // An inner grid that starts near 1.0007 and rises geometrically towards 1e12.
    constexpr unsigned n = 20011;
    double worst = 0.0;
    for (double fs : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (double seconds : { 0.001, 0.05, 0.5, 20.0 })
        {
            // At 48 kHz this is 0.2 and at 192 kHz 0.05, so the rate per sample falls as the
            // sample rate rises.
            const double rateScale = 1.0 / (5.0 * fs / 48000.0);
            const double rateToExponent = 4.605170185988091 / (seconds * fs);
            for (unsigned i = 0; i < n; ++i)
            {
                const double r = std::pow (1e12, (i + 0.5) / n) + 1e-12;
                const long double db = 20.0L * std::log10 (static_cast<long double> (r));
                // The floor of 0.01 keeps the release moving when the drop is tiny. At 48 kHz a
                // ratio of 10 is 20 dB and gives 4, while anything under 0.05 dB, a ratio below
                // about 1.006, takes the floor.
                const long double ref = std::max (db * rateScale, 0.01L) * rateToExponent;
                const double x = QMR0654EvenkeelClipper::releaseExponent (r, rateScale, rateToExponent);
                worst = std::max (worst, static_cast<double> (std::abs (x - ref) / ref));
            }
        }
    EXPECT_LE (worst, 6.7e-16);
}

// The release's inline ln against ln in long double, over ratios from just
// above 1 to 1e300 (relative error: measured 2.4e-16) and from 1e-300 to
// there (error over max (|ln x|, 1), as the release floors the exponents
// near and below 1: measured 2.2e-16), at both ends of each of its 64
// intervals, and the values it leaves to std::log.
TEST (EvenkeelClipper, ReleaseLnStaysWithinItsErrorOfLongDoubleLn)
{
    // A span of arguments; relative chooses whether the error is divided by |ln x| or by at least
    // 1.
    struct Range
    {
        double from, to;
        bool relative;
        double limit;
    };
    const Range ranges[] = { { 1.0001, 1e300, true, 2.5e-16 }, { 1e-300, 1.0001, false, 2.5e-16 } };
    constexpr unsigned n = 200003;
    for (const auto& range : ranges)
    {
        double worst = 0.0;
        const auto scaleOf = [&] (long double ref) {
            // ln x goes to zero at x = 1, where a purely relative error would grow without bound,
            // so the range that contains 1 divides by no less than 1.
            return range.relative ? std::abs (ref) : std::max (std::abs (ref), 1.0L);
        };
        const double span = std::log (range.to / range.from);
        for (unsigned i = 0; i <= n; ++i)
        {
            const double x = range.from * std::exp (span * i / n);
            const long double ref = std::log (static_cast<long double> (x));
            const long double error = std::abs (QMR0654EvenkeelClipper::releaseLn (x) - ref);
            worst = std::max (worst, static_cast<double> (error / scaleOf (ref)));
        }
        // Each interval is tested at its first value and at the largest double below the next one,
        // where an approximation around a table entry is furthest off.
        for (int k = 0; k < 64; ++k)
            for (double x : { 1.0 + k / 64.0, std::nextafter (1.0 + (k + 1) / 64.0, 0.0) })
                for (double scale : { 1.0, 0x1p40, 0x1p-40 })
                {
                    const double y = x * scale;
                    // Each range takes the points that fall in it: 1.0 unscaled is below 1.0001
                    // and belongs to the second range, as do those scaled by 2 ^ -40.
                    if (y < range.from || y > range.to)
                        continue;
                    const long double ref = std::log (static_cast<long double> (y));
                    const long double error = std::abs (QMR0654EvenkeelClipper::releaseLn (y) - ref);
                    worst = std::max (worst, static_cast<double> (error / scaleOf (ref)));
                }
        EXPECT_LE (worst, range.limit) << range.from << " to " << range.to;
        // Printed even on success, so the measured figures quoted above can be checked on another
        // platform.
        std::printf ("release ln from %g to %g: worst error %.3g\n", range.from, range.to, worst);
    }
    // Zero, a negative, two subnormals, infinity and NaN must give just what std::log gives.
    for (double x : { 0.0, -1.0, 4.9e-324, 2.2e-308, std::numeric_limits<double>::infinity(),
                      std::numeric_limits<double>::quiet_NaN() })
    {
        const double a = QMR0654EvenkeelClipper::releaseLn (x), b = std::log (x);
        // NaN is not equal to itself and needs its own test; the infinities compare equal.
        EXPECT_TRUE (a == b || (std::isnan (a) && std::isnan (b))) << x;
    }
}

// The output clipper takes its gain block as ones without delaying or
// multiplying it: bit for bit what feeding the core a delayed block of ones
// gives, over loud noise at every rate, while Speed Limit moves.
TEST (OutputClipper, UnityGainBlockIsTheDelayedOnesBitForBit)
{
    vQMR_FlushDenormalsGuard ftz;
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        ClipperRig fast (rate, 64);
        ClipperRig full (rate, 64);
        // Makes this core read, delay and multiply the gain block it is given instead of assuming
        // ones.
        full.clipper.core.unityGainIn = false;
        uint32_t seed = 12345;
        auto fastIn = makeBuffer (2, 64);
        auto fullIn = makeBuffer (2, 64);
        auto delayed = makeBuffer (2, 64);
        for (unsigned block = 0; block < 400; ++block)
        {
            // Speed stays at 1 for 200 blocks, then switches between 0.5 and 1 every 25 blocks,
            // starting with 0.5 at block 200.
            const double q = block < 200 ? 1.0 : 0.5 + 0.5 * ((block / 25) % 2);
            fast.clipper.setSpeed (q);
            full.clipper.setSpeed (q);
            for (unsigned c = 0; c < 2; ++c)
                for (unsigned i = 0; i < 64; ++i)
                {
                    // A linear congruential generator that relies on unsigned wrap-around, so the
                    // noise is the same in every run.
                    seed = seed * 1664525u + 1013904223u;
                    // The upper 24 bits divided by 2 ^ 23, minus 1, lie in [-1, 1). The scales put
                    // the left channel well over the ceiling and keep the right one below it.
                    const double v = (static_cast<double> (seed >> 8) / 8388608.0 - 1.0) * (c == 0 ? 3.0 : 0.7);
                    fastIn.channels[c][i] = v;
                    fullIn.channels[c][i] = v;
                }
            fast.clipper.process (fastIn, 64);
            // Repeats the wrapper's work by hand: the core gets the current input as its detector
            // and the delayed copy as its audio.
            auto& p = full.clipper;
            p.delay.write (fullIn, 64);
            p.delay.read (p.core.getTotalLatency(), delayed, 64);
            for (unsigned c = 0; c < 2; ++c)
                std::fill (p.gainBlock.channels[c], p.gainBlock.channels[c] + 64, 1.0);
            p.core.process (fullIn, delayed, p.gainBlock, 64);
            for (unsigned c = 0; c < 2; ++c)
                for (unsigned i = 0; i < 64; ++i)
                {
                    // The core only delivers the gain; applying it to the delayed audio gives the
                    // output that process writes in place.
                    const double out = p.gainBlock.channels[c][i] * delayed.channels[c][i];
                    ASSERT_EQ (fastIn.channels[c][i], out) << rate << " block " << block << " channel " << c;
                    ASSERT_EQ (fast.clipper.getGainBlock().channels[c][i], p.gainBlock.channels[c][i]);
                }
        }
    }
}

// The knee's power through the cheaper vector log against libm's pow over
// the bases the knee takes (0 < a < 1): relative error measured 3.6e-15
// (9.6e-16 above 1e-3), within the limit of the exact log's form.
TEST (EvenkeelClipper, KneePowerStaysWithinItsErrorOfLibm)
{
    constexpr unsigned n = 40009;
    std::vector<double> x (n), out (n);
    // Spaced geometrically from just above 1e-9 to just below 1, as the knee never takes a base of
    // 1 or more.
    for (unsigned i = 0; i < n; ++i)
        x[i] = 1e-9 * std::pow (1e9, (i + 0.5) / n);
    QMR0654EvenkeelClipper::kneePowerOf (x.data(), out.data(), n);
    double worst = 0.0;
    for (unsigned i = 0; i < n; ++i)
    {
        const double ref = std::pow (x[i], 0.98);
        worst = std::max (worst, std::abs (out[i] - ref) / ref);
    }
    EXPECT_LE (worst, 5e-15);
}

// The release's coefficient exp (-x) through its short series below 0.125
// against libm's exp: relative error measured 1.3e-16 (under 1 ulp).
TEST (EvenkeelClipper, ReleaseDecayStaysWithinOneUlpOfExp)
{
    constexpr unsigned n = 100003;
    double worst = 0.0;
    for (unsigned i = 0; i <= n; ++i)
    {
        // Runs from 0, where the result is 1, to 0.25, so the grid covers the series, the change
        // of method at 0.125 and the range beyond it.
        const double x = 0.25 * i / n;
        const double ref = std::exp (-x);
        worst = std::max (worst, std::abs (QMR0654EvenkeelClipper::decay (x) - ref) / ref);
    }
    // Just above 2.22e-16, the spacing of doubles at 1.
    EXPECT_LE (worst, 2.3e-16);
}
