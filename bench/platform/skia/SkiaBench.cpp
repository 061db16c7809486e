// Frame cost of the drawing layer: a full layer of paths and text, a mask blur, and shaping.
#include "platform/skia/SkBlurMask.h"
#include "platform/skia/SkDashPathEffect.h"
#include "platform/skia/SkGradientShader.h"
#include "platform/skia/SkShaper.h"
#include "platform/skia/SkSurface.h"
#include "platform/skia/SkTextBlobBuilder.h"
#include "tests/support/TreePaths.h"
#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace
{
// Times three jobs: drawing a full 692 by 482 frame into plain memory, blurring an 8-bit mask, and
// shaping a 40-character line. Text takes one path throughout: textFace supplies a single shared
// font variation, shapeLine runs the shaper, and BlobHandler collects the glyphs into a blob. The
// frame benchmark shapes its blobs before the timed loop, so it counts only their drawing, while
// the shaping benchmark calls shapeLine in every iteration.
sk_sp<SkTypeface> textFace()
{
    static sk_sp<SkTypeface> tf = [] {
        const SkFontArguments::VariationPosition::Coordinate c[3] = { { SkSetFourByteTag ('w', 'g', 'h', 't'), 600 },
                                                                      { SkSetFourByteTag ('w', 'd', 't', 'h'), 90 },
                                                                      { SkSetFourByteTag ('s', 'l', 'n', 't'), 0 } };
        auto base = SkTypeface::MakeFromFile (qmrtest::inSourceTree ("resources/fonts/installed/textv.ttf"));
        return base->makeClone (SkFontArguments().setVariationDesignPosition ({ c, 3 }));
    }();
    return tf;
}

// Lets the shaper write straight into the blob builder's storage. The pen carries the position
// between runs: runBuffer places a run at it, then commitRunBuffer moves it by the run's advance,
// so a first run 50 wide puts the next at x 50.
class BlobHandler : public SkShaper::RunHandler
{
public:
    SkTextBlobBuilder builder;
    SkPoint pen {};
    void beginLine() override { pen = {}; }
    void runInfo (const RunInfo&) override {}
    void commitRunInfo() override {}
    Buffer runBuffer (const RunInfo& info) override
    {
        // These pointers belong to the builder's current run, so the shaper has to fill them
        // before another run is allocated. With null offsets, glyph offsets go into the positions.
        const auto& b = builder.allocRunTextPos (info.fFont, int (info.glyphCount), int (info.utf8Range.size()));
        return { b.glyphs, b.points(), nullptr, b.clusters, pen };
    }
    void commitRunBuffer (const RunInfo& info) override { pen.fX += info.fAdvance.fX; }
    void commitLine() override {}
};

// Shapes as the value text lines do: purge, the four iterators, tnum and kern features.
sk_sp<SkTextBlob> shapeLine (const std::string& text, const SkFont& font)
{
    // Without the purge, a repeated string could be answered from the shaper's caches and
    // BM_Shape40 would time a lookup.
    SkShaper::PurgeCaches();
    auto shaper = SkShaper::MakePrimitive();
    auto it = SkShaper::MakeIterators (text.data(), text.size(), font, SkFontMgr::RefDefault(), "Times",
                                       SkFontStyle (700, 5, SkFontStyle::kUpright_Slant), 0xFE,
                                       SkSetFourByteTag ('Z', 'y', 'y', 'y'));
    const SkShaper::Feature f[2] = { { SkSetFourByteTag ('t', 'n', 'u', 'm'), 1, 0, 100 },
                                     { SkSetFourByteTag ('k', 'e', 'r', 'n'), 1, 0, 1000 } };
    BlobHandler h;
    // Width 5000 keeps the text on one line: 40 glyphs at size 13 reach 520 even at a full em
    // each. BlobHandler depends on this, since beginLine returns the pen to the origin and a
    // second line would cover the first.
    shaper->shape (text.data(), text.size(), *it.font, *it.bidi, *it.script, *it.language, f, 2, 5000, &h);
    return h.builder.make();
}

void BM_LayerFrame (benchmark::State& state)
{
    const int w = 692, h = 482;
    std::vector<uint32_t> px (size_t (w) * h);
    // The surface draws into px without owning it, so px is declared first and outlives it. A row
    // takes 692 * 4 = 2768 bytes.
    auto surface = SkSurface::MakeRasterDirect (SkImageInfo::MakeN32Premul (w, h), px.data(), size_t (w) * 4);
    SkCanvas* c = surface->getCanvas();
    SkFont font (textFace(), 13);
    font.setEdging (SkFont::Edging::kSubpixelAntiAlias);
    std::vector<sk_sp<SkTextBlob>> blobs;
    for (int i = 0; i < 30; ++i)
        blobs.push_back (shapeLine ("Threshold " + std::to_string (i * 7 - 40) + ".5 dB", font));
    const SkPoint gp[2] = { { 0, 0 }, { 0, 482 } };
    const SkColor gc[2] = { 0xff30343a, 0xff1c1e22 };
    auto grad = SkGradientShader::MakeLinear (gp, gc, nullptr, 2, SkTileMode::kClamp);
    const float iv[2] = { 4, 3 };
    // Dashes of 4 and gaps of 3 repeat every 7 units; phase -1 equals 6, so the outline starts in
    // the last unit of a gap.
    auto dash = SkDashPathEffect::Make (iv, 2, -1);
    auto shadow = SkMaskFilter::MakeBlur (kNormal_SkBlurStyle, SkBlurMask::ConvertRadiusToSigma (6));
    for (auto _ : state)
    {
        c->clear (SK_ColorTRANSPARENT);
        SkPaint bg;
        bg.setShader (grad);
        c->drawRect (SkRect::MakeWH (w, h), bg);
        for (int i = 0; i < 12; ++i)
        {
            const float x = 20 + (i % 6) * 110.0f, y = 40 + (i / 6) * 200.0f;
            SkPaint s;
            s.setAntiAlias (true);
            s.setColor (0x60000000);
            // Only the first four shadows are blurred; the other eight are plain translucent
            // fills.
            s.setMaskFilter (i < 4 ? shadow : nullptr);
            c->drawRRect (SkRRect::MakeRectXY (SkRect::MakeXYWH (x + 2, y + 3, 90, 90), 8, 8), s);
            SkPaint knob;
            knob.setAntiAlias (true);
            knob.setColor (0xffd0d4da);
            c->drawCircle (x + 45, y + 45, 34, knob);
            SkPaint ring;
            ring.setAntiAlias (true);
            ring.setStyle (SkPaint::kStroke_Style);
            ring.setStrokeWidth (3);
            ring.setColor (0xff40a0ff);
            SkPath arc;
            // The sweep grows from 30 degrees at i = 0 to 250 at i = 11, so no arc closes.
            arc.addArc (SkRect::MakeXYWH (x + 5, y + 5, 80, 80), 135, 30.0f + 20 * i);
            c->drawPath (arc, ring);
            if (i == 0)
            {
                ring.setPathEffect (dash);
                c->drawRRect (SkRRect::MakeRectXY (SkRect::MakeXYWH (x, y, 90, 90), 8, 8), ring);
            }
        }
        SkPaint text;
        text.setAntiAlias (true);
        text.setColor (SK_ColorWHITE);
        for (int i = 0; i < 30; ++i)
            c->drawTextBlob (blobs[size_t (i)], 20 + (i % 6) * 110.0f, 150 + (i / 6) * 60.0f, text);
        c->flush();
        benchmark::DoNotOptimize (px.data());
    }
    // kIsRate divides the iterations by the measured time: 500 frames in 2 seconds read as 250.
    state.counters["fps"] = benchmark::Counter (double (state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK (BM_LayerFrame)->Unit (benchmark::kMillisecond);

void BM_BlurMask200 (benchmark::State& state)
{
    std::vector<uint8_t> mask (200 * 200, 0);
    // The argument is a blur radius; 6 matches the shadow in BM_LayerFrame.
    const float sigma = SkBlurMask::ConvertRadiusToSigma (float (state.range (0)));
    for (auto _ : state)
    {
        for (int y = 40; y < 160; ++y)
            for (int x = 40; x < 160; ++x)
                mask[size_t (y * 200 + x)] = 255;
        SkBlurMask::BlurA8 (mask.data(), 200, 200, 200, sigma, sigma);
        benchmark::DoNotOptimize (mask.data());
    }
    state.counters["per_second"] = benchmark::Counter (double (state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK (BM_BlurMask200)->Arg (2)->Arg (6)->Arg (12)->Unit (benchmark::kMicrosecond);

void BM_Shape40 (benchmark::State& state)
{
    SkFont font (textFace(), 13);
    const std::string line = "Output ceiling -0.3 dB, release 120 ms ok"; // 41 characters
    // The cut to 40 characters makes a copy, which is timed along with the shaping.
    for (auto _ : state)
        benchmark::DoNotOptimize (shapeLine (line.substr (0, 40), font));
    state.counters["per_second"] = benchmark::Counter (double (state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK (BM_Shape40)->Unit (benchmark::kMicrosecond);
} // namespace
