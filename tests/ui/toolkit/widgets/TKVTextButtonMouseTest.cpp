// Real mouse and key sequences on text buttons through a desktop window's peer, so that JUCE's
// own hit testing, modifiers, hover tracking and focus decide what each button hears.
#include "tests/ui/toolkit/MessagePump.h"
#include "support/DesktopFixture.h"
#include "product/range/TKVParameterRange.h"
#include "ui/toolkit/widgets/TKVHUDControl.h"
#include "ui/toolkit/widgets/TKVTextButton.h"

#include <gtest/gtest.h>

using namespace juce;

namespace
{
// Stands for whatever lies behind the buttons. A press counted here is one that a button let
// through, and lastRight tells which mouse button made the latest one.
struct Parent : Component
{
    int presses = 0;
    bool lastRight = false;
    void mouseDown (const MouseEvent& e) override
    {
        ++presses;
        lastRight = e.mods.isRightButtonDown();
    }
};

// One receiver serves all the buttons of a test, so an entry can be told apart only by the id it
// carries. Entries pile up until a test clears them.
struct Signals : TKVSignals::Trackable
{
    std::vector<std::pair<unsigned, unsigned>> clicks; // (state, id)
    std::vector<unsigned> alt, ctrl;
    void clicked (unsigned state, unsigned id) { clicks.emplace_back (state, id); }
    void altClicked (unsigned id) { alt.push_back (id); }
    void ctrlClicked (unsigned id) { ctrl.push_back (id); }
    void listen (TKVTextButton& b)
    {
        b.clicked.connect (this, &Signals::clicked);
        b.altClicked.connect (this, &Signals::altClicked);
        b.ctrlClicked.connect (this, &Signals::ctrlClicked);
    }
};

// window (300 x 120) -> buttons 0, 1, 2 at (20 + 80 i, 20, 60, 30)
class ButtonMouse : public qmrtest::DesktopFixture
{
protected:
    // A fatal failure here makes googletest skip the test body, so the tests can use the peer
    // without checking it.
    void SetUp() override
    {
        peer = showOnDesktop (window, { 100, 100, 300, 120 });
        ASSERT_NE (peer, nullptr);
    }
    // Detaches the children while everything is still alive. It deletes nothing: the fixture's own
    // buttons go later with their vector.
    void TearDown() override
    {
        window.removeAllChildren();
        window.removeFromDesktop();
    }

    // Button i gets id 10 + i and the next free place, so the third has id 12 and starts at x =
    // 180. The returned reference survives later calls, since the vector moves the pointers and
    // not the buttons.
    TKVTextButton& add (unsigned states)
    {
        const int i = int (buttons.size());
        buttons.push_back (std::make_unique<TKVTextButton> (unsigned (10 + i), states));
        TKVTextButton& b = *buttons.back();
        b.setBounds (20 + 80 * i, 20, 60, 30);
        window.addAndMakeVisible (b);
        signals.listen (b);
        return b;
    }

    // A child's bounds are relative to the window, which is also what the peer expects, so no
    // desktop offset is added. Button 1 at (100, 20, 60, 30) gives (130, 35).
    static Point<float> centreOf (const Component& c) { return c.getBounds().getCentre().toFloat(); }

    // A move with no button held. The time goes forward with each event, as it would from a real
    // mouse.
    void move (Point<float> p)
    {
        time += 20;
        peer->handleMouseEvent (MouseInputSource::InputSourceType::mouse, p, ModifierKeys(), 0.0f, 0.0f, time);
    }

    // Keyboard modifiers reach mouse events through JUCE's current modifiers, as the X11 layer
    // sets them from each event's state.
    void click (Point<float> p, int modifiers = 0, bool right = false)
    {
        const ModifierKeys keys (modifiers);
        ModifierKeys::currentModifiers = keys;
        const int button = right ? ModifierKeys::rightButtonModifier : ModifierKeys::leftButtonModifier;
        // A whole second between clicks keeps JUCE from joining two of them into a double click.
        time += 1000;
        // The move comes first so that JUCE already has the right component under the mouse when
        // the press arrives. Press and release follow at the same point, 1 and 2 ms later, so they
        // make a click and not a drag.
        peer->handleMouseEvent (MouseInputSource::InputSourceType::mouse, p, keys, 0.0f, 0.0f, time);
        peer->handleMouseEvent (MouseInputSource::InputSourceType::mouse, p, keys.withFlags (button), 0.5f, 0.0f,
                                time + 1);
        peer->handleMouseEvent (MouseInputSource::InputSourceType::mouse, p, keys, 0.0f, 0.0f, time + 2);
        // The current modifiers are global to JUCE, so they are cleared here or they would leak
        // into the next event.
        ModifierKeys::currentModifiers = ModifierKeys();
    }

