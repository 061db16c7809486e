// The settings, language and diagnostics menus as data: items, ids, ticks, enabled flags and the
// order after sorting, for the stored preferences of each case.
#include "EditorTestSupport.h"
#include "ui/editor/TKVMenuItemId.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using juce::PopupMenu;
using juce::TKVAudioProcessorEditor;

namespace
{
// One line per item: "text|id|ticked|enabled", a submenu's lines indented below it, "---" for a
// separator, "[custom]" marking a custom component.
void describe (const PopupMenu& menu, std::vector<std::string>& lines, const std::string& indent = "")
{
    // The iterator stays on one level, so submenus are reached by the recursion below, which is
    // what adds two spaces of indent for each level.
    for (PopupMenu::MenuItemIterator it (menu, false); it.next();)
    {
        const auto& item = it.getItem();
        // A separator stops here, since the text, id and flags below mean nothing for it.
        if (item.isSeparator)
        {
            lines.push_back (indent + "---");
            continue;
        }
        std::string line = indent + item.text.toStdString() + "|" + std::to_string (item.itemID) + "|"
            + (item.isTicked ? "ticked" : "-") + "|" + (item.isEnabled ? "enabled" : "disabled");
        if (item.customComponent != nullptr)
            line += "|[custom]";
        lines.push_back (line);
        if (item.subMenu != nullptr)
            describe (*item.subMenu, lines, indent + "  ");
    }
}

std::vector<std::string> describe (const PopupMenu& menu)
{
    std::vector<std::string> lines;
    describe (menu, lines);
    return lines;
}

class Menus : public editortest::EditorWithoutGLTest
{
protected:
    // The dark mode query is a replaceable function that outlives the test, so a case that swaps
    // it would change the menus built by later ones. It goes back to answering true whether or not
    // the case touched it.
    void TearDown() override
    {
        TKVAudioProcessorEditor::systemHasDarkModeSetting() = [] { return true; };
        EditorWithoutGLTest::TearDown();
    }
};
} // namespace

