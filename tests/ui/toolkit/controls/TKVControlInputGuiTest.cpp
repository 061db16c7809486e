// Control input through a desktop window's peer: presses, drags, double
// clicks, modifier clicks, the wheel, arrow keys and typed entry, with a
// listener on the parameter that counts the host's begin and end gestures
// and pushes each new value into the control as the editor's poll does.
#include "product/range/TKVParameterRange.h"
#include "support/DesktopFixture.h"
#include "tests/ui/toolkit/ControlTestSupport.h"
#include "tests/ui/toolkit/MessagePump.h"
#include "support/XTestKeys.h"
#include "ui/toolkit/system/TKVWheel.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace juce;

namespace
{
// A form that drags as the slider does: the press fixes origin and start, a
// drag maps the pixels moved since then.
struct DragControl : TKVBlankControl
{
    using TKVBlankControl::TKVBlankControl;

    void mouseDown (const MouseEvent& e) override
    {
        // Both helpers may take the press for themselves. The drag state below is set only for a
        // press that neither of them took, and handleModifierClick is asked only when handlePress
        // declined.
        if (handlePress (e) || handleModifierClick (e))
            return;
        dragOrigin = e.getMouseDownPosition();
        // The start value is read once per press. Each drag is then worked out from it and the
        // whole distance since the press, so rounding in one drag does not add up over the next
        // ones.
        dragStartValue = value.load();
        originSet = true;
        startValid = true;
    }
    void mouseDrag (const MouseEvent& e) override
    {
        // An event that brings new modifier keys is used up by the restart: it sets a new origin
        // and start, and the value moves again only from the next event.
        if (restartDragIfModifiersChanged (e, e.position))
            return;
        // The result is dropped because the call also sets the parameter, which is where the tests
        // read the change.
        getValueForDrag (dragStartValue, e.position - dragOrigin.toFloat(), getGranularity (e.mods.getRawFlags()));
    }
};

// The host's view: gesture counts; and the editor's: the value pushed back.
struct Host : AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float v) override
    {
        // Changes are counted even while no control is attached; only the push back depends on the
        // pointer.
        ++changes;
        if (control != nullptr)
            control->value.store (v);
    }
    // The conditional picks one of the two counters itself, not a copy, so the one increment
    // serves both.
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    // Not owned. It must be cleared before the control is destroyed by hand if the parameter can
    // still report a change, as the closing test does.
    TKVControl* control = nullptr;
    int begins = 0, ends = 0, changes = 0;
};

// JUCE's key codes differ between platforms, so the tests go through these names and not through
// numbers.
const int left = KeyPress::leftKey, up = KeyPress::upKey, right = KeyPress::rightKey;
// 50 / 256 is 0.1953125, the delta that one turn by a notch carries in the wheel tests.
constexpr float notch = 50.0f / 256.0f; // JUCE's notch on X11

class ControlInput : public qmrtest::DesktopFixture
{
protected:
    // The order matters. The control goes first, while its parameter lives and the host still
    // listens, so that a gesture it ends on the way out is counted. The alt click test also calls
    // this by hand between two windows, so it has to stand being run twice.
    void TearDown() override
    {
        // The current modifiers are static in JUCE and would otherwise carry over into the next
        // test.
        ModifierKeys::currentModifiers = {};
        control.reset();
        if (parameter != nullptr)
            parameter->removeListener (&host);
        // This deletes the peer, so the peer pointer is stale until the next open.
        window.removeFromDesktop();
    }

