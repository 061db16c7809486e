// The JUCE-image component painted through JUCE's software renderer at a
// physical pixel scale. Goldens: set QMR_UPDATE_GOLDENS=1 to rewrite them; a
// failing case writes <name>.actual.png into the build folder.
#include "tests/ui/toolkit/JuceImageGolden.h"
#include "ui/toolkit/drawing/TKVHelpers.h"
#include "ui/toolkit/drawing/TKVTempJuceSkiaComponent.h"

#include "platform/skia/SkPath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using toolkittest::paintAt;
// A small layer: a panel, a ring, a diagonal stroke and a hairline frame.
struct TestLayer : juce::TKVTempJuceSkiaComponent
{
    // Counts the calls of paintSkia, so a test can tell a skipped paint from one that drew.
    int paints = 0;
    // Works in component units and applies no scale itself, so the same calls serve for every
    // scale the tests paint at.
    void paintSkia (SkCanvas* c) override
    {
        ++paints;
        const float w = float (getWidth()), h = float (getHeight());
        SkPaint panel;
        panel.setAntiAlias (true);
        panel.setColor (0xff2a2a2a);
        c->drawRoundRect (SkRect::MakeXYWH (2, 2, w - 4, h - 4), 4, 4, panel);
        SkPaint ring;
        ring.setAntiAlias (true);
        ring.setStyle (SkPaint::kStroke_Style);
        ring.setStrokeWidth (2.5f);
        ring.setColor (0xff19b05f);
        c->drawCircle (w * 0.3f, h * 0.5f, h * 0.3f, ring);
        SkPath path;
        path.moveTo (w * 0.55f, h * 0.8f).lineTo (w * 0.7f, h * 0.2f).lineTo (w * 0.9f, h * 0.7f);
        SkPaint stroke;
        stroke.setAntiAlias (true);
        stroke.setStyle (SkPaint::kStroke_Style);
        stroke.setStrokeWidth (1.5f);
        stroke.setColor (0xccffffff);
        c->drawPath (path, stroke);
        // With no stroke width set, Skia draws a hairline, one device pixel wide at any scale. The
        // half-unit inset puts it on pixel centres at scale 1.
        SkPaint frame;
        frame.setStyle (SkPaint::kStroke_Style);
        frame.setColor (0x80ff4020);
        c->drawRect (SkRect::MakeXYWH (0.5f, 0.5f, w - 1, h - 1), frame);
    }
};

// Paints the component into a cleared image of its size times s, as JUCE
// paints it on a display of that scale.
} // namespace

TEST (TKVTempJuceSkiaComponent, ZeroSizeReleasesAndGrowthRebuildsAtTheCurrentScale)
{
    TestLayer layer;
    layer.setSize (30, 20);
    paintAt (layer, 1.0f);
    EXPECT_EQ (layer.image.getWidth(), 30);
    ASSERT_NE (layer.surface, nullptr);
    EXPECT_EQ (layer.paints, 1);

    // One zero side is enough: the height stays 20, yet image and surface must go.
    layer.setSize (0, 20);
    paintAt (layer, 2.0f);
    EXPECT_FALSE (layer.image.isValid());
    EXPECT_EQ (layer.surface, nullptr);
    // The paint asked for 2.0, but without an image the scale reads 1.0.
    EXPECT_EQ (layer.scale, 1.0f);
    EXPECT_EQ (layer.paints, 1) << "nothing is drawn at zero size";

    // Growing back has to allocate for the scale of this paint: 30 by 20 at 2.0 makes 60 by 40
    // pixels.
    layer.setSize (30, 20);
    paintAt (layer, 2.0f);
    EXPECT_EQ (layer.image.getWidth(), 60);
    EXPECT_EQ (layer.image.getHeight(), 40);
    EXPECT_EQ (layer.scale, 2.0f);
    EXPECT_EQ (layer.paints, 2);
}

