// Pictures of the main toolbar with preset names in three scripts (user text), light and dark
// (dark shows the modified, italic name once its delay has run), at scale 1 and 2, and a long name
// with its ellipsis; the banner toolbar and the task buttons, light and dark, at scale 1 and 2.
// The text fonts are installed as the product installs them (TKVTextTestSupport.cpp).
#include "ui/editor/TKVAudioProcessorEditor.h"
#include "ui/editor/TKVBannerToolbar.h"
#include "ui/editor/TKVMainToolbar.h"
#include "ui/editor/TKVTaskButtons.h"
#include "ui/toolkit/ButtonPictureSupport.h"

#include <gtest/gtest.h>

using namespace juce;

namespace
{
using buttonpicture::Case;
constexpr int kW = 421, kH = 30;
constexpr const char* goldenFolder = "tests/ui/editor/golden/";
const char* const names[] = {
    "Warm Tape Drive",
    "\xd7\x93\xd7\x97\xd7\x99\xd7\xa1\xd7\x94 \xd7\x97\xd7\x9e\xd7\x94", // דחיסה חמה
    "\xe6\xb8\xa9\xe3\x81\x8b\xe3\x81\x84\xe3\x83\x86\xe3\x83\xbc\xe3\x83\x97", // 温かいテープ
};

// The panel stands for the editor's content, shifted so that the window shows the bar.
void placeAsInTheEditor (Component& panel,
                         Rectangle<int> bar = TKVToolbar::barBounds (TKVToolbar::mainKind).toNearestInt())
{
    panel.setBounds (-bar.getX(), -bar.getY(), bar.getRight(), bar.getBottom());
}

// The banner as the editor sets it up at 100 % with the pane closed, its menus closed.
std::shared_ptr<TKVComponent> makeBanner()
{
    auto bar = std::make_shared<TKVBannerToolbar>();
    bar->setBounds (TKVToolbar::barBounds (TKVToolbar::bannerKind).toNearestInt());
    bar->sendLookAndFeelChange();
    bar->updateZoomButtons (100, TKVAudioProcessorEditor::minimumWidthOther, TKVAudioProcessorEditor::baseWidthClosed);
    bar->resetMenuButtons();
    for (const auto& [id, row] : TKVToolbar::buttonTable())
        if (bar->hasButton (id))
            bar->getButton (id).finishAnimations();
    return bar;
}

// The editor's column of four task buttons.
std::shared_ptr<TKVComponent> makeTaskButtons()
{
    const TKTaskButtonId ids[] = { currentSettingsButton, pluginOptionsButton, advancedControlsButton,
                                   preReleaseButton };
    auto column = std::make_shared<TKVTaskButtons>();
    for (auto id : ids)
        column->addTaskButton (id);
    column->setBounds (430, 0, 62, TKVAudioProcessorEditor::baseHeight); // as the editor places it
    column->sendLookAndFeelChange();
    for (auto id : ids)
        column->getButton (id).finishAnimations();
    return column;
}

struct Strip
{
    const char* name;
    Rectangle<int> bounds; // in the editor's content
    std::shared_ptr<TKVComponent> (*make)();
};
const Strip strips[] = {
    { "banner_toolbar", TKVToolbar::barBounds (TKVToolbar::bannerKind).toNearestInt(), makeBanner },
    { "task_buttons", { 430, 0, 62, TKVAudioProcessorEditor::baseHeight }, makeTaskButtons },
};

struct StripCase
{
    size_t strip;
    int theme, scale;
};

std::string nameOf (const StripCase& c)
{
    return std::string (strips[c.strip].name) + (c.theme == 1 ? "_dark" : "_light") + "_x" + std::to_string (c.scale);
}

void PrintTo (const StripCase& c, std::ostream* os)
{
    *os << nameOf (c);
}

std::vector<StripCase> stripCases()
{
    std::vector<StripCase> v;
    for (size_t strip = 0; strip < std::size (strips); ++strip)
        for (int theme : { 0, 1 })
            for (int scale : { 1, 2 })
                v.push_back ({ strip, theme, scale });
    return v;
}

class MainToolbarGolden : public testing::TestWithParam<Case>
{
};
} // namespace

