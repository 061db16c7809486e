// The control base: construction, visibility, hit tests, drag mapping,
// steps, snapping, the inactive rules, taps, label offsets, focus and the
// meta components.
#include "product/range/TKVParameterRange.h"
#include "tests/ui/toolkit/ControlTestSupport.h"
#include "ui/toolkit/base/TKVMetaComponent.h"
#include "ui/toolkit/drawing/TKVHelpers.h"

#include <cmath>
#include <limits>
#include <stdexcept>

using namespace juce;
using controltest::ControlFixture;
using controltest::makeParameter;
using controltest::Recorder;

namespace
{
TKVControlDescription row (uint32_t index)
{
    return TKVControlDescription::forIndex (index);
}
} // namespace

TEST_F (ControlFixture, AnIndexAboveElevenThrows)
{
    auto p = makeParameter (1);
    // Both ways of constructing a control are checked, by index and by description. A
    // description's index counts even though the rest of it is a valid row, and a negative one is
    // refused as well.
    EXPECT_THROW (TKVBlankControl (*p, 12u), std::out_of_range);
    auto synthetic = row (1);
    synthetic.index = 12;
    EXPECT_THROW (TKVBlankControl (*p, synthetic), std::out_of_range);
    synthetic.index = -1;
    EXPECT_THROW (TKVBlankControl (*p, synthetic), std::out_of_range);
}

TEST_F (ControlFixture, APainterWithTooFewAnimationsThrows)
{
    auto control = make (row (2));
    // Six animations are the least a painter accepts. The control's own painter has seven.
    EXPECT_THROW (TKVControl::Painter (*control, 5, control->description, 0.0f), std::out_of_range);
    EXPECT_NO_THROW (TKVControl::Painter (*control, 6, control->description, 0.0f));
}

TEST_F (ControlFixture, AFreshControlIsSettled)
{
    auto control = make (row (2));
    const auto& animations = control->getPainter()->animations;
    ASSERT_EQ (animations.size(), 7u);
    // Progress 1 means finished, so a new control does not play its fades when it first appears.
    for (size_t i = 0; i < animations.size(); ++i)
        EXPECT_EQ (TKVHelpers::getAnimationProgress (animations, i), 1.0f) << "animation " << i;
    // An index equal to the number of animations is refused instead of reading past the end.
    EXPECT_THROW (TKVHelpers::getAnimationProgress (animations, 7), std::out_of_range);
    EXPECT_FLOAT_EQ (animations[TKVControl::tapAnimation].duration.load(), 90.0f);
    EXPECT_FLOAT_EQ (animations[TKVControl::hoverAnimation].duration.load(), 500.0f);
    EXPECT_EQ (control->getKeptText(), "Comp");
    EXPECT_TRUE (control->getWantsKeyboardFocus());
    // After the first frame a trigger animates from the start.
    triggerAnimation (control->getPainter()->animations, TKVControl::hoverAnimation);
    EXPECT_EQ (animations[TKVControl::hoverAnimation].progress.load(), 0.0f);
}

TEST_F (ControlFixture, VisibilityFollowsTheRequestAndTheHiddenFlag)
{
    // The control is visible when it is requested and the parameter is not hidden. The request is
    // remembered in visibleSetting even while the flag suppresses it.
    struct Case
    {
        bool request, hidden, visible;
    } cases[] = { { true, false, true }, { true, true, false }, { false, false, false }, { false, true, false } };
    for (const auto& c : cases)
    {
        auto control = make (row (3));
        parameter->mHidden = c.hidden;
        control->setVisible (c.request);
        EXPECT_EQ (control->isVisible(), c.visible) << c.request << c.hidden;
        // The editor re-applies the stored request when the flag flips.
        parameter->mHidden = ! c.hidden;
        control->setVisible (control->visibleSetting);
        // The flag has been flipped by now, so the control must be visible exactly where c.hidden
        // was true. In the second case it comes back although the first setVisible (true) had no
        // visible effect.
        EXPECT_EQ (control->isVisible(), c.request && c.hidden) << c.request << c.hidden;
    }
}

