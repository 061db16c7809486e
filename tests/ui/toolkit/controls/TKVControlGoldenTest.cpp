// Blank controls composited through OpenGL as the editor does: idle, hovered,
// locked and inactive (row index mod 4), light and dark, at scale 1 and 2.
// The whole layout puts every row on its rectangle. The label drawings lie
// just below the main row's rectangles, so the strip of the six main-row
// controls is made 345 high to show them in English, Arabic and Japanese.
// QMR_UPDATE_GOLDENS=1 rewrites the goldens.
#include "support/CompositingTestWindow.h"
#include "support/GLFixture.h"
#include "tests/ui/toolkit/ControlTestSupport.h"
#include "tests/ui/toolkit/DrawingTestSupport.h"
#include "ui/sketch/CompositingTestSupport.h"
#include "support/TreePaths.h"

#include <gtest/gtest.h>

using namespace juce;

namespace
{
// The overlay as installed, for the whole program.
struct InstalledOverlay : testing::Environment
{
    // Held by pointer, so the folder is made in SetUp and goes in TearDown, not when static
    // objects are destroyed.
    std::unique_ptr<drawingtest::TemporaryDataRoot> root;
    void SetUp() override
    {
        root = std::make_unique<drawingtest::TemporaryDataRoot>();
        MemoryBlock bytes;
        ASSERT_TRUE (File (QMR_ARTWORK_OVERLAY).loadFileAsData (bytes));
        // The size is passed along, so a zero byte in the data does not cut the text short.
        root->writeOverlay (std::string (static_cast<const char*> (bytes.getData()), bytes.getSize()));
    }
    void TearDown() override { root.reset(); }
};
// The constant exists to run the registration before main starts the tests. GoogleTest takes
// ownership of the environment, so it must not be deleted here.
const auto* const kEnvironment = testing::AddGlobalTestEnvironment (new InstalledOverlay);

struct GoldenCase
{
    // Names both the test and its golden picture, so renaming a case means renaming the file too.
    const char* name;
    // 1 selects the dark background in the test; any other value takes the light one.
    int theme;
    float scale;
    TKVLanguage::Language language;
    bool labelStrip; // rows 1 to 6 only, tall enough for their labels
};

// A hover event with default position, times and pressure; the component is both the target and
// the origin of the event.
MouseEvent hoverEvent (Component& c)
{
    return MouseEvent (Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                       Time(), {}, Time(), 1, false);
}
} // namespace

// GLFixture is already a test fixture, so only the parameter interface is added. TestWithParam
// would bring in a second testing::Test base.
class ControlGolden : public qmrtest::GLFixture, public testing::WithParamInterface<GoldenCase>
{
};

