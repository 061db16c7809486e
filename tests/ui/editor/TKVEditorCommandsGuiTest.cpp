// Commands through the editor window's peer in a host-like harness with audio running: ctrl- and
// alt-clicks on the toolbars, MIDI learn switched on and off from the banner button's menu
// around a controller sent through the processor, a held press on a menu button, and a preset
// dialog typed into from the moment it opens and after the window lost and regained the focus.
#include "EditorHostHarness.h"
#include "EditorMenuTestSupport.h"
#include "ui/toolkit/MessagePump.h"

#include "product/range/TKVParameterRange.h"
#include "ui/editor/TKVPresetReplaceModal.h"
#include "ui/editor/TKVPresetSaveModal.h"
#include "ui/toolkit/widgets/TKVTextButtonRow.h"
#include "ui/toolkit/widgets/TKVTextEditorWithLabel.h"

#include <gtest/gtest.h>

#include <functional>

using Editor = juce::TKVAudioProcessorEditor;

namespace
{
class CommandsThroughThePeer : public editortest::EditorTest
{
protected:
    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        host.reset();
        EditorTest::TearDown();
    }

    Editor& openWithAudio()
    {
        host = std::make_unique<editortest::EditorHost>();
        host->startAudio();
        auto& editor = host->open (200, 150);
        editor.toFront (true);
        // JUCE's menus follow the real pointer: keep it off them.
        juce::Desktop::setMousePosition ({ 1900, 1060 });
        EXPECT_TRUE (host->waitForFrames (2));
        return editor;
    }

    // A press and a release at a point of the content, through the window's peer.
    void click (juce::Point<float> contentPoint, juce::ModifierKeys::Flags flags = juce::ModifierKeys::noModifiers)
    {
        auto& editor = *host->editor;
        const auto p = editor.getLocalPoint (&contentOf (editor), contentPoint);
        auto* peer = host->peer();
        ASSERT_NE (peer, nullptr);
        const auto down = juce::ModifierKeys().withFlags (juce::ModifierKeys::leftButtonModifier | flags);
        const auto up = juce::ModifierKeys().withFlags (flags);
        const auto source = juce::MouseInputSource::InputSourceType::mouse;
        // JUCE takes the keyboard modifiers of a press from its current state.
        juce::ModifierKeys::currentModifiers = up;
        peer->handleMouseEvent (source, p, up, 0.0f, 0.0f, time += 300);
        peer->handleMouseEvent (source, p, down, 0.5f, 0.0f, time += 20);
        peer->handleMouseEvent (source, p, up, 0.0f, 0.0f, time += 20);
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
        messagepump::pump (20);
    }
    static juce::Point<float> centreOf (int id) { return juce::TKVToolbar::buttonTable().at (id).bounds.getCentre(); }

    // Chooses "MIDI Learn…", the last item of the MIDI learn button's menu, until learning is in
    // the wanted state; false when no menu window came up (the process lost the foreground).
    bool learnFromTheMenu (bool wanted)
    {
        auto& editor = *host->editor;
        auto& desktop = juce::Desktop::getInstance();
        for (int attempt = 0; attempt < 5 && midiLearnActiveOf (editor) != wanted; ++attempt)
        {
            juce::PopupMenu::dismissAllActiveMenus();
            messagepump::pumpUntil ([&] { return ! editor.menuOpen; }, 2000);
            editor.toFront (true);
            const int before = desktop.getNumComponents();
            click (centreOf (juce::midiLearnButton));
            if (! messagepump::pumpUntil ([&] { return desktop.getNumComponents() > before; }, 2000))
                continue;
            messagepump::pump (100);
            if (! juce::Process::isForegroundProcess())
                continue;
            auto* window = desktop.getComponent (desktop.getNumComponents() - 1);
            EXPECT_TRUE (editor.menuOpen);
            for (int key : { juce::KeyPress::upKey, juce::KeyPress::returnKey })
            {
                window->getPeer()->handleKeyPress (juce::KeyPress (key));
                messagepump::pump (20);
            }
            messagepump::pumpUntil ([&] { return midiLearnActiveOf (editor) == wanted; }, 2000);
        }
        return midiLearnActiveOf (editor) == wanted;
    }

