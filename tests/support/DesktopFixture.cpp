/*
 * Keeps one JUCE GUI initialiser alive per test suite, made after the window manager's atoms
 * because JUCE needs them once it opens the display, and shows components on that desktop.
 */
#include "support/DesktopFixture.h"
#include "support/DesktopTestSupport.h"

namespace qmrtest
{
std::unique_ptr<juce::ScopedJuceInitialiser_GUI> DesktopFixture::gui;

void DesktopFixture::SetUpTestSuite()
{
    desktoptest::createWindowManagerAtoms();
    gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
}

void DesktopFixture::TearDownTestSuite()
{
    gui.reset();
}

juce::ComponentPeer* DesktopFixture::showOnDesktop (juce::Component& window, juce::Rectangle<int> bounds)
{
    window.setBounds (bounds);
    window.addToDesktop (0);
    window.setVisible (true);
    return window.getPeer();
}
} // namespace qmrtest
