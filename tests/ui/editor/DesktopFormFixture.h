#pragma once
// A desktop window under Xvfb for the editor's forms: real key presses and clicks through its
// peer, so that JUCE's own focus traversal and hit testing decide where they go. Link
// qmr_test_desktop and x11 and label the test GUI.
#include "support/DesktopFixture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>

namespace formtest
{
class DesktopFormFixture : public qmrtest::DesktopFixture
{
protected:
    // Puts the content into a window of its size on the desktop.
    void show (juce::Component& content)
    {
        const auto bounds = content.getBounds().withPosition (100, 100);
        content.setTopLeftPosition (0, 0);
        window.addAndMakeVisible (content);
        peer = showOnDesktop (window, bounds);
        ASSERT_NE (peer, nullptr);
    }

    void TearDown() override
    {
        if (window.isOnDesktop())
            window.removeFromDesktop();
        window.removeAllChildren();
    }

    // What JUCE's X11 layer does for a key: the state change, then the press.
    bool press (const juce::KeyPress& key)
    {
        peer->handleKeyUpOrDown (true);
        const bool used = peer->handleKeyPress (key);
        peer->handleKeyUpOrDown (false);
        return used;
    }
    bool tab (bool backwards = false)
    {
        return press (juce::KeyPress (juce::KeyPress::tabKey,
                                      backwards ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys::noModifiers,
                                      0));
    }

    // A left click at a point of the window.
    void click (juce::Point<float> p)
    {
        const auto none = juce::ModifierKeys();
        time += 1000;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, none, 0.0f, 0.0f, time);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p,
                                none.withFlags (juce::ModifierKeys::leftButtonModifier), 0.5f, 0.0f, time + 1);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, none, 0.0f, 0.0f, time + 2);
    }

    // Gives the component the keyboard focus; false when the server gives the window none.
    bool focus (juce::Component& c)
    {
        window.toFront (true);
        c.grabKeyboardFocus();
        return c.hasKeyboardFocus (false);
    }

    juce::Component window;
    juce::ComponentPeer* peer = nullptr;
    juce::int64 time = 1000;
};
} // namespace formtest
