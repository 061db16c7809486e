// Golden pictures of the text pieces drawn onto raster surfaces as the compositor draws a layer
// (canvas scaled by the display scale), in three scripts, light and dark, at scale 1 and 2.
#include "support/TKVTextTestSupport.h"

#include "ui/toolkit/text/TKVParagraph.h"
#include "ui/toolkit/text/TKVShapedLine.h"
#include "ui/toolkit/widgets/TKVClickableLink.h"
#include "ui/toolkit/widgets/TKVTextBlock.h"

#include <juce_events/juce_events.h>

using namespace juce;

namespace
{
constexpr int kW = 160, kH = 96;

struct Script
{
    const char* name;
    const char* label; // value line label
    const char* value; // value line number
    const char* paragraph; // wrapped block
    const char* link; // link text
};

const Script scripts[] = {
    { "english", "Input", "-12.5", "Optical compression with a slow, musical release.", "User manual" },
    { "hebrew", "\xd7\xa7\xd7\x9c\xd7\x98", "-12.5", // קלט
      "\xd7\x93\xd7\x97\xd7\x99\xd7\xa1\xd7\x94 \xd7\x90\xd7\x95\xd7\xa4\xd7\x98\xd7\x99\xd7\xaa \xd7\xa2\xd7\x9d "
      "\xd7\xa9\xd7\x97\xd7\xa8\xd7\x95\xd7\xa8 \xd7\x90\xd7\x99\xd7\x98\xd7\x99 "
      "\xd7\x95\xd7\x9e\xd7\x95\xd7\x96\xd7\x99\xd7\xa7\xd7\x9c\xd7\x99.",
      "\xd7\x9e\xd7\x93\xd7\xa8\xd7\x99\xd7\x9a" }, // מדריך
    { "japanese", "\xe5\x85\xa5\xe5\x8a\x9b", "-12.5", // 入力
      "\xe3\x82\x86\xe3\x81\xa3\xe3\x81\x8f\xe3\x82\x8a\xe3\x81\xa8\xe3\x81\x97\xe3\x81\x9f\xe9\x9f\xb3\xe6\xa5\xbd\xe7"
      "\x9a\x84\xe3\x81\xaa"
      "\xe3\x83\xaa\xe3\x83\xaa\xe3\x83\xbc\xe3\x82\xb9\xe3\x82\x92\xe6\x8c\x81\xe3\x81\xa4\xe5\x85\x89\xe5\xad\xa6\xe5"
      "\xbc\x8f\xe3\x82\xb3"
      "\xe3\x83\xb3\xe3\x83\x97\xe3\x83\xac\xe3\x83\x83\xe3\x82\xb5\xe3\x83\xbc\xe3\x80\x82",
      "\xe3\x83\x9e\xe3\x83\x8b\xe3\x83\xa5\xe3\x82\xa2\xe3\x83\xab" }, // マニュアル
};

struct Theme
{
    const char* name;
    SkColor background, text, accent;
};
const Theme themes[] = { { "light", 0xfff0f0ee, 0xff161616, 0xff2060c0 },
                         { "dark", 0xff1c1d20, 0xffececec, 0xff70a8ff } };

struct GoldenParam
{
    size_t script, theme;
    int scale;
};

void PrintTo (const GoldenParam& p, std::ostream* os)
{
    *os << scripts[p.script].name << " " << themes[p.theme].name << " x" << p.scale;
}

std::vector<GoldenParam> params()
{
    std::vector<GoldenParam> v;
    for (size_t s = 0; s < std::size (scripts); ++s)
        for (size_t t = 0; t < std::size (themes); ++t)
            for (int scale : { 1, 2 })
                v.push_back ({ s, t, scale });
    return v;
}

std::string nameOf (const GoldenParam& p)
{
    return std::string ("text_") + scripts[p.script].name + "_" + themes[p.theme].name + "_x"
        + std::to_string (p.scale);
}

void drawPicture (SkCanvas* c, const Script& s, const Theme& t)
{
    c->clear (t.background);
    // A value line: label, value in the numbers face and the dB unit glyph, centred in a box.
    auto line = TKVShapedLine::make (s.label, TKVFontSpec (kTextBold, 13, t.text));
    line->addRun (" ", TKVFontSpec (kTextRegular, 13, t.text));
    line->addRun (s.value, TKVFontSpec (kNumbers, 15, t.accent));
    line->addRun ("\xee\xa0\x83", TKVFontSpec (kNumbers, 15, t.accent)); // dB
    line->draw (c, 4, 4, 152, 22, 1.0f);
    // A narrow value line, left-aligned, with an outline.
    auto narrow = TKVShapedLine::make ("0.25 s", TKVFontSpec (kNumbersNarrow, 12, t.text, 1, t.background, 0));
    narrow->justification = 1;
    narrow->draw (c, 6, 26, 60, 14, 1.0f);
    // A wrapped block.
    TKVParagraph p;
    p.reset (false);
    p.addText (s.paragraph, TKVFontSpec (kTextItalic, 12, t.text, 1));
    p.layout (140);
    p.drawCentred (c, 0, 42, float (kW), float (kH));
}
} // namespace

