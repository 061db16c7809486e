// Text of the editor: shaping value lines, font specs with variations, paragraphs and drawing
// prepared lines.
#include "platform/skia/SkSurface.h"
#include "product/TKVProductStrings.h"
#include "ui/toolkit/text/TKVParagraph.h"
#include "ui/toolkit/text/TKVShapedLine.h"

#include "BenchFonts.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <vector>

using namespace juce;
using benchfonts::useInstalledFonts;

namespace
{

struct Raster
{
    std::vector<uint32_t> pixels;
    sk_sp<SkSurface> surface;
    Raster (int w, int h) : pixels (size_t (w) * size_t (h))
    {
        surface = SkSurface::MakeRasterDirect (SkImageInfo::Make (w, h, kBGRA_8888_SkColorType, kPremul_SkAlphaType),
                                               pixels.data(), size_t (w) * 4);
    }
};

constexpr SkFourByteTag kWght = SkSetFourByteTag ('w', 'g', 'h', 't');
constexpr SkFourByteTag kWdth = SkSetFourByteTag ('w', 'd', 't', 'h');
} // namespace

// A value line of two runs (number and unit), shaped as a control does on a change; the
// shaper's cache purge runs on every shaping.
static void BM_ShapeValueLine (benchmark::State& state)
{
    useInstalledFonts();
    const TKVFontSpec number (kNumbers, 15, 0xff202020), unit (kTextRegular, 11, 0xff202020);
    int i = 0;
    for (auto _ : state)
    {
        const std::string value = std::to_string (-24 + (i++ % 480) * 0.1f).substr (0, 5);
        auto line = TKVShapedLine::make (value, number);
        line->addRun ("dB", unit);
        benchmark::DoNotOptimize (line->getAdvance());
    }
    state.counters["lines_per_16ms"] = benchmark::Counter (0.016 * double (state.iterations()),
                                                           benchmark::Counter::kIsRate);
}
BENCHMARK (BM_ShapeValueLine)->Unit (benchmark::kMicrosecond);

// A font spec with variation coordinates (as a control's text face with its own weight and
// width), through the clone cache and with a new clone every time; each is used once to
// measure a text, so the face is really set up.
static void BM_FontSpecWithVariations (benchmark::State& state)
{
    useInstalledFonts();
    const bool cached = state.range (0) != 0;
    const TKVVariationCoordinates coords { { kWght, 650 }, { kWdth, 75 } };
    for (auto _ : state)
    {
        SkFont font;
        if (cached)
            font = TKVFontSpec (kTextRegular, 14, 0xff000000, 1, 0xff111111, 0, coords).font;
        else
        {
            font = SkFont (cloneTypefaceWithVariation (getTypeface (kTextRegular), coords), 14);
            font.setEdging (SkFont::Edging::kSubpixelAntiAlias);
            font.setHinting (SkFontHinting::kNone);
            font.setSubpixel (true);
        }
        benchmark::DoNotOptimize (font.measureText ("-12.5", 5, SkTextEncoding::kUTF8));
    }
    state.SetLabel (cached ? "clone cache" : "new clone");
}
BENCHMARK (BM_FontSpecWithVariations)->Arg (1)->Arg (0)->Unit (benchmark::kMicrosecond);

namespace
{
const std::string oneLine = "Optical compressor with a slow release";
const std::string block = "The tape stage adds gentle saturation and a soft roll-off of the highs; "
                          "drive it harder for more colour.";

void makeParagraph (TKVParagraph& p, const std::string& text, float width)
{
    p.reset (false);
    p.addText (text, TKVFontSpec (kTextItalic, 14, 0xff202020, 0));
    p.layout (width);
}

// Layout (arg 0: layout only; 1: layout and paint; 2: paint of the laid-out paragraph).
void paragraphBench (benchmark::State& state, const std::string& text, float width)
{
    useInstalledFonts();
    const int mode = int (state.range (0));
    Raster r (int (width) + 20, 80);
    SkCanvas* c = r.surface->getCanvas();
    TKVParagraph prepared;
    makeParagraph (prepared, text, width);
    for (auto _ : state)
    {
        if (mode == 2)
            prepared.drawCentred (c, 0, 0, width + 20, 80);
        else
        {
            TKVParagraph p;
            makeParagraph (p, text, width);
            if (mode == 1)
                p.drawCentred (c, 0, 0, width + 20, 80);
            benchmark::DoNotOptimize (p.getHeight());
        }
    }
    state.counters["lines"] = double (prepared.getParagraph()->lineNumber());
    state.SetLabel (mode == 0 ? "layout" : mode == 1 ? "layout and paint" : "paint");
}
} // namespace

// A one-line paragraph at 300 px (menus, labels).
static void BM_ParagraphOneLine300 (benchmark::State& state)
{
    paragraphBench (state, oneLine, 300);
}
BENCHMARK (BM_ParagraphOneLine300)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);

// A three-line block wrapped at 280 px (a panel's text block).
static void BM_ParagraphThreeLines280 (benchmark::State& state)
{
    paragraphBench (state, block, 280);
}
BENCHMARK (BM_ParagraphThreeLines280)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);

// Drawing a prepared value line, as a painter does on the render thread (scale 1 and 2).
static void BM_DrawPreparedLine (benchmark::State& state)
{
    useInstalledFonts();
    const int scale = int (state.range (0));
    auto line = TKVShapedLine::make ("-12.5", TKVFontSpec (kNumbers, 15, 0xff202020));
    line->addRun ("dB", TKVFontSpec (kTextRegular, 11, 0xff202020));
    Raster r (120 * scale, 24 * scale);
    SkCanvas* c = r.surface->getCanvas();
    c->scale (float (scale), float (scale));
    for (auto _ : state)
        line->draw (c, 0, 0, 120, 24, 1.0f);
}
BENCHMARK (BM_DrawPreparedLine)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
