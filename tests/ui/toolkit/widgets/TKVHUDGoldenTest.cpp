// Composited pictures of the HUD strip through the GL test window, laid out as the editor lays it
// out: its blurred frame and the faces of the description per language, one row on, light and
// dark, at scale 1 and 2.
#include "tests/ui/toolkit/ButtonPictureSupport.h"
#include "support/TKVTextTestSupport.h"

#include "product/TKVProductStrings.h"
#include "ui/toolkit/widgets/TKVHUDControl.h"
#include "support/TreePaths.h"

using namespace juce;
using namespace buttonpicture;

namespace
{
constexpr int kW = 320, kH = 58;
const TKVLanguage::Language languages[] = { TKVLanguage::English, TKVLanguage::Hebrew, TKVLanguage::Japanese };
} // namespace

class HUDGolden : public testing::TestWithParam<Case>
{
protected:
    // The translation overlay where the program looks for it, under the test's data folder.
    static void SetUpTestSuite()
    {
        const File overlay { String (translationOverlayPath()) };
        overlay.getParentDirectory().createDirectory();
        ASSERT_TRUE (File (QMR_ARTWORK_OVERLAY).copyFileTo (overlay));
    }
};

TEST_P (HUDGolden, MatchesGolden)
{
    const Case c = GetParam();
    Picture picture (kW, kH, c);
    Panel panel;
    panel.setBounds (0, 0, kW, kH);
    TKVHUDControl hud (hudLayout);
    hud.setBounds (10, 8, int (hudLayout.bounds.getWidth()), int (hudLayout.bounds.getHeight()));
    hud.setLanguage (languages[c.script]);
    hud.getButtons()[0]->setState (1, false);
    for (const auto& b : hud.getButtons())
        b->finishAnimations();
    panel.addAndMakeVisible (hud);
    picture.window.root().addAndMakeVisible (panel);

    expectPicture (picture.window, "hud", c, kW);
}

INSTANTIATE_TEST_SUITE_P (Pictures, HUDGolden, testing::ValuesIn (cases()),
                          [] (const testing::TestParamInfo<Case>& i) { return nameOf ("hud", i.param); });