TEST (TKVTempJuceSkiaComponent, KeepsItsImageUntilSizeOrScaleChanges)
{
    TestLayer layer;
    // Odd sizes at 1.5 give fractions, 10.5 by 7.5, and both sides round up to 11 by 8, so the
    // last partial pixel is covered.
    layer.setSize (7, 5);
    paintAt (layer, 1.5f);
    EXPECT_EQ (layer.image.getWidth(), 11) << "ceil (7 * 1.5)";
    EXPECT_EQ (layer.image.getHeight(), 8);
    // Compares the address of the pixel storage, which shows reuse where equal sizes alone would
    // not.
    const auto* pixels = layer.image.getPixelData();

    paintAt (layer, 1.5f);
    EXPECT_EQ (layer.image.getPixelData(), pixels) << "same size and scale: the image is kept";

    paintAt (layer, 1.0f);
    EXPECT_EQ (layer.image.getWidth(), 7) << "a display with another scale rebuilds it";
    EXPECT_EQ (layer.scale, 1.0f);
    layer.setSize (9, 5);
    paintAt (layer, 1.0f);
    EXPECT_EQ (layer.image.getWidth(), 9);
    // One call for each of the four paints: keeping the image saves the allocation, not the
    // drawing.
    EXPECT_EQ (layer.paints, 4);
}

TEST (TKVTempJuceSkiaComponent, EveryPaintStartsFromTransparent)
{
    struct Once : juce::TKVTempJuceSkiaComponent
    {
        // Switched off between the two paints. Size and scale stay the same, so the image is
        // reused and would still show the red if it were not cleared first.
        bool draw = true;
        void paintSkia (SkCanvas* c) override
        {
            if (draw)
                c->drawColor (0xffff0000);
        }
    } layer;
    layer.setSize (4, 4);
    EXPECT_EQ (paintAt (layer, 1.0f).getPixelAt (1, 1).getARGB(), 0xffff0000u);
    layer.draw = false;
    EXPECT_EQ (paintAt (layer, 1.0f).getPixelAt (1, 1).getAlpha(), 0);
}

TEST (TKVHelpers, DrawImageScaledCoversTheImageAtOneOverItsScaleAndSkipsAnEmptyClip)
{
    juce::TKVSkiaJuceComponent data;
    // 8 by 6 pixels at scale 2 cover 4 by 3 units. Drawn at (1, 2) they fill x 1 to 4 and y 2 to
    // 4, so (4, 4) is the last pixel inside, and (5, 2) and (1, 5) are the first outside.
    data.image = juce::Image (juce::Image::ARGB, 8, 6, true, juce::SoftwareImageType());
    data.image.clear (data.image.getBounds(), juce::Colours::red);
    data.scale = 2.0f;

    juce::Image target (juce::Image::ARGB, 10, 10, true, juce::SoftwareImageType());
    {
        juce::Graphics g (target);
        juce::TKVHelpers::drawImageScaled ({ 1.0f, 2.0f }, g, data);
    }
    EXPECT_EQ (target.getPixelAt (1, 2).getARGB(), 0xffff0000u);
    EXPECT_EQ (target.getPixelAt (4, 4).getARGB(), 0xffff0000u);
    EXPECT_EQ (target.getPixelAt (5, 2).getAlpha(), 0) << "8 pixels at scale 2 cover 4";
    EXPECT_EQ (target.getPixelAt (1, 5).getAlpha(), 0);

    juce::Image untouched (juce::Image::ARGB, 10, 10, true, juce::SoftwareImageType());
    {
        juce::Graphics g (untouched);
        // Excluding the whole image leaves an empty clip, so the call has nothing to draw into.
        g.excludeClipRegion (untouched.getBounds());
        juce::TKVHelpers::drawImageScaled ({ 0.0f, 0.0f }, g, data);
    }
    EXPECT_EQ (untouched.getPixelAt (1, 1).getAlpha(), 0);
}

class TKVTempJuceSkiaGolden : public testing::TestWithParam<float>
{
};

TEST_P (TKVTempJuceSkiaGolden, MatchesWithinTolerance)
{
    const float s = GetParam();
    TestLayer layer;
    layer.setSize (48, 32);
    const juce::Image out = paintAt (layer, s);
    // The scale is cut to an integer for the file name, so 1.0 and 2.0 get their own goldens,
    // while 1.5 would share the one of 1.0.
    toolkittest::expectMatchesGolden ("temp_layer_scale" + std::to_string (int (s)), out);
}

INSTANTIATE_TEST_SUITE_P (Scales, TKVTempJuceSkiaGolden, testing::Values (1.0f, 2.0f),
                          [] (const testing::TestParamInfo<float>& p) {
                              // GoogleTest allows only letters, digits and underscores here, so
                              // the float goes in as an integer. Two scales with the same whole
                              // part would clash.
                              return "Scale" + std::to_string (int (p.param));
                          });