    static bool hasOverlayChild (const Editor& editor)
    {
        for (auto* c : contentOf (editor).getChildren())
            if (dynamic_cast<const Editor::MidiLearnOverlay*> (c) != nullptr)
                return true;
        return false;
    }

    std::unique_ptr<editortest::EditorHost> host;
    juce::int64 time = 1000;
};
} // namespace

TEST_F (CommandsThroughThePeer, CtrlClickOnTheSettingsUrlButtonFillsTheClipboard)
{
    menutest::FakeDesktop fake;
    auto& editor = openWithAudio();
    auto& processor = host->processor;
    processor.mParameters[1]->setValueNotifyingHost (convertTo0to1 (1, 12.0f));
    processor.mParameters[2]->setValueNotifyingHost (convertTo0to1 (2, 150.0f));
    const juce::String settings = "https://www.quillmoor.com/mx-704/3.14.0?in=12&c=150";

    click (centreOf (juce::settingsUrlButton), juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (fake.clipboard, settings);
    EXPECT_TRUE (fake.opened.empty());
    EXPECT_EQ (editor.lastCommand.kind, 3);

    // A plain click opens the same address.
    click (centreOf (juce::settingsUrlButton));
    ASSERT_EQ (fake.opened.size(), 1u);
    EXPECT_EQ (fake.opened[0], settings);
}

TEST_F (CommandsThroughThePeer, AltClicksResetThePresetAndTheZoom)
{
    menutest::FakeDesktop fake;
    auto& editor = openWithAudio();
    auto* processor = &host->processor;
    menutest::writeFactoryPresets (*processor);
    processor->mPresetController->loadPresetByUuid ("f2");
    processor->mParameters[1]->setValueNotifyingHost (convertTo0to1 (1, 4.0f));
    processor->mPresetController->setModified (true);

    click (centreOf (juce::presetsButton), juce::ModifierKeys::altModifier);
    EXPECT_FLOAT_EQ (processor->mParameters[1]->getRealValue(), 7.0f) << "the recorded preset again";
    EXPECT_EQ (editor.getModalState(), Editor::noModal) << "the browser stays closed";

    struct Case
    {
        int from;
        juce::ModifierKeys::Flags flags;
        int id;
        int wantScale, wantWidth;
    };
    const Case cases[] = {
        { 140, juce::ModifierKeys::altModifier, juce::zoomInButton, 100, 492 },
        { 120, juce::ModifierKeys::altModifier, juce::zoomOutButton, 100, 492 },
        { 100, juce::ModifierKeys::ctrlModifier, juce::zoomInButton, 200, 984 },
        { 200, juce::ModifierKeys::ctrlModifier, juce::zoomOutButton, 80, 393 },
        { 80, juce::ModifierKeys::noModifiers, juce::zoomInButton, 100, 492 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.from << " " << c.id);
        editor.setUIScale (float (c.from));
        messagepump::pump (20);
        click (centreOf (c.id), c.flags);
        EXPECT_EQ (prefsOf (editor).uiScale.value, c.wantScale);
        EXPECT_EQ (editor.getWidth(), c.wantWidth);
        ASSERT_NE (host->peer(), nullptr);
        EXPECT_EQ (host->peer()->getBounds().getWidth(), c.wantWidth);
    }
    EXPECT_TRUE (host->waitForFrames (2)) << "still drawing";
}

TEST_F (CommandsThroughThePeer, MidiLearnFromTheBannerMenuMapsAControllerAndEndsCleanly)
{
    using P = juce::TKVAudioProcessor;
    auto& editor = openWithAudio();
    auto& processor = host->processor;

    ASSERT_TRUE (learnFromTheMenu (true));
    EXPECT_TRUE (processor.mMidiLearn.load());
    ASSERT_NE (learnOverlayOf (editor), nullptr);
    EXPECT_TRUE (hasOverlayChild (editor));
    EXPECT_EQ (bannerToolbarOf (editor).getButton (juce::midiLearnButton).getState(), 0u) << "the menu closed";

    // Learn for the control with the keyboard focus, which needs the window to have the X focus
    // (another test's window may have taken it).
    ASSERT_TRUE (messagepump::pumpUntil ([&] {
        if (! editor.getPeer()->isFocused())
            editor.toFront (true);
        if (! controlAt (editor, 2).hasKeyboardFocus (false))
            controlAt (editor, 2).grabKeyboardFocus();
        return processor.mMidiLearnTarget.load() == 2;
    }));
    host->sendMidi (juce::MidiMessage::controllerEvent (1, 74, 90));
    ASSERT_TRUE (messagepump::pumpUntil ([&] { return ! editor.mMidiMap.empty(); }));
    EXPECT_EQ (editor.mMidiMap, (P::MidiMap { { { P::controller, 74 }, 2 } }));
    const auto menu = editor.buildMidiLearnMenu();
    const auto* item = menutest::findItem (menu, "CC #74: Comp");
    ASSERT_NE (item, nullptr);
    EXPECT_TRUE (item->isTicked);

    ASSERT_TRUE (learnFromTheMenu (false));
    EXPECT_FALSE (processor.mMidiLearn.load());
    EXPECT_EQ (learnOverlayOf (editor), nullptr);
    EXPECT_FALSE (hasOverlayChild (editor));
    for (auto& c : controlsOf (editor))
        EXPECT_FALSE (c->learnMode) << c->index;
    auto& pulse = bannerToolbarOf (editor).getButton (juce::midiLearnButton).getPainter()->animations.at (1);
    EXPECT_TRUE (messagepump::pumpUntil ([&] { return ! pulse.running.load(); })) << "the pulse stopped";

    // Learning is over: another controller maps nothing.
    host->sendMidi (juce::MidiMessage::controllerEvent (1, 75, 20));
    EXPECT_TRUE (host->waitForFrames (3));
    messagepump::pump (100);
    EXPECT_EQ (processor.mPluginState.getMidiMap(), (P::MidiMap { { { P::controller, 74 }, 2 } }));
}

// Near the bottom of the screen JUCE opens a button's menu above the press point with its last
// item under the pointer, and takes a release more than 250 ms after the menu appeared as a
// choice: one held click on the MIDI learn button switched learning on, one on "Show Plugin
// Options" opened the manual. The menu now opens once the press is over, and only a click in it
// chooses.
TEST_F (CommandsThroughThePeer, AHeldPressOnAMenuButtonNoLongerChoosesTheItemThatOpensUnderThePointer)
{
    menutest::FakeDesktop fake;
    host = std::make_unique<editortest::EditorHost>();
    host->startAudio();
    auto& editor = host->open (200, 1080 - 482 - 8);
    editor.toFront (true);
    ASSERT_TRUE (host->waitForFrames (2));
    auto* peer = host->peer();
    ASSERT_NE (peer, nullptr);
    auto& desktop = juce::Desktop::getInstance();

    struct Case
    {
        const char* what;
        int button;
        std::function<bool()> chosen;
    };
    const Case cases[] = {
        { "plugin options", juce::pluginOptionsButton, [&] { return ! fake.opened.empty(); } },
        { "MIDI learn", juce::midiLearnButton, [&] { return midiLearnActiveOf (editor); } },
    };
    using M = juce::ModifierKeys;
    const auto source = juce::MouseInputSource::InputSourceType::mouse;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::PopupMenu::dismissAllActiveMenus();
        ASSERT_TRUE (messagepump::pumpUntil ([&] { return ! editor.menuOpen; }, 2000));
        editor.toFront (true);
        const auto inContent = centreOf (c.button);
        const auto local = editor.getLocalPoint (&contentOf (editor), inContent);
        const auto screen = editor.localPointToGlobal (local).roundToInt();
        // JUCE's menus follow the real pointer: it rests on the button.
        juce::Desktop::setMousePosition (screen);
        messagepump::pump (50);
        const int before = desktop.getNumComponents();

        M::currentModifiers = M();
        peer->handleMouseEvent (source, local, M(), 0.0f, 0.0f, time += 300);
        M::currentModifiers = M (M::leftButtonModifier);
        peer->handleMouseEvent (source, local, M (M::leftButtonModifier), 0.5f, 0.0f, time += 20);
        messagepump::pump (1000); // held for a second
        M::currentModifiers = M();
        peer->handleMouseEvent (source, local, M(), 0.0f, 0.0f, time += 1000);

        ASSERT_TRUE (messagepump::pumpUntil ([&] { return desktop.getNumComponents() > before || c.chosen(); }, 2000))
            << "no menu came up";
        messagepump::pump (400);
        EXPECT_FALSE (c.chosen()) << "the release of the opening press chose an item";
        if (c.chosen() || ! juce::Process::isForegroundProcess())
            continue;
        ASSERT_TRUE (editor.menuOpen);
        auto* window = desktop.getComponent (desktop.getNumComponents() - 1);
        ASSERT_NE (window, nullptr);
        ASSERT_TRUE (window->getScreenBounds().contains (screen)) << "the menu opens over the button";

        // A click in the menu chooses the item under the pointer.
        auto* menuPeer = window->getPeer();
        ASSERT_NE (menuPeer, nullptr);
        const auto inMenu = window->getLocalPoint (nullptr, screen).toFloat();
        M::currentModifiers = M (M::leftButtonModifier);
        menuPeer->handleMouseEvent (source, inMenu, M (M::leftButtonModifier), 0.5f, 0.0f, time += 20);
        messagepump::pump (30);
        M::currentModifiers = M();
        menuPeer->handleMouseEvent (source, inMenu, M(), 0.0f, 0.0f, time += 20);
        EXPECT_TRUE (messagepump::pumpUntil (c.chosen, 2000)) << "a click in the menu chooses";
        messagepump::pumpUntil ([&] { return ! editor.menuOpen; }, 2000);
    }
    juce::Desktop::setMousePosition ({ 1900, 1060 });
}