    // Row 10 (-30..30 dB, linear) dragged up and down over 600 pixels: a pixel is 0.1 dB.
    void open (TKVControl::Options options, std::function<void (TKVControlDescription&)> edit = {}, uint32_t index = 10)
    {
        host = Host();
        auto row = TKVControlDescription::forIndex (index);
        row.horizontal = false;
        row.inverted = false;
        row.activeRect = { 0.0f, 10.0f, 40.0f, 600.0f };
        // The edit runs after the defaults, so it can replace them, and before the control is
        // built from the row.
        if (edit)
            edit (row);
        // The assignment destroys an earlier parameter. The control refers to it, so a test that
        // opens a second time calls TearDown first.
        parameter = controltest::makeParameter (index);
        parameter->addListener (&host);
        control = std::make_unique<DragControl> (*parameter, row, options);
        control->setBounds (10, 10, 40, 620);
        control->wheelEnabled.store (true);
        // JUCE's key-state change does not say which key moved. The control has to ask which keys
        // are still down, and the held set answers in place of the real keyboard.
        control->setKeyDownQuery ([this] (int code) { return held.count (code) != 0; });
        host.control = control.get();
        window.addAndMakeVisible (*control);
        // A second component that accepts the focus gives Tab and the focus tests somewhere to go.
        window.addAndMakeVisible (other);
        other.setWantsKeyboardFocus (true);
        other.setBounds (60, 10, 20, 20);
        peer = showOnDesktop (window, { 100, 50, 100, 660 });
        ASSERT_NE (peer, nullptr);
    }

    // Takes a value in the row's own units and writes both copies, since presses and steps start
    // from the control's value and not from the parameter's.
    void setReal (float real)
    {
        const float v = convertTo0to1 (parameter->mIndex, real);
        parameter->setValue (v);
        control->value.store (v);
    }
    // Snapping removes the rounding of the trip through 0..1. A test that needs the exact position
    // compares parameter->getValue() instead.
    float real() const
    {
        return convertFrom0to1AndSnap (static_cast<uint32_t> (parameter->mIndex), parameter->getValue());
    }

    // Mouse events at a point in the control, with keyboard modifiers.
    void mouse (Point<float> p, ModifierKeys keys, bool button)
    {
        // The static modifiers are set as well as the event's, so code that asks for the current
        // keys sees the same ones.
        ModifierKeys::currentModifiers = keys;
        const auto mods = button ? keys.withFlags (ModifierKeys::leftButtonModifier) : keys;
        // The point is in the control's coordinates. The control sits at 10, 10 in the window, so
        // { 20, 300 } is sent as { 30, 310 }. The time grows with each event, which keeps the
        // order of the stamps strict.
        peer->handleMouseEvent (MouseInputSource::InputSourceType::mouse, p + Point<float> (10.0f, 10.0f), mods,
                                button ? 0.5f : 0.0f, 0.0f, ++time);
    }
    void press (Point<float> p, ModifierKeys keys = {})
    {
        time += 1000; // never a double click unless asked for
        // A move with the button up comes first, so the pointer is already at the point when the
        // button goes down.
        mouse (p, keys, false);
        mouse (p, keys, true);
    }
    void drag (Point<float> p, ModifierKeys keys = {}) { mouse (p, keys, true); }
    void release (Point<float> p, ModifierKeys keys = {}) { mouse (p, keys, false); }
    void click (Point<float> p, ModifierKeys keys = {})
    {
        press (p, keys);
        release (p, keys);
    }

    // The caller passes the time stamp, because some tests repeat a stamp or space the events
    // closely. The keys can only travel through the current modifiers, as the peer's wheel call
    // has no argument for them.
    void wheel (float dx, float dy, int64 at, ModifierKeys keys = {}, bool reversed = false, bool inertial = false)
    {
        ModifierKeys::currentModifiers = keys;
        MouseWheelDetails w {};
        w.deltaX = dx;
        w.deltaY = dy;
        w.isReversed = reversed;
        w.isInertial = inertial;
        // Where the presses are, so that the pointer does not move between them.
        peer->handleMouseWheel (MouseInputSource::InputSourceType::mouse, { 30.0f, 310.0f }, at, w);
    }

