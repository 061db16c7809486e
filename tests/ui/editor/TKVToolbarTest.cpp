// Toolbars and task buttons: clicks through the editor window's peer reach the editor's
// handlers with their ids; A/B, undo/redo, zoom and menu button states; the preset name turns
// italic after its delay.
#include "EditorMenuTestSupport.h"
#include "ui/toolkit/MessagePump.h"

#include "ui/editor/TKVMainToolbar.h"
#include "ui/toolkit/look/TKVPopupMenu.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace juce;

namespace
{
class Toolbars : public editortest::EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        editor = std::make_unique<TKVAudioProcessorEditor> (processor);
        editor->setTopLeftPosition (40, 40);
        editor->addToDesktop (0);
        editor->setVisible (true);
        peer = editor->getPeer();
        ASSERT_NE (peer, nullptr);
    }
    void TearDown() override
    {
        PopupMenu::dismissAllActiveMenus();
        editor.reset();
        EditorTest::TearDown();
    }

    // A press and a release at a point of the content, through the content's transform.
    void click (Point<float> contentPoint, ModifierKeys::Flags flags = ModifierKeys::noModifiers)
    {
        const auto p = editor->getLocalPoint (&contentOf (*editor), contentPoint);
        const auto down = ModifierKeys().withFlags (ModifierKeys::leftButtonModifier | flags);
        const auto up = ModifierKeys().withFlags (flags);
        const auto source = MouseInputSource::InputSourceType::mouse;
        // JUCE takes the keyboard modifiers of a press from its current state.
        ModifierKeys::currentModifiers = up;
        peer->handleMouseEvent (source, p, up, 0.0f, 0.0f, time += 300);
        peer->handleMouseEvent (source, p, down, 0.5f, 0.0f, time += 20);
        peer->handleMouseEvent (source, p, up, 0.0f, 0.0f, time += 20);
        ModifierKeys::currentModifiers = ModifierKeys();
    }
    static Point<float> centreOf (int id) { return TKVToolbar::buttonTable().at (id).bounds.getCentre(); }

    proctest::ProductProcessor processor;
    std::unique_ptr<TKVAudioProcessorEditor> editor;
    ComponentPeer* peer = nullptr;
    int64 time = 1000;
    // The commands open pages and menus and write the clipboard: none of it reaches the desktop.
    menutest::FakeDesktop fake;
};
} // namespace

