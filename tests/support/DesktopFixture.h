#pragma once
// The desktop fixture of the UI tests: a suite whose tests put windows on the desktop under Xvfb.
// The suite set-up creates the window manager's atoms, then starts JUCE's GUI for the suite; the
// GL fixture and the editor fixture build on it. Link qmr_test_desktop and label the test GUI.
// Message thread (the test's main thread).
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>

namespace qmrtest
{
class DesktopFixture : public testing::Test
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    // Puts the component on the desktop at the bounds and returns its peer (null on failure).
    static juce::ComponentPeer* showOnDesktop (juce::Component& window, juce::Rectangle<int> bounds);

    static std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};
} // namespace qmrtest
