// The modal viewer in a desktop window: Escape and other keys through the peer, the Dismiss
// button clicked, and presses on the dim passed to the editor below.
#include "support/DesktopFixture.h"
#include "ui/toolkit/widgets/TKVModalViewer.h"

#include <gtest/gtest.h>

using namespace juce;

namespace
{
// Sends keys and mouse events through the peer of a real window, so they take the toolkit's own
// route to the focused or hit component, and counts where they end up: the window below, the panel
// shown, or the viewer's dismissal signal. The fixture puts the viewer in the window once, and
// show() then swaps the settings for each step.
struct Window : Component
{
    int presses = 0;
    void mouseDown (const MouseEvent&) override { ++presses; }
};

struct Panel : Component
{
    std::vector<int> keys;
    int presses = 0;
    bool keyPressed (const KeyPress& key) override
    {
        keys.push_back (key.getKeyCode());
        // Taking every key lets a test tell the panel's answer from a key nobody wanted.
        return true;
    }
    void mouseDown (const MouseEvent&) override { ++presses; }
};

struct Dismissals : TKVSignals::Trackable
{
    int count = 0;
    void dismissed() { ++count; }
};

class ViewerMouse : public qmrtest::DesktopFixture
{
protected:
    void SetUp() override
    {
        peer = showOnDesktop (window, { 100, 100, 300, 200 });
        ASSERT_NE (peer, nullptr);
        viewer.setBounds (0, 0, 300, 200);
        window.addAndMakeVisible (viewer);
        viewer.dismissRequested.connect (&dismissals, &Dismissals::dismissed);
        panel->setInterceptsMouseClicks (false, false); // the panel covers the viewer; presses fall through
    }
    void TearDown() override
    {
        window.removeAllChildren();
        window.removeFromDesktop();
    }

    void show (uint8_t flag)
    {
        TKVModalViewer::ModalSettings s;
        s.dismissable = flag;
        // Closing clears the settings, so it has to come before the new ones are set, and those
        // before the content is shown.
        viewer.closeContent();
        viewer.setModalSettings (s);
        viewer.showContent (panel);
        viewer.getDismissButton().setBounds (260, 10, 30, 30);
    }

    void click (Point<float> p)
    {
        // Each click begins a second after the last, so two of them do not merge into a double
        // click. The first runs as a move at 2000, a press at 2001 and a release at 2002.
        time += 1000;
        const auto none = ModifierKeys();
        peer->handleMouseEvent (MouseInputSource::InputSourceType::mouse, p, none, 0.0f, 0.0f, time);
        peer->handleMouseEvent (MouseInputSource::InputSourceType::mouse, p,
                                none.withFlags (ModifierKeys::leftButtonModifier), 0.5f, 0.0f, time + 1);
        peer->handleMouseEvent (MouseInputSource::InputSourceType::mouse, p, none, 0.0f, 0.0f, time + 2);
    }

    Window window;
    TKVModalViewer viewer;
    std::shared_ptr<Panel> panel = std::make_shared<Panel>();
    Dismissals dismissals;
    ComponentPeer* peer = nullptr;
    int64 time = 1000;
};
} // namespace

TEST_F (ViewerMouse, EscapeThroughThePeerDismissesOnlyWhenAllowed)
{
    show (0);
    viewer.grabKeyboardFocus();
    // The peer hands keys to the focused component, so without focus the checks below would say
    // nothing about the viewer.
    if (! viewer.hasKeyboardFocus (false))
        GTEST_SKIP() << "the X server gave the test window no keyboard focus";
    EXPECT_TRUE (peer->handleKeyPress (KeyPress (KeyPress::escapeKey)));
    EXPECT_EQ (panel->keys, std::vector<int> { KeyPress::escapeKey });
    EXPECT_EQ (dismissals.count, 0);

    show (1);
    viewer.grabKeyboardFocus();
    EXPECT_TRUE (peer->handleKeyPress (KeyPress (KeyPress::escapeKey)));
    EXPECT_EQ (dismissals.count, 1);
    // The count stays at one from the first part: the viewer kept this Escape to itself.
    EXPECT_EQ (panel->keys.size(), 1u);

    viewer.closeContent();
    EXPECT_FALSE (peer->handleKeyPress (KeyPress (KeyPress::escapeKey))) << "nothing shown, not dismissable";
}

TEST_F (ViewerMouse, TheDismissButtonRequestsDismissalAndPressesOnTheDimGoBelow)
{
    show (1);
    // The middle of the button, which show() places at 260..290 by 10..40.
    click ({ 275, 25 });
    EXPECT_EQ (dismissals.count, 1);
    click ({ 275, 25 });
    EXPECT_EQ (dismissals.count, 2) << "one state, no cycling: every click";
    EXPECT_EQ (viewer.getDismissButton().getState(), 0u);
    EXPECT_EQ (window.presses, 0);

    click ({ 50, 150 });
    EXPECT_EQ (window.presses, 1) << "a press on the viewer itself goes to its parent";
    EXPECT_EQ (dismissals.count, 2);

    show (0);
    // The same point as before, but with no button there the press falls through to the window and
    // raises its count from 1 to 2.
    click ({ 275, 25 });
    EXPECT_EQ (dismissals.count, 2) << "no Dismiss button without dismissable";
    EXPECT_EQ (window.presses, 2);
}
