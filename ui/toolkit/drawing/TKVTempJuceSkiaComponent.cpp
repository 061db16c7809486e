/*
 * Has a subclass draw through Skia into a JUCE image, then puts that image on screen. paint passes
 * the context's pixel scale to paintImage, which renews the image and surface if needed, calls
 * paintSkia and reports whether drawImage has something to show. The surface writes straight into
 * the image's pixels, so the two are replaced together.
 */
#include "ui/toolkit/drawing/TKVTempJuceSkiaComponent.h"

#include "ui/toolkit/drawing/TKVHelpers.h"

#include <cmath>

namespace juce
{

TKVTempJuceSkiaComponent::TKVTempJuceSkiaComponent() = default;
TKVTempJuceSkiaComponent::~TKVTempJuceSkiaComponent() = default;

void TKVTempJuceSkiaComponent::paint (Graphics& g)
{
    if (paintImage (g.getInternalContext().getPhysicalPixelScaleFactor()))
        drawImage (g);
}

bool TKVTempJuceSkiaComponent::paintImage (float s)
{
    const int w = getWidth();
    const int h = getHeight();

    bool clear = true;
    if (w != width || h != height || ! image.isValid() || s != scale)
    {
        width = w;
        height = h;
        if (w == 0 || h == 0)
        {
            scale = 1.0f;
            surface.reset();
            image = Image();
            return false;
        }

        // Rounded up so a partial last pixel is still covered: a width of 101 at scale 1.5 is
        // 151.5, which gives 152.
        const int pixelWidth = static_cast<int> (std::ceil (static_cast<float> (w) * s));
        const int pixelHeight = static_cast<int> (std::ceil (static_cast<float> (h) * s));
        // The old surface points into the old image's pixels, so it goes before the image does.
        surface.reset();
        // Made clear (zeroed memory): its first paint need not clear it again.
        image = Image (Image::ARGB, pixelWidth, pixelHeight, true, NativeImageType());
        scale = s;
        clear = false;

        // Cairo's ARGB32 has JUCE's ARGB byte order; the software image's
        // pixels stay where they are for the image's life.
        const Image::BitmapData pixels (image, Image::BitmapData::writeOnly);
        surface = SkSurface::MakeRasterDirect (
            SkImageInfo::Make (pixelWidth, pixelHeight, kBGRA_8888_SkColorType, kPremul_SkAlphaType), pixels.data,
            static_cast<size_t> (pixels.lineStride));
        if (surface != nullptr)
            surface->getCanvas()->scale (s, s);
    }

    if (surface == nullptr)
        return false;

    SkCanvas* const canvas = surface->getCanvas();
    // The scale was set once, when the surface was made; save and restore keep it intact whatever
    // transform or clip paintSkia leaves behind.
    canvas->save();
    if (clear)
        canvas->clear (SK_ColorTRANSPARENT);
    paintSkia (canvas);
    surface->pixels(); // finish the drawing into the image's memory
    // Skia wrote to the memory behind JUCE's back; this lets holders of a cached copy, such as an
    // OpenGL texture, know it is stale.
    image.getPixelData()->sendDataChangeMessage();
    canvas->restore();
    return true;
}

void TKVTempJuceSkiaComponent::drawImage (Graphics& g) const
{
    if (surface == nullptr)
        return;
    const Graphics::ScopedSaveState saved (g);
    g.setImageResamplingQuality (Graphics::lowResamplingQuality);
    TKVHelpers::drawImageScaled ({ 0.0f, 0.0f }, g, *this);
}

void TKVTempJuceSkiaComponent::mouseDown (const MouseEvent& event)
{
    TKVHelpers::forwardMouseDown (*this, event);
}

void TKVTempJuceSkiaComponent::enablementChanged()
{
    TKVHelpers::applyEnablement (*this, enablementChangedSignal);
}

void TKVTempJuceSkiaComponent::paintSkia (SkCanvas*)
{
}

void TKVTempJuceSkiaComponent::resetHover()
{
}

bool TKVTempJuceSkiaComponent::updateFrame (bool)
{
    return false;
}

} // namespace juce
