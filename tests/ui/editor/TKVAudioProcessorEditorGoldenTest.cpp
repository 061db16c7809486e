// Pictures of the whole editor as its window shows it (composited by its own OpenGL context under
// Mesa): the pane closed and open, the preset browser open and a preset dialog open, light and
// dark, host scale 1 and 2; with the pane closed and open the loaded preset's name in English,
// Arabic and Japanese. No audio plays, so the meters rest.
#include "EditorHostHarness.h"
#include "PresetBrowserTestSupport.h"

#include "ui/editor/TKVPresetModal.h"

#include <gtest/gtest.h>

#include <string>

using juce::TKVAudioProcessorEditor;
using Modal = juce::TKVAudioProcessorEditor::TKVModalState;

namespace
{
enum View
{
    paneClosed,
    paneOpen,
    browser,
    dialog
};

struct Case
{
    View view;
    int host;
    int theme;
    const char* preset; // uuid in the test's preset files
    const char* script;
};

std::string nameOf (const Case& c)
{
    static const char* const views[] = { "closed", "open", "browser", "dialog" };
    return std::string ("editor_") + views[c.view] + "_" + c.script + (c.theme == 1 ? "_dark" : "_light") + "_x"
        + std::to_string (c.host);
}

class EditorGolden : public editortest::EditorTest, public testing::WithParamInterface<Case>
{
};
} // namespace

TEST_P (EditorGolden, MatchesGolden)
{
    const Case c = GetParam();
    putPref (maker, "DarkMode", c.theme);
    // JUCE hovers what lies under the real pointer.
    juce::Desktop::setMousePosition ({ 1919, 1079 });

    editortest::EditorHost host;
    presettest::Folders folders;
    folders.writeFactory (presetbrowsertest::factoryText);
    folders.writeUser (presetbrowsertest::userText);
    auto& controller = *host.processor.mPresetController;
    folders.attach (controller);
    controller.initialisePresetFiles();
    ASSERT_TRUE (controller.loadPresetByUuid (c.preset));
    host.processor.mPluginState.setLastPresetRecorded (c.preset);

    auto& editor = host.open (0, 0);
    editor.setScaleFactor (float (c.host));
    switch (c.view)
    {
        case paneClosed: break;
        case paneOpen: editor.setAdvancedPaneOpen (true, false); break;
        case browser: editor.setModal (Modal::presetBrowserModal, true, {}); break;
        case dialog:
            editor.setModal (Modal::presetBrowserModal, true, {});
            editor.requestDialog (juce::makeDialogRequest (0));
            // The name field takes the keys as the dialog opens; without them no caret blinks.
            modalViewerOf (editor).grabKeyboardFocus();
            break;
    }
    const int width = (c.view == paneOpen ? 692 : 492) * c.host;
    ASSERT_TRUE (editortest::EditorHost::pumpUntil ([&] { return host.layoutImageWidth.load() == width; }));
    const auto p = host.captureSettled();
    ASSERT_EQ (p.width, width);
    const std::string name = nameOf (c);
    EXPECT_TRUE (qmrtest::matchesGolden (p, "tests/ui/editor/golden/" + name + ".png")) << name;
}

namespace
{
std::vector<Case> cases()
{
    std::vector<Case> out;
    for (int host : { 1, 2 })
        for (int theme : { 0, 1 })
        {
            out.push_back ({ paneClosed, host, theme, "u1", "en" });
            out.push_back ({ paneClosed, host, theme, "u3", "ar" });
            out.push_back ({ paneClosed, host, theme, "f5", "ja" });
            out.push_back ({ paneOpen, host, theme, "u1", "en" });
            out.push_back ({ paneOpen, host, theme, "u3", "ar" });
            out.push_back ({ paneOpen, host, theme, "f5", "ja" });
            out.push_back ({ browser, host, theme, "u3", "ar" });
            out.push_back ({ dialog, host, theme, "u1", "en" });
        }
    return out;
}
} // namespace

INSTANTIATE_TEST_SUITE_P (Pictures, EditorGolden, testing::ValuesIn (cases()),
                          [] (const testing::TestParamInfo<Case>& i) { return nameOf (i.param); });
