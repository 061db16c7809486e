// The editor's commands by button id against a fake clipboard and browser launcher: web
// addresses, zoom steps, presets, the browser, A/B, undo and redo of a real change, menus below
// their buttons, and MIDI learn mode switched on and off.
#include "EditorMenuTestSupport.h"

#include "product/TKVParameterDescription.h"
#include "product/TKVProductStrings.h"
#include "product/range/TKVParameterRange.h"

#include <gtest/gtest.h>

using Editor = juce::TKVAudioProcessorEditor;

namespace
{
// Parameters are addressed by index and in real units here, so the tests can state values such as
// 12 or 150 and leave the conversion to the helpers.
class Commands : public menutest::MenuTest
{
protected:
    static float real (juce::TKVAudioProcessor& p, int i) { return p.mParameters[size_t (i)]->getRealValue(); }
    static void set (juce::TKVAudioProcessor& p, int i, float v)
    {
        // The host call takes a value from 0 to 1, so the real value is converted with the range
        // of the same index. There is no gesture around it, unlike in change(), so use this one
        // where the undo history does not matter.
        p.mParameters[size_t (i)]->setValueNotifyingHost (convertTo0to1 (uint32_t (i), v));
    }
    // A change as a control makes it: inside a gesture, so that it becomes one undo step.
    static void change (juce::TKVAudioProcessor& p, int i, float v)
    {
        auto& parameter = *p.mParameters[size_t (i)];
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (convertTo0to1 (uint32_t (i), v));
        parameter.endChangeGesture();
    }
};
} // namespace

// An ampersand between query pairs must pass, since the settings address has one as soon as two
// values differ from their defaults. Shell command syntax inside a value must make the whole
// address refused.
TEST (CommandAddresses, QueryPairsAreLaunchable)
{
    EXPECT_TRUE (Editor::isLaunchableAddress ("https://www.quillmoor.com/mx-704/3.14.0?in=12&c=150"));
    EXPECT_FALSE (Editor::isLaunchableAddress ("https://x/?a=1&b=$(id)"));
}

