// Golden pictures of the focus ring painter: each shape drawn onto a raster
// surface as the compositor draws the overlay (canvas scaled by the display
// scale), over light and dark backgrounds, at scale 1 and 2.
#include "support/TKVTextTestSupport.h"

#include "ui/toolkit/widgets/TKVFocusRingParent.h"

#include <gtest/gtest.h>

using namespace juce;

namespace
{
struct Shape
{
    const char* name;
    int shape;
    float transform[6];
};
const Shape shapes[] = {
    { "rounded", 0, { 1, 0, 0, 0, 1, 0 } },
    { "bracket", 2, { 1, 0, 0, 0, 1, 0 } },
    { "lines", 3, { 1, 0.25f, -4, 0, 1, 0 } }, // skewed, as a slider's frame transform would
    { "diagonal", 1, { 1, 0, 0, 0, 1, 0 } },
};

struct Theme
{
    const char* name;
    SkColor background, control, ring;
};
const Theme themes[] = { { "light", 0xfff0f0ee, 0xffd8d8d4, 0xff2060c0 },
                         { "dark", 0xff1c1d20, 0xff34363b, 0xff70a8ff } };

struct Param
{
    size_t shape, theme;
    int scale;
};

std::string nameOf (const Param& p)
{
    return std::string ("ring_") + shapes[p.shape].name + "_" + themes[p.theme].name + "_x" + std::to_string (p.scale);
}

void PrintTo (const Param& p, std::ostream* os)
{
    *os << nameOf (p);
}

std::vector<Param> params()
{
    std::vector<Param> v;
    for (size_t s = 0; s < std::size (shapes); ++s)
        for (size_t t = 0; t < std::size (themes); ++t)
            for (int scale : { 1, 2 })
                v.push_back ({ s, t, scale });
    return v;
}
} // namespace

class FocusRingGolden : public testing::TestWithParam<Param>
{
};

TEST_P (FocusRingGolden, MatchesWithinTolerance)
{
    const Param p = GetParam();
    const Theme& theme = themes[p.theme];
    // The overlay around a 60 x 30 control: 8 pixels on every side.
    constexpr int w = 76, h = 46;
    sktest::Raster r (w * p.scale, h * p.scale);
    SkCanvas* c = r.canvas();
    c->clear (theme.background);
    c->scale (float (p.scale), float (p.scale));
    SkPaint control;
    control.setColor (theme.control);
    c->drawRect (SkRect::MakeXYWH (8, 8, 60, 30), control);

    TKVFocusRingParent::Painter painter;
    painter.ring.shape = shapes[p.shape].shape;
    std::copy (std::begin (shapes[p.shape].transform), std::end (shapes[p.shape].transform), painter.ring.transform);
    TKVFocusRing::setRing (painter.ring, 0, 0, 60, 30, 4, theme.ring);
    painter.phase = 0.25f; // the first frame draws at 0.25 - 1/90 of a period
    painter.paint (c);

    const std::string name = nameOf (p);
    tktest::expectMatchesGolden (sktest::sourcePath ("tests/ui/toolkit/golden/" + name + ".png"), name, r);
}

INSTANTIATE_TEST_SUITE_P (Pictures, FocusRingGolden, testing::ValuesIn (params()),
                          [] (const testing::TestParamInfo<Param>& p) { return nameOf (p.param); });
