// Number controls: Speed Limit and the two process gains, their text strip, drag length,
// cursors and drags (fine drags included).
#include "tests/ui/toolkit/ControlMouseSupport.h"
#include "ui/toolkit/controls/TKVNumberControl.h"

#include <gtest/gtest.h>

using namespace juce;

namespace
{
class NumberMouse : public controltest::ControlMouse
{
protected:
    // The old control is destroyed before the parameter it refers to is replaced. The parameter
    // follows row.index, so a test can change other fields, such as horizontal, and keep the same
    // parameter.
    TKVNumberControl& make (const TKVControlDescription& row)
    {
        if (number != nullptr)
            window.removeChildComponent (number.get());
        number.reset();
        control = nullptr;
        parameter = bind (static_cast<unsigned> (row.index));
        number = std::make_unique<TKVNumberControl> (*parameter, row);
        place (*number);
        return *number;
    }
    // The control is destroyed before the comparison, so a gesture closed by its destruction is
    // counted.
    void TearDown() override
    {
        ControlMouse::TearDown();
        number.reset();
        EXPECT_EQ (recorder.begins, recorder.ends) << "host gestures balance";
    }

    // A drag event in the control, as the base's drag state lets it through.
    MouseEvent event (Point<float> p, int modifiers)
    {
        const auto now = Time::getCurrentTime();
        // The stored origin is passed as the mouse-down position, so a drag's offset is p minus
        // origin.
        return MouseEvent (Desktop::getInstance().getMainMouseSource(), p,
                           ModifierKeys (modifiers | ModifierKeys::leftButtonModifier), 0.5f, 0, 0, 0, 0, number.get(),
                           number.get(), now, origin, now, 1, false);
    }
    // Sets the origin before building the event, as the event reads it. The dragging flag is set
    // by hand because the press is a direct call and does not come through the window's peer.
    void pressAt (Point<float> p, int modifiers)
    {
        origin = p;
        number->mouseDown (event (p, modifiers));
        number->dragging = true;
    }

    Point<float> origin;
    std::unique_ptr<TKVAudioParameter> parameter;
    std::unique_ptr<TKVNumberControl> number;
};
} // namespace

TEST_F (NumberMouse, TextStripAndDragLength)
{
    struct Case
    {
        float w, h;
        Rectangle<float> expected;
    };
    // Above 20 px high: a 20 px strip as wide as the rounded ends allow.
    const float s = 2.0f * std::sqrt (15.0f * 15.0f - 100.0f) + (80.0f - 30.0f);
    // Up to 20 px high the strip loses half the height at each end: 38 x 16 starts at 8 and is 22
    // wide. At 80 x 30 the ends have radius 15 and the strip reaches 10 from the centre line, so s
    // is 2 * 11.18 + 50 = 72.36 and the strip starts at 3.82.
    const Case cases[] = {
        { 38, 16, { 8, 0, 22, 16 } }, // Speed Limit's box
        { 36, 15, { 7.5f, 0, 21, 15 } }, // the gains' boxes
        { 40, 20, { 10, 0, 20, 20 } }, // exactly 20: the plain form
        { 80, 30, { (80 - s) / 2, 5, s, 20 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (TKVNumberControl::textArea (c.w, c.h), c.expected) << c.w << " x " << c.h;
    // A small box still gets 124 px of travel, while a box 200 px wide uses its own width.
    EXPECT_FLOAT_EQ (TKVNumberControl::dragLength ({ 0, 0, 38, 16 }), 124.0f);
    EXPECT_FLOAT_EQ (TKVNumberControl::dragLength ({ 0, 0, 200, 16 }), 200.0f);
}

TEST_F (NumberMouse, ProductRowsAndCursors)
{
    for (unsigned i : { 8u, 10u, 11u })
    {
        SCOPED_TRACE (i);
        auto& n = make (TKVControlDescription::forIndex (i));
        EXPECT_EQ (n.options.typedEntryKind, 1);
        EXPECT_TRUE (n.options.gesturePerPress);
        EXPECT_EQ (n.getMouseCursor(), MouseCursor (MouseCursor::UpDownResizeCursor));
        // In learn mode the control gives up its resize cursor for the parent's. The cursor
        // changes only through updateMouseCursor, so it is called after each switch.
        n.learnMode = true;
        n.updateMouseCursor();
        EXPECT_EQ (n.getMouseCursor(), MouseCursor (MouseCursor::ParentCursor));
        n.learnMode = false;
        n.updateMouseCursor();
    }
    auto row = TKVControlDescription::forIndex (8);
    row.horizontal = true;
    EXPECT_EQ (make (row).getMouseCursor(), MouseCursor (MouseCursor::LeftRightResizeCursor));
}

TEST_F (NumberMouse, DragsUpAlongTheDragLength)
{
    auto& n = make (TKVControlDescription::forIndex (8)); // Speed Limit 25..99
    parameter->setValueNotifyingHost (0.0f);
    frame();
    pressAt ({ 20, 10 }, 0);
    // 62 of 124 px gives 0.5. The tolerance leaves room for rounding to the parameter's steps.
    n.mouseDrag (event ({ 20, 10 - 62 }, 0)); // half the drag length
    EXPECT_NEAR (parameter->getValue(), 0.5f, 0.02f);
    // 200 px is more than the whole length, so the value stops at 1.
    n.mouseDrag (event ({ 20, 10 - 200 }, 0));
    EXPECT_FLOAT_EQ (parameter->getValue(), 1.0f);
    n.mouseDrag (event ({ 20, 10 + 5 }, 0));
    EXPECT_NEAR (parameter->getValue(), 0.0f, 1e-6) << "absolute from the press, clamped";
}

TEST_F (NumberMouse, CtrlDragOfOnePixelNeverMoves)
{
    auto& n = make (TKVControlDescription::forIndex (10)); // -30..30 dB in 0.1 dB
    frame();
    const float before = real();
    pressAt ({ 20, 10 }, ModifierKeys::ctrlModifier);
    // One pixel is a third of a step and rounds to none, in either direction.
    n.mouseDrag (event ({ 20, 9 }, ModifierKeys::ctrlModifier));
    n.mouseDrag (event ({ 20, 11 }, ModifierKeys::ctrlModifier));
    EXPECT_FLOAT_EQ (real(), before);
    // 0.1 dB is 124 / 600 px, so 3 px up is round (3 / 3) = one step, re-based after it.
    n.mouseDrag (event ({ 20, 7 }, ModifierKeys::ctrlModifier));
    EXPECT_NEAR (real(), before + 0.1f, 1e-4);
    // Moves the event's origin to where the control re-based itself. From there 6 px up is round
    // (6 / 3) = two steps, which with the first makes 0.3 dB.
    origin = { 20, 7 };
    n.mouseDrag (event ({ 20, 1 }, ModifierKeys::ctrlModifier));
    EXPECT_NEAR (real(), before + 0.3f, 1e-4);
}

TEST_F (NumberMouse, PressesThroughThePeerKeepTheValue)
{
    make (TKVControlDescription::forIndex (11));
    const float before = parameter->getValue();
    // A full press and release without movement, so no drag distance may turn into a change.
    click (at (20, 10));
    EXPECT_FLOAT_EQ (parameter->getValue(), before);
}
