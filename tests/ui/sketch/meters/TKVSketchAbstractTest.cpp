/*
 * Drives a sketch directly, with no window or host, by handing it packed parameter pairs and
 * calling the steps a host would. The mirror tests follow a pair from the shared atomic array
 * through syncParameters into the normalised, plain and eased values, with an animation tick
 * ending each frame. The remaining tests cover the time budget, a throwing element, the setters,
 * the pane and denormals. The sync must come before the tick, because the sync sees a change and
 * starts its easing.
 */
#include "ui/sketch/meters/TKVSketchAbstract.h"

#include "product/range/TKVParameterRange.h"
#include "ui/sketch/meters/TKVStandInSketch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <thread>

namespace
{
using Pairs = std::array<std::atomic<uint64_t>, TKVSketchAbstract::numParameters>;

TKVStandInSketch makeSketch()
{
    return TKVStandInSketch ({ 692, 482, false }, {}, nullptr);
}

void setPair (Pairs& pairs, int i, float newest, float before)
{
    // Both values travel in one 64-bit word, so a single store publishes them together and a
    // reader can't pair a new value with an old partner.
    pairs[(size_t) i].store (TKVSketchAbstract::packPair (newest, before));
}

// One frame as the host runs it: mirror, then the animation tick.
void frame (TKVSketchAbstract& s, Pairs& pairs, bool changed)
{
    s.syncParameters (changed, pairs);
    s.parameterAnimation.tick();
}

struct Mirror
{
    // Every pair is written before the first sync, so each stored value starts at 0.5. That first
    // sync takes values without easing, and using it up here leaves the tests with later changes
    // only.
    Mirror()
    {
        for (int i = 0; i < 12; ++i)
            setPair (pairs, i, 0.5f, 0.5f);
        frame (sketch, pairs, false); // first sync
    }
    TKVStandInSketch sketch = makeSketch();
    Pairs pairs;
};

// Mirror stays a plain struct beside the fixture so that a test can also build a fresh one for
// each case in a loop.
struct MirrorFixture : testing::Test, Mirror
{
};
} // namespace

// The older half of each pair is 0.9, unlike the newest value, so an ordinary sync would report a
// direction. The first one must ignore it and raise changed alone, even though it is called with
// false.
TEST (SketchMirror, FirstSyncTakesEveryValueWithoutEasing)
{
    auto sketch = makeSketch();
    Pairs pairs;
    for (int i = 0; i < 12; ++i)
        setPair (pairs, i, 0.1f * (float) (i % 10), 0.9f);
    sketch.syncParameters (false, pairs);
    for (int i = 0; i < 12; ++i)
    {
        const auto u = (size_t) i;
        EXPECT_EQ (sketch.normalisedValues[u], 0.1f * (float) (i % 10));
        EXPECT_EQ (sketch.easedValues[u], sketch.normalisedValues[u]);
        // The view holds the plain value: the normalised one converted to the parameter's range
        // and then snapped to a legal step.
        EXPECT_FLOAT_EQ (*sketch.parameterViews[0][u].value,
                         snapToLegalValue ((uint32_t) i, convertFrom0to1 ((uint32_t) i, sketch.normalisedValues[u])));
        EXPECT_TRUE (*sketch.parameterViews[0][u].changed);
        EXPECT_TRUE (*sketch.parameterViews[1][u].changed);
        EXPECT_FALSE (sketch.increased[u] || sketch.decreased[u]);
    }
}

TEST_F (MirrorFixture, ChangeFlagsFollowThePairs)
{
    struct Case
    {
        float newest, before;
        bool changed, increased, decreased;
        float value;
    };
    // The stored value is 0.5 in every case, and the direction comes from two steps: stored to
    // before, then before to newest. With 0.5 after 0.8 the path is 0.5, 0.8, 0.5, so both flags
    // rise though the value ends where it began.
    const Case cases[] = {
        { 0.5f, 0.5f, false, false, false, 0.5f }, // nothing new
        { 0.7f, 0.5f, true, true, false, 0.7f }, // up
        { 0.2f, 0.5f, true, false, true, 0.2f }, // down
        { 0.5f, 0.8f, true, true, true, 0.5f }, // a change and its reversal in one poll
        { 0.7f, 0.6f, true, true, false, 0.7f }, // two steps up seen at once
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.newest << " after " << c.before);
        Mirror f;
        setPair (f.pairs, 3, c.newest, c.before);
        f.sketch.syncParameters (true, f.pairs);
        EXPECT_EQ (f.sketch.changed[3], c.changed);
        EXPECT_EQ (f.sketch.increased[3], c.increased);
        EXPECT_EQ (f.sketch.decreased[3], c.decreased);
        EXPECT_EQ (f.sketch.increasedCopy[3], c.increased);
        EXPECT_EQ (f.sketch.decreasedCopy[3], c.decreased);
        EXPECT_EQ (f.sketch.normalisedValues[3], c.value);
        // Only pair 3 was written. The true passed to the sync covers the whole array, so the
        // other flags must come from their own pairs.
        for (size_t u = 0; u < 12; ++u)
            if (u != 3)
            {
                EXPECT_FALSE (f.sketch.changed[u] || f.sketch.increased[u] || f.sketch.decreased[u]) << u;
            }
        // The pair is consumed: the next frame sees no change.
        EXPECT_EQ (TKVSketchAbstract::pairBefore (f.pairs[3].load()), c.newest);
        // The second sync is told of a change again, but the pair now holds the newest value twice
        // and matches the stored one, so no flag rises.
        f.sketch.parameterAnimation.tick();
        f.sketch.syncParameters (true, f.pairs);
        EXPECT_FALSE (f.sketch.changed[3]);
    }
}

