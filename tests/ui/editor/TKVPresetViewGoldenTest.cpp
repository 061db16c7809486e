// Composited pictures of the preset browser: every section open, the
// current row tinted, the default marked, names and notes in English, Hebrew, Arabic, Japanese
// and Korean; light and dark, scale 1 and 2.
#include "../toolkit/ButtonPictureSupport.h"
#include "../toolkit/MessagePump.h"
#include "support/TKVTextTestSupport.h"
#include "PresetBrowserTestSupport.h"
#include "ui/editor/TKVPresetView.h"

using namespace juce;

namespace
{
constexpr int kW = 300, kH = 280;

struct Case
{
    int theme;
    int scale;
};

// Gives both the picture's file name and the test's name, for example browser_dark_x2, so a change
// here needs the golden files renamed. GoogleTest accepts only letters, digits and underscores in
// such names.
std::string nameOf (const Case& c)
{
    return std::string ("browser") + (c.theme == 1 ? "_dark" : "_light") + "_x" + std::to_string (c.scale);
}

class BrowserGolden : public testing::TestWithParam<Case>
{
};
} // namespace

TEST_P (BrowserGolden, MatchesGolden)
{
    const Case c = GetParam();
    buttonpicture::Picture picture (kW, kH, { 0, c.theme, c.scale });
    presetbrowsertest::PresetSetup s;
    // Made current before the view is built, so the first layout already has the tinted row.
    s.controller->loadPresetByUuid ("u3");

    TKVPresetView view (s.controller);
    view.setBounds (0, 0, kW, kH);
    picture.window.root().addAndMakeVisible (view);
    messagepump::pump (30);
    for (const auto& header : view.getList()->getHeaders())
        if (! header->isOpen())
            header->toggleOpen();
    // Ends the button animations, as a picture taken midway would depend on timing.
    for (int i = 0; i < 3; ++i)
        view.getButton (i).finishAnimations();

    picture.window.step();
    const qmrtest::Pixels p = picture.window.stepAndCapture();
    // The capture is in device pixels: 300 at scale 2 gives 600.
    ASSERT_EQ (p.width, kW * c.scale);
    const std::string name = nameOf (c);
    // The path is relative, so the test depends on the directory it is run from or on how the
    // helper resolves it.
    EXPECT_TRUE (qmrtest::matchesGolden (p, "tests/ui/editor/golden/" + name + ".png")) << name;
}

INSTANTIATE_TEST_SUITE_P (Pictures, BrowserGolden,
                          testing::Values (Case { 0, 1 }, Case { 1, 1 }, Case { 0, 2 }, Case { 1, 2 }),
                          [] (const testing::TestParamInfo<Case>& i) { return nameOf (i.param); });
