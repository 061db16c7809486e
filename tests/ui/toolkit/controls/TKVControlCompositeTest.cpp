// The twelve product controls composited through the GL test window as the editor shows them:
// English, Hebrew and Japanese labels and value names, light and dark, at scale 1 and 2; and each
// control focused, with the focus-ring overlay above it.
#include "product/TKVProductStrings.h"
#include "tests/ui/toolkit/ButtonPictureSupport.h"
#include "tests/ui/toolkit/ProductControls.h"
#include "support/TKVTextTestSupport.h"
#include "ui/toolkit/widgets/TKVFocusRingParent.h"
#include "support/TreePaths.h"

using namespace juce;
using namespace buttonpicture;

namespace
{
constexpr int kW = 692, kH = 482;
const TKVLanguage::Language languages[] = { TKVLanguage::English, TKVLanguage::Hebrew, TKVLanguage::Japanese };

// The controls at their rows' bounds on a panel in the window.
struct Board
{
    explicit Board (const Case& c) : picture (kW, kH, c)
    {
        panel.setBounds (0, 0, kW, kH);
        for (auto& control : product.controls)
            panel.addAndMakeVisible (*control);
        picture.window.root().addAndMakeVisible (panel);
    }
    Picture picture;
    Panel panel;
    controltest::ProductControls product;
};

// English only: the rings carry no text.
std::vector<Case> themesAndScales()
{
    std::vector<Case> v;
    for (const Case& c : cases())
        if (c.script == 0)
            v.push_back (c);
    return v;
}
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
    Board board (c);
    auto& picture = board.picture;
    auto& product = board.product;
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

class FocusedComposite : public ControlComposite
{
};

// Each control as it looks focused: one overlay per control, handed the control as the editor's
// tick hands it the focused one, and its ring record on the render thread before each frame.
TEST_P (FocusedComposite, MatchesGolden)
{
    const Case c = GetParam();
    Board board (c);
    auto& picture = board.picture;
    auto& product = board.product;
    std::vector<std::unique_ptr<TKVFocusRingParent>> overlays;
    for (size_t i = 0; i < product.controls.size(); ++i)
    {
        overlays.push_back (std::make_unique<TKVFocusRingParent>());
        board.panel.addAndMakeVisible (*overlays.back());
    }
    product.show (-1.0f, TKVLanguage::English, c.theme);
    picture.window.onTick = [&product, &overlays] {
        for (size_t i = 0; i < overlays.size(); ++i)
        {
            product.controls[i]->updateFrame (false);
            overlays[i]->setFocusedComponent (product.controls[i].get());
            overlays[i]->updateFrame (false);
        }
    };
    const auto handRings = [&overlays] (TKVGPUContext*) {
        for (auto& overlay : overlays)
        {
            const auto ring = overlay->getRing();
            overlay->updateRingData (ring != nullptr ? *ring : TKVFocusRingParent::noRing());
        }
    };
    // The animations settle and the dashes crawl a fixed number of frames.
    for (int frame = 0; frame < 40; ++frame)
    {
        picture.window.step();
        picture.window.withContext (handRings);
    }
    for (size_t i = 0; i < overlays.size(); ++i)
    {
        const auto ring = overlays[i]->getRing();
        ASSERT_NE (ring, nullptr) << i;
        EXPECT_TRUE (ring->shown) << i;
        EXPECT_EQ (overlays[i]->getBounds(), product.controls[i]->getBounds().expanded (TKVFocusRingParent::margin))
            << "the overlay lies round control " << i;
    }
    expectPicture (picture.window, "controls_focused_gl", c, kW);
}

INSTANTIATE_TEST_SUITE_P (Pictures, FocusedComposite, testing::ValuesIn (themesAndScales()),
                          [] (const testing::TestParamInfo<Case>& i) {
                              return nameOf ("controls_focused_gl", i.param);
                          });