// The points are in unscaled content coordinates. A button without a menu position gives an empty
// optional, not a point at the origin, as the language button shows.
TEST (CommandPoints, BelowEachButtonOfTheTable)
{
    struct Case
    {
        int id;
        std::optional<juce::Point<int>> point;
    };
    const Case cases[] = {
        { juce::pluginOptionsButton, juce::Point<int> { 434, 480 } },
        { juce::preferencesButton, juce::Point<int> { 170, 482 } },
        { juce::diagnosticsButton, juce::Point<int> { 189, 482 } },
        { juce::midiLearnButton, juce::Point<int> { 265, 482 } },
        { juce::presetsButton, juce::Point<int> { 85, 460 } },
        { juce::languageButton, std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Editor::pointBelowButton (c.id), c.point) << c.id;
}

TEST_F (Commands, WebCommandsOpenTheirExactAddresses)
{
    proctest::ProductProcessor processor;
    auto editor = open (processor);
    menutest::FakeDesktop desktop;
    // Parameters 1 and 2 supply the "in" and "c" pairs of the expected address; whole values
    // appear without decimals, 12.0 as "12" and 150.0 as "150".
    set (processor, 1, 12.0f);
    set (processor, 2, 150.0f);
    const juce::String settings = "https://www.quillmoor.com/mx-704/3.14.0?in=12&c=150";

    struct Case
    {
        // Chooses the entry point: true goes through handleTaskButton, false through
        // handleToolbarButton. The settings address is reached through both and must come out the
        // same.
        bool task;
        int id;
        juce::String address;
    };
    const Case cases[] = {
        { true, juce::currentSettingsButton, settings },
        { true, juce::preReleaseButton, "https://www.quillmoor.com/mx-704/prerelease/K7" },
        { false, juce::manualButton, "https://www.quillmoor.com/mx-704/manual/3.14" },
        { false, juce::settingsUrlButton, settings },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // Emptied for each case, so that a size of 1 proves that this command opened exactly one
        // page.
        desktop.opened.clear();
        if (c.task)
            editor->handleTaskButton (juce::TKTaskButtonId (c.id), 0);
        else
            editor->handleToolbarButton (0, unsigned (c.id));
        ASSERT_EQ (desktop.opened.size(), 1u);
        EXPECT_EQ (desktop.opened[0], c.address);
    }

    // Ctrl-click: the address onto the clipboard, no page opened.
    desktop.opened.clear();
    editor->handleToolbarCtrlClick (juce::settingsUrlButton);
    EXPECT_EQ (desktop.clipboard, settings);
    EXPECT_TRUE (desktop.opened.empty());

    // The defaults give the page of the version alone.
    for (int i = 0; i < 12; ++i)
        set (processor, i, getParameterDefault (uint32_t (i)));
    // With the two changed values back at their defaults no pair is left, and the question mark
    // goes with them.
    editor->handleToolbarButton (0, juce::settingsUrlButton);
    ASSERT_EQ (desktop.opened.size(), 1u);
    EXPECT_EQ (desktop.opened[0], "https://www.quillmoor.com/mx-704/3.14.0");
}

// A plain click moves one step, alt returns to 100 % and ctrl jumps to the end of the range in the
// button's direction. Each case builds a fresh processor and editor, so no scale carries over from
// the one before.
TEST_F (Commands, ZoomCommandsFollowTheSteps)
{
    enum Click
    {
        plain,
        alt,
        ctrl
    };
    struct Case
    {
        // Whether the processor is created as an AAX plugin, where a minimum width limits the
        // smaller scales.
        bool aax;
        bool paneOpen;
        int from;
        Click click;
        int id;
        int wantScale;
        int wantWidth;
    };
    // Widths are the content width times the scale, with the fraction dropped: 492 at 120 % is
    // 590.4 and gives 590, and 692 with the pane open at 80 % is 553.6 and gives 553. In AAX the
    // minimum is 453: the closed editor at 80 % would be only 393 wide, so a plain click stays at
    // 100 %, while the open one has room for 80 %. Ctrl takes 80 % anyway and the width stops at
    // 453.
    const Case cases[] = {
        { false, false, 100, plain, juce::zoomInButton, 120, 590 },
        { false, false, 100, plain, juce::zoomOutButton, 80, 393 },
        { false, false, 140, plain, juce::zoomInButton, 200, 984 },
        { false, false, 200, plain, juce::zoomInButton, 200, 984 }, // the largest step stays
        { false, false, 80, plain, juce::zoomOutButton, 80, 393 }, // the smallest step stays
        { false, false, 110, plain, juce::zoomInButton, 120, 590 }, // custom: nearest 100
        { false, false, 110, plain, juce::zoomOutButton, 80, 393 },
        { false, true, 100, plain, juce::zoomOutButton, 80, 553 },
        { true, false, 100, plain, juce::zoomOutButton, 100, 492 }, // 80 % is not offered
        { true, true, 100, plain, juce::zoomOutButton, 80, 553 },
        { false, false, 140, alt, juce::zoomInButton, 100, 492 },
        { false, false, 80, alt, juce::zoomOutButton, 100, 492 },
        { false, false, 100, ctrl, juce::zoomInButton, 200, 984 },
        { false, false, 100, ctrl, juce::zoomOutButton, 80, 393 },
        { true, false, 100, ctrl, juce::zoomOutButton, 80, 453 }, // the minimum width holds
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "aax " << c.aax << " pane " << c.paneOpen << " from " << c.from << " click "
                                         << c.click << " id " << c.id);
        // JUCE hands this type to the next processor constructed, so it has to be set before the
        // constructor runs.
        if (c.aax)
            juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_AAX);
        proctest::ProductProcessor processor;
        // Put back at once, or processors created later, in the next case or another test, could
        // come up as AAX too.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        auto editor = open (processor);
        // The pane is opened before the scale is set, so that the starting width already includes
        // it when the click is handled.
        editor->setAdvancedPaneOpen (c.paneOpen, false);
        editor->setUIScale (float (c.from));
        switch (c.click)
        {
            case plain: editor->handleToolbarButton (1, unsigned (c.id)); break;
            case alt: editor->handleToolbarAltClick (unsigned (c.id)); break;
            case ctrl: editor->handleToolbarCtrlClick (unsigned (c.id)); break;
        }
        // The preference holds the scale in percent, and the window width must agree with it;
        // checking both catches a scale that was stored but not applied, or the reverse.
        EXPECT_EQ (prefsOf (*editor).uiScale.value, c.wantScale);
        EXPECT_EQ (editor->getWidth(), c.wantWidth);
    }
}

