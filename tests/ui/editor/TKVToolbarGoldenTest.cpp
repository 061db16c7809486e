// Pictures of the main toolbar with preset names in three scripts (user text), light and dark
// (dark shows the modified, italic name), at scale 1 and 2, and a long name with its ellipsis.
#include "ui/editor/TKVMainToolbar.h"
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
void placeAsInTheEditor (Component& panel)
{
    const auto bar = TKVToolbar::barBounds (TKVToolbar::mainKind).toNearestInt();
    panel.setBounds (-bar.getX(), -bar.getY(), bar.getRight(), bar.getBottom());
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
