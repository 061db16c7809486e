/*
 * Draws on small raster surfaces and checks the resulting pixels: edges and strokes, clips,
 * layers, gradients, blurs, colour filters, and how a surface shares memory with its owner. The
 * usual path is to make a Raster, draw through canvas() and read back with at(). Paint colours are
 * unpremultiplied ARGB while the words read back are premultiplied, so half-transparent red goes
 * in as 0x80ff0000 and comes out as 0x80800000. Code that writes to the pixel vector itself tells
 * the surface through notifyContentWillChange.
 */
#include "SkTestSupport.h"
#include "platform/skia/SkBlurMask.h"
#include "platform/skia/SkDashPathEffect.h"
#include "platform/skia/SkGradientShader.h"
#include "platform/skia/SkImageFilters.h"
#include "platform/skia/SkTableColorFilter.h"
#include <cmath>

using sktest::Raster;

TEST (SkSurface, RasterDirectChecksFormatAndStride)
{
    std::vector<uint32_t> px (16 * 16);
    struct Case
    {
        SkColorType ct;
        SkAlphaType at;
        size_t rb;
        bool ok;
    };
    // A row of 16 pixels needs 64 bytes. A stride of 80 leaves padding and is accepted, 60 is too
    // short, and 66 is long enough but not a whole number of 4-byte pixels.
    const Case cases[] = {
        { kBGRA_8888_SkColorType, kPremul_SkAlphaType, 64, true },
        { kRGBA_8888_SkColorType, kPremul_SkAlphaType, 64, true },
        { kBGRA_8888_SkColorType, kPremul_SkAlphaType, 80, true },
        { kBGRA_8888_SkColorType, kPremul_SkAlphaType, 60, false },
        { kBGRA_8888_SkColorType, kPremul_SkAlphaType, 66, false },
        { kBGRA_8888_SkColorType, kUnpremul_SkAlphaType, 64, false },
        { kAlpha_8_SkColorType, kPremul_SkAlphaType, 64, false },
    };
    // The 80-byte stride is tried with 12 rows, since 80 * 12 = 960 fits the 1024 bytes of px and
    // 80 * 16 = 1280 would not.
    for (const auto& c : cases)
        EXPECT_EQ (SkSurface::MakeRasterDirect (
                       SkImageInfo::Make (c.rb == 80 ? 16 : 16, c.rb == 80 ? 12 : 16, c.ct, c.at), px.data(), c.rb)
                       != nullptr,
                   c.ok);
    EXPECT_EQ (SkSurface::MakeRasterDirect (SkImageInfo::MakeN32Premul (4, 4), nullptr, 16), nullptr);
}

TEST (SkCanvas, DefaultPaintIsAliasedOpaqueBlackFill)
{
    Raster r (20, 20);
    SkPaint p;
    EXPECT_FALSE (p.isAntiAlias());
    EXPECT_EQ (p.getStrokeWidth(), 0);
    EXPECT_EQ (p.getStrokeMiter(), 4);
    r.canvas()->drawRect (SkRect::MakeLTRB (2.3f, 2.3f, 10.7f, 10.7f), p);
    // Aliased edges: every pixel is fully in or out.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
        {
            unsigned a = Raster::a (r.at (x, y));
            EXPECT_TRUE (a == 0 || a == 255) << x << "," << y;
        }
    EXPECT_EQ (r.at (5, 5), 0xff000000u);
    SkPaint aa;
    aa.setAntiAlias (true);
    Raster r2 (20, 20);
    r2.canvas()->drawRect (SkRect::MakeLTRB (2.3f, 2.3f, 10.7f, 10.7f), aa);
    // The rectangle starts at 2.3, so it covers 0.7 of column 2, an alpha near 178; the bounds
    // leave room for coarser coverage.
    unsigned edge = Raster::a (r2.at (2, 5));
    EXPECT_GT (edge, 120u);
    EXPECT_LT (edge, 220u);
}