// The list order is f1, f2, f3 with inputs 5, 7 and 9, so the input value alone tells which preset
// was really loaded.
TEST_F (Commands, PreviousAndNextWrapAroundTheList)
{
    proctest::ProductProcessor processor;
    auto editor = open (processor);
    // No presets: nothing to step to.
    EXPECT_NO_THROW (editor->handleToolbarButton (0, juce::nextPresetButton));
    EXPECT_NO_THROW (editor->handleToolbarButton (0, juce::previousPresetButton));

    menutest::writeFactoryPresets (processor);
    auto& presets = *processor.mPresetController;
    // Starts at the first preset, so that the very first step back has to wrap.
    presets.loadPresetByUuid ("f1");
    // Taken after the initial load, so that only the four steps below can make the history grow.
    const size_t stepsBefore = processor.mUndoManager.getHistorySize();
    struct Step
    {
        int id;
        const char* uuid;
        float input;
    };
    const Step steps[] = {
        { juce::previousPresetButton, "f3", 9.0f }, // from the first to the last
        { juce::previousPresetButton, "f2", 7.0f },
        { juce::nextPresetButton, "f3", 9.0f },
        { juce::nextPresetButton, "f1", 5.0f }, // from the last to the first
    };
    for (const auto& s : steps)
    {
        editor->handleToolbarButton (0, unsigned (s.id));
        EXPECT_EQ (presets.getLastPresetRecorded(), s.uuid);
        EXPECT_FLOAT_EQ (real (processor, 1), s.input) << s.uuid;
    }
    EXPECT_GT (processor.mUndoManager.getHistorySize(), stepsBefore) << "each load is an undo step";
    // The last step went from f3 to f1, so one undo has to bring back f3's input of 9 in place of
    // f1's 5.
    editor->handleToolbarButton (0, juce::undoButton);
    EXPECT_FLOAT_EQ (real (processor, 1), 9.0f);
}

// The same button opens the browser and closes it again, and closing must leave nothing behind on
// the stack.
TEST_F (Commands, PresetsButtonOpensAndClosesTheBrowser)
{
    proctest::ProductProcessor processor;
    auto editor = open (processor);
    editor->handleToolbarButton (1, juce::presetsButton);
    EXPECT_EQ (editor->getModalState(), Editor::presetBrowserModal);
    EXPECT_TRUE (presetViewOf (*editor).isVisible());
    ASSERT_EQ (editor->getModalStack().size(), 1u);
    // The stack holds the state to return to, not the current one: with the browser open its
    // single entry is noModal, and closing pops it.
    EXPECT_EQ (editor->getModalStack().back().state, Editor::noModal);

    editor->handleToolbarButton (0, juce::presetsButton);
    EXPECT_EQ (editor->getModalState(), Editor::noModal);
    EXPECT_FALSE (presetViewOf (*editor).isVisible());
    EXPECT_TRUE (editor->getModalStack().empty());
}

