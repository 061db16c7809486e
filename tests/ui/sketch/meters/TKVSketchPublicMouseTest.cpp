// Mouse and key sequences through a desktop window's peer into the sketch
// host, against elements that take the mouse: the enter and exit order, the
// host gestures, learn mode, presses passed on and focus loss.
#include "ui/sketch/meters/TKVSketchPublic.h"

#include "core/ProcessorTestSupport.h"
#include "support/DesktopFixture.h"
#include "ui/sketch/meters/TKVStandInSketch.h"

#include <gtest/gtest.h>

namespace
{
using Pad = TKVStandInSketch::Pad;

// Two pads: the sidebar (434, 64, 54, 54) and the soft-clip place
// (517, 0, 175, 175), shown with the advanced pane.
struct TwoPads : TKVSketchAbstract
{
    // The tests rely on this order: index 0 is the sidebar pad and index 1 the soft-clip pad, also
    // in focusedElement.
    explicit TwoPads (Settings s) : TKVSketchAbstract (s)
    {
        elements.push_back (std::make_shared<Pad> (sidebarMeterId));
        elements.push_back (std::make_shared<Pad> (softClipMeterId));
        advancedPaneOpen = true;
    }
    Pad& pad (int i) { return static_cast<Pad&> (*elements[(size_t) i]); }
};

// Stands in for the editor around the host and counts the presses and moves that the host passes
// on.
struct Window : juce::Component
{
    void mouseDown (const juce::MouseEvent&) override { ++presses; }
    void mouseMove (const juce::MouseEvent&) override { ++moves; }
    int presses = 0, moves = 0;
};

struct GestureLog : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    // Begins are logged as index + 1 and ends as its negative. Without the 1, parameter 0 would
    // log the same number for both.
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int i) override { log.push_back (i + 1); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int i) override { log.push_back (-(i + 1)); }
    std::vector<int> log;
};

class HostMouse : public qmrtest::DesktopFixture
{
protected:
    static void SetUpTestSuite()
    {
        // The folders are in place before any processor is constructed and go only after the
        // desktop is torn down, so no test runs without them.
        folders = std::make_unique<proctest::IsolatedFolders>();
        DesktopFixture::SetUpTestSuite();
    }
    static void TearDownTestSuite()
    {
        DesktopFixture::TearDownTestSuite();
        folders.reset();
    }

    void SetUp() override
    {
        host = std::make_unique<TKVSketchPublic> (processor, false);
        host->factory = [] (const TKVSketchAbstract::Settings& s, const TKSketchAudioParams&,
                            const std::shared_ptr<MeterMessaging>&) { return std::make_unique<TwoPads> (s); };
        // Set before the configuration, which builds the sketch and applies the stored settings to
        // it. The second pad is shown only with the pane open.
        host->pendingAdvancedPane.set (true);
        host->setAudioConfig (TKVSketchPublic::defaultAudioParams(), {});
        processor.addListener (&gestures);
        window.addAndMakeVisible (*host);
        host->setBounds (0, 0, 692, 482);
        peer = showOnDesktop (window, { 50, 50, 692, 482 });
        ASSERT_NE (peer, nullptr);
    }
    void TearDown() override
    {
        window.removeFromDesktop();
        // The log is destroyed before the processor, so it must be taken off the listener list
        // here.
        processor.removeListener (&gestures);
    }

    TwoPads& sketch() { return static_cast<TwoPads&> (*host->getSketch()); }

    // The host fills the window from (0, 0), so points are sketch coordinates. Calls with down set
    // in a row make one press followed by drags, and a call without it releases the button or just
    // moves.
    void send (juce::Point<float> p, bool down)
    {
        const auto mods = down ? juce::ModifierKeys().withFlags (juce::ModifierKeys::leftButtonModifier)
                               : juce::ModifierKeys();
        // Each event is 20 ms after the last, so the times always rise.
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, mods, down ? 0.5f : 0.0f, 0.0f,
                                time += 20);
    }

    inline static std::unique_ptr<proctest::IsolatedFolders> folders;
    proctest::ProductProcessor processor;
    GestureLog gestures;
    std::unique_ptr<TKVSketchPublic> host;
    Window window;
    juce::ComponentPeer* peer = nullptr;
    juce::int64 time = 1000;
};

// The first point is 27 right of and 16 below the sidebar pad's corner, the second lies in the
// soft-clip pad, and the third is outside both.
constexpr juce::Point<float> sidebar { 461.0f, 80.0f }, softClip { 600.0f, 80.0f }, empty { 300.0f, 420.0f };
constexpr int enterEvent = 0, exitEvent = 1, moveEvent = 4;
} // namespace

TEST_F (HostMouse, EnterAndExitFollowThePointer)
{
    send (empty, false);
    send (sidebar, false);
    // Going straight from one pad to the other has to send the exit to the first and then the
    // enter and move to the second, with no stop in between.
    send (softClip, false);
    send (empty, false);
    EXPECT_EQ (sketch().pad (0).events, (std::vector<int> { enterEvent, moveEvent, exitEvent }));
    EXPECT_EQ (sketch().pad (1).events, (std::vector<int> { enterEvent, moveEvent, exitEvent }));
    // Moves over no element go on to the parent.
    EXPECT_GE (window.moves, 2);
}