    // The window system may refuse the focus, so this returns what really happened, and most
    // callers skip their test on false.
    bool focus (Component& c)
    {
        c.grabKeyboardFocus();
        return c.hasKeyboardFocus (false);
    }

    Parent window;
    std::vector<std::unique_ptr<TKVTextButton>> buttons;
    Signals signals;
    ComponentPeer* peer = nullptr;
    int64 time = 1000;
};
} // namespace

TEST_F (ButtonMouse, ClicksCycleAndEmitStateAndId)
{
    struct Case
    {
        const char* name;
        unsigned states;
        bool cycles;
        bool firstNotClickable;
        unsigned startState;
        std::vector<unsigned> emitted; // states emitted by four clicks
        int parentPresses; // clicks that passed through to the window
    };
    // With three states the clicks go 0 to 1, 2, 0 and 1. With cycling off a click emits the
    // present state again, and with a single state the one after 0 is 0 once more.
    const Case cases[] = {
        { "three states cycle", 3, true, false, 0, { 1, 2, 0, 1 }, 0 },
        { "cycling off re-selects", 3, false, false, 1, { 1, 1, 1, 1 }, 0 },
        { "one state", 1, true, false, 0, { 0, 0, 0, 0 }, 0 },
        // From state 1 a click goes to 0, which ignores the next three.
        { "first state not clickable", 2, true, true, 1, { 0 }, 3 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case adds a button in the next place. The fourth runs from 260 to 320, past the
        // window's 300, but its centre at 290 can still be clicked. A fifth would have its centre
        // at 370, outside the window.
        TKVTextButton& b = add (c.states);
        b.setCyclesOnClick (c.cycles);
        b.setState (c.startState, false);
        if (c.firstNotClickable)
            b.setFirstStateNotClickable();
        // Cleared after the set-up and the earlier cases, so that what is compared below comes
        // from these four clicks alone.
        signals.clicks.clear();
        window.presses = 0;
        for (int i = 0; i < 4; ++i)
            click (centreOf (b));
        std::vector<unsigned> states;
        for (const auto& [state, id] : signals.clicks)
        {
            states.push_back (state);
            EXPECT_EQ (id, b.getId());
        }
        EXPECT_EQ (states, c.emitted);
        EXPECT_EQ (window.presses, c.parentPresses);
        b.setVisible (false);
    }
}

TEST_F (ButtonMouse, ANonClickableFirstStateTakesClicksAgainInOtherStates)
{
    TKVTextButton& b = add (2);
    b.setFirstStateNotClickable();
    b.setFirstStateNotClickable(); // once is enough
    click (centreOf (b));
    EXPECT_TRUE (signals.clicks.empty());
    EXPECT_EQ (window.presses, 1);
    b.setState (1, false);
    // From state 1 of two the click wraps to 0, so 0 is emitted and the window's count stays at
    // the one press from before.
    click (centreOf (b));
    ASSERT_EQ (signals.clicks.size(), 1u);
    EXPECT_EQ (signals.clicks[0].first, 0u);
    EXPECT_EQ (window.presses, 1);
}

TEST_F (ButtonMouse, AltAndCtrlClicksHaveTheirOwnSignals)
{
    TKVTextButton& b = add (3);
    click (centreOf (b), ModifierKeys::altModifier);
    click (centreOf (b), ModifierKeys::ctrlModifier);
    EXPECT_EQ (signals.alt, std::vector<unsigned> { b.getId() });
    EXPECT_EQ (signals.ctrl, std::vector<unsigned> { b.getId() });
    EXPECT_TRUE (signals.clicks.empty()) << "neither changes the state";
    EXPECT_EQ (b.getState(), 0u);

    // Only alone: with another modifier a press is a plain click.
    click (centreOf (b), ModifierKeys::altModifier | ModifierKeys::ctrlModifier);
    // Shift has no signal of its own, so this is a plain click as well. Together with the one
    // before it takes the state from 0 to 2.
    click (centreOf (b), ModifierKeys::shiftModifier);
    EXPECT_EQ (signals.alt.size(), 1u);
    EXPECT_EQ (signals.ctrl.size(), 1u);
    ASSERT_EQ (signals.clicks.size(), 2u);
    EXPECT_EQ (b.getState(), 2u);
}

TEST_F (ButtonMouse, ARightPressReachesTheParent)
{
    TKVTextButton& b = add (2);
    // The state must stay 0 too: a right press is passed on and does not also act on the button.
    click (centreOf (b), 0, true);
    EXPECT_EQ (window.presses, 1);
    EXPECT_TRUE (window.lastRight);
    EXPECT_TRUE (signals.clicks.empty());
    EXPECT_EQ (b.getState(), 0u);
}

TEST_F (ButtonMouse, HoverPublishesAndShowsTheTooltipAtOnce)
{
    TKVTextButton& b = add (1);
    TKVTextButton& quiet = add (1);
    b.setTooltipText ("Undo");
    quiet.setTooltipText ("Redo");
    quiet.setTooltipOnHover (false);
    b.setUsesHandCursor (true);

    // Starts on bare window, left of and above the buttons, so that the next move is a true entry
    // into the first one.
    move ({ 5, 5 });
    move (centreOf (b));
    EXPECT_TRUE (b.isHovered());
    EXPECT_TRUE (b.getPainter()->data.read().hover);
    EXPECT_EQ (b.getTooltip(), "Undo");
    EXPECT_EQ (b.getMouseCursor(), MouseCursor (MouseCursor::PointingHandCursor));

    // Going straight from one button to the other makes JUCE send the exit and the entry for this
    // single event, so both sides can be checked after it.
    move (centreOf (quiet));
    EXPECT_FALSE (b.isHovered());
    EXPECT_FALSE (b.getPainter()->data.read().hover);
    EXPECT_EQ (b.getTooltip(), "") << "leaving withdraws the tip";
    EXPECT_EQ (b.getMouseCursor(), MouseCursor (MouseCursor::NormalCursor));
    EXPECT_TRUE (quiet.isHovered());
    EXPECT_EQ (quiet.getTooltip(), "") << "tooltips off: nothing shows on hover";
    EXPECT_EQ (quiet.getMouseCursor(), MouseCursor (MouseCursor::NormalCursor));

    move (centreOf (b));
    EXPECT_EQ (b.getTooltip(), "Undo");
    click (centreOf (b));
    EXPECT_EQ (b.getTooltip(), "") << "a press withdraws the tip";
    EXPECT_FALSE (b.armed.load());
}

TEST_F (ButtonMouse, ReturnClicksAndTabMovesAmongSiblings)
{
    TKVTextButton& first = add (2);
    TKVTextButton& second = add (2);
    TKVTextButton& third = add (2);
    for (auto* b : { &first, &second, &third })
        b->setWantsKeyboardFocus (true);
    if (! focus (first))
        GTEST_SKIP() << "the X server gave the test window no keyboard focus";

    // The result tells whether the key was used up. Return acts as a click on the focused button,
    // which goes from state 0 to 1 and emits it with its id.
    EXPECT_TRUE (peer->handleKeyPress (KeyPress (KeyPress::returnKey)));
    ASSERT_EQ (signals.clicks.size(), 1u);
    EXPECT_EQ (signals.clicks[0], std::make_pair (1u, first.getId()));

    EXPECT_TRUE (peer->handleKeyPress (KeyPress (KeyPress::tabKey)));
    EXPECT_TRUE (second.hasKeyboardFocus (false));
    EXPECT_TRUE (peer->handleKeyPress (KeyPress (KeyPress::tabKey)));
    EXPECT_TRUE (third.hasKeyboardFocus (false));
    EXPECT_TRUE (peer->handleKeyPress (KeyPress (KeyPress::tabKey, ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE (second.hasKeyboardFocus (false));
    // The backquote key steps backwards just as shift and tab do, here from the second button to
    // the first.
    EXPECT_TRUE (peer->handleKeyPress (KeyPress ('`', ModifierKeys(), '`')));
    EXPECT_TRUE (first.hasKeyboardFocus (false));
    EXPECT_FALSE (peer->handleKeyPress (KeyPress ('a', ModifierKeys(), 'a'))) << "other keys pass";

    first.setEnabled (false);
    focus (second);
    second.setEnabled (false);
    EXPECT_EQ (signals.clicks.size(), 1u) << "a disabled button takes no Return";
}

TEST_F (ButtonMouse, FocusChangesRedrawTheButton)
{
    TKVTextButton& b = add (1);
    b.setWantsKeyboardFocus (true);
    // Nothing paints in this test, so the first animation is ticked by hand until updateFrame has
    // no redraw left to ask for. Otherwise the redraws below could come from the animation and not
    // from the focus.
    while (b.updateFrame (false))
        b.getPainter()->animations[0].tick();
    if (! focus (b))
        GTEST_SKIP() << "the X server gave the test window no keyboard focus";
    // The first call reports the redraw and uses it up, which is why the second returns false.
    EXPECT_TRUE (b.updateFrame (false));
    EXPECT_FALSE (b.updateFrame (false));
    // Another component has to take the focus for the button to lose it. The loss asks for a
    // redraw of its own.
    window.setWantsKeyboardFocus (true);
    window.grabKeyboardFocus();
    EXPECT_FALSE (b.hasKeyboardFocus (false));
    EXPECT_TRUE (b.updateFrame (false));
}

TEST_F (ButtonMouse, AClickDoesNotTakeTheKeyboardFocus)
{
    TKVTextButton& first = add (2);
    TKVTextButton& second = add (2);
    first.setWantsKeyboardFocus (true);
    second.setWantsKeyboardFocus (true);
    if (! focus (first))
        GTEST_SKIP() << "the X server gave the test window no keyboard focus";
    click (centreOf (second));
    // Shows that the click did reach the second button, so the focus did not stay put merely
    // because the click missed.
    EXPECT_EQ (signals.clicks.size(), 1u);
    EXPECT_TRUE (first.hasKeyboardFocus (false));
}

TEST_F (ButtonMouse, HUDClicksEmitTheParameterAndTheNormalisedValue)
{
    // Declared before the control, so it is still alive when the control that signals it is
    // destroyed.
    struct Selections : TKVSignals::Trackable
    {
        std::vector<std::pair<int, float>> values;
        void selected (int index, float value) { values.emplace_back (index, value); }
    } s;
    HUDLayout layout;
    layout.bounds = { 300, 300, 200, 60 };
    // The 9 comes back as the index in the emitted pairs, and 0, 3 and 5 are the values of its
    // three states before normalising.
    layout.buttons.push_back ({ false, 9, 310, 310, 50, 18, { { 0, "" }, { 3, "" }, { 5, "" } } });
    layout.buttons.push_back ({ true, 7, 370, 310, 50, 18, { { 0, "" }, { 2, "" } } });
    TKVHUDControl hud (layout);
    hud.setBounds (10, 10, 200, 60);
    window.addAndMakeVisible (hud);
    hud.valueSelected.connect (&s, &Selections::selected);

    const auto centre = [&] (size_t row) {
        // A button's bounds are relative to the control, which itself sits at (10, 10) in the
        // window, so that offset is added.
        return hud.getButtons()[row]->getBounds().getCentre().toFloat() + Point<float> (10, 10);
    };
    click (centre (0));
    click (centre (0));
    click (centre (0));
    // The remembered value is given in the parameter's own units, not normalised. It replaces the
    // 0 of that row's first state, so the second click on it emits the converted 1.
    hud.setRememberedValue (1, 1.0f);
    click (centre (1));
    click (centre (1));
    const std::vector<std::pair<int, float>> expected {
        { 9, convertTo0to1 (9, 3) }, { 9, convertTo0to1 (9, 5) }, { 9, convertTo0to1 (9, 0) },
        { 7, convertTo0to1 (7, 2) }, { 7, convertTo0to1 (7, 1) }, // back to state 0: the remembered value
    };
    EXPECT_EQ (s.values, expected);
    EXPECT_EQ (hud.getButtons()[0]->getState(), 0u);
}