TEST_F (Commands, AltClickOnPresetsReloadsTheRecordedPreset)
{
    proctest::ProductProcessor processor;
    auto editor = open (processor);
    // No presets: the recorded uuid names none, and nothing happens.
    processor.mPluginState.setLastPresetRecorded ("no-such-preset");
    // 4 differs from the input of each factory preset (5, 7 and 9), so an unexpected load would
    // show in the checks below.
    set (processor, 1, 4.0f);
    EXPECT_NO_THROW (editor->handleToolbarAltClick (juce::presetsButton));
    // The function behind the alt-click is also called directly, and has to cope with an unknown
    // uuid by itself.
    EXPECT_NO_THROW (editor->resetToLastPreset());
    EXPECT_FLOAT_EQ (real (processor, 1), 4.0f);

    menutest::writeFactoryPresets (processor);
    processor.mPresetController->loadPresetByUuid ("f2");
    set (processor, 1, 4.0f);
    // Marks the preset as edited, the state in which a user would ask for it again; the reload has
    // to go ahead regardless.
    processor.mPresetController->setModified (true);
    editor->handleToolbarAltClick (juce::presetsButton);
    EXPECT_FLOAT_EQ (real (processor, 1), 7.0f);

    // A uuid gone from the list since it was recorded: nothing.
    processor.mPluginState.setLastPresetRecorded ("gone");
    // The list is no longer empty here, but no entry has the recorded uuid. The value must stay at
    // 4 and not fall back to some other preset.
    set (processor, 1, 4.0f);
    EXPECT_NO_THROW (editor->handleToolbarAltClick (juce::presetsButton));
    EXPECT_FLOAT_EQ (real (processor, 1), 4.0f);
}

// Action 0 swaps the slots and action 1 copies; the toolbar buttons and handleABAction must lead
// to the same results.
TEST_F (Commands, ABButtonsSwapTheSettingsAndShowTheSlot)
{
    proctest::ProductProcessor processor;
    auto editor = open (processor);
    auto& bar = mainToolbarOf (*editor);
    set (processor, 1, 12.0f);

    struct Step
    {
        std::function<void()> command;
        int slot;
        // Checking the value before the command proves that the setTo of the previous step
        // arrived, so a failure points at the right step.
        float before, after; // input before and after the command
        float setTo; // then set, NAN for nothing
    };
    // Slot A starts with 12, and B shows 12 too when first chosen. B is set to -5, A still has 12,
    // and the swap returns to -5. The copy is made while B is active and ends in slot A with -5,
    // so a copy also changes the active slot. The next swap finds -5 in B as well; B is set to 3
    // and copied, which ends in A with 3.
    const Step steps[] = {
        { [&] { editor->handleToolbarButton (0, juce::bButton); }, 1, 12.0f, 12.0f, -5.0f },
        { [&] { editor->handleToolbarButton (0, juce::aButton); }, 0, -5.0f, 12.0f, NAN },
        { [&] { editor->handleABAction ({ 0 }); }, 1, 12.0f, -5.0f, NAN },
        // The copy: both slots take the current settings.
        { [&] { editor->handleToolbarButton (0, juce::abCopyButton); }, 0, -5.0f, -5.0f, NAN },
        { [&] { editor->handleABAction ({ 0 }); }, 1, -5.0f, -5.0f, 3.0f },
        { [&] { editor->handleABAction ({ 1 }); }, 0, 3.0f, 3.0f, NAN },
    };
    int n = 0;
    for (const auto& s : steps)
    {
        SCOPED_TRACE (n++);
        EXPECT_FLOAT_EQ (real (processor, 1), s.before);
        s.command();
        EXPECT_EQ (processor.mParameterManager.getABSlot(), s.slot);
        EXPECT_FLOAT_EQ (real (processor, 1), s.after);
        EXPECT_EQ (bar.getButton (juce::aButton).getState(), s.slot == 0 ? 1u : 0u);
        EXPECT_EQ (bar.getButton (juce::bButton).getState(), s.slot == 1 ? 1u : 0u);
        // The label names the direction from the active slot to the other, so it has to turn round
        // with every swap.
        EXPECT_EQ (bar.getButton (juce::abCopyButton).getKeptText(), s.slot == 1 ? "Copy B to A" : "Copy A to B");
        // NAN never compares equal to anything, itself included, so the marker has to be tested
        // with isnan.
        if (! std::isnan (s.setTo))
            set (processor, 1, s.setTo);
    }
    // Other actions do nothing.
    editor->handleABAction ({ 2 });
    // The last step ended in slot 0, so an unknown action treated as a swap or a copy would show
    // here as slot 1.
    EXPECT_EQ (processor.mParameterManager.getABSlot(), 0);
}

