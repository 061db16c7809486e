// The editor's context menu and MIDI learn menu: targets, menu shapes and enabling,
// every action against a fake clipboard and browser launcher and a real preset controller, the
// lifetime guard, and the map edits that reach the plug-in state and the audio thread.
#include "EditorMenuTestSupport.h"

#include "product/TKVParameterDescription.h"
#include "product/TKVProductStrings.h"
#include "product/range/TKVParameterRange.h"

#include <gtest/gtest.h>

using juce::TKVAudioProcessorEditor;
using Editor = juce::TKVAudioProcessorEditor;
using menutest::lines;

namespace
{
// A target as if parameter index had been right-clicked. Its component stays unset, so menus and
// actions built from it have to find the control by the index.
Editor::MenuTarget parameterTarget (int index)
{
    Editor::MenuTarget t;
    t.parameterIndex = index;
    t.hasParameter = true;
    t.name = juce::String::fromUTF8 (getParameterDescription (uint32_t (index)).name);
    return t;
}

// Adds nothing to MenuTest; it gives these tests their own suite name.
class Menus : public menutest::MenuTest
{
};
} // namespace

TEST (MenuAddresses, OnlyPlainAddressesReachTheLauncher)
{
    struct Case
    {
        const char* address;
        bool launchable;
    };
    // The refused https rows carry characters that a shell or command line would interpret: a
    // double quote, dollar sign, backtick, backslash, apostrophe or space. The last row has plain
    // characters but a scheme other than https.
    const Case cases[] = {
        { "https://www.quillmoor.com/mx-704/manual/3.14#SpeedLimit", true },
        { "https://www.quillmoor.com/mx-704/manual/3.14#", true },
        { "https://x/\"; rm -rf ~; \"", false },
        { "https://x/$(id)", false },
        { "https://x/`id`", false },
        { "https://x/a\\b", false },
        { "https://x/it's", false },
        { "https://x/a b", false },
        { "file:///etc/passwd", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Editor::isLaunchableAddress (c.address), c.launchable) << c.address;
    // The manual's own address has to pass, or the manual items could open nothing.
    EXPECT_TRUE (Editor::isLaunchableAddress (juce::String (manualUrl)));
}

TEST_F (Menus, TargetsAreTheControlsUnderThePoint)
{
    proctest::ProductProcessor processor;
    auto editor = open (processor);
    // A JUCE component counts as showing once it is visible inside a window with a peer. Without
    // these two calls isShowing would be false for every control and the loop would check just its
    // hidden branch.
    editor->addToDesktop (0);
    editor->setVisible (true);
    // Each showing control's centre finds that control; the closed pane's controls are not found.
    for (int i = 0; i < 12; ++i)
    {
        auto& c = controlAt (*editor, size_t (i));
        // findMenuTarget takes content coordinates, so the centre is converted from the control's
        // own.
        const auto centre = contentOf (*editor).getLocalPoint (&c, c.getLocalBounds().getCentre());
        const auto t = editor->findMenuTarget (centre);
        if (! c.isShowing())
        {
            // Something else may lie at a hidden control's place and be a valid target, so the
            // check rules out this index and not a target as such.
            EXPECT_FALSE (t.hasParameter && t.parameterIndex == i) << "hidden control " << i;
            continue;
        }
        EXPECT_TRUE (t.hasParameter) << i;
        EXPECT_EQ (t.parameterIndex, i);
        EXPECT_EQ (t.component.getComponent(), &c);
        EXPECT_EQ (t.name.toStdString(), getParameterDescription (uint32_t (i)).name);
    }
    // A point near the left edge with no parameter under it, which makes it a background click.
    EXPECT_FALSE (editor->findMenuTarget ({ 2, 478 }).hasParameter);
}

TEST_F (Menus, MenuShapeFollowsTheTarget)
{
    proctest::ProductProcessor processor;
    auto editor = open (processor);
    menutest::FakeDesktop desktop;
    // The part shared by the menus below, in the notation of lines(): "--" is a separator, "==" a
    // header, ">" a submenu, the number an item's id, "off" disabled and "x" ticked. The preset
    // quotes are empty because no presets were written, and paste is off because the clipboard
    // text passed in is empty. The background menu skips the first separator, having no section
    // above it.
    const std::vector<std::string> tail = {
        "--",
        "== Plugin Settings",
        "Copy as URL to Clipboard 1",
        "Paste From Clipboard 3 off",
        "Reset All to Defaults 6",
        "--",
        "== Presets",
        "Reset to \xe2\x80\x9c\xe2\x80\x9d Preset 15 off",
        "Update \xe2\x80\x9c\xe2\x80\x9d Preset 28 off",
        "Create New Preset 21",
    };
    {
        // The background: no parameter section, the general section.
        auto want = std::vector<std::string> (tail.begin() + 1, tail.end());
        for (const char* line :
             { "--", "== General", "> Preferences", "> Diagnostics", "> MIDI Learn", "--", "Read MX-704 Manual 378" })
            want.push_back (line);
        EXPECT_EQ (lines (editor->buildContextMenu ({}, {})), want);
    }
    {
        // A lockable parameter, locked; no general section.
        processor.mPluginState.setParameterLockStates ({ false, false, false, true });
        // Four lock states were given and the rest of the array is false, so parameter 3, Clip, is
        // the locked one and its lock item carries the "x".
        auto want = std::vector<std::string> { "== Clip", "Show in Plugin Manual 45",
                                               "Reset to Factory Default Value 36",
                                               "Lock When Switching Presets 300 x" };
        want.insert (want.end(), tail.begin(), tail.end());
        EXPECT_EQ (lines (editor->buildContextMenu (parameterTarget (3), {})), want);
    }
    {
        // Master On/Off has no lock item.
        auto want = std::vector<std::string> { "== Master On/Off", "Show in Plugin Manual 45",
                                               "Reset to Factory Default Value 36" };
        want.insert (want.end(), tail.begin(), tail.end());
        EXPECT_EQ (lines (editor->buildContextMenu (parameterTarget (0), {})), want);
    }
}

TEST_F (Menus, EnablingRules)
{
    proctest::ProductProcessor processor;
    menutest::writeFactoryPresets (processor);
    // A user preset to tell factory from user.
    const auto uuid = processor.mPresetController->saveNewPreset ("Mine", "", "", {});
    auto editor = open (processor);

    // One row is a loaded preset, its modified flag and the clipboard's text, followed by the
    // expected enabling of the three items. A null uuid stands for the user preset saved above.
    struct Case
    {
        const char* uuid; // loaded preset
        bool modified;
        const char* clipboard;
        bool reset, update, paste;
    };
    // Reset follows the modified flag. Update needs a modified user preset, so the modified f1
    // gets reset but not update. Paste depends on the clipboard alone: a product address with
    // settings enables it, while the bare text "MX-704" does not.
    const Case cases[] = {
        { "f1", false, "", false, false, false },
        { "f1", true, "https://www.quillmoor.com/mx-704/3.14.0?in=3", true, false, true },
        { nullptr, false, "no address here", false, false, false },
        { nullptr, true, "MX-704", true, true, false },
    };
    for (const auto& c : cases)
    {
        const auto id = c.uuid != nullptr ? juce::String (c.uuid) : uuid;
        processor.mPresetController->loadPresetByUuid (id.toStdString());
        // Set after the load, so the row's flag is the one in force when the menu is built.
        processor.mPresetController->setModified (c.modified);
        const auto menu = editor->buildContextMenu ({}, c.clipboard);
        // The empty target leaves out the parameter section with its "Reset to Factory Default
        // Value", so this text finds the preset item.
        const auto* reset = menutest::findItem (menu, "Reset to ");
        const auto* update = menutest::findItem (menu, "Update ");
        const auto* paste = menutest::findItem (menu, "Paste");
        ASSERT_TRUE (reset != nullptr && update != nullptr && paste != nullptr);
        EXPECT_EQ (reset->isEnabled, c.reset) << id;
        EXPECT_EQ (update->isEnabled, c.update) << id;
        EXPECT_EQ (paste->isEnabled, c.paste) << c.clipboard;
    }

    // The preset items quote the recorded preset's name.
    processor.mPresetController->loadPresetByUuid ("f3");
    const auto menu = editor->buildContextMenu ({}, {});
    // The UTF-8 bytes are the Japanese name of f3 between curly quotes, so a name decoded in any
    // other encoding would fail here.
    EXPECT_EQ (menutest::findItem (menu, "Reset to ")->text,
               juce::String::fromUTF8 ("Reset to \xe2\x80\x9c\xe6\xb8\xa9\xe3\x81\x8b\xe3\x81\x84\xe3\x83\x86\xe3\x83"
                                       "\xbc\xe3\x83\x97\xe2\x80\x9d Preset"));
}

TEST_F (Menus, ResetEnablingFollowsTheControl)
{
    proctest::ProductProcessor processor;
    auto editor = open (processor);
    // The target holds no component, so the menu must look the control up by its index to see that
    // it is disabled.
    controlAt (*editor, 2).setEnabled (false);
    EXPECT_FALSE (
        menutest::findItem (editor->buildContextMenu (parameterTarget (2), {}), "Reset to Factory")->isEnabled);
    // Enabled again so that the next check depends on the parent alone. In JUCE a component counts
    // as enabled when its parents are too.
    controlAt (*editor, 2).setEnabled (true);
    editor->mMainArea.setEnabled (false);
    EXPECT_FALSE (menutest::findItem (editor->buildContextMenu (parameterTarget (2), {}), "Reset to Factory")->isEnabled)
        << "a disabled parent disables it too";
    editor->mMainArea.setEnabled (true);
    EXPECT_TRUE (
        menutest::findItem (editor->buildContextMenu (parameterTarget (2), {}), "Reset to Factory")->isEnabled);
}

TEST_F (Menus, ClipboardAndWebActions)
{
    proctest::ProductProcessor processor;
    auto editor = open (processor);
    menutest::FakeDesktop desktop;

    // 12 in real units; the copied address must carry it as "in=12".
    processor.mParameters[1]->setValueNotifyingHost (convertTo0to1 (1, 12.0f));
    editor->performMenuAction (Editor::CopySettingsUrl, 0, {});
    EXPECT_TRUE (desktop.clipboard.startsWith (juce::String (productPageUrl))) << desktop.clipboard;
    EXPECT_TRUE (desktop.clipboard.contains ("in=12")) << desktop.clipboard;

    // Moved to 0 between copy and paste, so 12 can come back from the clipboard alone.
    processor.mParameters[1]->setValueNotifyingHost (convertTo0to1 (1, 0.0f));
    editor->performMenuAction (Editor::PasteSettings, 0, {});
    EXPECT_FLOAT_EQ (processor.mParameters[1]->getRealValue(), 12.0f);

    // The manual: at its start, and at each parameter's anchor.
    editor->performMenuAction (Editor::OpenManual, 0, {});
    // With the plain manual first, parameter i is opened at position i + 1. The 12 parameters make
    // 13 addresses, and opened[9] belongs to parameter 8.
    for (int i = 0; i < 12; ++i)
        editor->performMenuAction (Editor::ShowInManual, 0, parameterTarget (i));
    ASSERT_EQ (desktop.opened.size(), 13u);
    EXPECT_EQ (desktop.opened[0], juce::String (manualUrl));
    EXPECT_EQ (desktop.opened[9], juce::String (manualUrl) + "#SpeedLimit");
    for (const auto& address : desktop.opened)
    {
        // Every address passed on has to stay on the product's site and be free of the characters
        // that isLaunchableAddress refuses.
        EXPECT_TRUE (address.startsWith ("https://www.quillmoor.com/")) << address;
        EXPECT_FALSE (address.containsAnyOf ("\"'`$\\")) << address;
    }
    // No target: nothing to show.
    editor->performMenuAction (Editor::ShowInManual, 0, {});
    EXPECT_EQ (desktop.opened.size(), 13u);
}

TEST_F (Menus, PreferenceActionsWriteTheStoreAndReachTheControls)
{
    proctest::ProductProcessor processor;
    auto editor = open (processor);
    using P = juce::TKVUserPrefs;
    // A row performs one action and reads one preference back. The same reader serves the editor's
    // live preferences and a fresh copy of the stored ones.
    struct Case
    {
        int action, argument;
        std::function<int (const P&)> read;
        int want;
    };
    // The rows share one editor and build on each other, so their order matters. Always-open goes
    // from off to 1 and back to 0; scrolling starts on and goes to 0 and back to 1; metering,
    // tooltips and hover markers start on and are toggled once, ending at 0. The checks after the
    // loop rely on these final values.
    const Case cases[] = {
        { Editor::ToggleAlwaysOpenAdvancedPane, 0, [] (const P& p) { return int (p.alwaysOpenAdvPane.value); }, 1 },
        { Editor::ToggleAlwaysOpenAdvancedPane, 0, [] (const P& p) { return int (p.alwaysOpenAdvPane.value); }, 0 },
        { Editor::ToggleMetering, 0, [] (const P& p) { return int (p.metering.value); }, 0 },
        { Editor::ToggleScrolling, 0, [] (const P& p) { return int (p.scrolling.value); }, 0 },
        { Editor::ToggleScrolling, 0, [] (const P& p) { return int (p.scrolling.value); }, 1 },
        { Editor::ToggleTooltips, 0, [] (const P& p) { return int (p.tooltips.value); }, 0 },
        { Editor::ToggleHoverMarkers, 0, [] (const P& p) { return int (p.hoverMarkers.value); }, 0 },
        { Editor::SetGranularity, 1, [] (const P& p) { return int (p.granularity.value); }, 1 },
        { Editor::SetKeyboardFocusMode, 0, [] (const P& p) { return int (p.doubleClickKeyEntry.value); }, 0 },
        { Editor::SetKeyboardFocusMode, 1, [] (const P& p) { return int (p.doubleClickKeyEntry.value); }, 1 },
        { Editor::SetWindowSize120, 0, [] (const P& p) { return p.uiScale.value; }, 120 },
        { Editor::SetWindowSize80, 0, [] (const P& p) { return p.uiScale.value; }, 80 },
        { Editor::SetDarkMode, 1, [] (const P& p) { return int (p.darkMode.value); }, 1 },
        { Editor::SetGpuAcceleration, 0, [] (const P& p) { return int (p.gpuAcceleration.value); }, 0 },
        { Editor::SetLanguage, 0, [] (const P& p) { return int (p.language.value); }, 0 },
        // Not an offered language: nothing changes.
        { Editor::SetLanguage, 3, [] (const P& p) { return int (p.language.value); }, 0 },
    };
    for (const auto& c : cases)
    {
        editor->performMenuAction (c.action, c.argument, {});
        EXPECT_EQ (c.read (prefsOf (*editor)), c.want) << "action " << c.action << " " << c.argument;
        // A new object reads the store again, which shows that the action saved its value at once
        // and not when the editor closes.
        const P stored;
        EXPECT_EQ (c.read (stored), c.want) << "stored, action " << c.action;
    }

    // What the controls and the sketch were given.
    const auto& slider = controlAt (*editor, 1);
    EXPECT_TRUE (slider.wheelEnabled.load()) << "scrolling on, a slider";
    // The scrolling preference is on again here, yet a toggle control does not take the wheel.
    EXPECT_FALSE (controlAt (*editor, 0).wheelEnabled.load()) << "scrolling on, a toggle";
    EXPECT_FALSE (slider.tooltipsEnabled.load());
    EXPECT_EQ (slider.coarseGranularity, 1);
    // The last focus row chose mode 1, key entry by double click. A single click must then leave
    // the keyboard focus with the host, so neither the slider nor the editor asks for it.
    EXPECT_EQ (slider.keyboardFocusMode, 1);
    EXPECT_FALSE (slider.getMouseClickGrabsKeyboardFocus());
    EXPECT_FALSE (editor->getWantsKeyboardFocus());
    // The sketch gets its settings as pending atomic values, so the test reads what was handed
    // over and needs no drawn frame.
    EXPECT_EQ (sketchOf (*editor).pendingDoubleClickKeyEntry.value.load(), 1);
    EXPECT_FALSE (sketchOf (*editor).pendingMetering.value.load());
    EXPECT_FALSE (modalViewerOf (*editor).getDismissButton().getTooltipOnHover());
    // The 80 % row came after the 120 % one, so its size is the one that stays.
    EXPECT_EQ (editor->getWidth(), 393) << "80 %";
    EXPECT_EQ (editor->getTheme(), 1);
}

TEST_F (Menus, ParameterActionsTellTheHost)
{
    proctest::ProductProcessor processor;
    auto editor = open (processor);
    menutest::HostLog host;
    processor.addListener (&host);
    // Off its default, so the reset has something to change. The log is cleared next to leave out
    // this notification.
    processor.mParameters[6]->setValueNotifyingHost (convertTo0to1 (6, 9.0f));
    host.changes.clear();

    editor->performMenuAction (Editor::ResetParameterToDefault, 0, parameterTarget (6));
    EXPECT_FLOAT_EQ (processor.mParameters[6]->getRealValue(), getParameterDefault (6));
    // Exactly one notification: a reset that told the host twice would fail here.
    ASSERT_EQ (host.changes.size(), 1u);
    EXPECT_EQ (host.changes[0].first, 6);
    EXPECT_FLOAT_EQ (host.changes[0].second, convertTo0to1 (6, getParameterDefault (6)));

    // Toggled twice, so the test sees the lock both set and released.
    editor->performMenuAction (Editor::ToggleParameterLock, 0, parameterTarget (6));
    EXPECT_TRUE (processor.getParameterLockStates()[6]);
    editor->performMenuAction (Editor::ToggleParameterLock, 0, parameterTarget (6));
    EXPECT_FALSE (processor.getParameterLockStates()[6]);
    processor.removeListener (&host);
}

TEST_F (Menus, ResetAllClearsTheLocksBeforeLoadingTheDefault)
{
    proctest::ProductProcessor processor;
    menutest::writeFactoryPresets (processor);
    auto editor = open (processor);
    processor.mPresetController->loadPresetByUuid ("f2");
    // Locks parameters 1 and 2; the nine not listed stay unlocked, as does parameter 0.
    processor.mPluginState.setParameterLockStates ({ false, true, true });
    processor.mParameters[1]->setValueNotifyingHost (convertTo0to1 (1, -20.0f));

    // A locked parameter keeps its value when a preset is loaded. If the load came before the
    // locks were cleared, parameter 1 would stay at -20 and not become 5.
    editor->performMenuAction (Editor::ResetAllToDefaults, 0, {});
    EXPECT_FLOAT_EQ (processor.mParameters[1]->getRealValue(), 5.0f) << "the locked parameter reset too";
    EXPECT_EQ (processor.getParameterLockStates(), (std::array<bool, 12> {}));
    // The default is the preset f1, which must also become the recorded one in place of f2.
    EXPECT_EQ (processor.mPresetController->getLastPresetRecorded(), "f1");
    // The control's painter must lose its lock mark too, not just the processor's state.
    EXPECT_FALSE (controlAt (*editor, 1).getPainter()->stagingData().locked);
}

TEST_F (Menus, ResetToPresetWithAnUnlistedUuidDoesNothing)
{
    proctest::ProductProcessor processor;
    auto editor = open (processor);
    // No presets at all: the recorded uuid names none.
    processor.mPluginState.setLastPresetRecorded ("no-such-preset");
    processor.mParameters[1]->setValueNotifyingHost (convertTo0to1 (1, 4.0f));
    // Looking up the recorded uuid finds nothing. The action has to end there, without an
    // exception and with parameter 1 still at 4.
    EXPECT_NO_THROW (editor->performMenuAction (Editor::ResetToPreset, 0, {}));
    EXPECT_FLOAT_EQ (processor.mParameters[1]->getRealValue(), 4.0f);

    // The counterpart: with f3 listed and recorded, the same action loads it and parameter 1 goes
    // from 4 to 9.
    menutest::writeFactoryPresets (processor);
    processor.mPresetController->loadPresetByUuid ("f3");
    processor.mParameters[1]->setValueNotifyingHost (convertTo0to1 (1, 4.0f));
    processor.mPresetController->setModified (true);
    editor->performMenuAction (Editor::ResetToPreset, 0, {});
    EXPECT_FLOAT_EQ (processor.mParameters[1]->getRealValue(), 9.0f);
}

TEST_F (Menus, HandlerClearsMenuStateAndDecodes)
{
    proctest::ProductProcessor processor;
    auto editor = open (processor);
    // Sets by hand what an open menu leaves behind: the flag, a running meter and a pressed banner
    // button. The counter says that four menus have been shown.
    editor->menuOpen = true;
    editor->mMenusShown = 4;
    for (auto& u : cpuUsageOf (*editor))
    {
        u->mEnabled.store (true);
        u->mUsage.store (12.0f);
    }
    bannerToolbarOf (*editor).getButton (juce::preferencesButton).setState (1, false);
    auto target = parameterTarget (6);
    // Equal to mMenusShown, so the result counts as coming from the newest menu and may clear the
    // shared state.
    target.menuNumber = 4;
    processor.mParameters[6]->setValueNotifyingHost (convertTo0to1 (6, 9.0f));

    // Dismissed: state cleared, nothing done.
    Editor::handleMenuResult (0, editor.get(), target);
    EXPECT_FALSE (editor->menuOpen);
    for (auto& u : cpuUsageOf (*editor))
    {
        EXPECT_FALSE (u->mEnabled.load());
        // The 12 set above must give way to -1, so no old reading is left when the meters stop.
        EXPECT_EQ (u->mUsage.load(), -1.0f);
    }
    EXPECT_EQ (bannerToolbarOf (*editor).getButton (juce::preferencesButton).getState(), 0u);
    EXPECT_FLOAT_EQ (processor.mParameters[6]->getRealValue(), 9.0f);

    // Chosen: the id decodes to reset.
    Editor::handleMenuResult (juce::menuItemId (Editor::ResetParameterToDefault, 0), editor.get(), target);
    EXPECT_FLOAT_EQ (processor.mParameters[6]->getRealValue(), getParameterDefault (6));

    // The callback of a menu a newer one replaced leaves the newer one's state alone.
    editor->menuOpen = true;
    cpuUsageOf (*editor)[0]->mEnabled.store (true);
    // Menu 3 is older than the fourth and newest one, so its dismissal must not touch the flag or
    // the meter.
    target.menuNumber = 3;
    Editor::handleMenuResult (0, editor.get(), target);
    EXPECT_TRUE (editor->menuOpen);
    EXPECT_TRUE (cpuUsageOf (*editor)[0]->mEnabled.load());

    // A gone editor: nothing.
    EXPECT_NO_THROW (Editor::handleMenuResult (juce::menuItemId (Editor::ResetParameterToDefault, 0), nullptr, target));
}

TEST (MidiLabels, LabelsAndEntriesNoMenuShows)
{
    using P = juce::TKVAudioProcessor;
    // Taken from the parameter table, so the expected labels follow a renamed parameter.
    const std::string input = getParameterDescription (1).name;
    struct Case
    {
        P::MidiMessageType type;
        int number, index;
        std::string want;
    };
    // The octave is number / 12 - 1 and the remainder picks the note: 61 is 5 * 12 + 1, so Db4,
    // and 127 is 10 * 12 + 7, so G9. Note 128 has no name but still gets a label. An empty label
    // means the entry is not shown: an index outside 0 to 11, a negative note or controller
    // number, or the type none. Pitch bend is the exception, as its number is -1.
    const Case cases[] = {
        { P::controller, 74, 1, "CC #74: " + input },
        { P::note, 61, 1, "Note Db4: " + input },
        { P::note, 60, 1, "Note C4: " + input },
        { P::note, 0, 1, "Note C-1: " + input },
        { P::note, 127, 1, "Note G9: " + input },
        { P::note, 128, 1, "Note : " + input },
        { P::pitchBend, -1, 1, "Pitch Bend: " + input },
        { P::controller, 7, 11, "CC #7: " + std::string (getParameterDescription (11).name) },
        { P::controller, 7, 42, "" },
        { P::controller, 7, 12, "" },
        { P::controller, 7, -1, "" },
        { P::note, -5, 1, "" },
        { P::controller, -1, 1, "" },
        { P::none, 3, 1, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Editor::midiMappingLabel ({ c.type, c.number }, c.index).toStdString(), c.want)
            << c.type << " " << c.number << " " << c.index;
}

TEST_F (Menus, MidiLearnMenuListsTheMappingsItCanShow)
{
    using P = juce::TKVAudioProcessor;
    proctest::ProductProcessor processor;
    auto editor = open (processor);
    // An empty map gives no Clear All item, but the submenu stays with a count of 0.
    EXPECT_EQ (lines (editor->buildMidiLearnMenu()),
               (std::vector<std::string> { "> Mapped (0) ", "--", "MIDI Learn\xe2\x80\xa6 435" }));

    // Entries a damaged project could carry sit among good ones.
    editor->mMidiMap = { { { P::pitchBend, -1 }, 2 },
                         { { P::controller, 7 }, 42 },
                         { { P::controller, 74 }, 1 },
                         { { P::note, -5 }, 1 },
                         { { P::note, 61 }, 3 } };
    // The helper returns a reference to the editor's flag; setting it ticks the MIDI Learn item.
    midiLearnActiveOf (*editor) = true;
    const auto menu = editor->buildMidiLearnMenu();
    // Two of the five entries get no label, index 42 and note -5. The count is therefore 3, the
    // number of items shown, and not the size of the map.
    EXPECT_EQ (lines (menu),
               (std::vector<std::string> { "Clear All -1", "> Mapped (3) ", "--", "MIDI Learn\xe2\x80\xa6 435 x" }));
    // The iterator starts before the first item: one next() reaches Clear All, the second the
    // Mapped submenu.
    juce::PopupMenu::MenuItemIterator it (menu);
    it.next();
    it.next();
    ASSERT_NE (it.getItem().subMenu, nullptr);
    EXPECT_EQ (lines (*it.getItem().subMenu),
               (std::vector<std::string> { "Pitch Bend: Comp -1 x", "CC #74: Input -1 x", "Note Db4: Clip -1 x" }));
}

TEST_F (Menus, ClearingMappingsReachesTheStateAndTheAudioThread)
{
    using P = juce::TKVAudioProcessor;
    proctest::ProductProcessor processor;
    auto editor = open (processor);
    const P::MidiMap map = { { { P::controller, 74 }, 1 }, { { P::note, 61 }, 3 } };
    processor.mPluginState.setMidiMap (map);
    // Copies the map from the plug-in state into the editor, which builds its menu from that copy.
    editor->midiMapChanged();
    // Learned after the menu was built: survives removing another mapping.
    const auto menu = editor->buildMidiLearnMenu();
    // Changes the state behind the editor's back, as a mapping learned while the menu is open
    // would. The action must remove its own key from the current state; writing back the editor's
    // older copy would lose the pitch bend.
    auto learned = map;
    learned[{ P::pitchBend, -1 }] = 2;
    processor.mPluginState.setMidiMap (learned);

    const auto* item = menutest::findItem (menu, "CC #74");
    ASSERT_NE (item, nullptr);
    item->action();
    // Controller 74 is gone, while note 61 and the later pitch bend remain.
    const P::MidiMap want = { { { P::pitchBend, -1 }, 2 }, { { P::note, 61 }, 3 } };
    EXPECT_EQ (processor.mPluginState.getMidiMap(), want);
    EXPECT_EQ (editor->mMidiMap, want);
    // The map must also be written to the XML attribute, not just kept in memory.
    EXPECT_TRUE (processor.mPluginState.mXml.getStringAttribute ("MidiMap").isNotEmpty());
    // Edits travel to the audio thread as queued calls. Draining the queue here does what the
    // audio thread would do, so its copy can be checked without processing a block.
    processor.mAudioQueue.drain (&processor);
    EXPECT_EQ (processor.getAudioThreadMidiMap().toMap(), want);

    // Clear All empties both.
    menutest::findItem (editor->buildMidiLearnMenu(), "Clear All")->action();
    // The audio copy is compared after a second drain, since the state changes at once and the
    // queue waits.
    EXPECT_TRUE (processor.mPluginState.getMidiMap().empty());
    processor.mAudioQueue.drain (&processor);
    EXPECT_TRUE (processor.getAudioThreadMidiMap().empty());

    // A full ring: the state changes, the audio thread keeps its map.
    processor.mPluginState.setMidiMap (map);
    // An empty list of keys removes nothing but still sends the state's map, which brings the
    // audio thread back to both mappings.
    editor->midiClearMap ({});
    processor.mAudioQueue.drain (&processor);
    ASSERT_EQ (processor.getAudioThreadMidiMap().toMap(), map);
    // Pushes calls that do nothing until push returns false, so the ring has no room for the next
    // edit.
    while (processor.mAudioQueue.push ([] (P*) {}))
        ;
    // The state drops to one mapping, but the edit finds no place in the ring. The drain runs the
    // empty calls, and the audio thread still has its two mappings.
    editor->midiClearMap ({ { P::controller, 74 } });
    processor.mAudioQueue.drain (&processor);
    EXPECT_EQ (processor.mPluginState.getMidiMap().size(), 1u);
    EXPECT_EQ (processor.getAudioThreadMidiMap().toMap(), map);
}

TEST_F (Menus, MenuActionsOfAGoneEditorDoNothing)
{
    using P = juce::TKVAudioProcessor;
    proctest::ProductProcessor processor;
    auto editor = open (processor);
    const P::MidiMap map = { { { P::controller, 74 }, 1 } };
    processor.mPluginState.setMidiMap (map);
    editor->midiMapChanged();
    const auto menu = editor->buildMidiLearnMenu();
    // The menu holds its own copy of the actions and outlives the editor. They must notice that
    // the editor is gone before they use it.
    editor.reset();
    menutest::findItem (menu, "CC #74")->action();
    menutest::findItem (menu, "Clear All")->action();
    // Neither action may reach the processor's state, although the processor itself is still
    // alive.
    EXPECT_EQ (processor.mPluginState.getMidiMap(), map);
}

TEST_F (Menus, LearnOverlayLetsEveryClickThrough)
{
    proctest::ProductProcessor processor;
    auto editor = open (processor);
    auto overlay = std::make_shared<Editor::MidiLearnOverlay>();
    overlay->setBounds (contentOf (*editor).getLocalBounds());
    // Added on top of the content at its full size, so the overlay would be the component found at
    // any point if it accepted clicks.
    contentOf (*editor).addChild (overlay, true);
    auto& slider = controlAt (*editor, 2);
    const auto centre = contentOf (*editor).getLocalPoint (&slider, slider.getLocalBounds().getCentre());
    auto* hit = contentOf (*editor).getComponentAt (centre);
    // The hit may be the slider itself or a child inside it; both mean that the click went through
    // the overlay.
    EXPECT_TRUE (hit == &slider || slider.isParentOf (hit));
    EXPECT_FALSE (overlay->getWantsKeyboardFocus());
}

TEST_F (Menus, TheHudsButtonsAreTargetsWhereNoControlIs)
{
    proctest::ProductProcessor processor;
    auto editor = open (processor);
    // The loop below reads the HUD's layout, so the test stops here if the editor has none.
    ASSERT_NE (editor->mHUD, nullptr);
    editor->addToDesktop (0);
    editor->setVisible (true);
    int found = 0;
    for (const auto& b : hudOf (*editor).getLayout().buttons)
    {
        // The centre of the button, cut to whole pixels. The layout's coordinates are used
        // directly as content coordinates.
        const juce::Point<int> at { int (b.x + b.w / 2), int (b.y + b.h / 2) };
        const auto t = editor->findMenuTarget (at);
        // A target with a component came from a control, which takes precedence over a HUD button
        // beneath it. A button's own target has a parameter but no component.
        if (t.component != nullptr)
            continue; // a control lies over it
        EXPECT_TRUE (t.hasParameter);
        EXPECT_EQ (t.parameterIndex, b.parameterIndex);
        EXPECT_EQ (t.name.toStdString(), getParameterDescription (uint32_t (b.parameterIndex)).name);
        ++found;
    }
    // Without this the test would pass with nothing checked if controls covered every button.
    EXPECT_GT (found, 0);
}

TEST_F (Menus, PresetDialogActionsOpenTheirDialogs)
{
    proctest::ProductProcessor processor;
    menutest::writeFactoryPresets (processor);
    const auto mine = processor.mPresetController->saveNewPreset ("Mine", "", "", {});
    // Update is meant for a user preset, so the saved one is loaded and not a factory one.
    processor.mPresetController->loadPresetByUuid (mine.toStdString());
    auto editor = open (processor);

    editor->performMenuAction (Editor::CreatePreset, 0, {});
    EXPECT_EQ (editor->getModalState(), Editor::presetDialogModal);
    // The first setting tells the two uses of the dialog apart: 0 creates a preset, 1 updates one.
    EXPECT_EQ (int (editor->mModalSettings.settings[0]), 0);
    EXPECT_NE (modalViewerOf (*editor).getContent(), nullptr);
    // Closed before the next action, so the state and content checked below belong to the second
    // dialog.
    editor->popModal();
    EXPECT_EQ (editor->getModalState(), Editor::noModal);

    editor->performMenuAction (Editor::UpdatePreset, 0, {});
    EXPECT_EQ (editor->getModalState(), Editor::presetDialogModal);
    EXPECT_EQ (int (editor->mModalSettings.settings[0]), 1);
    // An update also passes the uuid of the loaded preset, so the dialog knows which one to
    // change.
    EXPECT_EQ (editor->mModalSettings.settings[3].toString(), mine);
    EXPECT_NE (modalViewerOf (*editor).getContent(), nullptr);
}
