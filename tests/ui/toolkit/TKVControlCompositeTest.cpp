// The twelve product controls composited through the GL test window as the editor shows them:
// English, Hebrew and Japanese labels and value names, light and dark, at scale 1 and 2.
#include "ButtonPictureSupport.h"
#include "ProductControls.h"
#include "TKVTextTestSupport.h"
#include "product/TKVProductStrings.h"

using namespace juce;
using namespace buttonpicture;

namespace
{
constexpr int kW = 692, kH = 482;
const TKVLanguage::Language languages[] = { TKVLanguage::English, TKVLanguage::Hebrew, TKVLanguage::Japanese };
} // namespace

class ControlComposite : public testing::TestWithParam<Case>
{
protected:
    static void SetUpTestSuite()
    {
        const File overlay { String (translationOverlayPath()) };
        overlay.getParentDirectory().createDirectory();
        ASSERT_TRUE (File (QMR_ARTWORK_OVERLAY).copyFileTo (overlay));
    }
};

TEST_P (ControlComposite, MatchesGolden)
{
    const Case c = GetParam();
    Picture picture (kW, kH, c);
    Panel panel;
    panel.setBounds (0, 0, kW, kH);
    controltest::ProductControls product;
    for (auto& control : product.controls)
        panel.addAndMakeVisible (*control);
    picture.window.root().addAndMakeVisible (panel);
    product.show (-1.0f, languages[c.script], c.theme);
    picture.window.onTick = [&product] {
        for (auto& control : product.controls)
            control->updateFrame (false);
    };
    // The animations settle over the frames.
    for (int frame = 0; frame < 40; ++frame)
        picture.window.step();
    expectPicture (picture.window, "controls_gl", c, kW);
}

INSTANTIATE_TEST_SUITE_P (Pictures, ControlComposite, testing::ValuesIn (cases()),
                          [] (const testing::TestParamInfo<Case>& i) { return nameOf ("controls_gl", i.param); });