TEST_F (ControlFixture, HitTestLeavesOutExcludedRectanglesWithTheirEdges)
{
    auto synthetic = row (1);
    // The first rectangle covers 10 to 15 both ways including 15, so 16 is the first column that
    // hits again. The other two have no width or no height and exclude nothing, not even the
    // points on their line.
    synthetic.excludedRects = { { 10, 10, 5, 5 }, { 30, 30, 0, 8 }, { 30, 50, 8, 0 } };
    auto control = make (synthetic);
    struct Case
    {
        int x, y;
        bool hit;
    } cases[] = { { 10, 10, false }, { 15, 15, false }, { 12, 15, false }, { 16, 12, true }, { 9, 10, true },
                  { 12, 16, true },  { 30, 30, true },  { 30, 34, true },  { 34, 50, true } };
    for (const auto& c : cases)
        EXPECT_EQ (control->hitTest (c.x, c.y), c.hit) << c.x << ", " << c.y;
}

TEST_F (ControlFixture, TheActiveAreaHoldsItsLeftAndTopEdgesOnly)
{
    auto control = make (row (1)); // active rectangle 0, 97, 46, 204
    // The area is half open, unlike the excluded rectangles: x from 0 up to but not including 46,
    // y from 97 up to but not including 97 + 204 = 301.
    struct Case
    {
        float x, y;
        bool inside;
    } cases[] = { { 0, 97, true },    { 45.9f, 300.9f, true }, { 46, 100, false },
                  { 10, 301, false }, { -0.1f, 100, false },   { 10, 96.9f, false } };
    for (const auto& c : cases)
        EXPECT_EQ (control->isInActiveArea ({ c.x, c.y }), c.inside) << c.x << ", " << c.y;
}

TEST_F (ControlFixture, DragMapsPixelsToTheNormalisedValue)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The move is divided by the active area's extent along the drag axis and added to the start:
    // up 102 of 204 pixels gives 0.5 + 0.5 = 1. Inverted controls grow downwards. Results are
    // clamped, so 0.2 + 69 / 46 = 1.7 becomes 1. With no extent a move goes to the end it points
    // to, and no move at all is not-a-number, which counts as 0 before the inversion and so as 1
    // after it.
    struct Case
    {
        const char* what;
        bool horizontal, inverted;
        float width, height, start, dx, dy, expected;
    } cases[] = {
        { "up half the height", false, false, 46, 204, 0.5f, 0, -102, 1.0f },
        { "down a quarter", false, false, 46, 204, 0.5f, 0, 51, 0.25f },
        { "inverted, no move", false, true, 46, 204, 0.0f, 0, 0, 0.0f },
        { "inverted, down the full height", false, true, 46, 204, 0.0f, 0, 204, 1.0f },
        { "horizontal, one and a half widths", true, false, 46, 204, 0.2f, 69, 0, 1.0f },
        { "horizontal, left", true, false, 40, 20, 0.5f, -10, 0, 0.25f },
        { "horizontal ignores dy", true, false, 40, 20, 0.5f, 0, -100, 0.5f },
        { "not-a-number", false, false, 46, 204, 0.5f, nan, nan, 0.0f },
        { "zero width, right", true, false, 0, 20, 0.5f, 5, 0, 1.0f },
        { "zero width, left", true, false, 0, 20, 0.5f, -5, 0, 0.0f },
        { "zero width, no move", true, false, 0, 20, 0.5f, 0, 0, 0.0f },
        { "zero height, inverted, no move", false, true, 46, 0, 0.5f, 0, 0, 1.0f },
    };
    for (const auto& c : cases)
    {
        auto synthetic = row (1);
        synthetic.horizontal = c.horizontal;
        synthetic.inverted = c.inverted;
        synthetic.activeRect = { 0, 0, c.width, c.height };
        auto control = make (synthetic);
        // Granularity 0 leaves the value unsnapped, so the plain mapping can be checked. The
        // returned value and the one stored in the parameter must agree.
        const float set = control->getValueForDrag (c.start, { c.dx, c.dy }, 0);
        EXPECT_FLOAT_EQ (set, c.expected) << c.what;
        EXPECT_FLOAT_EQ (parameter->getValue(), c.expected) << c.what;
    }
}