    // Returns false when the focus did not arrive, which depends on the X server. Tests skip on
    // the first failure, since key presses would not reach the control. Messages are handled first
    // so that the window can be up before it is given the focus.
    bool focusControl()
    {
        messagepump::pump (100);
        keyboard.focus (peer->getNativeHandle());
        control->grabKeyboardFocus();
        return control->hasKeyboardFocus (false);
    }
    // What JUCE's X11 layer does for a key press: a key-state change, then the press.
    bool keyDown (int code, ModifierKeys mods = {}, juce_wchar character = 0)
    {
        // The key must be in the set before the state change is sent, since the control may ask
        // for it during that call.
        held.insert (code);
        peer->handleKeyUpOrDown (true);
        return peer->handleKeyPress (KeyPress (code, mods, character));
    }
    // An auto-repeat is a further press without a key-state change, so the held set stays as it
    // is.
    bool keyRepeat (int code) { return peer->handleKeyPress (KeyPress (code)); }
    // All codes are erased before the single state change, so the control finds several keys gone
    // in one event.
    bool keyUp (std::initializer_list<int> codes)
    {
        for (int c : codes)
            held.erase (c);
        return peer->handleKeyUpOrDown (false);
    }
    void typeKeys (const std::string& text)
    {
        for (const char c : text)
        {
            // The character is its own key code here and is passed a second time as the text
            // character.
            keyDown (c, {}, static_cast<juce_wchar> (c));
            keyUp ({ c });
        }
    }

    // Every begin has its end and no source is left open.
    void expectBalanced (int gestures, const char* what)
    {
        // The counts run from open onwards, so the argument is the total so far and not the number
        // since the last check.
        EXPECT_EQ (host.begins, gestures) << what;
        EXPECT_EQ (host.ends, gestures) << what;
        EXPECT_FALSE (parameter->isInGesture()) << what;
    }

    Component window, other;
    // Declared before the control, so that it is destroyed after the control that refers to it.
    std::unique_ptr<TKVAudioParameter> parameter;
    std::unique_ptr<DragControl> control;
    Host host;
    ComponentPeer* peer = nullptr;
    int64 time = 1000000;
    std::set<int> held;
    xtestkeys::Keyboard keyboard;
};

TKVControl::Options perPress()
{
    // The host sees a gesture open at the press itself, and typed numbers are accepted.
    TKVControl::Options o;
    o.gesturePerPress = true;
    o.typedEntryKind = 1;
    return o;
}
} // namespace

TEST_F (ControlInput, PressDragReleaseIsOneGesture)
{
    open (perPress());
    press ({ 20.0f, 300.0f });
    // The begin comes with the press, before anything has moved.
    EXPECT_EQ (host.begins, 1);
    drag ({ 20.0f, 290.0f });
    EXPECT_FLOAT_EQ (real(), 1.0f) << "10 pixels up, standard steps of 0.5";
    // This stop at +4 dB leaves no trace: the next point is 20 pixels below the press, which gives
    // -2 dB from the start value of 0.
    drag ({ 20.0f, 260.0f });
    drag ({ 20.0f, 320.0f });
    EXPECT_FLOAT_EQ (real(), -2.0f);
    EXPECT_EQ (host.ends, 0) << "open until the release";
    release ({ 20.0f, 320.0f });
    expectBalanced (1, "press, drags, release");
    EXPECT_FALSE (control->dragging);
    EXPECT_FALSE (control->originSet);
}

TEST_F (ControlInput, ADoubleClickResetsInsideAGesture)
{
    open (perPress());
    setReal (10.0f);
    click ({ 20.0f, 300.0f });
    // Calling mouse and not press leaves out the jump of 1000 ms, so this press follows the
    // release by 1 ms and counts as a double click.
    mouse ({ 20.0f, 300.0f }, {}, true); // the second press, at once
    release ({ 20.0f, 300.0f });
    EXPECT_FLOAT_EQ (real(), 0.0f);
    expectBalanced (2, "the first click's gesture and the reset");

    // Learn mode takes the double click and changes nothing.
    control->learnMode = true;
    // The total stays at 2 below, so in learn mode the clicks do not even open an empty gesture.
    setReal (10.0f);
    click ({ 20.0f, 300.0f });
    mouse ({ 20.0f, 300.0f }, {}, true);
    release ({ 20.0f, 300.0f });
    EXPECT_FLOAT_EQ (real(), 10.0f);
    expectBalanced (2, "nothing in learn mode");

    // With double-click key entry the second click takes the focus instead.
    control->learnMode = false;
    control->keyboardFocusMode = 1;
    click ({ 20.0f, 300.0f });
    mouse ({ 20.0f, 300.0f }, {}, true);
    release ({ 20.0f, 300.0f });
    EXPECT_FLOAT_EQ (real(), 10.0f);
}

