// Tooltips: the window's edge margins, the client's kept text and its hand-over
// to JUCE's string, and a tooltip on screen that changes in place.
#include "support/DesktopFixture.h"
#include "support/XTestKeys.h"
#include "ui/toolkit/base/TKVTooltipClient.h"
#include "ui/toolkit/look/TKVTooltipWindow.h"

#include "tests/ui/toolkit/MessagePump.h"
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <thread>

using namespace juce;
using messagepump::pump;
using messagepump::pumpUntil;

namespace
{
struct Client : Component, TKVTooltipClient
{
};

class TooltipFixture : public qmrtest::DesktopFixture
{
};
} // namespace

// A point hits when 12 <= x < width - 12, and likewise for y. At 100 by 60 that is x 12 to 87 and
// y 12 to 47; at 25 by 25 only 12, 12 is left, and at a width of 24 nothing.
TEST_F (TooltipFixture, TheWindowIgnoresPointsWithinTwelvePixelsOfItsEdge)
{
    struct Case
    {
        int width, height, x, y;
        bool hit;
    } cases[] = {
        { 100, 60, 12, 12, true },  { 100, 60, 11, 30, false }, { 100, 60, 50, 11, false }, { 100, 60, 87, 47, true },
        { 100, 60, 88, 30, false }, { 100, 60, 50, 48, false }, { 100, 60, -5, 30, false }, { 100, 60, 50, 200, false },
        { 25, 25, 12, 12, true },   { 25, 25, 13, 12, false },  { 24, 40, 12, 20, false },  { 10, 10, 5, 5, false },
        { 0, 0, 12, 12, false },
    };
    TKVTooltipWindow window (nullptr, 700);
    for (const auto& c : cases)
    {
        window.setSize (c.width, c.height);
        EXPECT_EQ (window.hitTest (c.x, c.y), c.hit) << c.width << " x " << c.height << " at " << c.x << ", " << c.y;
    }

    window.setSize (100, 60);
    // The point 50, 30 lies well inside the margins, so only JUCE's own hit test can turn it down.
    window.setInterceptsMouseClicks (false, false);
    EXPECT_FALSE (window.hitTest (50, 30)) << "JUCE's own hit test must agree";
}

TEST_F (TooltipFixture, TheKeptTextReachesJucesStringOnlyWhileArmedAndShown)
{
    Client client;
    // setTooltip() writes JUCE's string directly, while setTooltipText() writes the kept text and
    // passes it on only when both armed and shown are set.
    client.setTooltip ("juce");
    client.setTooltipText ("kept");
    EXPECT_EQ (client.getKeptText(), "kept");
    EXPECT_EQ (client.getTooltip(), "juce") << "not armed: the shown text stays";

    client.armed = true;
    client.setTooltipText ("armed");
    EXPECT_EQ (client.getTooltip(), "juce") << "armed but not shown";

    client.shown = true;
    client.setTooltipText ("shown");
    EXPECT_EQ (client.getTooltip(), "shown") << "replaced at once on the message thread";

    // Changes JUCE's string behind the kept text. The next call compares with the kept text, finds
    // it equal and so leaves this string alone.
    client.setTooltip ("changed by JUCE");
    client.setTooltipText ("shown");
    EXPECT_EQ (client.getTooltip(), "changed by JUCE") << "the same text twice does nothing";
    EXPECT_EQ (client.getKeptText(), "shown");
}

TEST_F (TooltipFixture, TextFromAnotherThreadReachesJucesStringThroughTheMessageQueue)
{
    Client client;
    client.armed = true;
    client.shown = true;
    // After the join the kept text is already new, but the hand-over waits in the queue until the
    // message thread pumps.
    std::thread ([&] { client.setTooltipText ("from a worker"); }).join();
    EXPECT_EQ (client.getKeptText(), "from a worker");
    EXPECT_EQ (client.getTooltip(), "") << "JUCE's string is written only on the message thread";
    EXPECT_TRUE (pumpUntil ([&] { return client.getTooltip() == "from a worker"; }));

    // A hand-over still queued when its client goes does nothing.
    auto gone = std::make_unique<Client>();
    gone->armed = true;
    gone->shown = true;
    // Leaves a hand-over in the queue, and the client is then destroyed before the pump delivers
    // it.
    std::thread ([&] { gone->setTooltipText ("late"); }).join();
    gone.reset();
    pump (50);
}

// A tooltip window on the desktop showing a client's tip while the pointer
// rests on it, through a look and feel that records what it lays out.
TEST_F (TooltipFixture, ANewTextWhileShownReplacesTheTipOnScreen)
{
    struct RecordingLookAndFeel : LookAndFeel_V4
    {
        // Records each text that is laid out, then lets the base class work out the bounds, so the
        // window is placed as usual.
        Rectangle<int> getTooltipBounds (const String& text, Point<int> at, Rectangle<int> area) override
        {
            laidOut.add (text);
            return LookAndFeel_V4::getTooltipBounds (text, at, area);
        }
        StringArray laidOut;
    } lookAndFeel;

    Component window;
    Client client;
    window.setBounds (200, 200, 300, 200);
    window.addAndMakeVisible (client);
    client.setBounds (50, 50, 100, 60);
    window.addToDesktop (0);
    window.setVisible (true);
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    // JUCE shows tips only while the application is active: give the window the X focus.
    xtestkeys::Keyboard x;
    pump (50);
    x.focus (peer->getNativeHandle());
    if (! pumpUntil ([] { return Process::isForegroundProcess(); }, 2000))
        GTEST_SKIP() << "the X server gave the test window no focus";

    TKVTooltipWindow tips (nullptr, 20);
    tips.setLookAndFeel (&lookAndFeel);
    // What the control does when the pointer enters: arm, hand the text over, mark it shown.
    client.armed = true;
    // The client is armed but not yet shown, so this reaches only the kept text. The next line
    // therefore copies it into JUCE's string by hand.
    client.setTooltipText ("Input");
    client.setTooltip (client.getKeptText());
    client.shown = true;

    int64 time = Time::currentTimeMillis();
    // The client covers x 50 to 150 and y 50 to 110 of the window, so all three events fall on it.
    // The last one repeats 90 with a later time, a pointer at rest.
    for (float px : { 80.0f, 90.0f, 90.0f })
        peer->handleMouseEvent (MouseInputSource::InputSourceType::mouse, { px, 80.0f }, ModifierKeys(), 0.0f, 0.0f,
                                ++time);
    ASSERT_TRUE (pumpUntil ([&] { return tips.isVisible() && lookAndFeel.laidOut.contains ("Input"); }))
        << "the tip appears over the client";

    // This runs on the message thread with armed and shown set, so JUCE's string changes at once;
    // only the window's new layout has to be waited for.
    client.setTooltipText ("Input: -3 dB");
    EXPECT_EQ (client.getTooltip(), "Input: -3 dB");
    EXPECT_TRUE (pumpUntil ([&] { return lookAndFeel.laidOut.contains ("Input: -3 dB"); }))
        << "the window shows the new text without waiting for the pointer to move";
    EXPECT_TRUE (tips.isVisible());

    // The window does not own the look and feel, so it lets go of it while both still exist.
    tips.setLookAndFeel (nullptr);
    window.removeFromDesktop();
}