TEST_F (ControlFixture, OffsetByStepsAddsWholeFineSteps)
{
    // The fine step differs by row: 0.1 in row 1, so 15 and three steps give 15.3, and 1 in row 2,
    // so 100 and seven steps give 107.
    struct Case
    {
        uint32_t index;
        float value;
        int count;
        float expected;
    } cases[] = { { 1, 0.3f, 0, 0.3f }, { 1, 15.0f, 3, 15.3f },     { 1, 15.0f, -5, 14.5f },
                  { 2, 100, 7, 107 },   { 2, 100.25f, 0, 100.25f }, { 1, 29.9f, 1, 30.0f } };
    for (const auto& c : cases)
    {
        auto control = make (row (c.index));
        const float got = control->offsetBySteps (c.value, c.count);
        // A count of 0 must return the very same number, even one between two steps such as
        // 100.25, hence the exact comparison. Real steps are compared with float tolerance.
        if (c.count == 0)
            EXPECT_EQ (got, c.value);
        else
            EXPECT_FLOAT_EQ (got, c.expected) << c.index << " " << c.value << " " << c.count;
    }
}

TEST_F (ControlFixture, CoarseGranularitySnapsToTheNearestStop)
{
    struct Case
    {
        std::vector<float> stops;
        int granularity;
        // Granularity 2 applies the stops. 126 goes to 130 and from there to 140, which is 10 away
        // against 30 to the stop at 100. 120 is 20 from both and goes to the lower one. Values
        // beyond the outer stops end on those, and without stops the coarse step alone turns 123
        // into 120. Granularities 0 and 1 ignore the stops.
        float real, expected;
    } cases[] = {
        // Snapped to the coarse step (10) first, then to a stop.
        { { 60, 100, 140 }, 2, 110, 100 },
        { { 60, 100, 140 }, 2, 120, 100 },
        { { 60, 100, 140 }, 2, 126, 140 },
        { { 60, 100, 140 }, 2, 50, 60 },
        { { 60, 100, 140 }, 2, 190, 140 },
        { { 60, 100, 140 }, 0, 123, 123 },
        { { 60, 100, 140 }, 1, 123, 123 },
        { {}, 2, 123, 120 },
        { {}, 0, 123, 123 },
    };
    for (const auto& c : cases)
    {
        auto synthetic = row (2);
        synthetic.coarseStops = c.stops;
        auto control = make (synthetic);
        // The method takes a normalised value and returns the normalised value it set, while the
        // cases are written in real units, hence the conversions on both sides.
        const float set = control->setNormalisedWithGranularity (convertTo0to1 (2, c.real), c.granularity);
        EXPECT_FLOAT_EQ (parameter->getRealValue(), c.expected) << c.real << " g" << c.granularity;
        EXPECT_FLOAT_EQ (set, convertTo0to1 (2, c.expected));
    }

    // The middle of row 1's range is zero. Snapping can produce a negative zero, which compares
    // equal to zero, so the sign bit is looked at separately.
    auto control = make (row (1));
    const float zero = control->setNormalisedWithGranularity (0.5f, 1);
    EXPECT_FLOAT_EQ (zero, 0.5f);
    EXPECT_FALSE (std::signbit (parameter->getRealValue()));
}

