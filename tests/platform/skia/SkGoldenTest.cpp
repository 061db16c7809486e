// Golden images of the drawing layer. Set QMR_UPDATE_GOLDENS=1 to rewrite them; a failing
// case writes its image into the build folder as <name>.actual.png.
#include "SkTestSupport.h"
#include "support/GoldenImage.h"
#include "platform/skia/SkBlurMask.h"
#include "platform/skia/SkDashPathEffect.h"
#include "platform/skia/SkDiscretePathEffect.h"
#include "platform/skia/SkGradientShader.h"
#include "platform/skia/SkImageFilters.h"
#include "platform/skia/SkShaper.h"
#include "platform/skia/SkTableColorFilter.h"
#include "platform/skia/SkTextBlobBuilder.h"
#include "platform/skia/textlayout/ParagraphBuilder.h"
#include "platform/skia/textlayout/TypefaceFontProvider.h"
#include "support/TreePaths.h"
#include <cairo.h>
#include <cstring>
#include <cstdlib>
#include <functional>

namespace
{
// Size of the raster for each case. The test asserts that a stored golden has this size, so
// changing it means rewriting the goldens.
constexpr int kW = 96, kH = 64;

// One picture. The name serves as golden file name, as name of the failure image and as test name
// suffix, so it must be unique and keep to letters, digits and underscores.
struct GoldenCase
{
    const char* name;
    // Receives a canvas already cleared to white and may leave its matrix and clip changed, since
    // no other case draws on it.
    std::function<void (SkCanvas*)> draw;
};

SkPaint aaFill (SkColor c)
{
    SkPaint p;
    p.setAntiAlias (true);
    p.setColor (c);
    return p;
}

// Shapes one line as the text lines do and draws the blob at (x, y).
void drawShaped (SkCanvas* c, const std::string& text, sk_sp<SkTypeface> tf, float size, float x, float y)
{
    // Collects the shaper's output in one text blob. For a run, the shaper asks runBuffer for
    // memory, fills it, then calls commitRunBuffer. The other callbacks stay empty because just
    // one line is expected and the pen starts at zero.
    struct Handler : SkShaper::RunHandler
    {
        SkTextBlobBuilder builder;
        SkPoint pen {};
        void beginLine() override {}
        void runInfo (const RunInfo&) override {}
        void commitRunInfo() override {}
        Buffer runBuffer (const RunInfo& info) override
        {
            // The builder owns the glyph and position arrays, and the shaper writes straight into
            // them. The two null entries decline separate offsets and cluster indices; pen is
            // where this run begins.
            const auto& b = builder.allocRunTextPos (info.fFont, int (info.glyphCount), 0);
            return { b.glyphs, b.points(), nullptr, nullptr, pen };
        }
        // Moves the pen only once the run is filled, so the next run starts where this one ended.
        // Without it, the runs of a mixed-direction line would be drawn on top of each other.
        void commitRunBuffer (const RunInfo& info) override { pen.fX += info.fAdvance.fX; }
        void commitLine() override {}
    } h;
    SkFont font (tf, size);
    font.setEdging (SkFont::Edging::kSubpixelAntiAlias);
    // Subpixel positions without hinting keep the fractional advances, so glyphs are not snapped
    // to whole pixels.
    font.setSubpixel (true);
    font.setHinting (SkFontHinting::kNone);
    // The iterators split the text into runs by font, direction, script and language. They are
    // held in it, which must outlive the shape call below.
    auto it = SkShaper::MakeIterators (text.data(), text.size(), font, SkFontMgr::RefDefault(), "Times",
                                       SkFontStyle (700, 5, SkFontStyle::kUpright_Slant), 0xFE,
                                       SkSetFourByteTag ('Z', 'y', 'y', 'y'));
    // A width of 5000 is far beyond the 96-pixel picture, so the text does not wrap. A second line
    // would simply continue from the first one's pen, because commitLine does nothing.
    SkShaper::MakePrimitive()->shape (text.data(), text.size(), *it.font, *it.bidi, *it.script, *it.language, nullptr,
                                      0, 5000, &h);
    c->drawTextBlob (h.builder.make(), x, y, aaFill (0xff202020));
}

// Makes an instance of the variable test font at the given weight, width and slant. The values are
// in the font's own design units; a negative slant leans the letters to the right.
sk_sp<SkTypeface> weight (float w, float wd, float sl)
{
    const SkFontArguments::VariationPosition::Coordinate co[3] = { { SkSetFourByteTag ('w', 'g', 'h', 't'), w },
                                                                   { SkSetFourByteTag ('w', 'd', 't', 'h'), wd },
                                                                   { SkSetFourByteTag ('s', 'l', 'n', 't'), sl } };
    // The design position holds a pointer to co and a count, so the array has to live until
    // makeClone returns.
    return sktest::textVariable()->makeClone (SkFontArguments().setVariationDesignPosition ({ co, 3 }));
}

// Builds the list anew at each call. The test body and the name generator both look cases up by
// index, so the order must be the same from call to call. Building it only stores the lambdas:
// fonts and effects are not touched until a case is drawn.
std::vector<GoldenCase> cases()
{
    std::vector<GoldenCase> v;
    v.push_back ({ "fill_aliased", [] (SkCanvas* c) {
                      SkPaint p;
                      p.setColor (0xff3366cc);
                      // Fractional edges without antialiasing show which whole pixels a fill
                      // takes. Chosen by pixel centre, that is columns 8 to 50 and rows 8 to 39.
                      c->drawRect (SkRect::MakeLTRB (8.4f, 8.4f, 50.6f, 40.2f), p);
                      SkPath tri;
                      tri.moveTo (60, 8).lineTo (90, 56).lineTo (52, 50).close();
                      p.setColor (0xffcc3333);
                      c->drawPath (tri, p);
                  } });
    v.push_back ({ "fill_antialiased", [] (SkCanvas* c) {
                      c->drawCircle (30, 32, 22.5f, aaFill (0xff33aa55));
                      // Alpha 0xc0 is 192/255, about 75%, so the white background shows through
                      // and the blending is tested together with the edge coverage.
                      c->drawRRect (SkRRect::MakeRectXY (SkRect::MakeLTRB (56, 10, 90, 54), 8, 8), aaFill (0xc0ff8800));
                  } });
    v.push_back ({ "strokes_joins", [] (SkCanvas* c) {
                      SkPaint p = aaFill (0xff000000);
                      p.setStyle (SkPaint::kStroke_Style);
                      p.setStrokeWidth (6);
                      SkPath z;
                      z.moveTo (8, 12).lineTo (40, 20).lineTo (10, 52);
                      c->drawPath (z, p);
                      // Set after the first zigzag is drawn, so that one keeps the default miter
                      // join and butt caps while the second gets round ones.
                      p.setStrokeJoin (SkPaint::kRound_Join);
                      p.setStrokeCap (SkPaint::kRound_Cap);
                      SkPath w;
                      w.moveTo (52, 52).lineTo (64, 12).lineTo (76, 52).lineTo (88, 12);
                      c->drawPath (w, p);
                  } });
    v.push_back ({ "hairlines_scaled", [] (SkCanvas* c) {
                      // The stroke width stays at its default of 0, which means a hairline: one
                      // device pixel whatever the matrix. A width of 1 would come out 3 pixels
                      // wide on vertical edges and 2 on horizontal ones. The rectangle lands on 6
                      // to 87 by 4 to 58.
                      c->scale (3, 2);
                      SkPaint p;
                      p.setStyle (SkPaint::kStroke_Style);
                      p.setColor (0xff0000ff);
                      c->drawRect (SkRect::MakeLTRB (2, 2, 29, 29), p);
                      p.setAntiAlias (true);
                      c->drawLine (2, 29, 29, 2, p);
                      SkPath arc;
                      arc.addArc (SkRect::MakeLTRB (6, 6, 25, 25), -132.5f, 85);
                      c->drawPath (arc, p);
                  } });
    v.push_back ({ "dashes", [] (SkCanvas* c) {
                      // On and off lengths by turns: 6 on, 3 off, 1 on, 3 off, a period of 13. The
                      // phase of -2 wraps to 11, inside the last gap, so a contour opens with 2
                      // units of gap before its first long dash.
                      const float iv[4] = { 6, 3, 1, 3 };
                      SkPaint p = aaFill (0xff8800aa);
                      p.setStyle (SkPaint::kStroke_Style);
                      p.setStrokeWidth (2);
                      p.setPathEffect (SkDashPathEffect::Make (iv, 4, -2));
                      // Two contours in one path, so the dashing has to carry on past the end of
                      // the first.
                      SkPath two;
                      two.addRRect (SkRRect::MakeRectXY (SkRect::MakeLTRB (6, 6, 44, 58), 6, 6));
                      two.addCircle (70, 32, 20);
                      c->drawPath (two, p);
                      p.setStyle (SkPaint::kFill_Style); // ignored on fills
                      c->drawRect (SkRect::MakeLTRB (62, 26, 78, 38), p);
                  } });
    v.push_back ({ "discrete", [] (SkCanvas* c) {
                      SkPaint p = aaFill (0xff226622);
                      // The fixed last argument seeds the jitter, so the ragged outline is the
                      // same in each run and can be compared with a golden. Unlike the dashes
                      // above, this effect applies to a fill.
                      p.setPathEffect (SkDiscretePathEffect::Make (4, 1.5f, 3));
                      c->drawRect (SkRect::MakeLTRB (10, 10, 86, 54), p);
                  } });
    v.push_back ({ "gradients", [] (SkCanvas* c) {
                      // The gradient runs from 4 to 44 while the rectangle spans 0 to 48, so both
                      // clamped ends are visible.
                      const SkPoint pts[2] = { { 4, 0 }, { 44, 0 } };
                      // The second colour is blue with zero alpha. Halfway, unpremultiplied
                      // interpolation gives a half-transparent purple and premultiplied
                      // interpolation a half-transparent red, so the picture tells the two apart.
                      const SkColor cols[2] = { 0xffff0000, 0x000000ff };
                      SkPaint p;
                      p.setShader (SkGradientShader::MakeLinear (pts, cols, nullptr, 2, SkTileMode::kClamp));
                      c->drawRect (SkRect::MakeLTRB (0, 0, 48, 64), p);
                      const SkColor rc[3] = { 0xffffee00, 0xffffee00, 0x00ffee00 };
                      // The repeated 0.6 makes a hard stop: solid yellow up to radius 0.6 * 20 =
                      // 12, then fully transparent. The visible edge therefore comes from the
                      // gradient, not from the outline of the circle drawn at 22.
                      const SkScalar pos[3] = { 0, 0.6f, 0.6f };
                      // The shader replaces the black, but the paint's alpha still scales the
                      // result, so it must be opaque.
                      SkPaint q = aaFill (0xff000000);
                      q.setShader (SkGradientShader::MakeRadial ({ 72, 32 }, 20, rc, pos, 3, SkTileMode::kClamp));
                      c->drawCircle (72, 32, 22, q);
                  } });
    v.push_back (
        { "blur", [] (SkCanvas* c) {
             SkPaint p = aaFill (0xff000000);
             p.setMaskFilter (SkMaskFilter::MakeBlur (kNormal_SkBlurStyle, SkBlurMask::ConvertRadiusToSigma (6)));
             c->drawRRect (SkRRect::MakeRectXY (SkRect::MakeLTRB (14, 14, 46, 50), 4, 4), p);
             c->save();
             // Puts the circle at (72, 32) with radius 14. A blur that follows the matrix, as
             // Skia's does by default, doubles its sigma too, from 1.07735 to about 2.15 pixels.
             c->scale (2, 2);
             SkPaint q = aaFill (0xff0066ff);
             q.setMaskFilter (SkMaskFilter::MakeBlur (kNormal_SkBlurStyle, SkBlurMask::ConvertRadiusToSigma (1)));
             c->drawCircle (36, 16, 7, q);
             c->restore();
         } });
    v.push_back ({ "clips_and_layers", [] (SkCanvas* c) {
                      c->save();
                      c->clipRRect (SkRRect::MakeRectXY (SkRect::MakeLTRB (4, 4, 60, 60), 14, 14), true);
                      c->drawColor (0xff336699);
                      // The circles merge as opaque white inside the layer, which is then blended
                      // once at 140/255, about 55%. Given that alpha singly, they would reach
                      // about 80% where they overlap between x = 30 and 50.
                      c->saveLayerAlpha (nullptr, 140);
                      c->drawCircle (30, 32, 20, aaFill (0xffffffff));
                      c->drawCircle (50, 32, 20, aaFill (0xffffffff));
                      // The first restore blends the layer, the second drops the rounded clip.
                      // Were that clip still active, the next one, starting at x = 64.5, would not
                      // meet it and nothing more would be drawn.
                      c->restore();
                      c->restore();
                      // The left edge at 64.5 covers half of column 64, which tests partial
                      // coverage on a straight clip edge. The clear that follows is limited to
                      // this clip.
                      c->clipRect (SkRect::MakeLTRB (64.5f, 8, 92, 56), SkClipOp::kIntersect, true);
                      c->clear (0xffee3300);
                  } });
    v.push_back ({ "transforms", [] (SkCanvas* c) {
                      c->translate (48, 32);
                      for (int i = 0; i < 6; ++i)
                      {
                          // Without the save and restore the rotations would add up: 0, 30, 90,
                          // 180 degrees and so on, instead of steps of 30.
                          c->save();
                          c->rotate (i * 30.0f);
                          // Added last, so it acts on the rectangle first: x gains 0.3 * y, then
                          // the rotation and the move to the centre follow.
                          c->concat (SkMatrix::MakeAll (1, 0.3f, 0, 0, 1, 0));
                          c->drawRect (SkRect::MakeLTRB (6, -2, 28, 2),
                                       aaFill (SkColorSetARGB (255, 40 * i, 80, 200 - 30 * i)));
                          c->restore();
                      }
                  } });
    v.push_back ({ "drop_shadow_and_table", [] (SkCanvas* c) {
                      SkPaint lp;
                      lp.setImageFilter (SkImageFilters::DropShadow (0, 0, SkBlurMask::ConvertRadiusToSigma (1),
                                                                     SkBlurMask::ConvertRadiusToSigma (1), 0x2B000000,
                                                                     nullptr));
                      // Drawn before the layer opens, so the grey backdrop casts no shadow and
                      // lets the faint one of the white shape show.
                      c->drawColor (0xffe0e0e0);
                      c->saveLayer (nullptr, &lp);
                      c->drawRRect (SkRRect::MakeRectXY (SkRect::MakeLTRB (8, 12, 44, 52), 5, 5), aaFill (0xffffffff));
                      // The layer's filter runs here, on the finished content of the layer.
                      c->restore();
                      uint8_t table[256];
                      // Integer division rounds down: 255 becomes 230, 128 becomes 115 and 0 stays
                      // 0. The single table serves alpha as well, so the opaque circle turns about
                      // 90% opaque while the empty part of the layer stays clear.
                      for (int i = 0; i < 256; ++i)
                          table[i] = uint8_t (i * 230 / 255);
                      SkPaint tp;
                      tp.setColorFilter (SkTableColorFilter::Make (table));
                      c->saveLayer (nullptr, &tp);
                      c->drawCircle (70, 32, 18, aaFill (0xff3080ff));
                      c->restore();
                  } });
    v.push_back ({ "text_latin", [] (SkCanvas* c) {
                      drawShaped (c, "Gain 12 dB", weight (600, 90, 0), 15, 4, 20);
                      drawShaped (c, "Bold", weight (800, 50, 0), 18, 4, 40);
                      drawShaped (c, "Italic", weight (500, 90, -10), 14, 44, 40);
                      drawShaped (c, "\xEE\xA0\x83 \xEE\xA0\x82", sktest::symbols(), 18, 4, 58);
                      drawShaped (c, "ADG", sktest::pluginSymbols(), 16, 46, 58);
                  } });
    v.push_back ({ "text_korean", [] (SkCanvas* c) {
                      drawShaped (c, "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4", sktest::cjk(), 22, 6, 40);
                  } });
    v.push_back ({ "text_japanese", [] (SkCanvas* c) {
                      drawShaped (c, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", sktest::cjk(), 22, 6, 40);
                  } });
    // Arabic letters change shape with their neighbours and run right to left, so drawing one
    // glyph after another in text order would not match.
    v.push_back ({ "text_arabic", [] (SkCanvas* c) {
                      drawShaped (c, "\xD8\xA7\xD9\x84\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A\xD8\xA9", sktest::dejaVu(), 20,
                                  6, 40);
                  } });
    // The digits read left to right inside right-to-left text, which splits the line into runs and
    // relies on the handler's pen.
    v.push_back ({ "text_hebrew", [] (SkCanvas* c) {
                      drawShaped (c, "\xD7\xA2\xD7\x91\xD7\xA8\xD7\x99\xD7\xAA 42", sktest::dejaVu(), 20, 6, 40);
                  } });
    v.push_back ({ "paragraph_ellipsis", [] (SkCanvas* c) {
                      using namespace skia::textlayout;
                      auto provider = sk_make_sp<TypefaceFontProvider>();
                      provider->registerTypeface (sktest::dejaVu(), SkString ("TestSans"));
                      auto fc = sk_make_sp<FontCollection>();
                      // The registered font is looked up by its alias here; the default manager
                      // serves what the provider lacks.
                      fc->setAssetFontManager (provider);
                      fc->setDefaultFontManager (SkFontMgr::RefDefault());
                      ParagraphStyle ps;
                      // An ellipsis keeps this paragraph to one cut line. The second one below has
                      // none and wraps instead.
                      ps.setEllipsis (u"\u2026");
                      auto b = ParagraphBuilder::make (ps, fc);
                      TextStyle ts;
                      ts.setFontFamilies ({ SkString ("TestSans") });
                      ts.setFontSize (13);
                      ts.setColor (0xff000000);
                      b->pushStyle (ts);
                      b->addText ("A long preset name that does not fit");
                      auto p = b->Build();
                      // Laid out 88 wide and painted at x = 4, the text keeps a 4-pixel margin on
                      // both sides of the 96-pixel picture.
                      p->layout (88);
                      p->paint (c, 4, 8);
                      ParagraphStyle wrapStyle;
                      auto wb = ParagraphBuilder::make (wrapStyle, fc);
                      ts.setColor (0xff0044aa);
                      wb->pushStyle (ts);
                      wb->addText ("wraps onto two lines");
                      auto w = wb->Build();
                      w->layout (88);
                      // Alignment is changed after the layout, so this also covers moving lines
                      // that are already placed.
                      w->updateTextAlign (TextAlign::kCenter);
                      w->paint (c, 4, 28);
                  } });
    return v;
}

} // namespace

// The parameter is an index into cases(), from which both the picture and the test name are
// derived.
class SkGolden : public testing::TestWithParam<size_t>
{
};

TEST_P (SkGolden, MatchesWithinTolerance)
{
    const GoldenCase gc = cases()[GetParam()];
    sktest::Raster r (kW, kH);
    // An opaque white background turns partial coverage into colour, so antialiased edges show up
    // in the channel comparison.
    r.canvas()->clear (SK_ColorWHITE);
    gc.draw (r.canvas());
    r.surface->pixels();
    const std::string goldenPath = sktest::sourcePath (std::string ("tests/platform/skia/golden/") + gc.name + ".png");
    // Comes before the load, so that a new case whose golden does not exist yet can create it.
    // Skipping keeps a rewriting run from counting as a pass.
    if (golden::updateRequested())
    {
        golden::savePng (goldenPath, r.pixels, kW, kH);
        GTEST_SKIP() << "golden written";
    }
    std::vector<uint32_t> want;
    int w = 0, h = 0;
    ASSERT_TRUE (golden::loadPng (goldenPath, want, w, h)) << goldenPath;
    // A wrong size stops the test here, before the comparison, which is given the two buffers but
    // no dimensions.
    ASSERT_EQ (w, kW);
    ASSERT_EQ (h, kH);
    const golden::Difference d = golden::compare (want, r.pixels, 3);
    if (d.bad > 0)
        golden::savePng (std::string (qmrtest::binaryDir()) + "/" + gc.name + ".actual.png", r.pixels, kW, kH);
    EXPECT_EQ (d.bad, 0) << gc.name << ": worst channel difference " << d.worst;
}

// The range follows the list, so a case added to cases() becomes a test by itself; it then needs
// its golden.
INSTANTIATE_TEST_SUITE_P (Primitives, SkGolden, testing::Range (size_t (0), cases().size()),
                          [] (const testing::TestParamInfo<size_t>& p) { return std::string (cases()[p.param].name); });
