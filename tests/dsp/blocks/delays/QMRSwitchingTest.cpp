/*
 * Drives three classes that move from one state to another without a jump, block by block, and
 * checks their gains, their final states and the moment of the switch. The crossfade tests ask for
 * a state, call advance once per block, and then either mix two signals or copy the current one.
 * The fader tests watch the gain around the switch, which has to happen at silence. The switcher
 * test recovers the gain from a buffer that its callbacks process in place. Much of the setup puts
 * an object past its start-up condition, in which a change takes effect at once.
 */
#include "dsp/blocks/delays/QMRCrossfaded.h"
#include "dsp/blocks/delays/QMRFaded.h"
#include "dsp/blocks/delays/QMRSeamlessSwitcher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// A 2400-sample fade is 37.5 of these blocks, so it ends in the middle of one.
constexpr unsigned block = 64;

// Renders a crossfaded bool state as the facade does: "true" is the signal
// +1, "false" the signal -1; returns the output of every sample.
std::vector<float> renderCrossfade (QMRCrossfaded<float, bool>& x, int blocks)
{
    std::vector<float> out;
    QMRAudioBuffer<float> on (1), off (1), result (1);
    on.setSize (block);
    off.setSize (block);
    result.setSize (block);
    for (unsigned i = 0; i < block; ++i)
    {
        on.channels[0][i] = 1.0f;
        off.channels[0][i] = -1.0f;
    }
    for (int b = 0; b < blocks; ++b)
    {
        // Has to run before switching is read: advance turns a pending request into a fade.
        x.advance (block);
        if (x.switching)
            x.process (x.current ? on : off, x.fadingTo ? on : off, result, block);
        else
            result.copyFrom (x.current ? on : off, block);
        out.insert (out.end(), result.channels[0], result.channels[0] + block);
    }
    return out;
}
} // namespace

TEST (QMRCrossfaded, FiftyMillisecondsAtFortyEightKilohertzIs2400Samples)
{
    QMRCrossfaded<float, bool> x (block, 48000.0);
    x.setFadeTime (50.0f);
    x.setState (true);
    // Left set, as after construction, this would let the change complete within one block, as the
    // next test shows, and the ramp would not be heard at full length.
    x.fade.snapPending = false;
    x.requestState (false);
    const auto out = renderCrossfade (x, 60);
    EXPECT_EQ (x.fade.rampLength, 2400u);
    EXPECT_LT (out[0], 1.0f); // starts in the block of the request
    EXPECT_GT (out[0], 0.99f);
    // The ramp lands exactly on its target at its 2400th sample, which is sample 31 of block 37
    // (37 * 64 + 31 = 2399).
    EXPECT_EQ (out[2399], -1.0f);
    EXPECT_GT (out[2398], -1.0f);
    EXPECT_FALSE (x.current);
    EXPECT_FALSE (x.switching);
}

TEST (QMRCrossfaded, RightAfterConstructionAChangeCompletesWithinOneBlock)
{
    QMRCrossfaded<float, bool> x (block, 48000.0);
    x.setFadeTime (50.0f);
    x.setState (true);
    x.requestState (false);
    const auto out = renderCrossfade (x, 2);
    for (float v : out)
        EXPECT_EQ (v, -1.0f);
}