TEST_F (ControlFixture, InactiveRulesWithAndWithoutLinks)
{
    // Without links one deactivating flag is enough. With links the control needs at least one
    // linked parameter that is active and not deactivated itself. Entry 0 and the control's own
    // entry, 3 here, make it inactive in spite of a working link, while an entry that is not
    // linked, such as 7, does not matter.
    struct Case
    {
        const char* what;
        int throughLinks;
        std::vector<std::pair<uint32_t, bool>> links;
        std::vector<unsigned> deactivated;
        bool inactive;
    } cases[] = {
        { "no flags", 0, {}, {}, false },
        { "any flag", 0, {}, { 7 }, true },
        { "links, none listed", 1, {}, {}, true },
        { "links, one active", 1, { { 4, true } }, {}, false },
        { "links, its flag clear", 1, { { 4, false } }, {}, true },
        { "links, the linked one deactivated", 1, { { 4, true } }, { 4 }, true },
        { "links, one of two deactivated", 1, { { 4, true }, { 5, true } }, { 4 }, false },
        { "links, entry 0", 1, { { 4, true } }, { 0 }, true },
        { "links, its own entry", 1, { { 4, true } }, { 3 }, true },
        { "links, another entry", 1, { { 4, true } }, { 7 }, false },
    };
    for (const auto& c : cases)
    {
        auto synthetic = row (3);
        synthetic.inactiveThroughLinks = c.throughLinks;
        auto control = make (synthetic);
        for (const auto& [i, flag] : c.links)
            control->linkedParameters[i].store (flag);
        for (const unsigned i : c.deactivated)
            control->deactivatedBy[i].store (true);
        // A first frame is run and the running flag cleared, so that what the flag says afterwards
        // is the doing of updateInactiveState alone.
        control->updateFrame (true);
        auto& fade = control->getPainter()->animations[TKVControl::inactiveAnimation];
        fade.running.store (false);
        control->updateInactiveState();
        EXPECT_EQ (control->inactive.load(), c.inactive) << c.what;
        EXPECT_EQ (fade.running.load(), c.inactive) << c.what << ": a change starts the fade";
    }
}

TEST_F (ControlFixture, LinkingIndicesAreTheRowsThatListTheControl)
{
    // The lookup is passed in, so the test decides which rows list which controls. Rows 2 and 9
    // list both 5 and 3, row 4 lists 7.
    const auto rowOf = [] (uint32_t i) {
        auto r = TKVControlDescription::forIndex (i);
        if (i == 2 || i == 9)
            r.linkedIndices = { 5, 3 };
        if (i == 4)
            r.linkedIndices = { 7 };
        return r;
    };
    // This is the reverse of what the rows store: given a control, it finds the rows that name it,
    // in ascending order and wherever in their lists it stands. A control that is not listed gives
    // an empty result.
    EXPECT_EQ (TKVControl::findLinkingIndices (3, rowOf), (std::vector<uint32_t> { 2, 9 }));
    EXPECT_EQ (TKVControl::findLinkingIndices (7, rowOf), (std::vector<uint32_t> { 4 }));
    EXPECT_TRUE (TKVControl::findLinkingIndices (0, rowOf).empty());
}

TEST_F (ControlFixture, TapTimingSetsTheValueFromTheInterval)
{
    struct Tap
    {
        int source;
        double ms;
    };
    struct Case
    {
        const char* what;
        int unitCode;
        float tapBase;
        std::vector<Tap> taps;
        // With unit 8 the value is the base times the interval in seconds: 100 * 0.6 = 60. With
        // unit 5 it is the base divided by it: 30 / 0.5 = 60. The pause from 600 to 3100 ms is
        // longer than the 2.4 s allowed here, so that tap starts afresh and leaves 60 in place;
        // the next one, 700 ms later, gives 70.
        float expected; // real value afterwards
    } cases[] = {
        { "second tap sets the interval", 8, 100, { { 1, 0 }, { 1, 600 } }, 60 },
        { "steady taps keep it", 8, 100, { { 1, 0 }, { 1, 600 }, { 1, 1200 }, { 1, 1800 } }, 60 },
        { "a long pause restarts without a change", 8, 100, { { 1, 0 }, { 1, 600 }, { 1, 3100 } }, 60 },
        { "after a restart the next interval counts", 8, 100, { { 1, 0 }, { 1, 600 }, { 1, 3100 }, { 1, 3800 } }, 70 },
        { "two sources form no interval", 8, 100, { { 1, 0 }, { 2, 600 } }, 100 },
        { "a time going back restarts", 8, 100, { { 1, 1000 }, { 1, 900 } }, 100 },
        { "a first tap changes nothing", 8, 100, { { 1, 0 } }, 100 },
        { "hertz: base over the interval", 5, 30, { { 1, 0 }, { 1, 500 } }, 60 },
        { "other units set nothing", 2, 100, { { 1, 0 }, { 1, 600 } }, 100 },
    };
    for (const auto& c : cases)
    {
        auto synthetic = row (2); // Comp, 50 .. 200, default 100
        synthetic.unitCode = TKVUnitCode (c.unitCode);
        synthetic.tapBase = c.tapBase;
        TKVControl::Options options;
        options.tapEnabled = true;
        auto control = make (synthetic, options);
        for (const auto& t : c.taps)
            control->tap (t.source, t.ms);
        EXPECT_FLOAT_EQ (parameter->getRealValue(), c.expected) << c.what;
        // Tapping must not leave a gesture open, also where a tap changed nothing.
        EXPECT_FALSE (parameter->isInGesture()) << c.what;
    }
}