TEST_F (ControlInput, AltClicksResetAndShiftAltNegatesBipolarValues)
{
    const ModifierKeys alt (ModifierKeys::altModifier);
    const ModifierKeys shiftAlt (ModifierKeys::altModifier | ModifierKeys::shiftModifier);
    const ModifierKeys ctrlAlt (ModifierKeys::altModifier | ModifierKeys::ctrlModifier);
    // Both modes must give the same counts: three clicks make three gestures, whether the press or
    // the modifier click opens them.
    for (const bool perPressGesture : { true, false })
    {
        auto options = perPress();
        options.gesturePerPress = perPressGesture;
        open (options);

        setReal (5.0f);
        click ({ 20.0f, 300.0f }, alt);
        EXPECT_FLOAT_EQ (real(), 0.0f);
        setReal (5.5f);
        click ({ 20.0f, 300.0f }, shiftAlt);
        EXPECT_FLOAT_EQ (real(), -5.5f);
        click ({ 20.0f, 300.0f }, shiftAlt);
        EXPECT_FLOAT_EQ (real(), 5.5f);
        expectBalanced (3, perPressGesture ? "the press gestures" : "one gesture per modifier click");
        // Only value changes are compared for this click, not gestures.
        const int changes = host.changes;
        click ({ 20.0f, 300.0f }, ctrlAlt);
        EXPECT_EQ (host.changes, changes) << "ctrl with alt on a bipolar row does nothing";
        // Needed before the next open, which replaces the parameter under the control.
        TearDown();
    }

    // Not bipolar (50..200): shift with alt resets too.
    open (perPress(), {}, 2);
    setReal (150.0f);
    // The keys that negate on row 10 reset here, and 100 is this row's default.
    click ({ 20.0f, 300.0f }, shiftAlt);
    EXPECT_FLOAT_EQ (real(), 100.0f);
    expectBalanced (1, "row 2");
}

TEST_F (ControlInput, AModifierChangeMidDragContinuesWithoutAJump)
{
    open (perPress());
    const ModifierKeys shift (ModifierKeys::shiftModifier), ctrl (ModifierKeys::ctrlModifier);
    press ({ 20.0f, 300.0f }, shift);
    EXPECT_FALSE (control->dragMoved);
    // 20 pixels are 2 dB, and with shift the result is rounded to the coarse grid of 3.
    drag ({ 20.0f, 280.0f }, shift);
    EXPECT_TRUE (control->dragMoved);
    EXPECT_FLOAT_EQ (real(), 3.0f) << "2 dB coarse is 3";
    drag ({ 20.0f, 279.0f }, ctrl); // keys change: re-based here
    EXPECT_FLOAT_EQ (real(), 3.0f);
    // Only the coordinate along the drag axis is kept and x becomes 0. The next drag is then 20
    // pixels off in x, which a vertical row must ignore for the value to come out as 3.1.
    EXPECT_EQ (control->dragOrigin, Point<int> (0, 279));
    drag ({ 20.0f, 278.0f }, ctrl);
    EXPECT_FLOAT_EQ (real(), 3.1f) << "from the value at the change, not 2.2 from the press";
    // Letting go of ctrl is a key change too, so this event only sets a new base at 270 with 3.1.
    // The next one moves 5 pixels, which makes 3.6, and the standard grid of 0.5 rounds that to
    // 3.5.
    drag ({ 20.0f, 270.0f }, {}); // ctrl released
    drag ({ 20.0f, 265.0f }, {});
    EXPECT_FLOAT_EQ (real(), 3.5f) << "0.5 more from 3.1, standard";
    release ({ 20.0f, 265.0f });
    // Neither change of base closes the gesture or opens a new one.
    expectBalanced (1, "one press");
}

