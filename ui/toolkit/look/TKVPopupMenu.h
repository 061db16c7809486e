#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace juce
{
// The framework's own popup-menu items. Message thread.
namespace TKVPopupMenu
{
// A title line drawn by the shared look and feel; choosing it does nothing. Its title is the
// component name.
class Header : public PopupMenu::CustomComponent
{
public:
    explicit Header (const String& title);
    ~Header() override;

    // Drawn and sized only under a TKVLookAndFeel; with any other look and feel nothing is
    // drawn and the size is left untouched.
    void paint (Graphics& g) override;
    void getIdealSize (int& idealWidth, int& idealHeight) override;
};

// An item that hosts a live component (its only child), sized by it. A press closes every
// open menu after the dismiss delay (0: never); the timer, when its owner starts it, repaints
// the item so a live display refreshes while the menu is open.
class CustomComponent : public PopupMenu::CustomComponent, private Timer
{
public:
    CustomComponent (std::unique_ptr<Component> hosted, int dismissDelayMs);
    ~CustomComponent() override;

    void paint (Graphics& g) override;
    void mouseDown (const MouseEvent& event) override;
    void getIdealSize (int& idealWidth, int& idealHeight) override;

    using Timer::isTimerRunning;
    using Timer::startTimer;
    using Timer::stopTimer;

    Component* getHosted() const noexcept { return mHosted.get(); }
    int getDismissDelay() const noexcept { return mDismissDelay; }

private:
    void timerCallback() override;

    std::unique_ptr<Component> mHosted;
    int mIdealWidth;
    int mIdealHeight;
    int mDismissDelay;
};

// Adds a Header with the title as a custom item of id -1, without a sub-menu.
void addHeader (PopupMenu& menu, const String& title);

// Shows the menu asynchronously (the callback is taken over), but only once no mouse button is
// held: a menu asked for by a press opens after that press's release, so the release cannot
// choose an item that opened under the pointer. A newer request replaces one still waiting,
// whose callback then gets 0, as does one whose target component went away meanwhile.
void showWhenReleased (PopupMenu menu, const PopupMenu::Options& options, ModalComponentManager::Callback* callback);
// True while a menu waits for a release.
bool isWaitingForRelease();
} // namespace TKVPopupMenu
} // namespace juce