// The first sync took the values at once (above); every change after it
// eases and reaches the exact value six frames after the change frame.
TEST_F (MirrorFixture, ChangesEaseAndArriveInSixFrames)
{
    setPair (pairs, 0, 0.8f, 0.5f);
    frame (sketch, pairs, true);
    // Eight more frames outlast the six an ease needs, so the next change starts from exactly 0.8
    // at rest.
    for (int i = 0; i < 8; ++i)
        frame (sketch, pairs, false);
    ASSERT_EQ (sketch.easedValues[0], 0.8f);

    setPair (pairs, 0, 0.2f, 0.8f);
    sketch.syncParameters (true, pairs);
    // The sync itself already takes the first step, so the eased value lies strictly between 0.8
    // and 0.2 before any tick.
    float previous = sketch.easedValues[0];
    EXPECT_GT (previous, 0.2f);
    EXPECT_LT (previous, 0.8f);
    EXPECT_TRUE (sketch.easedChanged[0]);
    EXPECT_FALSE (sketch.easedChanged[1]);
    sketch.parameterAnimation.tick();
    int frames = 1;
    // Comparing floats exactly works because the ease ends on the target itself. The limit of 20
    // keeps an ease that never arrives from hanging the test.
    while (sketch.easedValues[0] != 0.2f && frames < 20)
    {
        sketch.syncParameters (false, pairs);
        sketch.parameterAnimation.tick();
        // A falling ease may pause but must not turn back up.
        EXPECT_LE (sketch.easedValues[0], previous);
        previous = sketch.easedValues[0];
        ++frames;
    }
    EXPECT_EQ (frames, 7); // the change frame and six more
    EXPECT_FLOAT_EQ (sketch.easedPlainValues[0], sketch.plainValues[0]);
}

TEST_F (MirrorFixture, APairWrittenDuringTheSyncStaysForTheNextFrame)
{
    // The CAS replaces only the pair it read: a newer one is kept.
    setPair (pairs, 2, 0.9f, 0.5f);
    uint64_t seen = pairs[2].load();
    setPair (pairs, 2, 0.1f, 0.9f); // the message thread writes again
    // The exchange expects 0.9 after 0.5 but finds 0.1 after 0.9, so it fails and leaves the newer
    // pair in place.
    EXPECT_FALSE (pairs[2].compare_exchange_strong (seen, TKVSketchAbstract::packPair (0.9f, 0.9f)));
    // The stored value is still 0.5, so the path is 0.5, 0.9, 0.1. The peak is not lost: it shows
    // as an increase beside the decrease.
    sketch.syncParameters (true, pairs);
    EXPECT_EQ (sketch.normalisedValues[2], 0.1f);
    EXPECT_TRUE (sketch.increased[2] && sketch.decreased[2]);
}

TEST (SketchBudget, SlowElementIsSkippedUntilItsAverageDecays)
{
    TKVStandInSketch::Bar bar;
    int draws = 0;
    const auto slow = [&] {
        ++draws;
        std::this_thread::sleep_for (std::chrono::milliseconds (30));
    };
    EXPECT_TRUE (TKVSketchAbstract::drawWithinBudget (bar, slow));
    EXPECT_GE (bar.renderTimeAverage, TKVSketchAbstract::renderBudgetMs);
    int expectedSkips = 0;
    // The expected count starts from the measured average, not from 30 ms, because a busy machine
    // may sleep longer. Each skipped call multiplies the average by the decay until it falls below
    // the budget.
    for (float a = bar.renderTimeAverage; ! (a < TKVSketchAbstract::renderBudgetMs); a *= bar.renderTimeDecay)
        ++expectedSkips;
    EXPECT_GE (expectedSkips, 2);
    int skipped = 0;
    // A refused call returns false without running the callback, so draws ends at 2: the slow draw
    // and the one that ends the loop. The cap stops an element that never recovers.
    while (! TKVSketchAbstract::drawWithinBudget (bar, [&] { ++draws; }) && skipped < 100)
        ++skipped;
    EXPECT_EQ (draws, 2);
    EXPECT_EQ (skipped, expectedSkips);
    EXPECT_FALSE (bar.needsFullRedraw);
}

