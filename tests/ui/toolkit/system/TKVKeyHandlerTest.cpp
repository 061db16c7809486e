// Key sequences sent through a desktop window's peer, as JUCE's X11 layer
// sends them, against an injected key state; and one run with real X key
// events (XTest), so that JUCE's own key state decides what is still held.
#include "support/DesktopFixture.h"
#include "support/XTestKeys.h"
#include "ui/toolkit/system/TKVKeyHandler.h"

#include "tests/ui/toolkit/MessagePump.h"
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>

using namespace juce;
using messagepump::pump;

namespace
{
struct Call
{
    bool down;
    int keyCode;
    bool repeat;
    int64 eventTime, pressTime;
};

// A window that handles its own keys and records every call.
struct KeyWindow : Component, TKVKeyHandler
{
    KeyWindow()
    {
        setWantsKeyboardFocus (true);
        addKeyListener (this);
    }
    ~KeyWindow() override { removeKeyListener (this); }

    bool handleKeyDown (const KeyRecord& r) override
    {
        calls.push_back ({ true, r.key.getKeyCode(), r.repeat, r.eventTime, r.pressTime });
        EXPECT_EQ (r.origin, this);
        if (r.key.getKeyCode() == resetKey)
            reset();
        return unhandled.count (r.key.getKeyCode()) == 0;
    }
    bool handleKeyUp (const KeyRecord& r) override
    {
        calls.push_back ({ false, r.key.getKeyCode(), r.repeat, r.eventTime, r.pressTime });
        return true;
    }

    void focusLost (FocusChangeType) override { ++focusLosses; }

    std::vector<Call> calls;
    int focusLosses = 0;
    std::set<int> unhandled; // keys whose press is not handled
    int resetKey = 0; // a key whose press resets the handler
};

class KeyFixture : public qmrtest::DesktopFixture
{
protected:
    void SetUp() override
    {
        peer = showOnDesktop (window, { 100, 100, 200, 120 });
        ASSERT_NE (peer, nullptr);
        window.setKeyDownQuery ([this] (int code) { return held.count (code) != 0; });
    }
    void TearDown() override { window.removeFromDesktop(); }

    // What JUCE's X11 layer does for a key press: a key-state change, then the press.
    bool press (int keyCode)
    {
        held.insert (keyCode);
        peer->handleKeyUpOrDown (true);
        return peer->handleKeyPress (KeyPress (keyCode));
    }
    // An auto-repeat: X repeats the press; JUCE drops the paired release.
    bool repeat (int keyCode) { return peer->handleKeyPress (KeyPress (keyCode)); }
    bool release (std::initializer_list<int> keyCodes)
    {
        for (int k : keyCodes)
            held.erase (k);
        return peer->handleKeyUpOrDown (false);
    }

    KeyWindow window;
    ComponentPeer* peer = nullptr;
    std::set<int> held;
};

std::string describe (const std::vector<Call>& calls)
{
    std::string s;
    for (const auto& c : calls)
        s += std::string (c.down ? "down " : "up ") + std::to_string (c.keyCode) + (c.repeat ? " repeat" : "") + "; ";
    return s;
}
} // namespace

TEST_F (KeyFixture, HoldingAKeyGivesOneKeyDownPerRepeatAndOneKeyUpAfterRelease)
{
    const int left = KeyPress::leftKey;
    const auto before = Time::currentTimeMillis();
    EXPECT_TRUE (press (left));
    EXPECT_TRUE (repeat (left));
    EXPECT_TRUE (repeat (left));
    EXPECT_FALSE (release ({})) << "a key-state change with the key still down";
    EXPECT_TRUE (release ({ left }));
    EXPECT_FALSE (release ({})) << "the key is forgotten after its key-up";
    const auto after = Time::currentTimeMillis();

    ASSERT_EQ (window.calls.size(), 4u) << describe (window.calls);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_TRUE (window.calls[i].down);
        EXPECT_EQ (window.calls[i].repeat, i > 0);
        EXPECT_EQ (window.calls[i].eventTime, window.calls[i].pressTime);
    }
    const auto& up = window.calls[3];
    EXPECT_FALSE (up.down);
    EXPECT_EQ (up.keyCode, left);
    EXPECT_TRUE (up.repeat) << "the record of the last press";
    EXPECT_GE (up.pressTime, before);
    EXPECT_GE (up.eventTime, up.pressTime);
    EXPECT_LE (up.eventTime, after);
}