TEST_P (MainToolbarGolden, MatchesGolden)
{
    const Case c = GetParam();
    buttonpicture::Picture picture (kW, kH, c);
    buttonpicture::Panel panel;
    placeAsInTheEditor (panel);
    auto bar = std::make_shared<TKVMainToolbar>();
    bar->setBounds (TKVToolbar::barBounds (TKVToolbar::mainKind).toNearestInt());
    bar->sendLookAndFeelChange();
    bar->setABState (false);
    bar->setUndoRedoState (true, false);
    bar->setPresetName (String::fromUTF8 (names[c.script]), false);
    bar->setModified (false);
    // Modified after its delay: italic.
    bar->setModified (c.theme == 1);
    bar->runPendingDisplay();
    panel.addAndMakeVisible (*bar);
    picture.window.root().addAndMakeVisible (panel);
    for (int id = 4; id <= 11; ++id)
        bar->getButton (id).finishAnimations();
    buttonpicture::expectPicture (picture.window, "main_toolbar", c, kW, goldenFolder);
}

INSTANTIATE_TEST_SUITE_P (Pictures, MainToolbarGolden, testing::ValuesIn (buttonpicture::cases()),
                          [] (const testing::TestParamInfo<Case>& i) {
                              return buttonpicture::nameOf ("main_toolbar", i.param);
                          });

TEST (MainToolbarPicture, ALongNameEndsInAnEllipsis)
{
    buttonpicture::Case c { 0, 0, 1 };
    buttonpicture::Picture picture (kW, kH, c);
    buttonpicture::Panel panel;
    placeAsInTheEditor (panel);
    auto bar = std::make_shared<TKVMainToolbar>();
    bar->setBounds (TKVToolbar::barBounds (TKVToolbar::mainKind).toNearestInt());
    bar->setPresetName ("A very long preset name that cannot fit into the preset button at all", false);
    bar->setModified (true);
    panel.addAndMakeVisible (*bar);
    picture.window.root().addAndMakeVisible (panel);
    buttonpicture::expectPicture (picture.window, "main_toolbar_long", c, kW, goldenFolder);
}

class StripGolden : public testing::TestWithParam<StripCase>
{
};

// The strip's glyphs carry no text of a language.
TEST_P (StripGolden, MatchesGolden)
{
    const StripCase c = GetParam();
    const auto bounds = strips[c.strip].bounds;
    qmrtest::CompositingTestWindow window (bounds.getWidth(), bounds.getHeight(), float (c.scale),
                                           qmrtest::CompositingTestWindow::stepped);
    // About the colour of the editor's layout picture behind the strips: their glyphs are white in
    // both themes.
    window.clearColour = c.theme == 1 ? 0xFF1D1E21u : 0xFFD3CEC5u;
    // The theme is set before the strip is made, as the editor's is.
    const buttonpicture::ScopedTheme theme (c.theme);
    const auto strip = strips[c.strip].make();
    ASSERT_EQ (strip->getBounds(), bounds);
    Component panel;
    placeAsInTheEditor (panel, bounds);
    panel.addAndMakeVisible (*strip);
    window.root().addAndMakeVisible (panel);
    window.step();
    const qmrtest::Pixels p = window.stepAndCapture();
    ASSERT_EQ (p.width, bounds.getWidth() * c.scale);
    EXPECT_TRUE (qmrtest::matchesGolden (p, goldenFolder + nameOf (c) + ".png")) << nameOf (c);
}

INSTANTIATE_TEST_SUITE_P (Pictures, StripGolden, testing::ValuesIn (stripCases()),
                          [] (const testing::TestParamInfo<StripCase>& i) { return nameOf (i.param); });
