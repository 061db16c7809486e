// The editor's menus as real JUCE menu windows on the desktop: a reset chosen from a control's
// menu reaches the host, a menu replaced by a newer one leaves the newer one's state alone, an
// editor closed under an open menu, and MIDI learn from a controller through the processor to
// the menu and back out of the plug-in state.
#include "EditorMenuTestSupport.h"
#include "ui/toolkit/MessagePump.h"
#include "ui/toolkit/controls/TKVIndexedControl.h"
#include "ui/toolkit/look/TKVPopupMenu.h"

#include "product/TKVParameterDescription.h"
#include "product/range/TKVParameterRange.h"

#include <gtest/gtest.h>

using Editor = juce::TKVAudioProcessorEditor;

namespace
{
// Tests open the editor with openOnDesktop, because mouse and key events enter through a window's
// peer and a component has one once it is on the desktop. Losing the foreground closes JUCE's
// menus, so the tests wrap the opening of a menu in up to five attempts and assert afterwards that
// one succeeded.
class MenuWindows : public menutest::MenuTest
{
protected:
    std::unique_ptr<Editor> openOnDesktop (juce::TKVAudioProcessor& p)
    {
        auto e = open (p);
        e->setTopLeftPosition (200, 150);
        e->addToDesktop (0);
        e->setVisible (true);
        e->toFront (true);
        // JUCE's menus follow the real pointer: keep it off them.
        juce::Desktop::setMousePosition ({ 1900, 1060 });
        messagepump::pump (50);
        return e;
    }

    // A right press and release at a point of the editor's content, through the editor's peer.
    void rightPress (Editor& editor, juce::Point<int> inContent)
    {
        using M = juce::ModifierKeys;
        // The peer takes positions relative to the editor, while callers give them in the
        // content's coordinates.
        const auto p = editor.getLocalPoint (&contentOf (editor), inContent).toFloat();
        auto* peer = editor.getPeer();
        ASSERT_NE (peer, nullptr);
        // Three events make one click: a move with no button to bring the pointer there, the right
        // press, and the release.
        for (const int buttons : { 0, int (M::rightButtonModifier), 0 })
        {
            // JUCE also reads the modifiers from this static, so it has to agree with the event
            // and is cleared after the release.
            M::currentModifiers = M (buttons);
            time += 10;
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, M (buttons),
                                    buttons != 0 ? 0.5f : 0.0f, 0.0f, time);
        }
        M::currentModifiers = M();
    }
    // Event clock in milliseconds, kept across clicks so that times keep rising: the first click
    // uses 700010, 700020 and 700030, the next starts at 700040.
    juce::int64 time = 700000;

    // Sends the key to the menu window's own peer, so it does not depend on which window has the
    // focus. A key can close the menu, after which the reference must not be used again.
    static void press (juce::Component& window, int keyCode)
    {
        window.getPeer()->handleKeyPress (juce::KeyPress (keyCode));
        messagepump::pump (20);
    }

    // The title of the window's first header item.
    static juce::String firstHeader (juce::Component& window)
    {
        // Looks two levels down, at the parts inside the window's item components. A menu without
        // a header gives an empty string.
        for (auto* item : window.getChildren())
            for (auto* part : item->getChildren())
                if (auto* header = dynamic_cast<juce::TKVPopupMenu::Header*> (part))
                    return header->getName();
        return {};
    }

    // A menu that just has to stand open; the test using it chooses neither item.
    static juce::PopupMenu twoItems()
    {
        juce::PopupMenu m;
        m.addItem (juce::menuItemId (Editor::ToggleMetering, 0), "One");
        m.addItem (juce::menuItemId (Editor::ToggleTooltips, 0), "Two");
        return m;
    }
};
} // namespace

