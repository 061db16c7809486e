// Pictures of the five preset dialogs as the editor shows them (over its background, inside the
// modal viewer), with names and notes in three scripts, light and dark, at scale 1 and 2,
// composited through the GL test window. QMR_UPDATE_GOLDENS=1 rewrites them.
#include "core/PresetTestSupport.h"
#include "support/CompositingTestWindow.h"
#include "support/GLFixture.h"
#include "support/TKVTextTestSupport.h"

#include "ui/editor/TKVPresetModal.h"
#include "ui/editor/TKVPresetSaveModal.h"
#include "ui/toolkit/look/TKVColorPalette.h"
#include "ui/toolkit/look/TKVLookAndFeel.h"
#include "ui/toolkit/widgets/TKVComponentWithLabel.h"
#include "ui/toolkit/widgets/TKVModalViewer.h"
#include "ui/toolkit/widgets/TKVTextButton.h"
#include "ui/toolkit/widgets/TKVTextButtonRow.h"
#include "ui/toolkit/widgets/TKVTextEditorWithLabel.h"

#include "platform/skia/SkCanvas.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace juce;

namespace
{
constexpr int kW = 492, kH = 482; // the editor with the advanced pane closed

// The strings are UTF-8 bytes. They go into the preset file as they are, but must pass through
// String::fromUTF8 to become JUCE text. The name is plain ASCII because it ends up in test names,
// file names and preset ids.
struct Script
{
    const char* name;
    const char* presetName;
    const char* note;
};
const Script scripts[] = {
    { "english", "Night Drive", "Tape on the bus" },
    { "hebrew", "\xd7\x9c\xd7\x99\xd7\x9c\xd7\x94", "\xd7\x97\xd7\x9d\x20\xd7\x95\xd7\xa8\xd7\x9a" }, // לילה, חם ורך
    { "japanese", "\xe5\xa4\x9c\xe3\x81\xae\xe3\x83\x89\xe3\x83\xa9\xe3\x82\xa4\xe3\x83\x96",
      "\xe3\x83\x86\xe3\x83\xbc\xe3\x83\x97\xe6\x84\x9f" }, // 夜のドライブ, テープ感
};

// Kind 5: the new-preset dialog confirmed without a name, showing its error.
const char* const kinds[] = { "save", "update", "edit", "delete", "replace", "save_error" };

// The kind indexes the list of names above, and below 5 it is also the dialog kind passed to the
// request. A new entry must keep the two in step.
struct Case
{
    int kind;
    size_t script;
    int theme;
    int scale;
};

// Serves as both the test's name and the picture's file name, so it has to be unique for each case
// and use only letters, digits and underscores, as in dialog_replace_hebrew_dark_x2.
std::string nameOf (const Case& c)
{
    return std::string ("dialog_") + kinds[c.kind] + "_" + scripts[c.script].name + (c.theme == 1 ? "_dark" : "_light")
        + "_x" + std::to_string (c.scale);
}

void PrintTo (const Case& c, std::ostream* os)
{
    *os << nameOf (c);
}

// Five kinds in three scripts, two themes and two scales give 60 cases. The error picture has no
// typed text to vary, so it takes one script and adds 4, for 64.
std::vector<Case> cases()
{
    std::vector<Case> v;
    for (int k = 0; k < 6; ++k)
        for (size_t s = 0; s < (k < 5 ? std::size (scripts) : 1); ++s)
            for (int theme : { 0, 1 })
                for (int scale : { 1, 2 })
                    v.push_back ({ k, s, theme, scale });
    return v;
}

class PanelPainter : public TKVSkiaComponent::PainterBase
{
public:
    void paint (SkCanvas* canvas) override { canvas->drawColor (findColour (TKVColorPalette::backgroundColourId)); }
};

// One user preset per script, with its note.
std::string userFile()
{
    std::string presets;
    // The text is not escaped, so names and notes must hold no quotes or backslashes. The id "u-"
    // plus the script's name is what the test later uses to pick the preset.
    for (size_t s = 0; s < std::size (scripts); ++s)
        presets += std::string (s == 0 ? "" : ", ") + "{\"name\": \"" + scripts[s].presetName + "\", \"note\": \""
            + scripts[s].note + "\", \"url\": \"\", \"uuid\": \"u-" + scripts[s].name + "\", \"values\": {}}";
    return "{\"MXK7\": {\"sections\": [{\"section\": \"User\", \"presets\": [" + presets + "]}]}}";
}

// Every animation of the dialog's buttons at its end.
void settle (const TKVPresetModal& dialog)
{
    // The focus order also holds components that are not buttons, which the cast filters out. A
    // button caught halfway through an animation would make the picture depend on timing.
    for (const auto& c : dialog.getFocusOrder())
        if (auto* button = dynamic_cast<TKVTextButton*> (c.get()))
            button->finishAnimations();
}
} // namespace

