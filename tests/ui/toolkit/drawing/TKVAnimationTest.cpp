/*
 * Drives animations by hand, frame by frame, and checks progress, easing and the finished signal.
 * triggerAnimation starts one element of a list, tick moves its progress towards 1, and
 * updateAnimationsFrame is the owner's step, which clears skip and pending and delivers the
 * signal. Order matters: a trigger before the first owner update jumps straight to the end.
 * Reaching 1 and completing are separate events, the second coming on a later tick.
 */
#include "ui/toolkit/drawing/TKVAnimation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using juce::TKVAnimation;

namespace
{
// Counts deliveries of the signal. The tests declare it before the list, so it is destroyed after
// the signals connected to it.
struct Receiver : TKVSignals::Trackable
{
    int finishedCount = 0;
    void onFinished() { ++finishedCount; }
};

// Ticks until the animation reaches 1; returns the number of ticks.
int ticksToEnd (TKVAnimation& a)
{
    int n = 0;
    // Comparing floats exactly works because tick stops at exactly 1, even when a step would
    // overshoot. The cap ends the loop for an animation that never arrives, and the count then
    // fails the caller's check.
    while (a.progress.load() != 1.0f && n < 10000)
    {
        a.tick();
        ++n;
    }
    return n;
}
} // namespace

TEST (TKVAnimation, ExponentialSeriesMatchesExp)
{
    // The tolerance scales with the result, so small values such as e^-5 are held to the same
    // relative precision as large ones.
    for (float x : { -5.0f, -2.5f, -1.0f, -0.1f, 0.0f, 0.5f, 1.0f, 3.0f })
        EXPECT_NEAR (TKVAnimation::exponential (x), std::exp (x), 2e-5 * std::exp (x)) << x;
    TKVAnimation a;
    EXPECT_NEAR (a.easeBase.load(), 0.006738, 2e-6);
}

// At 60 frames a second, step is 1 / (milliseconds x 0.06): 150 ms gives 9 frames and 1/9. For 10
// ms it is 1/0.6, more than the whole way, so a single tick is enough.
struct DurationCase
{
    float milliseconds;
    int frames;
    float step;
};

class AnimationDuration : public testing::TestWithParam<DurationCase>
{
};

TEST_P (AnimationDuration, StepsFromZeroToOneInTheExpectedFrames)
{
    const auto c = GetParam();
    std::vector<TKVAnimation> list (2);
    TKVAnimation& a = list[1];
    a.setDurationMs (c.milliseconds);
    EXPECT_NEAR (a.step.load(), c.step, 1e-6);
    // The factor is e^-5 raised to the step, so a full run leaves e^-5 of the distance whatever
    // the duration.
    EXPECT_NEAR (a.easeFactor.load(), std::pow (std::exp (-5.0), c.step), 1e-4);

    juce::updateAnimationsFrame (list); // the owner's first update clears skip
    juce::triggerAnimation (list, 1);
    EXPECT_EQ (a.progress.load(), 0.0f);
    EXPECT_EQ (ticksToEnd (a), c.frames);
    // The last counted tick only brought progress to 1; completion needs another one.
    EXPECT_TRUE (a.running.load());
    EXPECT_FALSE (list[0].running.load()) << "only the indexed animation starts";
}

INSTANTIATE_TEST_SUITE_P (
    Table, AnimationDuration,
    testing::Values (DurationCase { 150.0f, 9, 1.0f / 9.0f }, DurationCase { 500.0f, 30, 1.0f / 30.0f },
                     DurationCase { 1000.0f, 61, 1.0f / 60.0f }, // sixty float steps of 1/60 stay below 1
                     DurationCase { 50.0f, 3, 1.0f / 3.0f }, DurationCase { 10.0f, 1, 1.0f / 0.6f }));

TEST (TKVAnimation, DefaultEaseFactorAndUnchangedDuration)
{
    TKVAnimation a;
    EXPECT_FLOAT_EQ (a.duration.load(), 150.0f);
    EXPECT_NEAR (a.easeFactor.load(), std::exp (-5.0 / 9.0), 1e-4);
    a.step.store (0.25f); // a repeated duration must not recompute
    a.setDurationMs (150.0f);
    EXPECT_EQ (a.step.load(), 0.25f);
}

TEST (TKVAnimation, TriggerBeforeTheFirstOwnerUpdateShowsTheEndAtOnce)
{
    Receiver r;
    std::vector<TKVAnimation> list (1);
    TKVAnimation& a = list[0];
    a.finished.connect (&r, &Receiver::onFinished);

    juce::triggerAnimation (list, 0);
    EXPECT_EQ (a.progress.load(), 1.0f);
    EXPECT_TRUE (a.running.load());

    a.tick(); // completes; pending keeps it running one more frame
    EXPECT_TRUE (a.running.load());
    EXPECT_TRUE (a.finishedFlag.load());
    a.tick();
    EXPECT_FALSE (a.running.load());

    // The second update must not deliver the signal again, so the first has to use up the finished
    // flag.
    juce::updateAnimationsFrame (list);
    juce::updateAnimationsFrame (list);
    EXPECT_EQ (r.finishedCount, 1);
    EXPECT_FALSE (a.skip.load());
}