namespace
{
class DialogsThroughThePeer : public CommandsThroughThePeer
{
protected:
    void key (const juce::KeyPress& k)
    {
        auto* peer = host->peer();
        ASSERT_NE (peer, nullptr);
        peer->handleKeyUpOrDown (true);
        peer->handleKeyPress (k);
        peer->handleKeyUpOrDown (false);
        messagepump::pump (10);
    }
    void type (const juce::String& text)
    {
        for (const juce::juce_wchar c : text)
            key (juce::KeyPress (int (c), juce::ModifierKeys(), c));
    }
    void tab (bool backwards = false)
    {
        key (juce::KeyPress (juce::KeyPress::tabKey,
                             backwards ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys::noModifiers, 0));
    }

    template <typename Dialog>
    Dialog* shown() const
    {
        return dynamic_cast<Dialog*> (modalViewerOf (*host->editor).getContent().get());
    }
    template <typename Dialog>
    Dialog* waitFor()
    {
        messagepump::pumpUntil ([&] { return shown<Dialog>() != nullptr; }, 5000);
        return shown<Dialog>();
    }

    // A window that is brought to the front counts the calls: the server maps it after every
    // request sent before, so once it has come, the events those requests caused (the focus
    // moves) have been handled.
    struct Marker : juce::Component
    {
        void broughtToFront() override { ++fronts; }
        int fronts = 0;
    };
    static bool serverEventsHandled()
    {
        Marker marker;
        marker.setBounds (0, 0, 2, 2);
        marker.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        marker.fronts = 0;
        marker.setVisible (true);
        return messagepump::pumpUntil ([&] { return marker.fronts > 0; }, qmrtest::kEventWaitMs);
    }

