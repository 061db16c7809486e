// The slider's frame transforms, thumb targets, fine drags and value-text state on product and
// synthetic rows.
#include "product/range/TKVParameterRange.h"
#include "tests/ui/toolkit/ControlTestSupport.h"
#include "ui/toolkit/controls/TKVSlider.h"

#include <gtest/gtest.h>

using namespace juce;

namespace
{
// Input's row with the changes of a case.
TKVControlDescription inputRow()
{
    return TKVControlDescription::forIndex (1);
}

// A horizontal row: control 56 wide, track from 4, 48 wide, at y 10..20.
TKVControlDescription horizontalRow (int style, bool inverted)
{
    auto row = inputRow();
    row.horizontal = true;
    row.inverted = inverted;
    row.styleCode = TKVStyleCode (style);
    // The track's centre line is at y 15, and the track leaves 4 px to the control's edge at both
    // ends (56 - 4 - 48 = 4 on the right). The expected values of the horizontal cases build on
    // these numbers.
    row.activeRect = { 4, 10, 48, 10 };
    row.bounds = { 0, 0, 56, 30 };
    return row;
}

// Runs a slider without a window: a test hands mouse events straight to the handlers and calls
// sync() where the editor would update the frame. makeSlider() replaces the fixture's parameter,
// so parameter belongs to the slider made last.
class SliderFixture : public controltest::ControlFixture
{
protected:
    std::unique_ptr<TKVSlider> makeSlider (const TKVControlDescription& row, int mode = 0)
    {
        parameter = controltest::makeParameter (static_cast<unsigned> (row.index));
        auto s = std::make_unique<TKVSlider> (*parameter, row, mode, row.thumbThickness);
        s->setBounds (row.bounds.withZeroOrigin().getSmallestIntegerContainer());
        return s;
    }

    // The editor's push of the parameter's value.
    static void sync (TKVSlider& s)
    {
        // The new value and the dirty mark go in before the frame update so that this same update
        // takes them up; tests read the thumb rectangle after it.
        s.value.store (s.parameter->getValue());
        s.textDirty.store (true);
        s.updateFrame (true);
    }

    static MouseEvent event (TKVSlider& s, Point<float> p, int modifiers, int64 ms)
    {
        const auto source = Desktop::getInstance().getMainMouseSource();
        // The position also serves as the press position, so the distance from the drag's start
        // that the event itself reports is zero. A drag can thus move the value only by what the
        // slider remembers from mouseDown.
        return MouseEvent (source, p, ModifierKeys (modifiers | ModifierKeys::leftButtonModifier), 0.5f, 0.0f, 0.0f,
                           0.0f, 0.0f, &s, &s, Time (ms), p, Time (ms), 1, false);
    }
};
} // namespace

