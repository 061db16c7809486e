#pragma once
// Desktop windows in tests under Xvfb: compile DesktopTestSupport.cpp into the test and link x11.
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>

namespace desktoptest
{
// Without a window manager the window-manager atoms do not exist, and JUCE would send requests
// naming atom 0, which end the process: this creates them on a connection kept open (so the
// server keeps them). Call it before JUCE opens the display.
void createWindowManagerAtoms();

// A suite whose tests put windows on the desktop: the atoms, then JUCE's GUI for the suite.
class DesktopTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        createWindowManagerAtoms();
        gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    static void TearDownTestSuite() { gui.reset(); }

    // Puts the component on the desktop at the bounds and returns its peer (null on failure).
    static juce::ComponentPeer* showOnDesktop (juce::Component& window, juce::Rectangle<int> bounds)
    {
        window.setBounds (bounds);
        window.addToDesktop (0);
        window.setVisible (true);
        return window.getPeer();
    }

    static inline std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};
} // namespace desktoptest