TEST_F (HostMouse, ADragOpensOneGestureAndTheReleaseClosesIt)
{
    send (sidebar, false);
    send (sidebar, true);
    send (sidebar + juce::Point<float> (0, -10), true);
    // This point is at y = 80 - 20 = 60, above the pad's top edge at 64. The pad still owns the
    // drag, and the release there closes the gesture.
    send (sidebar + juce::Point<float> (0, -20), true);
    EXPECT_EQ (gestures.log, (std::vector<int> { 1 }));
    send (sidebar + juce::Point<float> (0, -20), false);
    EXPECT_EQ (gestures.log, (std::vector<int> { 1, -1 }));
    // The press also gave the pad the keyboard focus, which the release doesn't take away.
    EXPECT_EQ (sketch().focusedElement.load(), 0);
    EXPECT_GT (processor.getParameters()[0]->getValue(), 0.0f);
}

TEST_F (HostMouse, LearnModeDropsChangesButEndsOpenGestures)
{
    send (sidebar, false);
    send (sidebar, true);
    send (sidebar + juce::Point<float> (0, -14), true); // the top: value 1
    const float during = processor.getParameters()[0]->getValue();
    // Switched on in the middle of a drag: the value must freeze at once, but the gesture is
    // already open and the release still has to end it.
    host->setMidiLearnActive (true);
    send (sidebar + juce::Point<float> (0, 30), true); // near the bottom
    EXPECT_EQ (processor.getParameters()[0]->getValue(), during);
    send (sidebar + juce::Point<float> (0, 30), false);
    EXPECT_EQ (gestures.log, (std::vector<int> { 1, -1 }));

    // A new press in learn mode is handled but opens nothing.
    gestures.log.clear();
    // The pad takes this press, so it isn't passed to the parent, and neither a value nor a
    // gesture goes to the host.
    send (sidebar, true);
    send (sidebar + juce::Point<float> (0, 5), true);
    send (sidebar + juce::Point<float> (0, 5), false);
    EXPECT_TRUE (gestures.log.empty());
    EXPECT_EQ (processor.getParameters()[0]->getValue(), during);
    EXPECT_EQ (window.presses, 0);
}

// A release outside every element still closes the gesture.
TEST_F (HostMouse, AReleaseOffTheElementsEndsTheGesture)
{
    send (sidebar, false);
    send (sidebar, true);
    // The button stays down from the pad to a point over no element, so the release can't be
    // matched by what lies under the pointer.
    send (empty, true);
    send (empty, false);
    EXPECT_EQ (gestures.log, (std::vector<int> { 1, -1 }));
}

TEST_F (HostMouse, UnusedPressesGoToTheParentAndFocusLossClearsTheElement)
{
    // At y = 116 the point is still inside the pad, which ends at 118, but the pad doesn't use the
    // press. It goes to the parent once and no element gets the focus.
    const juce::Point<float> lowerEdge { 461.0f, 64.0f + 52.0f };
    send (lowerEdge, false);
    send (lowerEdge, true);
    send (lowerEdge, false);
    EXPECT_EQ (window.presses, 1);
    EXPECT_EQ (sketch().focusedElement.load(), -1);

    send (sidebar, true);
    send (sidebar, false);
    ASSERT_EQ (sketch().focusedElement.load(), 0);
    EXPECT_TRUE (sketch().handleKeyDown (juce::KeyPress ('a')));
    EXPECT_EQ (sketch().pad (0).keysDown, 1);
    // Losing the focus clears the focused element, so the next key is reported as unhandled and
    // the pad's count stays at 1.
    host->focusLost (juce::Component::focusChangedDirectly);
    EXPECT_FALSE (sketch().handleKeyDown (juce::KeyPress ('a')));
    EXPECT_EQ (sketch().pad (0).keysDown, 1);
}

TEST_F (HostMouse, EscapeGivesTheFocusBackAndStillReachesTheElement)
{
    // The window has to accept the keyboard focus before it can be given back to it.
    window.setWantsKeyboardFocus (true);
    send (sidebar, true);
    send (sidebar, false);
    // The peer sends keys to the component that has the focus, so the host needs it before Escape
    // is pressed.
    host->grabKeyboardFocus();
    ASSERT_EQ (sketch().focusedElement.load(), 0);
    // The focused element's ring, moved to its table corner.
    host->renderSketch();
    const auto ring = host->getRingData();
    EXPECT_TRUE (ring->shown);
    EXPECT_EQ (ring->x, 434.0f - 2.0f);
    EXPECT_EQ (ring->y, 64.0f - 2.0f);
    // The ring stands 2 units out on each side of the 54-wide pad: 54 + 2 + 2 = 58, which also
    // explains the corner at (432, 62).
    EXPECT_EQ (ring->width, 58.0f);
    int handedBack = 0;
    sketch().focusParentEditor = [&] { ++handedBack; };
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey)));
    // Escape does two things in one press: the parent is called once and the pad still sees the
    // key.
    EXPECT_EQ (handedBack, 1);
    EXPECT_EQ (sketch().pad (0).keysDown, 1);
}