TEST_F (ControlInput, WheelNotchesStepAndAreNormalised)
{
    open ({});
    setReal (0.0f);
    int64 t = 5000;
    wheel (0.0f, notch, t += 100);
    EXPECT_FLOAT_EQ (real(), 0.5f) << "a notch is under a step here: one standard step";
    // The stamp is not advanced here. An event with the stamp of the last one is dropped and opens
    // no gesture, which is why the total stays at one.
    wheel (0.0f, notch, t);
    EXPECT_FLOAT_EQ (real(), 0.5f) << "the same time stamp does nothing";
    expectBalanced (1, "one notch");
    wheel (0.0f, -notch, t += 100);
    EXPECT_FLOAT_EQ (real(), 0.0f);
    wheel (0.0f, notch, t += 100, ModifierKeys::shiftModifier);
    EXPECT_FLOAT_EQ (real(), 3.0f);
    // The vertical half alone would turn the value up; the wider horizontal part decides and takes
    // 3.0 down one standard step.
    wheel (notch, notch * 0.5f, t += 100);
    EXPECT_FLOAT_EQ (real(), 2.5f) << "the larger horizontal turn wins, right is down";
    wheel (0.0f, notch, t += 100, {}, true);
    EXPECT_FLOAT_EQ (real(), 2.0f) << "reversed";
    wheel (0.0f, -notch, t += 100, ModifierKeys::ctrlModifier);
    EXPECT_FLOAT_EQ (real(), 1.9f) << "ctrl: a fine step";
    // Seven events were sent, and the one with the repeated stamp does not count.
    expectBalanced (6, "six effective events");

    // Over a short track a notch moves one drag pixel of the calibrated notch.
    control->description.activeRect = { 0.0f, 10.0f, 40.0f, 90.0f };
    const auto twinParameter = controltest::makeParameter (10);
    // The twin works out the expected values on a parameter of its own, because getValueForDrag
    // would otherwise change the one under test.
    auto twin = std::make_unique<DragControl> (*twinParameter, control->description, TKVControl::Options {});
    // The track is now 90 pixels for 60 dB, so 0.25 pixels are about 0.167 dB. The raw notch below
    // is about 0.208 pixels or 0.139 dB. From 1.9, a grid of 0.1 turns these into 2.1 and 2.0.
    // Both axes carry the movement, so the sign fits either direction of drag.
    const float expected = twin->getValueForDrag (parameter->getValue(), { 0.25f, -0.25f }, 0);
    const float rawPixels = 0.25f * notch * 4.266667f; // without the normalisation
    const float raw = twin->getValueForDrag (parameter->getValue(), { rawPixels, -rawPixels }, 0);
    ASSERT_NE (expected, raw) << "the case tells normalised from raw notches apart";
    wheel (0.0f, notch, t += 100, ModifierKeys::ctrlModifier);
    EXPECT_FLOAT_EQ (parameter->getValue(), expected);
    // Worked out only now, because it starts from the value that the previous wheel event left.
    const float inertialExpected = twin->getValueForDrag (parameter->getValue(), { 0.125f, -0.125f }, 0);
    wheel (0.0f, notch, t += 100, ModifierKeys::ctrlModifier, false, true);
    EXPECT_FLOAT_EQ (parameter->getValue(), inertialExpected) << "inertial events move half as far";
    twin.reset();
}

TEST_F (ControlInput, TheWheelIsIgnoredWhileDraggingInLearnModeOrWhenOff)
{
    auto options = perPress();
    options.invertWheel = true;
    open (options);
    setReal (0.0f);
    int64 t = 5000;
    wheel (0.0f, notch, t += 100);
    EXPECT_FLOAT_EQ (real(), -0.5f) << "inverted";
    press ({ 20.0f, 300.0f });
    // Sent between press and release, this event must neither step nor add a gesture.
    wheel (0.0f, notch, t += 100);
    release ({ 20.0f, 300.0f });
    EXPECT_FLOAT_EQ (real(), -0.5f) << "not while dragging";
    control->learnMode = true;
    wheel (0.0f, notch, t += 100);
    press ({ 20.0f, 300.0f });
    drag ({ 20.0f, 200.0f });
    release ({ 20.0f, 200.0f });
    EXPECT_FLOAT_EQ (real(), -0.5f) << "learn mode changes nothing";
    control->learnMode = false;
    control->wheelEnabled.store (false);
    wheel (0.0f, notch, t += 100);
    EXPECT_FLOAT_EQ (real(), -0.5f);
    // The turns while dragging, in learn mode and with the wheel off add nothing, nor does the
    // drag in learn mode.
    expectBalanced (2, "the first notch and the press");
}