TEST_F (KeyFixture, SwallowedRepeatsAreHandledWithoutACall)
{
    window.swallowRepeats = true;
    const int up = KeyPress::upKey;
    EXPECT_TRUE (press (up));
    EXPECT_TRUE (repeat (up));
    EXPECT_TRUE (repeat (up));
    EXPECT_TRUE (release ({ up }));
    ASSERT_EQ (window.calls.size(), 2u) << describe (window.calls);
    EXPECT_TRUE (window.calls[0].down);
    EXPECT_FALSE (window.calls[0].repeat);
    EXPECT_FALSE (window.calls[1].down);
}

TEST_F (KeyFixture, APressNotHandledIsNotRememberedSoItsReleaseGivesNoKeyUp)
{
    window.unhandled.insert ('x');
    EXPECT_FALSE (press ('x')) << "JUCE goes on looking for a taker";
    EXPECT_FALSE (release ({ 'x' }));
    ASSERT_EQ (window.calls.size(), 1u) << describe (window.calls);
    EXPECT_TRUE (window.calls[0].down);
    EXPECT_TRUE (window.getHeldKeys().empty());
}

TEST_F (KeyFixture, AResetInsideTheHandlerForgetsEveryKeyAndThePressInHand)
{
    const int left = KeyPress::leftKey;
    window.resetKey = KeyPress::escapeKey;
    EXPECT_TRUE (press (left));
    EXPECT_TRUE (press (KeyPress::escapeKey)) << "the handler's answer stands";
    EXPECT_TRUE (window.getHeldKeys().empty());
    EXPECT_FALSE (release ({ left, KeyPress::escapeKey }));
    ASSERT_EQ (window.calls.size(), 2u) << describe (window.calls);

    // The next press after the reset is remembered again.
    EXPECT_TRUE (press (left));
    EXPECT_TRUE (release ({ left }));
    EXPECT_EQ (window.calls.size(), 4u) << describe (window.calls);
}

TEST_F (KeyFixture, TwoKeysReleasedTogetherEachGetTheirKeyUpInKeyCodeOrder)
{
    const int left = KeyPress::leftKey, right = KeyPress::rightKey, up = KeyPress::upKey;
    EXPECT_TRUE (press (up));
    EXPECT_TRUE (press (left));
    EXPECT_TRUE (press (right));
    EXPECT_TRUE (release ({ up, left })) << "one check finds two keys up";
    ASSERT_EQ (window.calls.size(), 5u) << describe (window.calls);
    EXPECT_FALSE (window.calls[3].down);
    EXPECT_EQ (window.calls[3].keyCode, std::min (left, up));
    EXPECT_FALSE (window.calls[4].down);
    EXPECT_EQ (window.calls[4].keyCode, std::max (left, up)) << "every handled release is delivered";
    EXPECT_EQ (window.getHeldKeys().count (right), 1u);

    EXPECT_TRUE (release ({ right }));
    ASSERT_EQ (window.calls.size(), 6u);
    EXPECT_EQ (window.calls[5].keyCode, right);
}

TEST_F (KeyFixture, KeysOfAnotherComponentAreNotThisHandlersTarget)
{
    Component other;
    TKVKeyHandler& handler = window;
    EXPECT_FALSE (window.isKeyTarget (&other));
    EXPECT_FALSE (window.isKeyTarget (nullptr));
    EXPECT_TRUE (window.isKeyTarget (&window));
    EXPECT_FALSE (handler.keyPressed (KeyPress ('a'), &other));
    held.insert ('a');
    EXPECT_TRUE (handler.keyPressed (KeyPress ('a'), &window));
    held.clear();
    EXPECT_FALSE (handler.keyStateChanged (false, &other)) << "held keys stay held for another origin";
    EXPECT_EQ (window.getHeldKeys().size(), 1u);
    EXPECT_FALSE (handler.keyStateChanged (true, &window)) << "a key going down checks nothing";
    EXPECT_EQ (window.getHeldKeys().size(), 1u);
    EXPECT_TRUE (handler.keyStateChanged (false, &window));
    EXPECT_TRUE (window.getHeldKeys().empty());
}

