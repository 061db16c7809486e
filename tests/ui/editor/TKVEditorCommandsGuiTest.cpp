// Commands through the editor window's peer in a host-like harness with audio running: ctrl- and
// alt-clicks on the toolbars, and MIDI learn switched on and off from the banner button's menu
// around a controller sent through the processor.
#include "EditorHostHarness.h"
#include "EditorMenuTestSupport.h"
#include "ui/toolkit/MessagePump.h"

#include "product/range/TKVParameterRange.h"

#include <gtest/gtest.h>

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
        const auto p = editor.getLocalPoint (&editor.mContent, contentPoint);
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
        for (int attempt = 0; attempt < 5 && editor.mMidiLearnActive != wanted; ++attempt)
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
            messagepump::pumpUntil ([&] { return editor.mMidiLearnActive == wanted; }, 2000);
        }
        return editor.mMidiLearnActive == wanted;
    }

    static bool hasOverlayChild (const Editor& editor)
    {
        for (auto* c : editor.mContent.getChildren())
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
        EXPECT_EQ (editor.mPrefs.uiScale.value, c.wantScale);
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
    ASSERT_NE (editor.mMidiLearnOverlay, nullptr);
    EXPECT_TRUE (hasOverlayChild (editor));
    EXPECT_EQ (editor.mBannerToolbar->getButton (juce::midiLearnButton).getState(), 0u) << "the menu closed";

    // Learn for the control with the keyboard focus.
    editor.mControls[2]->grabKeyboardFocus();
    ASSERT_TRUE (messagepump::pumpUntil ([&] { return processor.mMidiLearnTarget.load() == 2; }));
    host->sendMidi (juce::MidiMessage::controllerEvent (1, 74, 90));
    ASSERT_TRUE (messagepump::pumpUntil ([&] { return ! editor.mMidiMap.empty(); }));
    EXPECT_EQ (editor.mMidiMap, (P::MidiMap { { { P::controller, 74 }, 2 } }));
    const auto menu = editor.buildMidiLearnMenu();
    const auto* item = menutest::findItem (menu, "CC #74: Comp");
    ASSERT_NE (item, nullptr);
    EXPECT_TRUE (item->isTicked);

    ASSERT_TRUE (learnFromTheMenu (false));
    EXPECT_FALSE (processor.mMidiLearn.load());
    EXPECT_EQ (editor.mMidiLearnOverlay, nullptr);
    EXPECT_FALSE (hasOverlayChild (editor));
    for (auto& c : editor.mControls)
        EXPECT_FALSE (c->learnMode) << c->index;
    auto& pulse = editor.mBannerToolbar->getButton (juce::midiLearnButton).getPainter()->animations.at (1);
    EXPECT_TRUE (messagepump::pumpUntil ([&] { return ! pulse.running.load(); })) << "the pulse stopped";

    // Learning is over: another controller maps nothing.
    host->sendMidi (juce::MidiMessage::controllerEvent (1, 75, 20));
    EXPECT_TRUE (host->waitForFrames (3));
    messagepump::pump (100);
    EXPECT_EQ (processor.mPluginState.getMidiMap(), (P::MidiMap { { { P::controller, 74 }, 2 } }));
}