class TextGolden : public testing::TestWithParam<GoldenParam>
{
};

TEST_P (TextGolden, MatchesWithinTolerance)
{
    const GoldenParam gp = GetParam();
    sktest::Raster r (kW * gp.scale, kH * gp.scale);
    r.canvas()->scale (float (gp.scale), float (gp.scale));
    drawPicture (r.canvas(), scripts[gp.script], themes[gp.theme]);
    const std::string name = nameOf (gp);
    tktest::expectMatchesGolden (sktest::sourcePath ("tests/ui/toolkit/golden/" + name + ".png"), name, r);
}

INSTANTIATE_TEST_SUITE_P (Pictures, TextGolden, testing::ValuesIn (params()),
                          [] (const testing::TestParamInfo<GoldenParam>& p) { return nameOf (p.param); });

// The text block's and the link's painters, as the compositor calls them: the canvas scaled by
// the display scale, the painter drawing in component coordinates, over the theme's background.
class PainterGolden : public testing::TestWithParam<GoldenParam>
{
protected:
    ScopedJuceInitialiser_GUI gui;
};

TEST_P (PainterGolden, MatchesWithinTolerance)
{
    const GoldenParam gp = GetParam();
    const Script& s = scripts[gp.script];
    const Theme& t = themes[gp.theme];
    constexpr int w = 160, h = 112;
    sktest::Raster r (w * gp.scale, h * gp.scale);
    SkCanvas* c = r.canvas();
    c->clear (t.background);
    c->scale (float (gp.scale), float (gp.scale));

    TKVTextBlock block;
    block.setFont (TKVFontSpec (kTextBold, 13, t.text, 0));
    block.addText (std::string (s.label) + " ");
    block.setFont (TKVFontSpec (kTextItalic, 12, t.text, 0));
    block.addText (s.paragraph);
    block.setBoundsAndLayout (8, 4, 150, 10, 4);
    c->save();
    c->translate (float (block.getX()), float (block.getY()));
    block.getPainter()->paint (c);
    c->restore();

    TKVClickableLink link;
    link.setBounds (10, 72, 140, 34);
    link.setLink (s.link, "https://www.quillmoor.com/mx-704/manual/3.14");
    link.getScaffold()->geometry.bounds = link.getBounds();
    c->save();
    c->translate (10, 72);
    // The link is drawn white, as in the editor's panels: on a dark plate in both themes.
    SkPaint plate;
    plate.setColor (0xff30343a);
    c->drawRect (SkRect::MakeWH (140, 34), plate);
    link.getPainter()->paint (c);
    c->restore();

    const std::string name = "painters_" + std::string (s.name) + "_" + t.name + "_x" + std::to_string (gp.scale);
    tktest::expectMatchesGolden (sktest::sourcePath ("tests/ui/toolkit/golden/" + name + ".png"), name, r);
}

INSTANTIATE_TEST_SUITE_P (Painters, PainterGolden, testing::ValuesIn (params()),
                          [] (const testing::TestParamInfo<GoldenParam>& p) { return nameOf (p.param); });