TEST (SkCanvas, HairlineIsOneDevicePixelUnderScale)
{
    Raster r (40, 40);
    r.canvas()->scale (4, 4);
    SkPaint p;
    p.setStyle (SkPaint::kStroke_Style); // width 0
    // 5.125 * 4 = 20.5 puts the line on the centre of row 20, so a one-pixel hairline touches that
    // row alone. Column 20 lies well inside the line, which runs from 4 to 36.
    r.canvas()->drawLine (1, 5.125f, 9, 5.125f, p);
    int rows = 0;
    for (int y = 0; y < 40; ++y)
        rows += Raster::a (r.at (20, y)) > 0;
    EXPECT_EQ (rows, 1);
    SkPaint wide = p;
    wide.setStrokeWidth (1);
    Raster r2 (40, 40);
    r2.canvas()->scale (4, 4);
    // Width 1 becomes 4 device pixels, from 18.5 to 22.5. Both edges fall on pixel centres, and
    // only one of the two may count for the total to be 4.
    r2.canvas()->drawLine (1, 5.125f, 9, 5.125f, wide);
    rows = 0;
    for (int y = 0; y < 40; ++y)
        rows += Raster::a (r2.at (20, y)) > 0;
    EXPECT_EQ (rows, 4);
}

TEST (SkCanvas, MiterLimitFourBevelsSharpCorners)
{
    // A 30-degree corner has a miter ratio 1/sin(15deg) = 3.86 and keeps its point, 15.5 px past the
    // corner; at 20 degrees the ratio is 5.76, over the limit of 4, so the corner is bevelled.
    auto leftmost = [] (float degrees) {
        Raster r (200, 100);
        SkPaint p;
        p.setStyle (SkPaint::kStroke_Style);
        p.setStrokeWidth (8);
        float a = degrees * float (M_PI) / 180;
        SkPath path;
        // y grows downwards, so subtracting the sine sends the first leg up and to the right. Both
        // legs lie right of the corner at (40, 50), which leaves only the join to reach left of
        // it.
        path.moveTo (40 + 150 * std::cos (a), 50 - 150 * std::sin (a)).lineTo (40, 50).lineTo (190, 50);
        r.canvas()->drawPath (path, p);
        // Starts one past the last column, so a blank picture returns 200 and fails the upper
        // bound of 27.
        int minX = 200;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x)
                if (Raster::a (r.at (x, y)) > 0)
                    minX = std::min (minX, x);
        return minX;
    };
    // The mitre leans 15 degrees off the horizontal, so its tip is at about 40 - 15.5 * cos
    // (15deg) = 25.
    EXPECT_LE (leftmost (30), 27);
    // A bevel stays within half the stroke width of the corner, so no further left than 36; a
    // mitre here would reach about 17.
    EXPECT_GE (leftmost (20), 34);
}

TEST (SkCanvas, DashOnFillDrawsTheFill)
{
    const float iv[2] = { 2, 2 };
    SkPaint dashed;
    dashed.setPathEffect (SkDashPathEffect::Make (iv, 2, 0));
    Raster a (30, 30), b (30, 30);
    SkRect rect = SkRect::MakeLTRB (3, 3, 27, 27);
    // The dash effect declines fills, so the rectangle must match one drawn with a plain paint,
    // pixel for pixel.
    a.canvas()->drawRect (rect, dashed);
    b.canvas()->drawRect (rect, SkPaint());
    EXPECT_EQ (a.pixels, b.pixels);
    dashed.setStyle (SkPaint::kStroke_Style);
    dashed.setStrokeWidth (1);
    Raster c (30, 30);
    // Along row 10 the pattern is two pixels on and two off: 0 and 1 are drawn, 2 and 3 are not,
    // and 4 starts the next dash.
    c.canvas()->drawLine (0, 10.5f, 30, 10.5f, dashed);
    EXPECT_EQ (Raster::a (c.at (0, 10)), 255u);
    EXPECT_EQ (Raster::a (c.at (2, 10)), 0u);
    EXPECT_EQ (Raster::a (c.at (4, 10)), 255u);
}