TEST_F (SliderFixture, FrameTransformsByModeAndStyle)
{
    struct Case
    {
        const char* name;
        TKVControlDescription row;
        int mode;
        bool rangeOffset;
        Point<float> from; // a point in the slider frame
        Point<float> to; // where it lands in the control
    };
    const Rectangle<float> r { -7, 90, 14, 14 };
    auto textLine = inputRow();
    textLine.styleCode = TKVStyleCode::textLine;
    // Mode 0 is a plain slider, 1 the lower and 2 the upper thumb of a range. The upper thumb
    // moves down by 5.5 + 5 + 14 / 12 = 11.667; the lower one mirrors this from the height 315,
    // which gives 303.333.
    const Case cases[] = {
        { "vertical style 10: track centre x", inputRow(), 0, true, { 0, 50 }, { 23, 50 } },
        { "text-line: half the thickness", textLine, 0, true, { 0, 50 }, { 7, 50 } },
        { "horizontal style 10: track centre y", horizontalRow (10, false), 0, true, { 30, 0 }, { 30, 15 } },
        // Rotated by -44 degrees about the rectangle's centre x (0 here), then moved to the track.
        { "horizontal style 1: rotated", horizontalRow (1, false), 0, true, { 10, 0 }, { 7.1934f, 15 - 6.9466f } },
        { "upper thumb, no offset", inputRow(), 2, false, { 0, 0 }, { 0, 5.5f + 5 + 14.0f / 12 } },
        // Offset d = (23 - 0) / 23 = 1: x moves by 14 * 0.5 * 0.33.
        { "upper thumb with offset", inputRow(), 2, true, { 0, 0 }, { 2.31f, 5.5f + 5 + 14.0f / 12 } },
        { "lower thumb", inputRow(), 1, false, { 0, 0 }, { 0, 315 - 5.5f - 5 - 14.0f / 12 } },
        { "unknown mode: identity", inputRow(), 3, true, { 3, 4 }, { 3, 4 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto g = TKVSlider::Geometry::make (c.row, c.mode, 14.0f);
        auto p = c.from;
        TKVSlider::frameTransform (g, r, 315.0f, c.rangeOffset).transformPoint (p.x, p.y);
        EXPECT_NEAR (p.x, c.to.x, 1e-3);
        EXPECT_NEAR (p.y, c.to.y, 1e-3);
    }
}

TEST_F (SliderFixture, ThumbTargetsAlongTheTrack)
{
    struct Case
    {
        const char* name;
        TKVControlDescription row;
        float value;
        float x, y; // expected top left; size 14 x 14
    };
    // Targets are in the slider frame, where the track's centre line is 0, so the coordinate
    // across the track is -7, half the thumb; frameTransform adds the track's position later.
    // Input's track runs from y 97 to 301, and value 0.5 gives 199 - 7 = 192.
    const Case cases[] = {
        { "Input at the minimum", inputRow(), 0.0f, -7, 97 + 204 - 7 },
        { "Input at the middle", inputRow(), 0.5f, -7, 97 + 102 - 7 },
        { "Input at the maximum", inputRow(), 1.0f, -7, 97 - 7 },
        // Half width 7 + inset 2 exceeds the margin 4 by 5: inward at both ends, none at the middle.
        { "horizontal style 10 at 0", horizontalRow (10, false), 0.0f, 4 - 7 + 5, -7 },
        { "horizontal style 10 at 0.5", horizontalRow (10, false), 0.5f, 4 + 24 - 7, -7 },
        { "horizontal style 10 at 1", horizontalRow (10, false), 1.0f, 4 + 48 - 7 - 5, -7 },
        // Inverted: value 0 is shown at the right end and still pulled inward.
        { "inverted style 10 at 0", horizontalRow (10, true), 0.0f, 4 + 48 - 7 - 5, -7 },
        { "inverted style 10 at 1", horizontalRow (10, true), 1.0f, 4 - 7 + 5, -7 },
        { "horizontal style 1: no shift", horizontalRow (1, false), 0.0f, 4 - 7, -7 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto g = TKVSlider::Geometry::make (c.row, 0, 14.0f);
        // The inset 2 and the control's width decide the inward shift. With style 10 the thumb
        // covers 2..16 at value 0 and 40..54 at value 1, so thumb and inset just reach the edges 0
        // and 56.
        const auto t = TKVSlider::thumbTarget (g, c.value, { 14, 14 }, 2.0f, c.row.bounds.getWidth());
        EXPECT_FLOAT_EQ (t.getX(), c.x);
        EXPECT_FLOAT_EQ (t.getY(), c.y);
        EXPECT_FLOAT_EQ (t.getWidth(), 14.0f);
    }
}

TEST_F (SliderFixture, ProductSlidersAreStandardAndRingInsetByStyle)
{
    for (unsigned i = 1; i <= 6; ++i)
    {
        SCOPED_TRACE (i);
        auto s = makeSlider (TKVControlDescription::forIndex (i));
        EXPECT_EQ (s->getGeometry().style(), TKVStyleCode::standard);
        EXPECT_FLOAT_EQ (s->getGeometry().length, 14.0f);
        EXPECT_FLOAT_EQ (s->getRingInset(), 2.0f);
        EXPECT_FLOAT_EQ (s->getRingData()->outset, 2.0f);
        EXPECT_TRUE (s->options.gesturePerPress);
        EXPECT_EQ (s->options.typedEntryKind, 1);
    }
    auto textLine = inputRow();
    textLine.styleCode = TKVStyleCode::textLine;
    EXPECT_FLOAT_EQ (makeSlider (textLine, 1)->getRingInset(), 1.0f);
    auto plain = inputRow();
    plain.styleCode = TKVStyleCode::shadowed;
    EXPECT_FLOAT_EQ (makeSlider (plain, 2)->getRingInset(), 2.5f);
    // The row still has Input's thickness, yet the length comes out as 20 and not 14, so it
    // doesn't follow from the thickness alone.
    EXPECT_FLOAT_EQ (makeSlider (plain, 2)->getGeometry().length, 20.0f);
    // Control indices run from 0 to 11, so 12 is the first one refused. The call borrows the
    // parameter left by the makeSlider() calls above.
    EXPECT_THROW (TKVSlider (*parameter, 12u, 0, 14), std::out_of_range);
}

// Comp: one fine step of 1 % is 204 / 150 = 1.36 px, so one step per whole 2.72 px.
TEST_F (SliderFixture, CtrlDragMovesOneStepPerTwoStepLengths)
{
    auto s = makeSlider (TKVControlDescription::forIndex (2));
    sync (*s);
    // The thumb rectangle is in the slider frame; adding the track centre 23 gives the point in
    // the control that an event needs.
    const auto centre = s->getThumbRectangle().getCentre() + Point<float> (23, 0);
    int64 t = 1000;
    s->mouseDown (event (*s, centre, ModifierKeys::ctrlModifier, t));
    s->dragging = true; // the base's drag state
    struct Step
    {
        float dy; // from the press
        float expected;
    };
    // Upward is negative. 3 px hold one whole 2.72 px, which gives 101; 5 px still hold one
    // (1.84), 6 px two (2.2) and 9 px three (3.3). Going back to 6 px gives 102 again, because the
    // distance counts from the press and not from the previous event.
    const Step steps[] = { { -1, 100 }, { -2, 100 }, { -3, 101 }, { -5, 101 }, { -6, 102 }, { -9, 103 }, { -6, 102 } };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.dy);
        s->mouseDrag (event (*s, centre + Point<float> (0, step.dy), ModifierKeys::ctrlModifier, t += 20));
        EXPECT_FLOAT_EQ (convertFrom0to1AndSnap (2, parameter->getValue()), step.expected);
    }
}

TEST_F (SliderFixture, ShiftShowsTheValueInAGrownThumbUntilFocusLoss)
{
    auto s = makeSlider (TKVControlDescription::forIndex (1));
    sync (*s);
    EXPECT_FLOAT_EQ (s->getThumbRectangle().getHeight(), 14.0f);
    const auto centre = s->getThumbRectangle().getCentre() + Point<float> (23, 0);
    s->mouseDown (event (*s, centre, ModifierKeys::shiftModifier, 1000));
    sync (*s);
    EXPECT_TRUE (s->isShowingValueText());
    EXPECT_GE (s->getThumbRectangle().getHeight(), 19.0f);
    EXPECT_GT (s->getThumbRectangle().getWidth(), 14.0f);

    // Called directly, since no window is there to move the focus. No text has been typed yet, so
    // losing the focus is enough to bring the thumb back to exactly 14 px.
    s->focusLost (Component::focusChangedDirectly);
    sync (*s);
    EXPECT_FALSE (s->isShowingValueText());
    EXPECT_FLOAT_EQ (s->getThumbRectangle().getHeight(), 14.0f);

    // Typed text keeps it, clearing it hides it again.
    s->setTypedText ("1");
    sync (*s);
    EXPECT_TRUE (s->isShowingValueText());
    s->setTypedText ({});
    sync (*s);
    EXPECT_FALSE (s->isShowingValueText());
}

TEST_F (SliderFixture, RangeThumbsSplitTheAreaAtTheTrackCentre)
{
    auto lower = makeSlider (inputRow(), 1);
    auto upper = makeSlider (inputRow(), 2);
    // Track centre 199, half the label offset 5.5.
    EXPECT_TRUE (lower->hitTest (10, 193));
    // The lower thumb's area ends at 199 - 5.5 = 193.5 and the upper one's begins at 199 + 5.5 =
    // 204.5, so y 194 to 204 belongs to neither.
    EXPECT_FALSE (lower->hitTest (10, 194));
    EXPECT_FALSE (upper->hitTest (10, 204));
    EXPECT_TRUE (upper->hitTest (10, 205));
}

TEST_F (SliderFixture, FocusRingFollowsTheThumbThroughTheFrame)
{
    auto s = makeSlider (TKVControlDescription::forIndex (4)); // Tape
    parameter->setValue (1.0f);
    sync (*s);
    const auto ring = s->getRingData();
    EXPECT_TRUE (ring->shown);
    // The ring takes the thumb's target in slider coordinates and leaves the placing to the
    // transform: -7 + 23 puts its left edge at x 16 in the control.
    EXPECT_FLOAT_EQ (ring->x, -7.0f);
    EXPECT_FLOAT_EQ (ring->y, 97.0f - 7.0f);
    EXPECT_FLOAT_EQ (ring->transform[2], 23.0f) << "translated to the track centre";
    EXPECT_FLOAT_EQ (ring->cornerRadius, 1.0f);
}