TEST_P (ControlGolden, MatchesGolden)
{
    const GoldenCase c = GetParam();
    // JUCE hovers whatever lies under the real pointer: keep it off the window.
    Desktop::setMousePosition ({ 1919, 1079 });
    // The strip is a little higher than the 345 pixel controls it holds; the whole layout needs
    // the full 692 by 482.
    const int width = c.labelStrip ? 360 : 692;
    const int height = c.labelStrip ? 352 : 482;
    qmrtest::CompositingTestWindow w (width, height, c.scale, qmrtest::CompositingTestWindow::stepped);
    // Added before the controls, so it lies beneath them.
    comptest::Fill background (0, 0, width, height, c.theme == 1 ? comptest::dark[0].face : comptest::light[0].face);
    w.root().addAndMakeVisible (background);

    // Each control is built on a reference to its parameter. Declared first, the parameters
    // outlive the controls, and growing the vector moves only the pointers.
    std::vector<std::unique_ptr<TKVAudioParameter>> parameters;
    std::vector<std::unique_ptr<TKVBlankControl>> controls;
    // The strip takes rows 1 to 6, the whole layout rows 0 to 11.
    for (uint32_t i = c.labelStrip ? 1 : 0; i < (c.labelStrip ? 7u : 12u); ++i)
    {
        parameters.push_back (controltest::makeParameter (i));
        auto control = std::make_unique<TKVBlankControl> (*parameters.back(), i);
        // The row's rectangle can have fractions, while setBounds takes whole pixels; this rounds
        // outwards so that nothing is cut off.
        auto bounds = control->description.bounds.getSmallestIntegerContainer();
        control->setBounds (c.labelStrip ? bounds.withHeight (345) : bounds);
        control->setDisplaySettings ({ c.language, c.theme, true });
        w.root().addAndMakeVisible (*control);
        controls.push_back (std::move (control));
    }
    w.onTick = [&] {
        for (auto& control : controls)
            control->updateFrame (false);
    };
    w.step(); // the first frame: everything settled

    // The states are set only after a first frame, so the hover starts from controls that have
    // already been drawn idle.
    for (auto& control : controls)
    {
        // The row index counts here, not the place in the vector. In the strip, rows 1 and 5 are
        // hovered, 2 and 6 locked, 3 inactive and 4 idle.
        switch (control->index % 4)
        {
            // Called directly, because the real pointer was moved away from the window.
            case 1: control->mouseEnter (hoverEvent (*control)); break;
            case 2: control->setLocked (true); break;
            case 3:
                // The entry is set first, so that updateInactiveState() finds it when it works out
                // the state.
                control->deactivatedBy[0] = true;
                control->updateInactiveState();
                break;
            default: break;
        }
    }
    for (int frame = 0; frame < 40; ++frame) // the hover fade's 500 ms
        w.step();

    const qmrtest::Pixels p = w.stepAndCapture();
    // The capture is in physical pixels: 692 at scale 2 gives 1384. A wrong width ends the test
    // before the picture is compared.
    ASSERT_EQ (p.width, int (float (width) * c.scale));
    EXPECT_TRUE (qmrtest::matchesGolden (p, std::string ("tests/ui/toolkit/golden/") + c.name + ".png"));
}

// Four cases show the whole layout, in English only. The other twelve show the label strip: three
// languages, two themes and two scales.
INSTANTIATE_TEST_SUITE_P (Rows, ControlGolden,
                          testing::Values (GoldenCase { "controls_light_1x", 0, 1.0f, TKVLanguage::English, false },
                                           GoldenCase { "controls_dark_1x", 1, 1.0f, TKVLanguage::English, false },
                                           GoldenCase { "controls_light_2x", 0, 2.0f, TKVLanguage::English, false },
                                           GoldenCase { "controls_dark_2x", 1, 2.0f, TKVLanguage::English, false },
                                           GoldenCase { "labels_en_light_1x", 0, 1.0f, TKVLanguage::English, true },
                                           GoldenCase { "labels_en_dark_1x", 1, 1.0f, TKVLanguage::English, true },
                                           GoldenCase { "labels_en_light_2x", 0, 2.0f, TKVLanguage::English, true },
                                           GoldenCase { "labels_en_dark_2x", 1, 2.0f, TKVLanguage::English, true },
                                           GoldenCase { "labels_ar_light_1x", 0, 1.0f, TKVLanguage::Arabic, true },
                                           GoldenCase { "labels_ar_dark_1x", 1, 1.0f, TKVLanguage::Arabic, true },
                                           GoldenCase { "labels_ar_light_2x", 0, 2.0f, TKVLanguage::Arabic, true },
                                           GoldenCase { "labels_ar_dark_2x", 1, 2.0f, TKVLanguage::Arabic, true },
                                           GoldenCase { "labels_ja_light_1x", 0, 1.0f, TKVLanguage::Japanese, true },
                                           GoldenCase { "labels_ja_dark_1x", 1, 1.0f, TKVLanguage::Japanese, true },
                                           GoldenCase { "labels_ja_light_2x", 0, 2.0f, TKVLanguage::Japanese, true },
                                           GoldenCase { "labels_ja_dark_2x", 1, 2.0f, TKVLanguage::Japanese, true }),
                          [] (const testing::TestParamInfo<GoldenCase>& i) { return std::string (i.param.name); });