    // Another window of the process takes the X focus and the keyboard focus.
    static bool focusElsewhere (juce::Component& other)
    {
        return messagepump::pumpUntil (
                   [&] {
                       if (! other.hasKeyboardFocus (false))
                           other.toFront (true);
                       return other.hasKeyboardFocus (false) && other.getPeer()->isFocused();
                   },
                   qmrtest::kEventWaitMs)
            && serverEventsHandled();
    }

    // The server's focus events for the window come on their own time, and one that came in
    // the middle of the test would move the keys: the window is mapped and focused and its
    // focus events handled before the test goes on.
    Editor& openFocused()
    {
        auto& editor = openWithAudio();
        messagepump::pumpUntil (
            [&] {
                if (! editor.getPeer()->isFocused())
                    editor.toFront (true);
                return editor.getPeer()->isFocused();
            },
            qmrtest::kEventWaitMs);
        EXPECT_TRUE (serverEventsHandled());
        return editor;
    }

    // The browser's 'n', as a user presses it with the browser in front.
    juce::TKVPresetSaveModal* newPresetFromTheBrowser()
    {
        auto& editor = *host->editor;
        if (editor.getModalState() != Modal::presetBrowserModal)
            click (centreOf (juce::presetsButton));
        EXPECT_EQ (editor.getModalState(), Modal::presetBrowserModal);
        presetViewOf (editor).grabKeyboardFocus();
        key (juce::KeyPress ('n', juce::ModifierKeys(), 'n'));
        return waitFor<juce::TKVPresetSaveModal>();
    }