TEST_F (ControlFixture, TheTapWindowFollowsTheUnit)
{
    // The window is 1.2 times the longest interval the range can need, capped at 5 s. For unit 8
    // with base 100 the top value 200 takes 2 s, which gives 2.4. For unit 5 with base 30 the
    // lowest value 50 takes 0.6 s, which gives 0.72. Base 10 would need 20 s and meets the cap.
    struct Case
    {
        int unitCode;
        float tapBase;
        double maximum;
    } cases[] = { { 8, 100, 2.4 }, { 5, 30, 0.72 }, { 6, 300, 5.0 }, { 0, 1, 5.0 }, { 8, 10, 5.0 } };
    for (const auto& c : cases)
    {
        auto synthetic = row (2);
        synthetic.unitCode = TKVUnitCode (c.unitCode);
        synthetic.tapBase = c.tapBase;
        TKVControl::Options options;
        options.tapEnabled = true;
        auto control = make (synthetic, options);
        ASSERT_NE (control->tapRecord, nullptr);
        EXPECT_NEAR (control->tapRecord->maximumInterval, c.maximum, 1e-9) << c.unitCode << " " << c.tapBase;
    }
    // Without the tap option there is no record at all, so code that reads tapRecord has to allow
    // for null.
    EXPECT_EQ (make (row (2))->tapRecord, nullptr);
}

TEST_F (ControlFixture, ALanguageWithoutALabelOffsetHasNone)
{
    auto synthetic = row (1);
    // An offset holds the vertical part first and the horizontal part second: 3, -2 becomes a
    // translation by -2 across and 3 down.
    synthetic.labelOffsets = { { "ar", { 3.0f, -2.0f } }, { "ja", { 0.0f, 4.0f } } };
    auto control = make (synthetic);
    TKVControl::DisplaySettings settings;
    settings.language = TKVLanguage::Arabic;
    control->setDisplaySettings (settings);
    EXPECT_EQ (control->getTransform(), AffineTransform::translation (-2.0f, 3.0f));
    settings.language = TKVLanguage::Japanese;
    control->setDisplaySettings (settings);
    EXPECT_EQ (control->getTransform(), AffineTransform::translation (4.0f, 0.0f));
    // Hebrew is not in the list. Setting it last shows that the offset of the previous language is
    // removed and does not linger.
    settings.language = TKVLanguage::Hebrew;
    control->setDisplaySettings (settings);
    EXPECT_TRUE (control->getTransform().isIdentity());
}

TEST_F (ControlFixture, DisplaySettingsReachThePainterAndClearHover)
{
    auto control = make (row (4));
    // Set by hand, so that the change of settings has a hover to clear.
    control->getPainter()->writeData()->hovered = true;
    TKVControl::DisplaySettings settings { TKVLanguage::Hebrew, 1, false };
    control->setDisplaySettings (settings);
    const auto& staged = control->getPainter()->stagingData();
    EXPECT_EQ (staged.language, TKVLanguage::Hebrew);
    EXPECT_EQ (staged.theme, 1);
    EXPECT_EQ (staged.hoverMarkers, 0);
    EXPECT_FALSE (staged.hovered);
    // The text is marked for a rebuild and the control for an update, since language and theme
    // affect what the text looks like.
    EXPECT_TRUE (control->textDirty.load());
    EXPECT_TRUE (control->needsUpdate.load());
}