// A control has no direct access to the command: it emits a signal, and the editor must have
// connected it. From the initial slot 0 the swap leads to slot 1.
TEST_F (Commands, ControlsABSignalRunsTheCommand)
{
    proctest::ProductProcessor processor;
    auto editor = open (processor);
    controlAt (*editor, 3).abSignal.emit ({ 0 });
    EXPECT_EQ (processor.mParameterManager.getABSlot(), 1);
    EXPECT_EQ (mainToolbarOf (*editor).getButton (juce::bButton).getState(), 1u);
}

TEST_F (Commands, UndoAndRedoMoveARealChangeAndTellTheHost)
{
    proctest::ProductProcessor processor;
    auto editor = open (processor);
    menutest::HostLog host;
    // The log is registered by address and, being declared later, is destroyed before the
    // processor, so it has to be removed again at the end of the test.
    processor.addListener (&host);
    const float start = real (processor, 2);
    auto& bar = mainToolbarOf (*editor);

    // Nothing to undo or redo: nothing happens.
    editor->handleToolbarButton (1, juce::undoButton);
    editor->handleToolbarButton (1, juce::redoButton);
    EXPECT_TRUE (host.changes.empty());

    // Made inside a gesture, so the history gets a single step and one undo is enough to go all
    // the way back.
    change (processor, 2, 150.0f);
    EXPECT_EQ (bar.getButton (juce::undoButton).getState(), 1u);
    EXPECT_EQ (bar.getButton (juce::redoButton).getState(), 0u);
    // Drops the notifications of the change itself; otherwise the 150 heard here could be mistaken
    // for the redo's.
    host.changes.clear();

    // The host is told normalised values, so the expected ones go through the same conversion as
    // the parameter's own.
    const float startNormalised = convertTo0to1 (2, start);
    const float changedNormalised = convertTo0to1 (2, 150.0f);
    // Looks for one matching entry among whatever was logged, so further notifications do no harm.
    // The value is compared exactly, not within a tolerance.
    const auto told = [&] (float v) {
        return std::any_of (host.changes.begin(), host.changes.end(),
                            [&] (const auto& c) { return c.first == 2 && c.second == v; });
    };

    editor->handleToolbarButton (1, juce::undoButton);
    EXPECT_FLOAT_EQ (real (processor, 2), start);
    EXPECT_TRUE (told (startNormalised)) << "the host heard the undo";
    EXPECT_EQ (bar.getButton (juce::undoButton).getState(), 0u);
    EXPECT_EQ (bar.getButton (juce::redoButton).getState(), 1u);
    // The manager must not stay busy once the undo has returned, as the redo comes next.
    EXPECT_FALSE (processor.mUndoManager.isBusy());

    host.changes.clear();
    editor->handleToolbarButton (1, juce::redoButton);
    EXPECT_FLOAT_EQ (real (processor, 2), 150.0f);
    EXPECT_TRUE (told (changedNormalised)) << "the host heard the redo";
    EXPECT_EQ (bar.getButton (juce::undoButton).getState(), 1u);
    EXPECT_EQ (bar.getButton (juce::redoButton).getState(), 0u);

    // Undo and redo are not themselves recorded.
    EXPECT_EQ (processor.mUndoManager.getHistorySize(), 1u);
    processor.removeListener (&host);
}