TEST_F (Toolbars, ClicksReachTheEditorWithTheirIds)
{
    struct Case
    {
        int id;
        ModifierKeys::Flags flags;
        int kind; // 0 task, 1 plain, 2 alt, 3 ctrl
    };
    const Case cases[] = {
        { nextPresetButton, ModifierKeys::noModifiers, 1 },
        { previousPresetButton, ModifierKeys::noModifiers, 1 },
        { presetsButton, ModifierKeys::altModifier, 2 },
        { presetsButton, ModifierKeys::noModifiers, 1 },
        { zoomInButton, ModifierKeys::ctrlModifier, 3 },
        { zoomOutButton, ModifierKeys::altModifier, 2 },
        { settingsUrlButton, ModifierKeys::ctrlModifier, 3 },
        { midiLearnButton, ModifierKeys::noModifiers, 1 },
        { bButton, ModifierKeys::noModifiers, 1 },
        { currentSettingsButton, ModifierKeys::noModifiers, 0 },
        { pluginOptionsButton, ModifierKeys::noModifiers, 0 },
        { advancedControlsButton, ModifierKeys::noModifiers, 0 },
        { preReleaseButton, ModifierKeys::noModifiers, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        editor->lastCommand = {};
        click (centreOf (c.id), c.flags);
        EXPECT_EQ (editor->lastCommand.kind, c.kind);
        EXPECT_EQ (editor->lastCommand.id, c.id);
        // A command's menu opens once the press is released, and closes before the next click.
        EXPECT_TRUE (messagepump::pumpUntil ([] { return ! TKVPopupMenu::isWaitingForRelease(); }));
        PopupMenu::dismissAllActiveMenus();
        EXPECT_TRUE (messagepump::pumpUntil ([&] { return ! editor->menuOpen; }));
    }
}

TEST_F (Toolbars, DimmedButtonsLetClicksThrough)
{
    // Nothing to undo or redo: state 0 takes no clicks.
    mainToolbarOf (*editor).setUndoRedoState (false, false);
    editor->lastCommand = {};
    click (centreOf (undoButton));
    click (centreOf (redoButton));
    EXPECT_EQ (editor->lastCommand.kind, -1);
    mainToolbarOf (*editor).setUndoRedoState (true, false);
    click (centreOf (undoButton));
    EXPECT_EQ (editor->lastCommand.kind, 1);
    EXPECT_EQ (editor->lastCommand.id, int (undoButton));
}

TEST_F (Toolbars, ABStateAndMenuButtons)
{
    auto& bar = mainToolbarOf (*editor);
    EXPECT_EQ (bar.getButton (aButton).getState(), 1u);
    EXPECT_EQ (bar.getButton (bButton).getState(), 0u);
    EXPECT_EQ (bar.getButton (abCopyButton).getKeptText(), "Copy A to B");
    bar.setABState (true);
    EXPECT_EQ (bar.getButton (aButton).getState(), 0u);
    EXPECT_EQ (bar.getButton (bButton).getState(), 1u);
    EXPECT_EQ (bar.getButton (abCopyButton).getKeptText(), "Copy B to A");

    auto& banner = bannerToolbarOf (*editor);
    for (int id : { 12, 13, 19 })
        banner.getButton (id).setState (1, false);
    banner.resetMenuButtons();
    for (int id : { 12, 13, 19 })
        EXPECT_EQ (banner.getButton (id).getState(), 0u) << id;
    EXPECT_FALSE (banner.hasButton (languageButton));
    EXPECT_EQ (banner.getButton (zoomInButton).getKeptText(), "Zoom: 1.2x");
    EXPECT_EQ (banner.getButton (zoomOutButton).getKeptText(), "Zoom: 0.8x");

    // A theme change restyles in place: the same buttons, the A/B state kept.
    auto* before = &bar.getButton (aButton);
    bar.setABState (true);
    editor->setDarkMode (1);
    EXPECT_EQ (&bar.getButton (aButton), before);
    EXPECT_EQ (bar.getButton (bButton).getState(), 1u);
}

TEST_F (Toolbars, TheModifiedNameTurnsItalicAfterItsDelay)
{
    // A bar of its own: the editor's shows the current preset from the start.
    juce::TKVMainToolbar bar;
    bar.setPresetName ("Vocal Glue", false);
    EXPECT_FALSE (bar.isDisplayed()); // the modified state is not known yet
    bar.setModified (false);
    EXPECT_TRUE (bar.isDisplayed());
    EXPECT_EQ (bar.getDisplayedName(), "Vocal Glue");
    EXPECT_FALSE (bar.getDisplayedModified());

    bar.setModified (true);
    EXPECT_TRUE (bar.isDisplayPending());
    EXPECT_FALSE (bar.getDisplayedModified());
    bar.setModified (false);
    bar.setModified (true); // a second change does not restart the wait
    bar.runPendingDisplay();
    EXPECT_TRUE (bar.getDisplayedModified());
    EXPECT_FALSE (bar.isDisplayPending());

    // Back to unmodified shows at once; a new name too.
    bar.setModified (false);
    EXPECT_FALSE (bar.getDisplayedModified());
    bar.setPresetName ("Drum Bus", false);
    EXPECT_EQ (bar.getDisplayedName(), "Drum Bus");
}

TEST_F (Toolbars, TheRealTimerShowsTheModifiedNameAfter300ms)
{
    auto& bar = mainToolbarOf (*editor);
    bar.setPresetName ("Init", false);
    bar.setModified (false);
    bar.setModified (true);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE (bar.getDisplayedModified());
    // A loaded machine may hold the loop back: only a name shown before 300 ms is wrong.
    while (! bar.getDisplayedModified() && std::chrono::steady_clock::now() - start < std::chrono::seconds (3))
    {
        const auto before = std::chrono::steady_clock::now();
        qmrtest::GLTestWindow::pump (10);
        if (bar.getDisplayedModified())
        {
            EXPECT_GE (std::chrono::steady_clock::now() - start, std::chrono::milliseconds (300))
                << "shown after " << std::chrono::duration<double, std::milli> (before - start).count() << " ms";
        }
    }
    EXPECT_TRUE (bar.getDisplayedModified());
}
