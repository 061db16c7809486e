/*
 * Renders Skia drawing into a temporary ARGB image, then paints that image through a JUCE Graphics
 * context. The image is sized in physical pixels and the canvas is scaled to match, so the
 * callback works in logical units from the area's top-left corner.
 */
#include "ui/sketch/DrawSkiaIntoGraphics.h"
#include "ui/toolkit/TKVHelpers.h"
#include "ui/toolkit/TKVSkiaJuceComponent.h"
#include "platform/skia/SkCanvas.h"
#include <cmath>

namespace juce
{
void drawSkiaIntoGraphics (Graphics& g, Rectangle<float> area, std::function<void (SkCanvas*)> draw)
{
    const float s = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return;
    TKVSkiaJuceComponent data;
    data.scale = s;
    data.width = int (std::ceil (area.getWidth()));
    data.height = int (std::ceil (area.getHeight()));
    // Rounds up a second time so that no edge is cut: a width of 10.2 becomes 11 units, which at
    // scale 1.5 is 16.5, so 17 pixels.
    const int w = int (std::ceil (s * float (data.width))), h = int (std::ceil (s * float (data.height)));
    data.image = Image (Image::ARGB, w, h, true);
    {
        // The surface writes straight into this mapping, so it must stay open while drawing and
        // close before the image is painted.
        Image::BitmapData pixels (data.image, Image::BitmapData::writeOnly);
        // Cairo's ARGB32 is JUCE's ARGB byte order (B, G, R, A).
        data.surface = SkSurface::MakeRasterDirect (
            SkImageInfo::Make (w, h, kBGRA_8888_SkColorType, kPremul_SkAlphaType), pixels.data,
            size_t (pixels.lineStride));
        SkCanvas* canvas = data.surface ? data.surface->getCanvas() : nullptr;
        if (canvas == nullptr)
            return;
        canvas->scale (s, s);
        draw (canvas);
        data.surface->pixels();
    }
    data.surface.reset();
    g.setImageResamplingQuality (Graphics::lowResamplingQuality);
    TKVHelpers::drawImageScaled (area.getTopLeft(), g, data);
}
} // namespace juce