TEST (QMRCrossfaded, RequestSequencesWithinOneFadeNeverJumpAndEndAtTheLastRequest)
{
    // Requests given before the block of the same index (0 = off, 1 = on).
    struct Case
    {
        std::vector<std::pair<int, bool>> requests;
        bool finalState;
    };
    // A fade lasts 37.5 blocks, so requests at blocks 5 and 10 arrive during the first one. In the
    // last case the fade from block 3 is over by block 60, and the request at 61 falls into the
    // second fade.
    const Case cases[] = {
        { { { 0, false } }, false },
        { { { 0, false }, { 5, true } }, true },
        { { { 0, false }, { 5, true }, { 10, false } }, false },
        { { { 0, false }, { 1, true }, { 2, false }, { 3, true } }, true },
        { { { 0, true } }, true },
        { { { 0, false }, { 0, true } }, true },
        { { { 3, false }, { 60, true }, { 61, false } }, false },
    };
    for (const auto& k : cases)
    {
        QMRCrossfaded<float, bool> x (block, 48000.0);
        x.setFadeTime (50.0f);
        x.setState (true);
        x.fade.snapPending = false;
        QMRAudioBuffer<float> on (1), off (1), result (1);
        on.setSize (block);
        off.setSize (block);
        result.setSize (block);
        for (unsigned i = 0; i < block; ++i)
        {
            on.channels[0][i] = 1.0f;
            off.channels[0][i] = -1.0f;
        }
        // Starts at the level of the initial state, so the very first sample is checked for a jump
        // too.
        float last = 1.0f;
        for (int b = 0; b < 400; ++b)
        {
            for (const auto& r : k.requests)
                if (r.first == b)
                    x.requestState (r.second);
            x.advance (block);
            if (x.switching)
                x.process (x.current ? on : off, x.fadingTo ? on : off, result, block);
            else
                result.copyFrom (x.current ? on : off, block);
            for (unsigned i = 0; i < block; ++i)
            {
                // A hard switch would step by 2, while the same swing spread over 2400 samples
                // averages about 0.0008 per sample.
                ASSERT_LT (std::abs (result.channels[0][i] - last), 0.01f) << "block " << b;
                last = result.channels[0][i];
            }
        }
        EXPECT_EQ (x.current, k.finalState);
        EXPECT_FALSE (x.switching);
        EXPECT_FALSE (x.requested);
        EXPECT_EQ (last, k.finalState ? 1.0f : -1.0f);
    }
}

TEST (QMRCrossfaded, RequestingBThenABeforeTheStartEndsAtA)
{
    QMRCrossfaded<double, int> x (block, 48000.0);
    x.setState (0);
    x.requestState (1);
    // No advance lies between the two requests, so this one replaces the first.
    x.requestState (2);
    x.advance (block);
    EXPECT_EQ (x.fadingTo, 2);
    x.setState (5);
    x.requestState (5);
    EXPECT_FALSE (x.requested);
}

TEST (QMRFaded, SequencesOfRequestsEndAtTheLastOne)
{
    // (block index, requested state) pairs; every case starts at state 0 with
    // the fader faded in.
    struct Case
    {
        std::vector<std::pair<int, int>> requests;
        int finalState;
        int expectedSwitches;
    };
    // Going back to the old state during the fade-out still counts as one switch, whereas asking
    // for the state already held counts none.
    const Case cases[] = {
        { { { 0, 1 } }, 1, 1 },
        { { { 0, 1 }, { 2, 0 } }, 0, 1 }, // back to the old state during the fade-out
        { { { 0, 1 }, { 2, 2 } }, 2, 1 }, // another state during the fade-out
        { { { 0, 1 }, { 40, 2 } }, 2, 2 }, // during the fade-in: waits
        { { { 0, 0 } }, 0, 0 },
        { { { 0, 1 }, { 100, 1 } }, 1, 1 },
    };
    for (const auto& k : cases)
    {
        QMRFaded<double, int> f (block, 48000.0);
        f.setFadeTime (20.0);
        f.setState (0);
        // The fader must be fully open before the requests start, because a silent one switches in
        // the same advance and no fade-out would be seen.
        f.fader.release();
        for (int b = 0; b < 10; ++b)
            f.advance (block);
        ASSERT_TRUE (f.fader.isFadedIn());
        int switches = 0;
        // Holds the gain at the end of the previous block; starting at 1 makes a switch in block 0
        // fail the silence check.
        double previousLast = 1.0;
        for (int b = 0; b < 300; ++b)
        {
            for (const auto& r : k.requests)
                if (r.first == b)
                    f.requestState (r.second);
            f.advance (block);
            switches += f.switchedThisBlock ? 1 : 0;
            if (f.switchedThisBlock)
            {
                EXPECT_EQ (previousLast, 0.0) << "switched while not silent";
                EXPECT_LT (f.fader.gain.block[0], 1e-4); // the fade-in starts
            }
            previousLast = f.fader.gain.block[block - 1];
        }
        EXPECT_EQ (f.current, k.finalState);
        EXPECT_EQ (switches, k.expectedSwitches);
        EXPECT_FALSE (f.switching);
        EXPECT_EQ (f.fader.gain.output, 1.0);
    }
}