TEST_F (ControlFixture, LosingFocusEndsEveryKeyboardGesture)
{
    auto control = make (row (5));
    Recorder recorder;
    parameter->addListener (&recorder);
    // The two held keys share one gesture of the parameter: the listener hears one begin and one
    // end, although two key gestures are counted.
    control->beginKeyGesture(); // left arrow held
    control->beginKeyGesture(); // up arrow held
    EXPECT_TRUE (parameter->isInGesture());
    control->focusLost (Component::focusChangedDirectly);
    EXPECT_FALSE (parameter->isInGesture());
    EXPECT_EQ (control->getHeldKeyGestures(), 0);
    EXPECT_EQ (recorder.begins, 1);
    EXPECT_EQ (recorder.ends, 1);
    // A mouse gesture of the same parameter is left alone.
    parameter->beginGesture (TKVControl::mouseSource);
    control->beginKeyGesture();
    control->focusLost (Component::focusChangedDirectly);
    EXPECT_TRUE (parameter->isInGesture());
    parameter->endGesture (TKVControl::mouseSource);
    // The recorder is a local and the parameter belongs to the fixture, so it has to be removed
    // before it goes out of scope.
    parameter->removeListener (&recorder);
}

TEST_F (ControlFixture, LosingFocusForgetsTheTapSequence)
{
    auto synthetic = row (2);
    synthetic.unitCode = TKVUnitCode::milliseconds;
    synthetic.tapBase = 100;
    TKVControl::Options options;
    options.tapEnabled = true;
    auto control = make (synthetic, options);
    control->tap (1, 0);
    control->focusLost (Component::focusChangedDirectly);
    // Had the tap at 0 been remembered, these 600 ms would have set 60.
    control->tap (1, 600); // the first tap of a new sequence
    EXPECT_FLOAT_EQ (parameter->getRealValue(), 100.0f);
    // The window length survives, so losing the focus resets the sequence without dropping the
    // record or its limits.
    EXPECT_DOUBLE_EQ (control->tapRecord->maximumInterval, 2.4);
}

TEST_F (ControlFixture, KeysAreNotTakenWhileItsMenuIsOpen)
{
    auto control = make (row (6));
    Component other;
    EXPECT_TRUE (control->isKeyTarget (control.get()));
    EXPECT_FALSE (control->isKeyTarget (&other));
    // An open menu takes precedence over the focus: the same component that was accepted above is
    // now refused.
    control->menuOpen = true;
    EXPECT_FALSE (control->isKeyTarget (control.get()));
}

TEST_F (ControlFixture, EnablementAndLockFlagsReachThePainter)
{
    struct Case
    {
        uint32_t index;
        int momentary;
        // Two things each rule the lock display out: being row 0, and being momentary.
        bool showsLock;
    } cases[] = { { 0, 0, false }, { 1, 0, true }, { 1, 1, false } };
    for (const auto& c : cases)
    {
        auto synthetic = row (c.index);
        synthetic.momentary = c.momentary;
        auto control = make (synthetic);
        EXPECT_EQ (control->getPainter()->stagingData().showsLock, c.showsLock) << c.index << " " << c.momentary;
    }

    auto control = make (row (2));
    // The flag is changed directly on the parameter, so refreshEnabled has to be called for the
    // control to pick it up. It records the state in the control's own entry, 2 for this row, and
    // that entry makes the control inactive; enabling it again must undo this.
    parameter->mEnabled = false;
    control->refreshEnabled();
    EXPECT_FALSE (control->isEnabled());
    EXPECT_TRUE (control->deactivatedBy[2].load());
    EXPECT_TRUE (control->inactive.load());
    parameter->mEnabled = true;
    control->refreshEnabled();
    EXPECT_FALSE (control->inactive.load());
}

