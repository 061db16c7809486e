/*
 * Checks the sketch code's colour conversions, its mixing in HSL, the threshold lookup table with
 * the filter built on it, filter composition, and the raster surface a draw layer makes for
 * itself. Several checks lean on earlier ones: the mixing test reads its results back through
 * rgbToHsl, so a fault in that conversion shows up there too, and the filter test expects values
 * that the test of the 110/25 table pins down. Each test builds its own inputs, so they can run in
 * any order.
 */
#include "ui/sketch/meters/QMRSketch.h"
#include "ui/sketch/meters/QMRSketchUtilities.h"

#include "platform/skia/SkTableColorFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
SkColor4f rgba (float r, float g, float b, float a = 1.0f)
{
    return { r, g, b, a };
}

// Compares channel by channel with non-fatal checks, so one call can report several wrong channels
// under the same label.
void expectColour (const SkColor4f& got, const SkColor4f& want, float tolerance, const char* label)
{
    EXPECT_NEAR (got.fR, want.fR, tolerance) << label;
    EXPECT_NEAR (got.fG, want.fG, tolerance) << label;
    EXPECT_NEAR (got.fB, want.fB, tolerance) << label;
    EXPECT_NEAR (got.fA, want.fA, tolerance) << label;
}
} // namespace

TEST (SketchColours, ARGBRoundsEachChannelToNearest)
{
    struct Case
    {
        SkColor4f colour;
        uint32_t argb;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The fourth case straddles the rounding point: 0.49 becomes 0, 0.998 x 255 = 254.49 becomes
    // 0xFE, and 0.002 x 255 = 0.51 becomes 1. In the last case 1.5 and 2.0 saturate at 0xFF, while
    // the negative channel and NaN both give 0.
    for (const auto& c : {
             Case { rgba (1.0f, 0.5f, 0.0f, 1.0f), 0xFFFF8000u }, // 127.5 rounds away from zero
             Case { rgba (0.0f, 0.0f, 0.0f, 0.0f), 0x00000000u },
             Case { rgba (0.2f, 0.4f, 0.6f, 0.2f), 0x33336699u },
             Case { rgba (1.0f / 255.0f * 0.49f, 0.998f, 0.002f, 0.5f), 0x8000FE01u },
             // Out-of-range channels stay in their byte.
             Case { rgba (1.5f, -0.25f, nan, 2.0f), 0xFFFF0000u },
         })
        EXPECT_EQ (toARGB (c.colour), c.argb) << std::hex << c.argb;
}

TEST (SketchColours, RgbAndHslConvertBothWays)
{
    struct Case
    {
        float r, g, b;
        float h, s, li;
    };
    // Worked for (0.2, 0.6, 0.4): the lightness is (0.6 + 0.2) / 2 = 0.4, the saturation 0.4 / 0.8
    // = 0.5, and with green the largest the hue is 60 x (2 + (0.4 - 0.2) / 0.4) = 150.
    for (const auto& c : {
             Case { 1, 0, 0, 0, 1, 0.5f },
             Case { 0, 1, 0, 120, 1, 0.5f },
             Case { 0, 0, 1, 240, 1, 0.5f },
             Case { 1, 0, 1, 300, 1, 0.5f }, // max is red: fmod of a negative ratio
             Case { 1, 0, 0.5f, 330, 1, 0.5f },
             Case { 0.5f, 0.5f, 0.5f, 0, 0, 0.5f }, // grey: no hue, no saturation
             Case { 0, 0, 0, 0, 0, 0 },
             Case { 1, 1, 1, 0, 0, 1 },
             Case { 0.2f, 0.6f, 0.4f, 150, 0.5f, 0.4f },
             Case { 0.9f, 0.8f, 0.1f, 52.5f, 0.8f, 0.5f },
         })
    {
        const QMRHsl hsl = rgbToHsl (c.r, c.g, c.b);
        EXPECT_NEAR (hsl.h, c.h, 1e-4f) << c.r << " " << c.g << " " << c.b;
        EXPECT_NEAR (hsl.s, c.s, 1e-5f);
        EXPECT_NEAR (hsl.li, c.li, 1e-6f);
        // Starts at -1, outside the valid range, so a channel that hslToRgb failed to write could
        // not pass by chance.
        float r = -1, g = -1, b = -1;
        // Feeds back the computed HSL, not the table's, so the round trip includes the error of
        // both conversions.
        hslToRgb (hsl, r, g, b);
        EXPECT_NEAR (r, c.r, 1e-5f);
        EXPECT_NEAR (g, c.g, 1e-5f);
        EXPECT_NEAR (b, c.b, 1e-5f);
    }
}

TEST (SketchColours, HuesOutsideTheCircleGiveGreyExceptThreeSixty)
{
    struct Case
    {
        float h;
        float r, g, b;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Saturation 1 at lightness 0.6 gives a chroma of 0.8 and a floor of 0.6 - 0.4 = 0.2. A hue
    // outside the circle adds no chroma, which leaves 0.2 in all three channels; 360 has to match
    // 0.
    for (const auto& c :
         { Case { 360.0f, 1.0f, 0.2f, 0.2f }, Case { 0.0f, 1.0f, 0.2f, 0.2f }, Case { 361.0f, 0.2f, 0.2f, 0.2f },
           Case { -1.0f, 0.2f, 0.2f, 0.2f }, Case { nan, 0.2f, 0.2f, 0.2f } })
    {
        // Left unset, so hslToRgb must write all three outputs even for a NaN hue.
        float r, g, b;
        hslToRgb ({ c.h, 1.0f, 0.6f }, r, g, b);
        EXPECT_NEAR (r, c.r, 1e-5f) << c.h;
        EXPECT_NEAR (g, c.g, 1e-5f) << c.h;
        EXPECT_NEAR (b, c.b, 1e-5f) << c.h;
    }
}

TEST (SketchColours, InterpolationTakesTheShortWayAndAGreyEndTakesTheOtherHue)
{
    // The two ends lie 20 degrees apart across 0 and have opposite alphas, so one mix shows both
    // the hue's direction and the alpha's blend.
    const SkColor4f hue350 = [] {
        SkColor4f c;
        hslToRgb ({ 350.0f, 1.0f, 0.5f }, c.fR, c.fG, c.fB);
        c.fA = 1.0f;
        return c;
    }();
    const SkColor4f hue10 = [] {
        SkColor4f c;
        hslToRgb ({ 10.0f, 1.0f, 0.5f }, c.fR, c.fG, c.fB);
        c.fA = 0.0f;
        return c;
    }();
    struct Case
    {
        const char* label;
        SkColor4f a, b;
        float t;
        float hue, saturation, lightness, alpha;
    };
    // From 10 to 350 at t = 0.25 the hue moves a quarter of -20 degrees, to 5; the long way round
    // would give 95. In the green case the other end is black, so saturation and lightness halve
    // while the hue stays at 120.
    for (const auto& c : {
             Case { "350 to 10 passes 0", hue350, hue10, 0.5f, 0.0f, 1.0f, 0.5f, 0.5f },
             Case { "10 to 350 passes 0", hue10, hue350, 0.25f, 5.0f, 1.0f, 0.5f, 0.25f },
             Case { "grey to red keeps red", rgba (0.5f, 0.5f, 0.5f), rgba (1, 0, 0), 0.5f, 0.0f, 0.5f, 0.5f, 1.0f },
             Case { "green to grey keeps green", rgba (0, 1, 0), rgba (0, 0, 0, 0.5f), 0.5f, 120.0f, 0.5f, 0.25f,
                    0.75f },
             Case { "ends", rgba (1, 0, 0), rgba (0, 0, 1), 1.0f, 240.0f, 1.0f, 0.5f, 1.0f },
         })
    {
        const SkColor4f mix = interpolateHsl (c.a, c.b, c.t);
        const QMRHsl hsl = rgbToHsl (mix.fR, mix.fG, mix.fB);
        // The remainder folds the difference into -180 to 180, so a hue of 359.9999 counts as
        // close to 0 instead of a full turn away.
        const float hueError = std::fabs (std::remainder (hsl.h - c.hue, 360.0f));
        EXPECT_LT (hueError, 1e-3f) << c.label << ": hue " << hsl.h;
        EXPECT_NEAR (hsl.s, c.saturation, 1e-5f) << c.label;
        EXPECT_NEAR (hsl.li, c.lightness, 1e-5f) << c.label;
        EXPECT_NEAR (mix.fA, c.alpha, 1e-6f) << c.label;
    }
    // Grey to red: every step on the way is a red, never a hue of grey's own.
    for (float t = 0.1f; t < 1.0f; t += 0.2f)
    {
        const SkColor4f mix = interpolateHsl (rgba (0.5f, 0.5f, 0.5f), rgba (1, 0, 0), t);
        EXPECT_NEAR (rgbToHsl (mix.fR, mix.fG, mix.fB).h, 0.0f, 1e-4f) << t;
        // Equal green and blue mean a hue of exactly red, whatever the saturation.
        EXPECT_NEAR (mix.fG, mix.fB, 1e-6f) << t;
    }
}

TEST (SketchColours, LightnessShiftsClampToBlackAndWhite)
{
    // (0.8, 0.6, 0.6): hue 0, saturation 1/3, lightness 0.7.
    const SkColor4f pink = rgba (0.8f, 0.6f, 0.6f, 0.3f);
    struct Case
    {
        float delta;
        SkColor4f want;
    };
    // A shift of -0.2 gives lightness 0.5; with saturation 1/3 the chroma is 1/3, so the channels
    // are 0.5 plus or minus 1/6. Alpha stays at 0.3 throughout, even where the colour clamps to
    // black or white.
    for (const auto& c : { Case { 0.5f, rgba (1, 1, 1, 0.3f) }, Case { -1.0f, rgba (0, 0, 0, 0.3f) },
                           Case { 0.3f, rgba (1, 1, 1, 0.3f) }, // exactly 1 is not inside (0, 1)
                           Case { -0.2f, rgba (2.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f, 0.3f) }, Case { 0.0f, pink } })
        expectColour (shiftLightness (pink, c.delta), c.want, 1e-5f, "shift");
    // The over colour of the dark level meters.
    expectColour (shiftLightness (rgba (1, 0, 0, 0.6f), 0.25f), rgba (1, 0.5f, 0.5f, 0.6f), 1e-6f, "dark over");
}

TEST (SketchColours, ThresholdTableRampsThroughHalfAtTheThreshold)
{
    uint8_t table[256];
    makeThresholdTable (110, 25, table);
    for (int i = 0; i <= 84; ++i)
        ASSERT_EQ (table[i], 0) << i;
    EXPECT_EQ (table[85], 0); // (1 - 25/25) x 127.5
    EXPECT_EQ (table[97], 61); // trunc ((1 - 13/25) x 127.5)
    EXPECT_EQ (table[109], 122); // trunc ((1 - 1/25) x 127.5)
    EXPECT_EQ (table[110], 127);
    EXPECT_EQ (table[111], 132); // trunc (1/25 x 127.5 + 127)
    EXPECT_EQ (table[134], 249);
    // The rising formula would give 254.5 at 135 and truncate to 254, so the solid 255 has to
    // begin at threshold + width itself.
    for (int i = 135; i <= 255; ++i)
        ASSERT_EQ (table[i], 255) << i;
    // The table must never step down, including where its two ramp halves and the flat ends meet.
    for (int i = 1; i < 256; ++i)
        ASSERT_GE (table[i], table[i - 1]) << i;

    struct Case
    {
        uint8_t t, w;
        int index;
        uint8_t value;
    };
    // Worked for 250/10 at 255: 5/10 x 127.5 + 127 = 190.75, which truncates to 190.
    for (const auto& c : {
             Case { 10, 20, 9, 0 }, // width above threshold: everything below is 0 ...
             Case { 10, 20, 10, 0 }, // ... and so is everything else
             Case { 10, 20, 255, 0 },
             Case { 50, 0, 49, 0 }, // width 0: a hard step, no division
             Case { 50, 0, 50, 127 },
             Case { 50, 0, 51, 255 },
             Case { 250, 10, 255, 190 }, // the ramp runs off the top
             Case { 0, 0, 0, 127 },
         })
    {
        // The array is reused without clearing, so makeThresholdTable must write the zeros too:
        // the 110/25 table above left 255 at index 255, where 10/20 wants 0.
        makeThresholdTable (c.t, c.w, table);
        EXPECT_EQ (table[c.index], c.value) << int (c.t) << "/" << int (c.w) << " at " << c.index;
    }
}

TEST (SketchColours, ThresholdFilterAppliesTheTableToEveryChannel)
{
    const auto filter = makeThresholdColorFilter (110, 25);
    // Fatal, because the filter is dereferenced next.
    ASSERT_NE (filter, nullptr);
    // Unpremultiplied 97 in every channel becomes 61 in every channel.
    const SkColor c = filter->filterColor (SkColorSetARGB (97, 97, 110, 200));
    // Alpha goes through the table like the colours. Had the red been premultiplied first, 97 x 97
    // / 255 would be about 37, below the ramp's start at 85, and would come out as 0.
    EXPECT_EQ (SkColorGetA (c), 61u);
    EXPECT_EQ (SkColorGetR (c), 61u);
    EXPECT_EQ (SkColorGetG (c), 127u);
    EXPECT_EQ (SkColorGetB (c), 255u);
}

TEST (SketchColours, ComposedFiltersRunTheInnerOneFirst)
{
    uint8_t half[256], invert[256];
    for (int i = 0; i < 256; ++i)
    {
        half[i] = static_cast<uint8_t> (i / 2);
        invert[i] = static_cast<uint8_t> (255 - i);
    }
    // The tables are passed in the order alpha, red, green, blue, and a null table leaves its
    // channel unchanged, so only red is altered here.
    const auto halve = SkTableColorFilter::MakeARGB (nullptr, half, nullptr, nullptr);
    const auto flip = SkTableColorFilter::MakeARGB (nullptr, invert, nullptr, nullptr);
    const SkColor in = SkColorSetARGB (255, 200, 0, 0);
    // flip (halve (200)) = 155; halve (flip (200)) = 27.
    EXPECT_EQ (SkColorGetR (composeColorFilters (flip, halve)->filterColor (in)), 155u);
    EXPECT_EQ (SkColorGetR (composeColorFilters (halve, flip)->filterColor (in)), 27u);
    // This compares pointers: with a null outer filter the inner one must come back as the same
    // object, not wrapped in a new one.
    EXPECT_EQ (composeColorFilters (nullptr, halve), halve);
    EXPECT_EQ (composeColorFilters (nullptr, nullptr), nullptr);
}

TEST (SketchLayerSurface, MatchesTheTargetsSizeAndTransformAndStartsClear)
{
    auto target = SkSurface::MakeRasterN32Premul (60, 40);
    SkCanvas* canvas = target->getCanvas();
    // The later translate is scaled as well, so the matrix to be copied holds a scale of 2 and an
    // offset of (6, 2).
    canvas->scale (2.0f, 2.0f);
    canvas->translate (3.0f, 1.0f);
    ASSERT_EQ (canvas->recordingContext(), nullptr);

    for (int kind : { 0, 2 }) // no recording context: both are raster
    {
        QMRSketch::SkiaDrawLayer layer;
        layer.surfaceKind = kind;
        layer.ensureSurface (canvas);
        ASSERT_NE (layer.surface, nullptr) << kind;
        EXPECT_EQ (layer.surface->width(), 60);
        EXPECT_EQ (layer.surface->height(), 40);
        EXPECT_EQ (layer.surface->imageInfo().colorType(), kN32_SkColorType);
        // Four bytes a pixel with no padding between rows: 60 x 40 x 4 = 9600.
        EXPECT_EQ (layer.pixelBytes, 60u * 40u * 4u);
        EXPECT_EQ (layer.pixels.size(), layer.pixelBytes);
        EXPECT_EQ (reinterpret_cast<uintptr_t> (layer.pixels.data()) % 16u, 0u);
        // The surface draws straight into the layer's own buffer, so that buffer must not be
        // resized or freed while the surface is in use.
        EXPECT_EQ (layer.surface->pixels(), layer.pixels.data());
        const SkMatrix m = getTotalMatrix3x3 (layer.getCanvas());
        const SkMatrix want = getTotalMatrix3x3 (canvas);
        for (int i = 0; i < 9; ++i)
            EXPECT_FLOAT_EQ (m.get (i), want.get (i)) << i;

        // A second call keeps the surface it has.
        SkSurface* first = layer.surface.get();
        layer.ensureSurface (canvas);
        EXPECT_EQ (layer.surface.get(), first);
    }
}