TEST_F (MenuWindows, ResetChosenFromAControlsMenuTellsTheHost)
{
    proctest::ProductProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    auto audio = std::make_unique<proctest::AudioThread> (processor);
    auto editor = openOnDesktop (processor);
    auto& slider = controlAt (*editor, 1);
    const auto at = contentOf (*editor).getLocalPoint (&slider, slider.getLocalBounds().getCentre());
    menutest::HostLog host;
    processor.addListener (&host);

    // The normalised default. It is compared with == below, so the reset has to arrive as exactly
    // this float.
    const float reset = convertTo0to1 (1, getParameterDefault (1));
    bool done = false;
    for (int attempt = 0; attempt < 5 && ! done; ++attempt)
    {
        juce::PopupMenu::dismissAllActiveMenus();
        messagepump::pump (50);
        editor->toFront (true);
        // Moves the parameter off its default again for each attempt. The log is cleared
        // afterwards, so this change cannot pass for the reset.
        processor.mParameters[1]->setValueNotifyingHost (convertTo0to1 (1, 12.0f));
        host.changes.clear();
        auto* window = menutest::menuWindowOpenedBy ([&] { rightPress (*editor, at); });
        if (window == nullptr)
            continue;
        EXPECT_TRUE (editor->menuOpen);
        EXPECT_EQ (firstHeader (*window), "Input");
        // The header, "Show in Plugin Manual", then the reset item.
        press (*window, juce::KeyPress::downKey);
        // The highlight skips the header: the first down key lands on the manual item, this one on
        // the reset.
        press (*window, juce::KeyPress::downKey);
        press (*window, juce::KeyPress::returnKey);
        // The value is read once menuOpen has dropped, which shows that the menu's result was
        // handled. A menu that closed without resetting leaves done false and the loop tries
        // again.
        done = messagepump::pumpUntil ([&] { return ! editor->menuOpen; }, 2000)
            && processor.mParameters[1]->getValue() == reset;
    }
    ASSERT_TRUE (done);
    EXPECT_FLOAT_EQ (processor.mParameters[1]->getRealValue(), getParameterDefault (1));
    const bool told = std::any_of (host.changes.begin(), host.changes.end(),
                                   [&] (const auto& c) { return c.first == 1 && c.second == reset; });
    EXPECT_TRUE (told) << "the host heard the reset";
    // The log is destroyed before the processor, so it has to be unregistered first.
    processor.removeListener (&host);
    audio.reset();
}

TEST_F (MenuWindows, AMenuReplacedByANewerOneLeavesItsStateAlone)
{
    proctest::ProductProcessor processor;
    auto editor = openOnDesktop (processor);
    bool checked = false;
    for (int attempt = 0; attempt < 5 && ! checked; ++attempt)
    {
        juce::PopupMenu::dismissAllActiveMenus();
        messagepump::pump (50);
        editor->toFront (true);
        if (menutest::menuWindowOpenedBy ([&] { editor->showMenuAt ({ 20, 20 }, nullptr, twoItems()); }) == nullptr)
            continue;
        // The newer menu dismisses the first, whose callback comes later; the diagnostics panel
        // of the newer menu switches the meters on and its banner button shows it open.
        editor->showMenuAt ({ 60, 60 }, nullptr, twoItems());
        cpuUsageOf (*editor)[0]->mEnabled.store (true);
        bannerToolbarOf (*editor).getButton (juce::diagnosticsButton).setState (1, false);
        // Time for the first menu's late callback to run while the second is open.
        messagepump::pump (300);
        // Without the foreground JUCE would have closed the newer menu as well, and the checks
        // below would say nothing about the first one's callback.
        if (! juce::Process::isForegroundProcess())
            continue;
        EXPECT_TRUE (editor->menuOpen);
        EXPECT_TRUE (cpuUsageOf (*editor)[0]->mEnabled.load());
        EXPECT_EQ (bannerToolbarOf (*editor).getButton (juce::diagnosticsButton).getState(), 1u);
        checked = true;
    }
    ASSERT_TRUE (checked);
    juce::PopupMenu::dismissAllActiveMenus();
    // Now the newer menu's own callback arrives, and it does clear the shared state: menuOpen, the
    // meter and the banner button.
    EXPECT_TRUE (messagepump::pumpUntil ([&] { return ! editor->menuOpen; }));
    EXPECT_FALSE (cpuUsageOf (*editor)[0]->mEnabled.load());
    EXPECT_EQ (bannerToolbarOf (*editor).getButton (juce::diagnosticsButton).getState(), 0u);
}