TEST_F (ControlFixture, TheLearnHighlightStartsItsAnimationOnAChange)
{
    auto control = make (row (2));
    control->updateFrame (true);
    auto& highlight = control->getPainter()->animations[TKVControl::highlightAnimation];
    // Stopped by hand after a first frame, so that a running animation further down can be traced
    // to setMidiLearnHighlight.
    highlight.running = false;
    // The highlight is off already, so setting it to off is no change and must not start anything.
    control->setMidiLearnHighlight (false);
    EXPECT_FALSE (highlight.running.load());
    control->setMidiLearnHighlight (true);
    EXPECT_TRUE (highlight.running.load());
    EXPECT_TRUE (control->getPainter()->stagingData().midiLearnHighlight);
}

TEST_F (ControlFixture, AHiddenControlDoesNoFrameWorkUnlessForced)
{
    auto control = make (row (2));
    control->needsUpdate = true;
    EXPECT_FALSE (control->updateFrame (false)); // not on screen
    // The refused frame leaves the request standing, so the update is still done once the control
    // is on screen.
    EXPECT_TRUE (control->needsUpdate.load());
    EXPECT_TRUE (control->updateFrame (true));
}

//==============================================================================
namespace
{
// A child that answers updateFrame with a fixed result and records its calls. lastForce starts as
// true so that a call with false leaves a trace.
struct FrameCounter : TKVComponent
{
    explicit FrameCounter (bool answer) : result (answer) {}
    bool updateFrame (bool force) override
    {
        ++calls;
        lastForce = force;
        return result;
    }
    bool result;
    int calls = 0;
    bool lastForce = true;
};
} // namespace

TEST_F (ControlFixture, MetaComponentsUpdateEveryChild)
{
    // The result is true if at least one child answers true, and false without children. In the
    // first case a child would answer true, but a hidden parent that is not forced does not ask
    // it.
    struct Case
    {
        bool visible, force;
        std::vector<bool> answers;
        bool result;
        bool childrenCalled;
    } cases[] = {
        { false, false, { true, false }, false, false },
        { false, true, { true, false, true }, true, true },
        { false, true, { false, false }, false, true },
        { false, true, {}, false, true },
    };
    for (const auto& c : cases)
    {
        TKVMetaComponent meta;
        meta.setVisible (c.visible);
        std::vector<std::shared_ptr<FrameCounter>> children;
        for (const bool answer : c.answers)
        {
            children.push_back (std::make_shared<FrameCounter> (answer));
            meta.addChild (children.back(), true);
        }
        EXPECT_EQ (meta.updateFrame (c.force), c.result);
        for (const auto& child : children)
        {
            // The case with answers true, false, true needs one call for each child: stopping at
            // the first true would leave the later ones without their frame.
            EXPECT_EQ (child->calls, c.childrenCalled ? 1 : 0);
            // Force is not handed down. A child called by a forced parent still gets false and
            // decides for itself.
            EXPECT_FALSE (child->lastForce && c.childrenCalled);
        }
    }
}