TEST (SkCanvas, NonFinitePathsAreNotDrawn)
{
    Raster r (20, 20);
    SkPath p;
    p.moveTo (0, 0).lineTo (20, 0).lineTo (20, INFINITY).close();
    r.canvas()->drawPath (p, SkPaint());
    SkPath n;
    // NaN gets its own path because ordered comparisons with it are false, so a check that catches
    // infinity by comparing can let it through.
    n.moveTo (0, 0).lineTo (NAN, 10).lineTo (10, 10).close();
    r.canvas()->drawPath (n, SkPaint());
    EXPECT_EQ (r.alphaSum(), 0);
    // The canvas still works afterwards.
    r.canvas()->drawRect (SkRect::MakeWH (5, 5), SkPaint());
    EXPECT_EQ (r.at (2, 2), 0xff000000u);
}

TEST (SkCanvas, ClearFillsTheClipIgnoringTheMatrix)
{
    Raster r (20, 20);
    SkCanvas* c = r.canvas();
    c->clear (0xff00ff00);
    c->save();
    c->scale (10, 10);
    // Under the scale of 10 this clip covers device pixels 5 to 9, so (7, 7) is inside while (2,
    // 2) and (12, 12) are outside.
    c->clipRect (SkRect::MakeLTRB (0.5f, 0.5f, 1, 1));
    // Set after the clip, which stays where it is. If the colour were drawn as geometry under this
    // matrix, it would land 1000 pixels away.
    c->translate (100, 100);
    c->drawColor (0x80ff0000, SkBlendMode::kSrc);
    c->restore();
    EXPECT_EQ (r.at (2, 2), 0xff00ff00u);
    EXPECT_EQ (r.at (7, 7), 0x80800000u); // premultiplied half red replaces the green
    EXPECT_EQ (r.at (12, 12), 0xff00ff00u);
    EXPECT_EQ (c->getSaveCount(), 1);
}

TEST (SkCanvas, SaveCountsAndLayerAlpha)
{
    Raster r (20, 20);
    SkCanvas* c = r.canvas();
    EXPECT_EQ (c->getSaveCount(), 1);
    // save and saveLayerAlpha return the count from before the call, the value to hand to
    // restoreToCount to undo them.
    EXPECT_EQ (c->save(), 1);
    EXPECT_EQ (c->saveLayerAlpha (nullptr, 128), 2);
    EXPECT_EQ (c->getSaveCount(), 3);
    SkPaint p;
    p.setColor (0xffff0000);
    c->drawRect (SkRect::MakeWH (10, 20), p);
    c->drawRect (SkRect::MakeWH (20, 10), p); // overlap stays one coat inside the layer
    // Pops the layer and then the plain save. The layer is blended once at alpha 128; two separate
    // coats at that alpha would reach about 192 at (5, 5).
    c->restoreToCount (1);
    EXPECT_EQ (c->getSaveCount(), 1);
    EXPECT_NEAR (Raster::a (r.at (5, 5)), 128, 1);
    EXPECT_NEAR (Raster::a (r.at (15, 5)), 128, 1);
    EXPECT_EQ (Raster::a (r.at (15, 15)), 0u);
}

TEST (SkCanvas, LinearGradientInterpolatesUnpremultiplied)
{
    Raster r (101, 4);
    // The end points sit on the centres of pixels 0 and 100, so the centre of pixel 50 is exactly
    // halfway.
    const SkPoint pts[2] = { { 0.5f, 0 }, { 100.5f, 0 } };
    const SkColor colors[2] = { 0xffff0000, 0x000000ff };
    SkPaint p;
    // Null positions spread the colours evenly.
    p.setShader (SkGradientShader::MakeLinear (pts, colors, nullptr, 2, SkTileMode::kClamp));
    r.canvas()->drawPaint (p);
    uint32_t mid = r.at (50, 1);
    EXPECT_NEAR (Raster::a (mid), 128, 3);
    EXPECT_NEAR (Raster::r (mid), 64, 3); // 0.5 red at alpha 0.5
    EXPECT_NEAR (Raster::b (mid), 64, 3); // premultiplied interpolation would give no blue
}