// Real key events from the X server: JUCE's X11 layer keeps the key state that
// the handler reads (no injected query).
TEST_F (KeyFixture, RealXKeyEventsUseJucesKeyState)
{
    window.setKeyDownQuery ({});
    xtestkeys::Keyboard keyboard;
    if (! keyboard.available())
        GTEST_SKIP() << "the X server has no XTEST extension";

    // What one run of the sequence saw.
    struct Seen
    {
        bool leftDownAtPress = false, leftDownAtEnd = true, leftHeldAfterUp = false, noneHeldAtEnd = false;
        std::vector<Call> repeats, afterUp, afterLeft, all;
    };
    // Another test's window may take the X focus while Left is held (JUCE then
    // releases it), or a loaded server may split an auto-repeat: such a run is
    // printed and made again, up to three runs.
    Seen seen;
    for (int attempt = 1;; ++attempt)
    {
        window.calls.clear();
        window.reset();
        pump (100);
        keyboard.focus (peer->getNativeHandle());
        window.grabKeyboardFocus();
        pump (100);
        if (! window.hasKeyboardFocus (false))
            GTEST_SKIP() << "the X server gave the test window no keyboard focus";
        const int lossesBefore = window.focusLosses;
        const auto key = [&] (unsigned long sym, bool down) {
            keyboard.send (sym, down);
            pump (60);
        };
        seen = {};
        key (xtestkeys::left, true);
        seen.leftDownAtPress = KeyPress::isKeyCurrentlyDown (KeyPress::leftKey);
        pump (900); // held past the server's auto-repeat delay
        const auto leftPresses = window.calls.size();
        seen.repeats = window.calls;

        // Left may go on repeating while Up comes and goes: the calls after the
        // first repeats are read without those.
        const auto callsAfterRepeats = [&] {
            decltype (window.calls) rest;
            for (size_t i = leftPresses; i < window.calls.size(); ++i)
            {
                const auto& c = window.calls[i];
                if (! (c.down && c.repeat && c.keyCode == int (KeyPress::leftKey)))
                    rest.push_back (c);
            }
            return rest;
        };
        key (xtestkeys::up, true);
        key (xtestkeys::up, false); // Up goes, Left stays down
        seen.afterUp = callsAfterRepeats();
        seen.leftHeldAfterUp = window.getHeldKeys().count (KeyPress::leftKey) == 1;
        key (xtestkeys::left, false);
        seen.leftDownAtEnd = KeyPress::isKeyCurrentlyDown (KeyPress::leftKey);
        seen.afterLeft = callsAfterRepeats();
        seen.noneHeldAtEnd = window.getHeldKeys().empty();
        seen.all = window.calls;
        // JUCE tells an auto-repeat's release by the press queued right behind it; on a loaded
        // server the press can come too late, and the release stands as a real one.
        const bool focusLost = window.focusLosses != lossesBefore;
        const bool repeatSplit = std::any_of (seen.repeats.begin(), seen.repeats.end(), [] (const Call& c) {
            return ! c.down && c.keyCode == int (KeyPress::leftKey);
        });
        if ((! focusLost && ! repeatSplit) || attempt == 3)
            break;
        std::printf ("RealXKeyEventsUseJucesKeyState: run %d %s; again\n", attempt,
                     focusLost ? "lost the keyboard focus to another window"
                               : "saw an auto-repeat's release apart from its press");
    }

    EXPECT_TRUE (seen.leftDownAtPress);
    ASSERT_GE (seen.repeats.size(), 2u) << "the server repeats a held key; " << describe (seen.all);
    for (size_t i = 0; i < seen.repeats.size(); ++i)
    {
        EXPECT_TRUE (seen.repeats[i].down) << "JUCE drops the releases of an auto-repeat";
        EXPECT_EQ (seen.repeats[i].keyCode, int (KeyPress::leftKey));
        EXPECT_EQ (seen.repeats[i].repeat, i > 0);
    }
    ASSERT_EQ (seen.afterUp.size(), 2u) << describe (seen.all);
    EXPECT_TRUE (seen.afterUp[0].down);
    EXPECT_EQ (seen.afterUp[0].keyCode, int (KeyPress::upKey));
    EXPECT_FALSE (seen.afterUp[1].down);
    EXPECT_EQ (seen.afterUp[1].keyCode, int (KeyPress::upKey));
    EXPECT_TRUE (seen.leftHeldAfterUp) << "JUCE's key state still has Left down";

    EXPECT_FALSE (seen.leftDownAtEnd);
    ASSERT_EQ (seen.afterLeft.size(), 3u) << describe (seen.all);
    EXPECT_FALSE (seen.afterLeft.back().down);
    EXPECT_EQ (seen.afterLeft.back().keyCode, int (KeyPress::leftKey));
    EXPECT_TRUE (seen.noneHeldAtEnd);
}