TEST_F (ControlFixture, MetaComponentsOwnAndLayOutTheirChildren)
{
    struct Sized : TKVComponent
    {
        void resized() override { ++layouts; }
        int layouts = 0;
    };
    auto meta = std::make_unique<TKVMetaComponent>();
    auto inner = std::make_shared<TKVMetaComponent>();
    auto a = std::make_shared<Sized>();
    auto b = std::make_shared<Sized>();
    meta->addChild (a, false);
    meta->addChild (inner, true);
    inner->addChild (b, true);
    // A null child is refused when it is added, not later when the children are walked.
    EXPECT_THROW (meta->addChild (nullptr, true), std::invalid_argument);
    EXPECT_FALSE (a->isVisible());
    EXPECT_TRUE (inner->isVisible());
    EXPECT_EQ (meta->getIndexOfChildComponent (inner.get()), 1);

    const int before = a->layouts;
    // Resizing the parent lays out its direct child exactly once.
    meta->setSize (50, 50);
    EXPECT_EQ (a->layouts, before + 1);

    // All four flags are cleared first, so that the ones found set afterwards come from
    // repaintAll.
    for (auto* s : { static_cast<TKVSkiaComponent*> (meta.get()), static_cast<TKVSkiaComponent*> (inner.get()),
                     static_cast<TKVSkiaComponent*> (a.get()), static_cast<TKVSkiaComponent*> (b.get()) })
        s->getScaffold()->dirty = false;
    meta->repaintAll();
    EXPECT_TRUE (meta->getScaffold()->dirty.load());
    EXPECT_TRUE (inner->getScaffold()->dirty.load());
    EXPECT_TRUE (a->getScaffold()->dirty.load());
    // b is a child of inner, so its flag shows that repaintAll goes down through nested
    // components, and a's that it includes children that are not visible.
    EXPECT_TRUE (b->getScaffold()->dirty.load());

    // With the test's own pointer to a released, the parent is the last owner. The weak pointer
    // expires only if destroying the parent lets go of the child.
    std::weak_ptr<Sized> gone = a;
    a.reset();
    meta.reset();
    EXPECT_TRUE (gone.expired());
}

TEST (ControlColours, ValueColourByKindAndStyle)
{
    // Kinds 0 and 6 take the row's colour, with the theme choosing between its two, unless the
    // style is 10, which gives white. Kind 1 is white even with style 1. Hiding clears the alpha
    // byte and keeps the rest, as in 0x003370CC.
    struct Case
    {
        int kind, style, theme;
        bool hide;
        uint32_t expected;
    } cases[] = {
        { 0, 1, 0, false, 0xFF3370CC },  { 0, 11, 1, false, 0xFF5C8DD6 }, { 6, 1, 0, false, 0xFF3370CC },
        { 6, 9, 0, false, 0xFF3370CC },  { 6, 11, 1, false, 0xFF5C8DD6 }, { 0, 10, 0, false, 0xFFFFFFFF },
        { 6, 10, 0, false, 0xFFFFFFFF }, { 1, 1, 0, false, 0xFFFFFFFF },  { 0, 1, 0, true, 0x003370CC },
        { 0, 10, 0, true, 0x00FFFFFF },
    };
    for (const auto& c : cases)
    {
        auto r = TKVControlDescription::forIndex (4); // colours 0x3370CC and 0x5C8DD6
        r.controlKind = TKVControlKind (c.kind);
        r.styleCode = TKVStyleCode (c.style);
        EXPECT_EQ (TKVHelpers::getValueColour (r, c.theme, c.hide), c.expected) << c.kind << "/" << c.style;
    }
}

TEST_F (ControlFixture, GranularityFromTheModifiersAndThePreference)
{
    using M = ModifierKeys;
    // 0 is unsnapped, 1 fine and 2 coarse. The preference chooses between fine and coarse, and
    // shift swaps the two. Ctrl gives 0 under both preferences, but together with shift it gives
    // 1. The alt key and the mouse button bits make no difference, so the modifiers of a drag can
    // be passed in as they are.
    struct Case
    {
        int modifiers, preference, granularity;
    } cases[] = {
        { 0, 0, 1 },
        { 0, 1, 2 },
        { M::shiftModifier, 0, 2 },
        { M::shiftModifier, 1, 1 },
        { M::ctrlModifier, 0, 0 },
        { M::ctrlModifier, 1, 0 },
        { M::shiftModifier | M::leftButtonModifier, 0, 2 },
        { M::shiftModifier | M::ctrlModifier, 0, 1 },
        { M::altModifier, 1, 2 },
    };
    auto control = make (row (1));
    for (const auto& c : cases)
    {
        control->coarseGranularity = c.preference;
        EXPECT_EQ (control->getGranularity (c.modifiers), c.granularity) << c.modifiers << " " << c.preference;
    }
}