TEST (SkCanvas, BlurMaskFilterScalesWithTheMatrix)
{
    auto spread = [] (float scale) {
        Raster r (100, 100);
        SkPaint p;
        p.setAntiAlias (true);
        p.setMaskFilter (SkMaskFilter::MakeBlur (kNormal_SkBlurStyle, 2));
        r.canvas()->scale (scale, scale);
        // Dividing by the scale keeps the device rectangle at 30 to 70 in both runs, so only the
        // blur radius changes with the matrix.
        r.canvas()->drawRect (SkRect::MakeLTRB (30 / scale, 30 / scale, 70 / scale, 70 / scale), p);
        int n = 0;
        for (int x = 0; x < 30; ++x)
            n += Raster::a (r.at (x, 50)) > 0;
        return n;
    };
    // The blur reaches about three sigma past the edge: twice as far at twice the scale.
    int s1 = spread (1), s2 = spread (2);
    // Sigma 2 gives about 6 pixels left of the edge, counted in columns 0 to 29; scale 2 makes it
    // about 12.
    EXPECT_GE (s1, 4);
    EXPECT_LE (s1, 7);
    EXPECT_NEAR (s2, 2 * s1, 2);
}

TEST (SkCanvas, DropShadowLayerPutsShadowUnderContent)
{
    Raster r (60, 60);
    SkPaint lp;
    lp.setImageFilter (SkImageFilters::DropShadow (6, 6, 1, 1, 0xff000000, nullptr));
    r.canvas()->saveLayer (nullptr, &lp);
    SkPaint p;
    p.setColor (0xffffffff);
    r.canvas()->drawRect (SkRect::MakeLTRB (10, 10, 30, 30), p);
    // The filter runs here, on the finished layer. The shadow is the square moved by 6, from 16 to
    // 36, so (33, 33) is clear of the content and 2.5 sigma inside the shadow, where the blur has
    // hardly thinned it.
    r.canvas()->restore();
    EXPECT_EQ (r.at (20, 20), 0xffffffffu); // content on top
    EXPECT_EQ (Raster::r (r.at (33, 33)), 0u); // shadow below and to the right
    EXPECT_GT (Raster::a (r.at (33, 33)), 200u);
    EXPECT_EQ (Raster::a (r.at (8, 8)), 0u);
}

TEST (SkColorFilter, TableWorksOnUnpremultipliedValues)
{
    uint8_t table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = uint8_t (255 - i);
    auto f = SkTableColorFilter::Make (table);
    // Half-transparent red: unpremultiplied (128; 255, 0, 0) -> (127; 0, 255, 255).
    EXPECT_EQ (f->filterColor (0x80ff0000), 0x7f00ffffu);
    Raster r (4, 4);
    SkPaint p;
    p.setColor (0x80ff0000);
    r.canvas()->drawPaint (p);
    SkPaint lp;
    lp.setColorFilter (f);
    r.canvas()->saveLayer (nullptr, &lp);
    r.canvas()->restore();
    // Four rows of five: factors for red, green, blue and alpha, then a constant on a 0 to 1
    // scale. Colour comes from the constants alone, and alpha is halved.
    const float m[20] = { 0, 0, 0, 0, 0.2f, 0, 0, 0, 0, 0.4f, 0, 0, 0, 0, 0.6f, 0, 0, 0, 0.5f, 0 };
    EXPECT_EQ (SkColorFilters::Matrix (m)->filterColor (0xffffffff),
               SkColor4f ({ 0.2f, 0.4f, 0.6f, 0.5f }).toSkColor());
    // The argument runs first: the table turns opaque black into white at alpha 0, and the matrix
    // then keeps alpha at 0.5 * 0 = 0. The other order would end with a visible alpha.
    auto composed = SkColorFilters::Matrix (m)->makeComposed (f);
    EXPECT_EQ (composed->filterColor (0xff000000), SkColor4f ({ 0.2f, 0.4f, 0.6f, 0 }).toSkColor());
}