class PresetDialogPicture : public qmrtest::GLFixture, public testing::WithParamInterface<Case>
{
};

TEST_P (PresetDialogPicture, MatchesGolden)
{
    const Case c = GetParam();
    const Script& script = scripts[c.script];
    const auto lookAndFeel = TKVLookAndFeel::getShared();
    // The look and feel is shared between tests, so the theme is chosen before anything is built
    // and set back to 0 at the end.
    lookAndFeel->setTheme (c.theme);

    presettest::Folders folders;
    // The file has to be in place and the folders attached before the controller reads its
    // presets.
    folders.writeUser (userFile());
    presettest::Processor processor;
    auto controller = std::make_shared<TKVPresetController> (&processor);
    folders.attach (*controller);
    controller->initialisePresetFiles();

    const bool error = c.kind == 5;
    // The error case is an ordinary save dialog; only the confirmation below, made with the name
    // left empty, sets it apart.
    auto request = makeDialogRequest (error ? int (TKVPresetModal::saveKind) : c.kind);
    request.settings[TKVPresetModal::uuidKey] = String ("u-") + script.name;
    // This dialog gets the name and note through the request, while the save dialogs get them
    // typed into their fields.
    if (c.kind == TKVPresetModal::replaceKind)
    {
        request.settings[TKVPresetModal::nameKey] = String::fromUTF8 (script.presetName);
        request.settings[TKVPresetModal::noteKey] = String::fromUTF8 (script.note);
        request.settings[TKVPresetModal::makeDefaultKey] = false;
    }
    const TKVPresetController::Values values { 1, 3.5f, 140, 90, 100, 120, -2, 1, 70, 2, 0, 0 };
    const auto dialog = createPresetModal (
        controller, values, "https://www.quillmoor.com/mx-704/3.14.0?in=3.5&c=140&cl=90&t=120&out=-2", request, kW);
    ASSERT_NE (dialog, nullptr);
    if (error)
        dialog->confirm();
    else if (auto* save = dynamic_cast<TKVPresetSaveModal*> (dialog.get()))
    {
        // As typed (without the focus, so that no caret blinks).
        save->getNameField().getEditor().insertTextAtCaret (String::fromUTF8 (script.presetName));
        save->getNoteField().getEditor().insertTextAtCaret (String::fromUTF8 (script.note));
    }

    qmrtest::CompositingTestWindow w (kW, kH, float (c.scale), qmrtest::CompositingTestWindow::stepped);
    TKVComponent background;
    background.setPainter (std::make_shared<PanelPainter>());
    background.setBounds (0, 0, kW, kH);
    TKVModalViewer viewer;
    viewer.setBounds (0, 0, kW, kH);
    viewer.getPainter()->sizeFactor.store (0.925f); // as the editor shows a dialog; the dim stays at 0.5
    viewer.setModalSettings (request);
    viewer.showContent (dialog);
    // Added before the viewer, so that it lies beneath the dialog and its dimming.
    w.root().addAndMakeVisible (background);
    w.root().addAndMakeVisible (viewer);
    // Comes after the dialog is shown and before the first frame is drawn, so the frames hold the
    // buttons in their final state.
    settle (*dialog);
    viewer.getDismissButton().finishAnimations();

    w.step();
    const qmrtest::Pixels p = w.stepAndCapture();
    // The capture is in physical pixels, so scale 2 gives 984 by 964. A wrong size ends the test
    // before the comparison.
    ASSERT_EQ (p.width, kW * c.scale);
    EXPECT_TRUE (qmrtest::matchesGolden (p, "tests/ui/editor/golden/" + nameOf (c) + ".png")) << nameOf (c);
    lookAndFeel->setTheme (0);
}

INSTANTIATE_TEST_SUITE_P (Dialogs, PresetDialogPicture, testing::ValuesIn (cases()),
                          [] (const testing::TestParamInfo<Case>& i) { return nameOf (i.param); });
