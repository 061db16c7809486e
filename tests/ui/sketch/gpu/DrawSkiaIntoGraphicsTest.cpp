/*
 * Draws with Skia through a JUCE Graphics onto small images and reads the pixels back. The cases
 * cover the rounding of the area at a fractional scale, an empty area, an empty function and the
 * order of the colour channels. Where pixels are read, the Graphics lives in an inner scope, so
 * drawing has ended before the image is examined.
 */
#include "ui/sketch/gpu/DrawSkiaIntoGraphics.h"
#include "platform/skia/SkCanvas.h"
#include <gtest/gtest.h>
#include <functional>

using namespace juce;

namespace
{
// Alpha of the image pixel, 0 outside the image.
int alphaAt (const Image& img, int x, int y)
{
    return x < img.getWidth() && y < img.getHeight() ? int (img.getPixelAt (x, y).getAlpha()) : 0;
}
} // namespace

TEST (DrawSkiaIntoGraphics, FractionalScaleMakesTheImageOfThePartsSize)
{
    // Physical scale 1.5, area 10.2 x 5: a 17 x 8 image drawn back at 11.33 x 5.33.
    Image target (Image::ARGB, 40, 40, true);
    int canvasCalls = 0;
    {
        Graphics g (target);
        g.addTransform (AffineTransform::scale (1.5f));
        ASSERT_FLOAT_EQ (g.getInternalContext().getPhysicalPixelScaleFactor(), 1.5f);
        drawSkiaIntoGraphics (g, { 2.0f, 4.0f, 10.2f, 5.0f }, [&] (SkCanvas* c) {
            ++canvasCalls;
            // 11 x 5 units (the area rounded up) cover the whole 17 x 8 image.
            SkPaint p;
            p.setColor (0xff2060c0);
            // Slightly more than 17 / 1.5 = 11.333 by 8 / 1.5 = 5.333 units, so the last column
            // and row are fully covered and no antialiased edge spoils the alpha checks.
            c->drawRect (SkRect::MakeWH (11.34f, 5.34f), p);
        });
    }
    EXPECT_EQ (canvasCalls, 1);
    // Drawn at (3, 6) physical, 17 x 8 pixels: (3..20) x (6..14).
    EXPECT_EQ (alphaAt (target, 4, 7), 255);
    EXPECT_EQ (alphaAt (target, 18, 12), 255);
    EXPECT_EQ (alphaAt (target, 22, 10), 0);
    EXPECT_EQ (alphaAt (target, 10, 15), 0);
    EXPECT_EQ (alphaAt (target, 1, 10), 0);
    EXPECT_EQ (target.getPixelAt (10, 10).getARGB(), 0xff2060c0u);
}

TEST (DrawSkiaIntoGraphics, EmptyAreaDrawsNothingAndEmptyFunctionThrows)
{
    Image target (Image::ARGB, 8, 8, true);
    Graphics g (target);
    int calls = 0;
    drawSkiaIntoGraphics (g, { 1, 1, 0, 5 }, [&] (SkCanvas*) { ++calls; });
    drawSkiaIntoGraphics (g, { 1, 1, 5, 0 }, [&] (SkCanvas*) { ++calls; });
    EXPECT_EQ (calls, 0);
    // The area has a size here, so the empty function is really called; an empty area would return
    // before that.
    EXPECT_THROW (drawSkiaIntoGraphics (g, { 0, 0, 4, 4 }, std::function<void (SkCanvas*)>()), std::bad_function_call);
}

TEST (DrawSkiaIntoGraphics, ColoursKeepTheirChannelsAtScaleOne)
{
    Image target (Image::ARGB, 8, 8, true);
    {
        Graphics g (target);
        // Red c0, green 20 and blue 10 all differ, so any swap of channels changes the pixel.
        drawSkiaIntoGraphics (g, { 0, 0, 8, 8 }, [] (SkCanvas* c) { c->drawColor (0xffc02010); });
    }
    EXPECT_EQ (target.getPixelAt (3, 3).getARGB(), 0xffc02010u);
}