    // The editor opened and its browser's 'n' pressed; null when no dialog came.
    juce::TKVPresetSaveModal* openAndAskForANewPreset()
    {
        openFocused();
        return newPresetFromTheBrowser();
    }
    bool backInTheBrowser()
    {
        return messagepump::pumpUntil ([&] { return host->editor->getModalState() == Modal::presetBrowserModal; },
                                       5000);
    }

    static bool focused (const std::shared_ptr<juce::Component>& c) { return c->hasKeyboardFocus (false); }
    using Modal = Editor::TKVModalState;
};
} // namespace

// The viewer took the keyboard focus: typing went nowhere and Tab asked the editor's traverser,
// whose controls the panel covers. The dialog's first field now takes the keys as it opens.
TEST_F (DialogsThroughThePeer, ADialogOpenedByNWasOutOfTheKeyboardsReachNowItTakesTypedTextAtOnce)
{
    auto* save = openAndAskForANewPreset();
    ASSERT_NE (save, nullptr);
    auto& editor = *host->editor;
    if (! editor.hasKeyboardFocus (true))
        GTEST_SKIP() << "the X server gave the editor window no keyboard focus";
    const auto& order = save->getFocusOrder();
    ASSERT_GE (order.size(), 4u);
    EXPECT_TRUE (focused (order.front()));

    type ("Loud Bass");
    EXPECT_EQ (save->getNameField().getEditor().getText(), "Loud Bass");
    tab();
    EXPECT_TRUE (focused (order[1])) << "Tab moves within the dialog";
    type ("warm");
    EXPECT_EQ (save->getNoteField().getEditor().getText(), "warm");
    tab (true);
    tab (true);
    EXPECT_TRUE (focused (order.back())) << "shift-Tab wraps from the first field to Cancel";
    tab();
    EXPECT_TRUE (focused (order.front()));

    key (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (backInTheBrowser());
    int saved = 0;
    for (const auto& p : host->processor.mPresetController->getPresets())
        saved += p.name == "Loud Bass" ? 1 : 0;
    EXPECT_EQ (saved, 1);
}

// Cancel in "Replace?" rebuilt the new-preset dialog from its first request: what was typed was
// gone. It comes back as it was left.
TEST_F (DialogsThroughThePeer, CancelInReplaceEmptiedTheSaveDialogNowItKeepsNameAndNotes)
{
    auto* save = openAndAskForANewPreset();
    ASSERT_NE (save, nullptr);
    auto& editor = *host->editor;
    if (! editor.hasKeyboardFocus (true))
        GTEST_SKIP() << "the X server gave the editor window no keyboard focus";
    type ("Held Tape");
    ASSERT_EQ (save->getNameField().getEditor().getText(), "Held Tape");
    key (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (backInTheBrowser());

    save = newPresetFromTheBrowser();
    ASSERT_NE (save, nullptr);
    type ("Held Tape");
    tab();
    type ("second take");
    ASSERT_EQ (save->getNoteField().getEditor().getText(), "second take");
    key (juce::KeyPress (juce::KeyPress::returnKey));
    auto* replace = waitFor<juce::TKVPresetReplaceModal>();
    ASSERT_NE (replace, nullptr);

    auto& cancel = *static_cast<juce::TKVTextButtonRow&> (*replace->getItems().back()).getButton (1);
    click (contentOf (editor).getLocalPoint (&cancel, cancel.getLocalBounds().getCentre()).toFloat());
    save = waitFor<juce::TKVPresetSaveModal>();
    ASSERT_NE (save, nullptr);
    EXPECT_EQ (save->getNameField().getEditor().getText(), "Held Tape");
    EXPECT_EQ (save->getNoteField().getEditor().getText(), "second take");
    EXPECT_TRUE (focused (save->getFocusOrder().front()));
}

// A window of the same process (standing for the host's) that takes the focus from the editor.
namespace
{
struct OtherWindow : juce::Component
{
    OtherWindow()
    {
        setWantsKeyboardFocus (true);
        setBounds (1600, 40, 160, 100);
        addToDesktop (0);
        setVisible (true);
    }
};
} // namespace

// The window regaining the focus ran JUCE's focus gain for the whole window, which handed the
// keys to the editor behind the dialog: a dialog opened while the host had the focus, and a
// dialog left for the host and come back to, lost what was typed next. The dialog's entry keeps
// them.
TEST_F (DialogsThroughThePeer, TheWindowRegainingTheFocusGaveTheKeysToTheEditorNowTheDialogKeepsThem)
{
    auto& editor = openFocused();
    if (! editor.hasKeyboardFocus (true))
        GTEST_SKIP() << "the X server gave the editor window no keyboard focus";
    click (centreOf (juce::presetsButton));
    ASSERT_EQ (editor.getModalState(), Modal::presetBrowserModal);
    OtherWindow other;
    ASSERT_TRUE (focusElsewhere (other));

    // Opened from the browser's menu while the other window has the focus: the dialog takes the
    // window's focus back.
    presetViewOf (editor).requestNewPreset();
    auto* save = waitFor<juce::TKVPresetSaveModal>();
    ASSERT_NE (save, nullptr);
    ASSERT_TRUE (serverEventsHandled());
    ASSERT_TRUE (editor.getPeer()->isFocused());
    const auto& order = save->getFocusOrder();
    EXPECT_TRUE (focused (order.front())) << "the window's focus gain kept the dialog's entry";
    type ("Loud Bass");
    EXPECT_EQ (save->getNameField().getEditor().getText(), "Loud Bass");

    // Left for the other window and given the X focus back, with the notes field focused.
    tab();
    ASSERT_TRUE (focused (order[1]));
    ASSERT_TRUE (focusElsewhere (other));
    EXPECT_FALSE (editor.hasKeyboardFocus (true));
    editor.getPeer()->grabFocus();
    ASSERT_TRUE (serverEventsHandled());
    ASSERT_TRUE (editor.getPeer()->isFocused());
    EXPECT_TRUE (focused (order[1])) << "the entry that had the keys has them again";
    type ("warm");
    EXPECT_EQ (save->getNoteField().getEditor().getText(), "warm");
    EXPECT_EQ (save->getNameField().getEditor().getText(), "Loud Bass");
}