// The expected ids follow (a + b)(a + b + 1) / 2 + b for action a and argument b. For 23 and 9
// that is 32 * 33 / 2 + 9 = 537; for an argument of 0 it is a triangular number, as 11 * 12 / 2 =
// 66. Changing the pairing changes the ids in the menu tests below.
TEST (MenuItemIds, PairsAndTheirInverse)
{
    struct Case
    {
        int action, argument, id;
    };
    const Case cases[] = {
        { 11, 0, 66 },  { 13, 0, 91 },  { 14, 0, 105 }, { 15, 0, 120 }, { 17, 0, 153 }, { 18, 0, 171 }, { 22, 0, 253 },
        { 24, 0, 300 }, { 26, 0, 351 }, { 27, 0, 378 }, { 29, 0, 435 }, { 23, 9, 537 }, { 0, 1, 2 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (juce::menuItemId (c.action, c.argument), c.id) << c.action << "," << c.argument;
        const auto [a, b] = juce::decodeMenuItemId (c.id);
        EXPECT_EQ (a, c.action) << c.id;
        EXPECT_EQ (b, c.argument) << c.id;
    }
    // Getting each pair back from its id also proves that no two of these 4096 pairs share an id.
    for (int a = 0; a < 64; ++a)
        for (int b = 0; b < 64; ++b)
            ASSERT_EQ (juce::decodeMenuItemId (juce::menuItemId (a, b)), std::make_pair (a, b)) << a << "," << b;
}

// Top-level entries are in alphabetical order while submenus keep the order they were built in, so
// Off, On, Auto stays as it is. A submenu's own entry has id 0. The choices of one setting either
// share an action and differ in the argument, as Dark Mode's 325, 352 and 380 decode to (25, 0),
// (25, 1) and (25, 2), or have an action each, as the window sizes from (18, 0) to (22, 0).
TEST_F (Menus, SettingsMenuWithThisPlatformsDefaults)
{
    proctest::ProductProcessor processor;
    TKVAudioProcessorEditor editor (processor);
    const std::vector<std::string> want = {
        "Always Open Advanced Pane|66|-|enabled",
        "Control Granularity|0|-|enabled",
        "  Standard|136|ticked|enabled",
        "  Coarse|154|-|enabled",
        "Dark Mode|0|-|enabled",
        "  Off|325|-|enabled",
        "  On|352|-|enabled",
        "  Auto|380|ticked|enabled",
        "Enable Hover Markers|153|ticked|enabled",
        "Enable Metering|91|ticked|enabled",
        "Enable Scroll Input|105|ticked|enabled",
        "Enable Tooltips|120|ticked|enabled",
        "GPU Acceleration|0|-|enabled",
        "  Reduced|406|ticked|enabled",
        "  Enabled|436|-|disabled",
        "Keyboard Focus|0|-|enabled",
        "  Single-Click|78|ticked|enabled",
        "  Double-Click|92|-|enabled",
        "Window Size|0|-|enabled",
        "  Small (0.8x)|171|-|enabled",
        "  Standard (1.0x)|190|ticked|enabled",
        "  Large (1.2x)|210|-|enabled",
        "  Extra Large (1.4x)|231|-|enabled",
        "  XXL (2.0x)|253|-|enabled",
    };
    EXPECT_EQ (describe (editor.buildSettingsMenu()), want);
}

TEST_F (Menus, SettingsMenuFollowsTheStoredValues)
{
    // The values are stored before the editor exists, so that it starts from them. One goes to the
    // product's store and the others to the maker's.
    putPref (product, "AlwaysOpenAdvPane", 1);
    putPref (maker, "Granularity", 1);
    putPref (maker, "DoubleClickKeyEntry", 1);
    putPref (maker, "DarkMode", 1);
    putPref (maker, "Metering", 0);
    putPref (maker, "Scrolling", 0);
    putPref (maker, "Tooltips", 0);
    putPref (maker, "HoverMarkers", 0);
    proctest::ProductProcessor processor;
    TKVAudioProcessorEditor editor (processor);
    // Stored as Enabled while this editor runs Reduced (as it must here): the stored item says so.
    prefsOf (editor).gpuAcceleration.value = juce::TKVUserPrefs::GPUAcceleration::Enabled;
    // A Window Size off the zoom steps (a stored one is repaired when read) shows as Custom.
    prefsOf (editor).uiScale.value = 110;
    // Each setting differs here from its default in the test above, so a menu that ignored the
    // store could not pass. The ids stay the same, as they name the choice and not the state. The
    // custom size of 110 prints as 1.1x, with id -1 and disabled because it only reports the
    // state, and no regular size is ticked beside it.
    const std::vector<std::string> want = {
        "Always Open Advanced Pane|66|ticked|enabled",
        "Control Granularity|0|-|enabled",
        "  Standard|136|-|enabled",
        "  Coarse|154|ticked|enabled",
        "Dark Mode|0|-|enabled",
        "  Off|325|-|enabled",
        "  On|352|ticked|enabled",
        "  Auto|380|-|enabled",
        "Enable Hover Markers|153|-|enabled",
        "Enable Metering|91|-|enabled",
        "Enable Scroll Input|105|-|enabled",
        "Enable Tooltips|120|-|enabled",
        "GPU Acceleration|0|-|enabled",
        "  Reduced|406|-|enabled",
        "  Enabled (Reopen to Update)|436|ticked|disabled",
        "Keyboard Focus|0|-|enabled",
        "  Single-Click|78|-|enabled",
        "  Double-Click|92|ticked|enabled",
        "Window Size|0|-|enabled",
        "  Small (0.8x)|171|-|enabled",
        "  Standard (1.0x)|190|-|enabled",
        "  Large (1.2x)|210|-|enabled",
        "  Extra Large (1.4x)|231|-|enabled",
        "  XXL (2.0x)|253|-|enabled",
        "  ---",
        "  Custom (1.1x)|-1|ticked|disabled",
    };
    EXPECT_EQ (describe (editor.buildSettingsMenu()), want);
}

// Without a system setting the submenu shrinks to one toggle whose id carries the value to store
// next: 352 is (25, 1) and turns dark mode on, 325 is (25, 0) and turns it off. A stored 2, which
// is Auto in the submenu, counts as off here, so it is unticked and offers 1.
TEST_F (Menus, DarkModeToggleWhereTheDesktopHasNoSetting)
{
    TKVAudioProcessorEditor::systemHasDarkModeSetting() = [] { return false; };
    struct Case
    {
        int stored;
        std::string line; // choosing the item gives the other value
    };
    for (const Case& c :
         { Case { 0, "Enable Dark Mode|352|-|enabled" }, Case { 1, "Enable Dark Mode|325|ticked|enabled" },
           Case { 2, "Enable Dark Mode|352|-|enabled" } })
    {
        putPref (maker, "DarkMode", c.stored);
        proctest::ProductProcessor processor;
        TKVAudioProcessorEditor editor (processor);
        const auto lines = describe (editor.buildSettingsMenu());
        ASSERT_GE (lines.size(), 6u);
        // Sorted between the granularity submenu and the hover markers.
        EXPECT_EQ (lines[4], c.line) << "stored " << c.stored;
        EXPECT_EQ (lines[5], "Enable Hover Markers|153|ticked|enabled");
        EXPECT_EQ (juce::decodeMenuItemId (juce::menuItemId (25, c.stored == 1 ? 0 : 1)).second, c.stored == 1 ? 0 : 1);
    }
}

// Natural order compares digits as numbers, so "Item 2" comes before "item 10", and case is
// ignored, so "ITEM 1" leads them. The submenu moves as a whole with zeta still before Alpha
// inside it, and the disabled, ticked item keeps its flags when it moves.
TEST (SortMenuItems, NaturalCaseInsensitiveTopLevelOnly)
{
    PopupMenu inner;
    inner.addItem (1, "zeta");
    inner.addItem (2, "Alpha");
    PopupMenu menu;
    menu.addItem (10, "item 10");
    menu.addItem (11, "Item 2");
    menu.addSubMenu ("beta", inner);
    menu.addItem (12, "ITEM 1", false, true);
    menu.addItem (13, "Alpha");
    TKVAudioProcessorEditor::sortMenuItems (menu);
    const std::vector<std::string> want = {
        "Alpha|13|-|enabled",        "beta|0|-|enabled",    "  zeta|1|-|enabled",   "  Alpha|2|-|enabled",
        "ITEM 1|12|ticked|disabled", "Item 2|11|-|enabled", "item 10|10|-|enabled",
    };
    EXPECT_EQ (describe (menu), want);
}

// The id 276 is 23 * 24 / 2, so it decodes to action 23 with argument 0.
TEST_F (Menus, LanguageMenuHoldsTheProductsOneLanguage)
{
    proctest::ProductProcessor processor;
    TKVAudioProcessorEditor editor (processor);
    EXPECT_EQ (describe (editor.buildLanguageMenu()), std::vector<std::string> { "English|276|ticked|enabled" });
}

TEST_F (Menus, DiagnosticsMenuHoldsThePanelAndSwitchesTheMetersOn)
{
    proctest::ProductProcessor processor;
    TKVAudioProcessorEditor editor (processor);
    // The meters start switched off with a stale reading, so that the checks after the menu is
    // built can see both being changed.
    for (auto& meter : cpuUsageOf (editor))
    {
        meter->mEnabled.store (false);
        meter->mUsage.store (20.0f);
    }
    const auto menu = editor.buildDiagnosticsMenu();
    // The only entry is a custom component without text, hence the line that begins with the bar.
    // Its id 351 decodes to (26, 0).
    EXPECT_EQ (describe (menu), std::vector<std::string> { "|351|-|enabled|[custom]" });
    for (auto& meter : cpuUsageOf (editor))
    {
        EXPECT_TRUE (meter->mEnabled.load());
        // The old reading of 20 is replaced by -1, a value no real usage can have, so a stale
        // figure is not taken for a new one.
        EXPECT_EQ (meter->mUsage.load(), -1.0f);
    }
    EXPECT_EQ (cpuUsageOf (editor)[0], processor.mAudioCPUUsage);
    EXPECT_EQ (cpuUsageOf (editor)[1], processor.mRenderCPUUsage);
    // Building it ran the store test.
    juce::PrefType diagnostic (maker, "Diagnostic");
    EXPECT_FALSE (diagnostic.readString().empty());
}

TEST_F (Menus, EditorFactsFollowTheWrapperAndTheAudioSetUp)
{
    using W = juce::AudioProcessor::WrapperType;
    for (const auto& [type, name] : { std::pair<W, const char*> { W::wrapperType_AAX, "AAX" },
                                      std::pair<W, const char*> { W::wrapperType_VST3, "VST3" },
                                      std::pair<W, const char*> { W::wrapperType_VST, "VST" } })
    {
        // JUCE gives this type to the next processor constructed, so it is set just before and put
        // back to undefined straight after, which keeps it from reaching processors made later.
        juce::AudioProcessor::setTypeOfNextNewPlugin (type);
        proctest::ProductProcessor processor;
        juce::AudioProcessor::setTypeOfNextNewPlugin (W::wrapperType_Undefined);
        ASSERT_EQ (processor.wrapperType, type);
        TKVAudioProcessorEditor editor (processor);
        EXPECT_EQ (editor.getDiagnosticInfo (true).at ("format"), name);
    }

    proctest::ProductProcessor processor;
    TKVAudioProcessorEditor editor (processor);
    // Before audio parameters are recorded the key is absent, not present with an empty or zero
    // value.
    EXPECT_EQ (editor.getDiagnosticInfo (true).count ("sampleRate"), 0u);
    editor.mLastAudioParams.params.sampleRate = 88200.0;
    editor.mLastAudioParams.params.blockSize = 128;
    // The rate and block size are filled in before the flag that marks them as present.
    editor.mLastAudioParams.set = true;
    const auto full = editor.getDiagnosticInfo (false);
    // The rate is given in kHz: 88200 / 1000 = 88.2.
    EXPECT_EQ (full.at ("sampleRate"), "88.2");
    EXPECT_EQ (full.at ("bufferSize"), "128");
    EXPECT_EQ (full.at ("scale"), "0.00") << "not on a display";
    EXPECT_EQ (full.at ("prefsTest"), "Passed");
    EXPECT_TRUE (full.at ("setting").contains ("/3.14.0")) << full.at ("setting");
    EXPECT_EQ (full.at ("numFactoryPresets"), juce::String (int (processor.mPresetController->getPresets().size())));
    EXPECT_TRUE (full.at ("preferences").startsWith ("Always Open Advanced Pane: "));
}
