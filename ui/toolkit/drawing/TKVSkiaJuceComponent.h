#pragma once

#include "platform/skia/SkSurface.h"

#include <juce_graphics/juce_graphics.h>

namespace juce
{

// A JUCE image and the raster surface over its pixels, made for one
// component size and physical pixel scale.
struct TKVSkiaJuceComponent
{
    sk_sp<SkSurface> surface;
    float scale = 1.0f; // physical pixels per component pixel
    Image image;
    int width = 0; // component size the image was made for
    int height = 0;
};

} // namespace juce