TEST_F (MenuWindows, AControlsListClosedByTheContextMenuLeavesItOpen)
{
    proctest::ProductProcessor processor;
    auto editor = openOnDesktop (processor);
    juce::TKVIndexedControl* list = nullptr;
    // Takes the last showing list control; hidden ones are passed over, as their popup would have
    // no visible place to open.
    for (auto& c : controlsOf (*editor))
        if (auto* indexed = dynamic_cast<juce::TKVIndexedControl*> (c.get()); indexed != nullptr && c->isShowing())
            list = indexed;
    ASSERT_NE (list, nullptr);
    bool checked = false;
    for (int attempt = 0; attempt < 5 && ! checked; ++attempt)
    {
        juce::PopupMenu::dismissAllActiveMenus();
        messagepump::pump (50);
        editor->toFront (true);
        if (menutest::menuWindowOpenedBy ([&] { list->showPopup(); }) == nullptr)
            continue;
        EXPECT_TRUE (editor->menuOpen) << "the list's popup";
        // The context menu dismisses the list, whose popup signal comes later.
        if (menutest::menuWindowOpenedBy ([&] { editor->showContextMenu ({ 2, 478 }, nullptr); }) == nullptr)
            continue;
        messagepump::pump (200);
        if (! juce::Process::isForegroundProcess())
            continue;
        // The late signal of the list must clear the list's own popupOpen and leave the editor's
        // menuOpen, which now belongs to the context menu.
        EXPECT_TRUE (editor->menuOpen);
        EXPECT_FALSE (list->popupOpen);
        checked = true;
    }
    ASSERT_TRUE (checked);
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (messagepump::pumpUntil ([&] { return ! editor->menuOpen; }));
}

TEST_F (MenuWindows, AnEditorClosedUnderAnOpenMenu)
{
    proctest::ProductProcessor processor;
    auto editor = openOnDesktop (processor);
    auto& slider = controlAt (*editor, 2);
    const auto at = contentOf (*editor).getLocalPoint (&slider, slider.getLocalBounds().getCentre());
    // The value that has to survive; the last check would see a reset that still got through.
    processor.mParameters[2]->setValueNotifyingHost (convertTo0to1 (2, 180.0f));
    juce::Component* window = nullptr;
    for (int attempt = 0; attempt < 5 && window == nullptr; ++attempt)
        window = menutest::menuWindowOpenedBy ([&] { rightPress (*editor, at); });
    ASSERT_NE (window, nullptr);
    // The menu is a desktop window of its own and may outlive the editor. SafePointer turns null
    // when it is deleted, so it is tested before each key, as the key before may have closed it.
    juce::Component::SafePointer<juce::Component> menu (window);
    editor.reset();
    messagepump::pump (100);
    // Choosing reset now reaches no editor.
    for (int key : { juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::returnKey })
        if (menu != nullptr)
            press (*menu, key);
    juce::PopupMenu::dismissAllActiveMenus();
    messagepump::pump (100);
    EXPECT_FLOAT_EQ (processor.mParameters[2]->getRealValue(), 180.0f);
}

TEST_F (MenuWindows, ALearnedControllerShowsInTheMenuAndClearingItReachesTheState)
{
    using P = juce::TKVAudioProcessor;
    proctest::ProductProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    auto editor = openOnDesktop (processor);

    // Learn for the focused control.
    controlAt (*editor, 2).grabKeyboardFocus();
    // Learning binds the next controller to this target, so the focus change must have reached the
    // processor before the learn flag is set.
    ASSERT_TRUE (messagepump::pumpUntil ([&] { return processor.mMidiLearnTarget.load() == 2; }));
    processor.mMidiLearn.store (true);
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    // Controller 74 on channel 1 with value 90, at sample 5 of the block.
    auto midi = proctest::midiOf ({ { 5, juce::MidiMessage::controllerEvent (1, 74, 90) } });
    processor.processBlock (buffer, midi);
    // Switched off because the same MIDI buffer is processed again below and must not be learned a
    // second time.
    processor.mMidiLearn.store (false);
    // The editor's copy of the map is checked after this delivery, not straight after
    // processBlock.
    proctest::deliverAsync (processor);

    EXPECT_EQ (editor->mMidiMap, (P::MidiMap { { { P::controller, 74 }, 2 } }));
    const auto menu = editor->buildMidiLearnMenu();
    const auto* item = menutest::findItem (menu, "CC #74: Comp");
    ASSERT_NE (item, nullptr);
    EXPECT_TRUE (item->isTicked);

    // The action updates the plug-in state and the editor's copy at once. The audio thread's copy
    // follows when the next block is processed.
    item->action();
    EXPECT_TRUE (processor.mPluginState.getMidiMap().empty());
    EXPECT_TRUE (editor->mMidiMap.empty());
    processor.processBlock (buffer, midi);
    EXPECT_TRUE (processor.getAudioThreadMidiMap().empty()) << "the audio thread took the cleared map";
    EXPECT_EQ (menutest::findItem (editor->buildMidiLearnMenu(), "CC #74"), nullptr);
}