TEST_F (ControlInput, AListControlStepsAtMostOncePer150Milliseconds)
{
    open (
        {}, [] (TKVControlDescription& r) { r.controlKind = TKVControlKind::list; }, 9); // 0..5
    setReal (0.0f);
    int64 t = 5000;
    // The stamps run from 5020 to 5100, all within 150 ms of the first step, so only the first
    // event moves the value. The limit goes by these stamps, as the test itself does not wait.
    for (int i = 0; i < 5; ++i)
        wheel (0.0f, notch, t += 20);
    EXPECT_FLOAT_EQ (real(), 1.0f);
    wheel (0.0f, notch, t += 200);
    EXPECT_FLOAT_EQ (real(), 2.0f);
    // Events that are held back still open and close a gesture: five plus one.
    expectBalanced (6, "each event in its gesture");
}

TEST_F (ControlInput, ArrowKeysHoldOneGesturePerPress)
{
    open (perPress());
    if (! focusControl())
        GTEST_SKIP() << "the X server gave the test window no keyboard focus";
    setReal (0.0f);

    // One press and two repeats are three standard steps of 0.5, all inside the gesture that the
    // press opened.
    EXPECT_TRUE (keyDown (up));
    EXPECT_TRUE (keyRepeat (up));
    EXPECT_TRUE (keyRepeat (up));
    EXPECT_FLOAT_EQ (real(), 1.5f);
    EXPECT_EQ (host.begins, 1);
    EXPECT_EQ (host.ends, 0);
    keyUp ({ up });
    expectBalanced (1, "press, repeats, release");

    EXPECT_TRUE (keyDown (left, ModifierKeys::shiftModifier));
    EXPECT_FLOAT_EQ (real(), 0.0f) << "shift: 1.5 rounds to the coarse point 3, the point below it is 0";
    keyUp ({ left });

    // Two arrows released together.
    keyDown (up);
    keyDown (right);
    // The control counts two held keys, while the host sees a single gesture for both: its total
    // goes from 2 to 3.
    EXPECT_EQ (control->getHeldKeyGestures(), 2);
    keyUp ({ up, right });
    expectBalanced (3, "two arrows released together");

    // Focus moves away while two arrows are held.
    keyDown (up);
    keyDown (left);
    // The keys are still in the held set, so it is the loss of focus that ends the gesture and not
    // a release.
    other.grabKeyboardFocus();
    expectBalanced (4, "focus lost with two arrows held");
    keyUp ({ up, left });
    expectBalanced (4, "their later releases end nothing more");

    // The Windows code of the up arrow is no arrow here.
    ASSERT_TRUE (focusControl());
    const float before = real();
    // Sent straight to the peer without touching the held set, since no key is meant to be down.
    peer->handleKeyPress (KeyPress (0x10026));
    EXPECT_FLOAT_EQ (real(), before);
}