// Checks both the open flag and the count of menus shown: the flag alone would not reveal a menu
// that opened and closed again.
TEST_F (Commands, MenuButtonsOpenAMenuAndOthersDoNothing)
{
    proctest::ProductProcessor processor;
    auto editor = open (processor);
    for (int id : { juce::preferencesButton, juce::diagnosticsButton, juce::midiLearnButton })
    {
        SCOPED_TRACE (id);
        juce::PopupMenu::dismissAllActiveMenus();
        // Cleared by hand, as no messages are pumped between the passes, so that the next check
        // can only pass through the button it presses.
        editor->menuOpen = false;
        editor->handleToolbarButton (1, unsigned (id));
        EXPECT_TRUE (editor->menuOpen);
    }
    juce::PopupMenu::dismissAllActiveMenus();
    editor->menuOpen = false;
    // The count so far; it must not move for the ids below and must rise by exactly one for the
    // options button.
    const unsigned shown = editor->mMenusShown;
    // The language button has no row: no menu. Ids without a command change nothing.
    editor->handleToolbarButton (1, juce::languageButton);
    // Each handler gets its own list, since an id can have a command for a plain click and none
    // for alt or ctrl, or the reverse.
    for (unsigned id : { 0u, 1u, 2u, 3u, 20u, 21u, 99u })
        editor->handleToolbarButton (1, id);
    for (int id : { 1, 4, 5, 6, 7, 21 })
        editor->handleTaskButton (juce::TKTaskButtonId (id), 1);
    for (unsigned id : { 4u, 9u, 16u, 19u })
        editor->handleToolbarAltClick (id);
    for (unsigned id : { 4u, 7u, 9u, 19u })
        editor->handleToolbarCtrlClick (id);
    EXPECT_FALSE (editor->menuOpen);
    EXPECT_EQ (editor->mMenusShown, shown);
    // The scale, the modal state and the pane are what a wrongly matched id would most visibly
    // change, so all three must still be as they were after opening.
    EXPECT_EQ (prefsOf (*editor).uiScale.value, 100);
    EXPECT_EQ (editor->getModalState(), Editor::noModal);
    EXPECT_FALSE (advancedPaneOpenOf (*editor));

    // The plugin options button: the context menu.
    editor->handleTaskButton (juce::pluginOptionsButton, 0);
    EXPECT_TRUE (editor->menuOpen);
    EXPECT_EQ (editor->mMenusShown, shown + 1);
}

// The second argument is the wanted state, 1 for open and 0 for closed. At 100 % the pane adds 200
// to the width, 492 becoming 692.
TEST_F (Commands, TheAdvancedControlsButtonOpensAndClosesThePane)
{
    proctest::ProductProcessor processor;
    auto editor = open (processor);
    editor->handleTaskButton (juce::advancedControlsButton, 1);
    EXPECT_TRUE (advancedPaneOpenOf (*editor));
    EXPECT_EQ (editor->getWidth(), 692);
    editor->handleTaskButton (juce::advancedControlsButton, 0);
    EXPECT_FALSE (advancedPaneOpenOf (*editor));
    EXPECT_EQ (editor->getWidth(), 492);
}