TEST (SketchFailures, AThrowingElementStaysOutWhileTheOtherDraws)
{
    auto sketch = makeSketch();
    sketch.renderFrame (1.0f, true);
    ASSERT_EQ (sketch.visibleElements.size(), 2u);
    // The references go through elements, which keeps its entries, so they stay valid once the bar
    // leaves visibleElements.
    auto& bar = *sketch.elements[0];
    auto& pad = *sketch.elements[1];
    EXPECT_FALSE (sketch.drawElementGuarded (bar, [] { throw std::runtime_error ("broken"); }));
    EXPECT_TRUE (sketch.drawElementGuarded (pad, [] {}));
    EXPECT_EQ (sketch.failedElements, std::set<int32_t> { bar.elementId });
    // The failure is recorded when the draw throws, but the element leaves the visible list only
    // when the next frame rebuilds it.
    sketch.renderFrame (1.0f, false);
    ASSERT_EQ (sketch.visibleElements.size(), 1u);
    EXPECT_EQ (sketch.visibleElements[0].get(), &pad);
    EXPECT_FALSE (bar.visible);
}

TEST (SketchSetters, BroadcastsReachEveryElement)
{
    auto sketch = makeSketch();
    // Cleared first, so that a raised flag afterwards can only come from the setter.
    for (auto& e : sketch.elements)
        e->needsFullRedraw = false;
    sketch.setDarkMode (1);
    for (auto& e : sketch.elements)
    {
        EXPECT_EQ (e->darkMode, ! e->keepsLightStyle) << e->elementId;
        EXPECT_TRUE (e->needsFullRedraw);
    }

    // Metering on resets every element first.
    auto& bar = static_cast<TKVStandInSketch::Bar&> (*sketch.elements[0]);
    // A value other than the resting 1.0 makes the reset visible: switching metering off keeps
    // 0.25, switching it on restores 1.0.
    bar.gain = 0.25f;
    sketch.setMeteringEnabled (false);
    EXPECT_EQ (bar.gain, 0.25f);
    sketch.setMeteringEnabled (true);
    EXPECT_EQ (bar.gain, 1.0f);
    EXPECT_TRUE (bar.meteringEnabled);

    // One true entry is enough to highlight the bar although its first entry is false. The pad has
    // no entry and stays unlit.
    sketch.applyHighlights ({ { bar.elementId, { { 0, false }, { 1, true } } } });
    EXPECT_TRUE (bar.externallyHighlighted);
    EXPECT_FALSE (sketch.elements[1]->externallyHighlighted);
}

TEST (SketchFrame, AdvancedPaneElementsShowOnlyWithThePane)
{
    struct Soft : QMRSketch
    {
        Soft() : QMRSketch (softClipMeterId, {}) {}
        void visibilityChanged() override { ++changes; }
        int changes = 0;
    };
    auto sketch = makeSketch();
    auto soft = std::make_shared<Soft>();
    sketch.elements.push_back (soft);
    sketch.renderFrame (1.0f, true);
    EXPECT_EQ (sketch.visibleElements.size(), 2u);
    // The element was hidden from the start, so being left out is no change and brings no call.
    // Opening the pane brings exactly one.
    EXPECT_EQ (soft->changes, 0);
    sketch.advancedPaneOpen = true;
    sketch.renderFrame (1.0f, false);
    EXPECT_EQ (sketch.visibleElements.size(), 3u);
    EXPECT_EQ (soft->changes, 1);
    EXPECT_TRUE (soft->visible);
}

TEST (SketchFrame, DenormalsAreFlushedDuringTheFrameOnly)
{
    struct Probe : TKVStandInSketch
    {
        Probe() : TKVStandInSketch ({ 692, 482, false }, {}, nullptr) {}
        void frameAdvanced (float) override
        {
            // The product, about 1e-41, is below the smallest normal float, so it becomes zero
            // only while flushing is on. The volatile keeps it from being computed at compile
            // time.
            volatile float tiny = 1e-38f;
            flushed = tiny * 1e-3f == 0.0f;
        }
        bool flushed = false;
    };
    Probe p;
    p.renderFrame (1.0f, true);
    EXPECT_TRUE (p.flushed);
    // The same product on the same thread must be nonzero again, which shows that the frame
    // restored the floating-point mode.
    volatile float tiny = 1e-38f;
    EXPECT_NE (tiny * 1e-3f, 0.0f);
}