TEST_F (ControlInput, TypedEntryThroughTheKeys)
{
    open (perPress());
    if (! focusControl())
        GTEST_SKIP() << "the X server gave the test window no keyboard focus";
    setReal (0.0f);

    typeKeys ("12");
    EXPECT_EQ (control->typedText.get(), "12");
    EXPECT_TRUE (keyDown (KeyPress::returnKey));
    keyUp ({ KeyPress::returnKey });
    EXPECT_FLOAT_EQ (real(), 12.0f);
    expectBalanced (1, "a commit");

    // The x is refused and the text becomes 25, so Backspace leaves 2. A minus is refused after a
    // digit, while the point and the 5 are taken.
    typeKeys ("2x5");
    EXPECT_TRUE (keyDown (KeyPress::backspaceKey));
    keyUp ({ KeyPress::backspaceKey });
    EXPECT_EQ (control->typedText.get(), "2");
    typeKeys ("-");
    EXPECT_EQ (control->typedText.get(), "2");
    typeKeys (".5");
    keyDown (KeyPress::tabKey);
    keyUp ({ KeyPress::tabKey });
    EXPECT_FLOAT_EQ (real(), 2.5f) << "Tab commits";
    EXPECT_TRUE (other.hasKeyboardFocus (false)) << "and moves on";

    ASSERT_TRUE (focusControl());
    typeKeys ("7");
    keyDown (KeyPress::escapeKey);
    keyUp ({ KeyPress::escapeKey });
    EXPECT_TRUE (control->typedText.isEmpty());
    EXPECT_FLOAT_EQ (real(), 2.5f) << "Escape cancels";

    ASSERT_TRUE (focusControl());
    // The typed 1 is thrown away and not committed: the arrow steps from 2.5 to 3.0.
    typeKeys ("1");
    keyDown (up);
    keyUp ({ up });
    EXPECT_TRUE (control->typedText.isEmpty()) << "an arrow cancels typing";
    EXPECT_FLOAT_EQ (real(), 3.0f);
    EXPECT_FALSE (keyDown (KeyPress::returnKey)) << "nothing typed: Return is not the control's";
    keyUp ({ KeyPress::returnKey });
    // Escape and the entry that the arrow cancelled open no gesture.
    expectBalanced (3, "two commits and one arrow");
}

TEST_F (ControlInput, AControlClosedInAGestureEndsIt)
{
    open (perPress());
    press ({ 20.0f, 300.0f });
    drag ({ 20.0f, 250.0f });
    EXPECT_EQ (host.begins, 1);
    // Cleared first, so that a change reported while the control is being destroyed is not written
    // into it.
    host.control = nullptr;
    window.removeChildComponent (control.get());
    control.reset();
    // The button was never released, so the end can only come from the control's destruction.
    EXPECT_EQ (host.ends, 1);
    EXPECT_FALSE (parameter->isInGesture());
}

TEST_F (ControlInput, ClickTapsAndKeyTapsAreSeparateSequences)
{
    TKVControl::Options options;
    options.tapEnabled = true;
    options.clickTap = true;
    // Row 5 (0..200) as a milliseconds row with a tap base of 100: a 1 s interval sets 100.
    open (
        options,
        [] (TKVControlDescription& r) {
            r.unitCode = TKVUnitCode::milliseconds;
            r.tapBase = 100.0f;
        },
        5);
    setReal (50.0f);
    click ({ 20.0f, 300.0f });
    EXPECT_FLOAT_EQ (real(), 50.0f) << "the first tap starts a sequence";
    // press adds 1000 ms, and the events in between add one each, so the two presses are 1003 ms
    // apart.
    click ({ 20.0f, 300.0f }); // about 1 s after the first press
    EXPECT_FLOAT_EQ (real(), 100.0f);
    EXPECT_EQ (control->tapRecord->source, TKVControl::clickTapSource);
    // The first tap opened no gesture, as it had no interval to turn into a value.
    expectBalanced (1, "a tap sets its value in one keyboard gesture");

    // A press that moves is a drag, not a tap; alt is no tap either.
    setReal (50.0f);
    press ({ 20.0f, 300.0f });
    drag ({ 20.0f, 250.0f });
    release ({ 20.0f, 250.0f });
    click ({ 20.0f, 300.0f }, ModifierKeys::altModifier);
    EXPECT_FLOAT_EQ (real(), 100.0f) << "the alt click resets to the default and taps nothing";

    // A double click with click taps goes on as a single press: no reset.
    setReal (50.0f);
    click ({ 20.0f, 300.0f });
    mouse ({ 20.0f, 300.0f }, {}, true);
    release ({ 20.0f, 300.0f });
    // A reset would give 100, the default that the alt click above has shown.
    EXPECT_NE (real(), 100.0f);

    if (! focusControl())
        GTEST_SKIP() << "the X server gave the test window no keyboard focus";
    // With tapping enabled the letter is a tap and does not enter the typed text.
    typeKeys ("t");
    EXPECT_EQ (control->tapRecord->source, TKVControl::keySource) << "a key tap starts its own sequence";
    EXPECT_TRUE (control->typedText.isEmpty());
}