// Switching learning on touches the editor, the processor, the pulse, the controls, the sketch and
// the overlay. Each is checked in both directions, because one left behind would put them out of
// step.
TEST_F (Commands, MidiLearnModeOnAndOff)
{
    proctest::ProductProcessor processor;
    auto editor = open (processor);
    // Remembered before the overlay exists: it serves as the index where the overlay must appear
    // and as the count to return to afterwards.
    const int children = contentOf (*editor).getNumChildComponents();
    auto& button = bannerToolbarOf (*editor).getButton (juce::midiLearnButton);
    auto& pulse = button.getPainter()->animations.at (1);

    editor->performMenuAction (Editor::ToggleMidiLearn, 0, {});
    EXPECT_TRUE (midiLearnActiveOf (*editor));
    EXPECT_TRUE (processor.mMidiLearn.load());
    // The animation is driven through request flags, so starting it shows as pending, and no
    // finish may be requested yet.
    EXPECT_TRUE (pulse.pending.load());
    EXPECT_FALSE (pulse.finishRequest.load());
    for (auto& c : controlsOf (*editor))
    {
        EXPECT_TRUE (c->learnMode) << c->index;
        // Learning follows the control with the keyboard focus, so a click has to move the focus
        // to the control that was clicked.
        EXPECT_TRUE (c->getMouseClickGrabsKeyboardFocus()) << c->index;
    }
    EXPECT_TRUE (sketchOf (*editor).midiLearnActive);
    ASSERT_NE (learnOverlayOf (*editor), nullptr);
    EXPECT_EQ (learnOverlayOf (*editor)->getParentComponent(), &contentOf (*editor));
    // JUCE draws later children above earlier ones; the index equal to the old count is the last
    // place, above everything else in the content.
    EXPECT_EQ (contentOf (*editor).getChildComponent (children), learnOverlayOf (*editor).get()) << "on top";
    EXPECT_TRUE (learnOverlayOf (*editor)->isVisible());
    // The overlay covers the whole content, here 492 by 482 at 100 % with the pane closed.
    EXPECT_EQ (learnOverlayOf (*editor)->getBounds(), juce::Rectangle<int> (0, 0, 492, 482));
    const auto menu = editor->buildMidiLearnMenu();
    const auto* item = menutest::findItem (menu, juce::String::fromUTF8 ("MIDI Learn\xe2\x80\xa6"));
    ASSERT_NE (item, nullptr);
    EXPECT_TRUE (item->isTicked);

    // The overlay follows the content when the pane opens.
    editor->setAdvancedPaneOpen (true, false);
    EXPECT_EQ (learnOverlayOf (*editor)->getBounds(), juce::Rectangle<int> (0, 0, 692, 482));

    // A weak pointer observes the overlay without keeping it alive; a shared one held here would
    // itself prevent the release checked below.
    std::weak_ptr<Editor::MidiLearnOverlay> overlay = learnOverlayOf (*editor);
    editor->toggleMidiLearn();
    EXPECT_FALSE (midiLearnActiveOf (*editor));
    EXPECT_FALSE (processor.mMidiLearn.load());
    // Switching off only asks the animation to finish, so the flag is checked and not whether it
    // has already stopped.
    EXPECT_TRUE (pulse.finishRequest.load()) << "the pulse stops at its end";
    for (auto& c : controlsOf (*editor))
        EXPECT_FALSE (c->learnMode) << c->index;
    EXPECT_FALSE (sketchOf (*editor).midiLearnActive);
    EXPECT_EQ (learnOverlayOf (*editor), nullptr);
    EXPECT_TRUE (overlay.expired()) << "released";
    EXPECT_EQ (contentOf (*editor).getNumChildComponents(), children);
    // The content keeps a list of owned children besides JUCE's own child list. The overlay must
    // leave both, or it would stay alive although no longer shown.
    EXPECT_EQ (contentOf (*editor).getOwnedChildren().size(), size_t (children));
}

// With this preference on, a click must not give a control the keyboard focus, not even in learn
// mode, where it otherwise does. The second toggle checks that leaving learn mode does not switch
// it on either.
TEST_F (Commands, LearnModeKeepsDoubleClickEntryOffTheClickFocus)
{
    // Written before the processor and editor are created, so that they start with the preference
    // in place.
    putPref (maker, "DoubleClickKeyEntry", 1);
    proctest::ProductProcessor processor;
    auto editor = open (processor);
    editor->toggleMidiLearn();
    for (auto& c : controlsOf (*editor))
        EXPECT_FALSE (c->getMouseClickGrabsKeyboardFocus()) << c->index;
    editor->toggleMidiLearn();
    for (auto& c : controlsOf (*editor))
        EXPECT_FALSE (c->getMouseClickGrabsKeyboardFocus()) << c->index;
}

// The learn flag lives in the processor, which outlives its editors, so an editor that closes
// while learning has to clear it. Otherwise controllers could still be mapped with no editor to
// show it.
TEST_F (Commands, ClosingInLearnModeEndsIt)
{
    proctest::ProductProcessor processor;
    auto editor = open (processor);
    editor->toggleMidiLearn();
    editor.reset();
    EXPECT_FALSE (processor.mMidiLearn.load());
    // A new editor starts with learning off, in step with the processor.
    editor = open (processor);
    EXPECT_FALSE (midiLearnActiveOf (*editor));
    // One toggle from the fresh state must switch learning on; had the editor and the processor
    // started out of step, this could end in the wrong state.
    editor->toggleMidiLearn();
    EXPECT_TRUE (processor.mMidiLearn.load());
}