TEST (QMRFaded, ASilentFaderSwitchesInTheSameAdvance)
{
    QMRFaded<double, int> f (block, 48000.0);
    // The fader is not released here, so there is nothing to fade out before the switch.
    f.setState (0);
    f.requestState (3);
    f.advance (block);
    EXPECT_TRUE (f.switchedThisBlock);
    EXPECT_EQ (f.current, 3);
}

TEST (QMRSeamlessSwitcher, FadesOutSwitchesAndFadesIn)
{
    const unsigned n = 100;
    QMRSeamlessSwitcher<double> s (QMRAudioParams (1, n, 48000.0));
    s.fadeOutTime = s.fadeInTime = 75.0;
    std::vector<int> calls (2, 0);
    // The first alternative leaves the signal alone and the second doubles it, so the output shows
    // which one ran.
    s.alternatives.push_back ([&] (QMRAudioBuffer<double>&, unsigned) { ++calls[0]; });
    s.alternatives.push_back ([&] (QMRAudioBuffer<double>& b, unsigned k) {
        ++calls[1];
        for (unsigned i = 0; i < k; ++i)
            b.channels[0][i] *= 2.0;
    });
    QMRAudioBuffer<double> buf (1);
    buf.setSize (n);

    s.selectAlternative (1); // before the first block: immediate
    EXPECT_EQ (s.activeIndex, 1u);
    EXPECT_TRUE (s.justSwitched);
    // One processed block ends the immediate phase, so the next selection has to fade.
    s.process (buf, n);
    s.selectAlternative (0);
    std::vector<double> gains;
    int switchBlock = -1;
    for (int b = 0; b < 100; ++b)
    {
        for (unsigned i = 0; i < n; ++i)
            buf.channels[0][i] = 1.0;
        // Read before process, which can change the index, so that the block is divided by the
        // factor of the alternative active at its start.
        const uint32_t before = s.activeIndex;
        s.process (buf, n);
        const double scale = before == 1 ? 2.0 : 1.0;
        for (unsigned i = 0; i < n; ++i)
            gains.push_back (buf.channels[0][i] / scale);
        if (s.justSwitched && switchBlock < 0)
            switchBlock = b;
    }
    // 75 ms at 48 kHz is 3600 samples or 36 blocks, and the last of them has index 35.
    ASSERT_EQ (switchBlock, 35); // 3600 samples of fade-out in blocks of 100
    EXPECT_EQ (gains[3599], 0.0);
    // Effective gain is sin^2(g pi/2) of the gain ramp.
    EXPECT_NEAR (gains[1799], std::pow (std::sin (0.5 * 1.5707963267948966), 2), 1e-9);
    // Sample 1799 of each ramp is its 1800th of 3600, so g is 0.5 and the expected gain is
    // sin^2(pi/4) = 0.5.
    EXPECT_NEAR (gains[3600 + 1799], std::pow (std::sin (0.5 * 1.5707963267948966), 2), 1e-9);
    // Both fades take 7200 of the 10000 samples rendered, so the gain has settled at exactly 1.
    EXPECT_EQ (gains.back(), 1.0);
    EXPECT_FALSE (s.switching);
    EXPECT_EQ (s.activeIndex, 0u);
}