TEST (SkSurface, RgbaSurfacesStoreRedFirst)
{
    Raster bgra (2, 2, kBGRA_8888_SkColorType), rgba (2, 2, kRGBA_8888_SkColorType);
    bgra.canvas()->clear (0xffff0000);
    rgba.canvas()->clear (0xffff0000);
    // The bytes are read one by one because at() would take the words of either surface as ARGB.
    const uint8_t* pb = reinterpret_cast<const uint8_t*> (bgra.surface->pixels());
    const uint8_t* pr = reinterpret_cast<const uint8_t*> (rgba.surface->pixels());
    EXPECT_EQ (pb[2], 255);
    EXPECT_EQ (pb[0], 0);
    EXPECT_EQ (pr[0], 255);
    EXPECT_EQ (pr[2], 0);
    sk_sp<SkImage> snap = rgba.surface->makeImageSnapshot();
    // getPixelColor answers in ARGB whatever the byte order of the image.
    EXPECT_EQ (snap->getPixelColor (1, 1), 0xffff0000u);
    rgba.canvas()->clear (0xff0000ff);
    EXPECT_EQ (snap->getPixelColor (1, 1), 0xffff0000u); // snapshots are copies
    // Drawing the RGBA snapshot onto a BGRA canvas keeps the colour.
    bgra.canvas()->drawImage (snap, 0, 0);
    EXPECT_EQ (bgra.at (0, 0), 0xffff0000u);
}

TEST (SkSurface, PixelsWrittenOutsideTheCanvasAreDrawnOver)
{
    // After a clear the canvas may take its pixels for transparent; a write it is told of
    // must survive the next source-over draw.
    Raster r (4, 4);
    r.canvas()->clear (0);
    r.surface->notifyContentWillChange (SkSurface::kRetain_ContentChangeMode);
    r.pixels[0] = 0x80800000u; // half-transparent red
    SkPaint p;
    p.setColor (0x400000ffu);
    r.canvas()->drawRect (SkRect::MakeWH (4, 4), p);
    // Blue at alpha 64 leaves about 75% of what is below: red 128 becomes 96 (0x60) and alpha 64 +
    // 96 = 160 (0xa0). Had the old pixel been taken for transparent, red would be 0 and alpha
    // 0x40.
    EXPECT_GT ((r.at (0, 0) >> 16) & 0xff, 0x50u);
    EXPECT_GT (r.at (0, 0) >> 24, 0x90u);
}

TEST (SkSurface, DrawnOntoItselfItDrawsItsPixelsAsTheyWere)
{
    // Moved one pixel right onto itself: every pixel comes from the old left neighbour.
    Raster r (4, 1);
    // Blue values 0, 40, 80 and 120 tell the pixels apart; 40 is 0x28 and 80 is 0x50.
    for (int x = 0; x < 4; ++x)
        r.pixels[size_t (x)] = 0xff000000u | uint32_t (x * 40);
    r.surface->notifyContentWillChange (SkSurface::kRetain_ContentChangeMode);
    SkPaint src;
    src.setBlendMode (SkBlendMode::kSrc);
    // Source and target overlap. Copying left to right in place would carry pixel 0 into all the
    // others.
    r.surface->draw (r.canvas(), 1, 0, &src);
    EXPECT_EQ (r.at (1, 0), 0xff000000u);
    EXPECT_EQ (r.at (2, 0), 0xff000028u);
    EXPECT_EQ (r.at (3, 0), 0xff000050u);

    // Onto another canvas it draws the pixels themselves.
    Raster other (4, 1);
    r.surface->draw (other.canvas(), 0, 0);
    // The first draw left 0, 0, 40, 80 in the row, so the last pixel is now 80.
    EXPECT_EQ (other.at (3, 0), 0xff000050u);
}