TEST (TKVAnimation, TriggerAfterTheOwnerUpdateAnimatesAndFinishesOnce)
{
    Receiver r;
    std::vector<TKVAnimation> list (1);
    TKVAnimation& a = list[0];
    a.finished.connect (&r, &Receiver::onFinished);
    juce::updateAnimationsFrame (list);

    juce::triggerAnimation (list, 0);
    for (int i = 0; i < 4; ++i)
        a.tick();
    EXPECT_NEAR (a.progress.load(), 4.0f / 9.0f, 1e-6);
    juce::updateAnimationsFrame (list); // owner clears pending mid-flight
    EXPECT_EQ (r.finishedCount, 0);

    // Four ticks were made above, and five more complete the nine of the default 150 ms.
    EXPECT_EQ (ticksToEnd (a), 5);
    a.tick(); // pending was cleared: this completion also stops it
    EXPECT_FALSE (a.running.load());
    juce::updateAnimationsFrame (list);
    EXPECT_EQ (r.finishedCount, 1);
}

TEST (TKVAnimation, RetriggerWhileRunningRestartsFromZero)
{
    std::vector<TKVAnimation> list (1);
    juce::updateAnimationsFrame (list);
    juce::triggerAnimation (list, 0);
    list[0].tick();
    list[0].tick();
    juce::triggerAnimation (list, 0);
    EXPECT_EQ (list[0].progress.load(), 0.0f);
    // The full nine ticks again, not the seven that were left before the second trigger.
    EXPECT_EQ (ticksToEnd (list[0]), 9);
}

TEST (TKVAnimation, FinishRequestEndsOnTheNextFrameAndCompletesOnTheOneAfter)
{
    std::vector<TKVAnimation> list (1);
    TKVAnimation& a = list[0];
    juce::updateAnimationsFrame (list);
    juce::triggerAnimation (list, 0);
    a.tick();
    a.finishRequest.store (true);
    // Progress jumps from 1/9 to 1, so the end state is shown for a frame before completion is
    // reported and the request cleared.
    a.tick();
    EXPECT_EQ (a.progress.load(), 1.0f);
    EXPECT_FALSE (a.finishedFlag.load());
    a.tick();
    EXPECT_TRUE (a.finishedFlag.load());
    EXPECT_FALSE (a.finishRequest.load());
}

TEST (TKVAnimation, SkipAndAnimateFlagsJumpToTheEnd)
{
    std::vector<TKVAnimation> list (2);
    juce::updateAnimationsFrame (list);
    list[0].skip.store (true); // a change that must not animate, until the next owner update
    list[1].animate.store (false); // a property that never animates
    juce::triggerAnimation (list, 0);
    juce::triggerAnimation (list, 1);
    EXPECT_EQ (list[0].progress.load(), 1.0f);
    EXPECT_EQ (list[1].progress.load(), 1.0f);

    // The owner update resets skip but leaves animate alone, so afterwards only the first
    // animation runs from zero.
    juce::updateAnimationsFrame (list);
    juce::triggerAnimation (list, 0);
    juce::triggerAnimation (list, 1);
    EXPECT_EQ (list[0].progress.load(), 0.0f);
    EXPECT_EQ (list[1].progress.load(), 1.0f);
}

TEST (TKVAnimation, RepeatsRestartFromZeroUntilTheCountIsReached)
{
    std::vector<TKVAnimation> list (1);
    TKVAnimation& a = list[0];
    // Two repeats on top of the first run, so three runs in all; the loop below covers the two
    // that restart.
    a.repeatCount = 2;
    juce::updateAnimationsFrame (list);
    juce::triggerAnimation (list, 0);
    for (int round = 0; round < 2; ++round)
    {
        ticksToEnd (a);
        a.tick();
        EXPECT_EQ (a.progress.load(), 0.0f) << round;
        EXPECT_FALSE (a.finishedFlag.load());
    }
    ticksToEnd (a);
    a.tick();
    EXPECT_TRUE (a.finishedFlag.load());
    EXPECT_EQ (a.repeatCounter, 0);
}

TEST (TKVAnimation, ApproachEasesOnlyWhileRunningBelowOne)
{
    std::vector<TKVAnimation> list (1);
    TKVAnimation& a = list[0];
    // Not running, so the target comes back at once without easing.
    EXPECT_EQ (a.approach (0.0f, 10.0f), 10.0f);
    juce::updateAnimationsFrame (list);
    juce::triggerAnimation (list, 0);
    float shown = 0.0f;
    for (int i = 0; i < 9; ++i)
    {
        // Called before the tick, so progress goes from 0 to 8/9 over the nine calls and each one
        // eases. After the ninth tick it is 1, and the last check gets the exact target.
        shown = a.approach (shown, 10.0f);
        a.tick();
    }
    // Nine frames of e^(-5/9) leave e^(-5) of the distance.
    EXPECT_NEAR (10.0f - shown, 10.0 * std::exp (-5.0), 1e-3);
    EXPECT_EQ (a.approach (shown, 10.0f), 10.0f);
}

TEST (TKVAnimation, IndexPastTheEndThrows)
{
    std::vector<TKVAnimation> list (3);
    // An index equal to the size is the first invalid one; for an empty list that is already 0.
    EXPECT_THROW (juce::triggerAnimation (list, 3), std::out_of_range);
    std::vector<TKVAnimation> empty;
    EXPECT_THROW (juce::triggerAnimation (empty, 0), std::out_of_range);
}
