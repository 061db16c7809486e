// The preset browser with one section of 5,000 presets, composited through OpenGL: the visible
// rows draw over the panel (none of it black), no texture is larger than the GPU's largest, and
// loading the last preset scrolls to the end of the list, which draws too.
#include "../toolkit/ButtonPictureSupport.h"
#include "../toolkit/MessagePump.h"
#include "PresetBrowserTestSupport.h"
#include "ui/editor/TKVPresetView.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>

using namespace juce;

namespace
{
constexpr int kW = 300, kH = 280, kPresets = 5000;

// All three channels must be low, so a strong colour with one bright channel does not count as
// black.
bool isDark (uint32_t p)
{
    using P = qmrtest::Pixels;
    return P::r (p) < 40 && P::g (p) < 40 && P::b (p) < 40;
}

// Both stay 0 if nothing is found to fill them in.
struct Sizes
{
    int largestTexture = 0;
    int limit = 0;
};

Sizes textureSizes (qmrtest::CompositingTestWindow& w)
{
    Sizes sizes;
    // The limit can only be asked for while a GL context is current, hence the callback. It is
    // read before the null check, so it is set even without a GPU context.
    w.withContext ([&] (TKVGPUContext* gpu) {
        GLint limit = 0;
        gl::glGetIntegerv (gl::GL_MAX_TEXTURE_SIZE, &limit);
        sizes.limit = int (limit);
        if (gpu == nullptr)
            return;
        // Other kinds of resource fail the cast, and textures already marked for release are left
        // out.
        for (const auto& r : gpu->resources)
            if (const auto* t = dynamic_cast<const TKVTexture*> (r.get()); t != nullptr && ! r->releaseRequested.load())
                sizes.largestTexture = std::max ({ sizes.largestTexture, int (t->width), int (t->height) });
    });
    return sizes;
}

class LongSection : public testing::TestWithParam<int>
{
protected:
    // The rows that show in the viewport: each has ink (its text) and the panel between them
    // is not black.
    void expectRowsDrawn (const qmrtest::Pixels& p, TKVPresetView& view, int scale)
    {
        ASSERT_EQ (p.width, kW * scale);
        auto& viewport = view.getViewport();
        // The scroll bar's strip is cut off so that its pixels count neither as dark nor as ink.
        const auto area = viewport.getBoundsInParent().withTrimmedRight (TKVViewport::barThickness);
        int dark = 0, all = 0;
        // The area is in logical pixels and the capture in device pixels, so both ends are
        // multiplied by the scale.
        for (int y = area.getY() * scale; y < area.getBottom() * scale; ++y)
            for (int x = area.getX() * scale; x < area.getRight() * scale; ++x, ++all)
                dark += isDark (p.at (x, y)) ? 1 : 0;
        // Dark text is allowed for; a fifth of the area is more than the names should cover but
        // far less than a missing panel would.
        EXPECT_LT (dark, all / 5) << "the list area is not black";

        int shown = 0;
        for (const auto& header : view.getList()->getHeaders())
            for (const auto& row : header->getRows())
            {
                if (! row->isShowing())
                    continue;
                // The row's area is brought into the view's coordinates and clipped; if it comes
                // out shorter than the row, part of the row is hidden.
                const auto r = view.getLocalArea (row.get(), row->getLocalBounds()).getIntersection (area);
                if (r.getHeight() < row->getHeight())
                    continue; // cut by the viewport's edge
                ++shown;
                // The background is sampled in the row itself, near its right edge, so a tinted
                // row is compared with its own tint.
                const uint32_t panel = p.at ((r.getRight() - 4) * scale, (r.getY() + 2) * scale);
                int ink = 0;
                for (int y = r.getY() * scale; y < r.getBottom() * scale; ++y)
                    for (int x = (r.getX() + TKVPresetElement::textLeft) * scale; x < (r.getX() + 120) * scale; ++x)
                        ink += p.at (x, y) != panel ? 1 : 0;
                EXPECT_GT (ink, 10) << row->getPreset().name << " shows its name";
            }
        EXPECT_GE (shown, 10) << "a viewport full of rows";
    }
};
} // namespace

TEST_P (LongSection, VisibleRowsDrawAndTheListScrollsToItsEnd)
{
    const int scale = GetParam();
    buttonpicture::Picture picture (kW, kH, { 0, 0, scale });
    // Kept in a named string, because the setup is handed a pointer into it.
    const std::string text = presetbrowsertest::userSection (kPresets);
    presetbrowsertest::PresetSetup s (nullptr, text.c_str());
    ASSERT_EQ (s.controller->getPresets().size(), size_t (kPresets));
    s.controller->loadPreset (0, 0, false);

    TKVPresetView view (s.controller);
    view.setBounds (0, 0, kW, kH);
    picture.window.root().addAndMakeVisible (view);
    messagepump::pump (30);
    for (int i = 0; i < 3; ++i)
        view.getButton (i).finishAnimations();
    ASSERT_TRUE (view.getList()->getHeaders()[0]->isOpen());
    // 5,000 rows pass this even at 4 pixels each, which makes 20,000. A texture for the whole list
    // would be too large on many GPUs.
    EXPECT_GT (view.getList()->getHeight(), 16384) << "taller than any texture may be";

    picture.window.step();
    auto p = picture.window.stepAndCapture();
    expectRowsDrawn (p, view, scale);
    auto sizes = textureSizes (picture.window);
    EXPECT_LE (sizes.largestTexture, sizes.limit);

    // The last preset: the list scrolls so that its row's bottom is the viewport's bottom.
    const unsigned last = unsigned (kPresets - 1);
    s.controller->loadPreset (last, 1, true);
    // Lets pending messages run, so that the scroll and the new rows are in place before they are
    // read.
    messagepump::pump (30);
    const auto& header = *view.getList()->getHeaders()[0];
    ASSERT_FALSE (header.getRows().empty());
    // Fetched after the scroll, since rows are made and reused as the list moves.
    const auto& lastRow = *header.getRows().back();
    ASSERT_EQ (lastRow.getListIndex(), int (last));
    EXPECT_EQ (view.getViewport().getVisibleArea().getBottom(), header.getY() + lastRow.getBottom())
        << "at the end of the list";
    // The one pixel left is the same rule that makes an open section 22 plus its rows.
    EXPECT_EQ (view.getList()->getHeight(), header.getY() + lastRow.getBottom() + 1) << "only the rule below";
    picture.window.step();
    p = picture.window.stepAndCapture();
    expectRowsDrawn (p, view, scale);
    sizes = textureSizes (picture.window);
    EXPECT_LE (sizes.largestTexture, sizes.limit);

    // The last row is tinted as the current one.
    const uint32_t tint = picture.theme.lookAndFeel->palette.find (TKVColorPalette::accentTintColourId).first;
    // The last row ends at the viewport's bottom, so 4 pixels above it is inside that row. At x =
    // 200 the sample is well right of the columns searched for ink.
    const auto bottom = view.getViewport().getBoundsInParent().getBottom();
    const uint32_t at = p.at (200 * scale, (bottom - 4) * scale);
    // Shifting by 8 and masking takes the green byte: 0xFFDDEEFF would give 0xEE, 238. The
    // tolerance of 40 leaves room for blending with the panel.
    EXPECT_NEAR (int (qmrtest::Pixels::g (at)), int ((tint >> 8) & 0xFF), 40) << std::hex << at;
    EXPECT_FALSE (isDark (at));
}

INSTANTIATE_TEST_SUITE_P (Scales, LongSection, testing::Values (1, 2),
                          [] (const testing::TestParamInfo<int>& i) { return "x" + std::to_string (i.param); });
