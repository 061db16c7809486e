#pragma once

#include "platform/skia/SkMaskFilter.h"
#include "platform/skia/SkPath.h"
#include "platform/skia/SkPathEffect.h"
#include "platform/skia/SkShader.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

class SkCanvas;

namespace juce
{

// One drawable item of the drawing description, as Skia path and paint
// parts. A value: built on one thread, then read by any number at once.
struct TKDrawingItem
{
    struct Shadow
    {
        uint32_t colour = 0x90000000;
        int radius = 4;
        bool valid = false;
        Rectangle<int> rectangle;
    };

    struct Stroke
    {
        float width = 0.0f;
        uint32_t colour = 0;
        bool present = false;
    };

    Rectangle<float> bounds;
    Path juicePath; // left empty
    FillType juiceFill { Colours::black }; // not used by the Skia drawing
    Shadow shadow;
    SkPath path;
    uint32_t fillColour = 0; // 0: no flat fill
    Stroke stroke;
    sk_sp<SkShader> shader;
    sk_sp<SkPathEffect> pathEffect; // fill and stroke
    sk_sp<SkMaskFilter> maskFilter; // fill only

    // Shadow (clipped to its rectangle) or fill, then the stroke; every
    // paint anti-aliased.
    void draw (SkCanvas* canvas) const;

private:
    void drawFill (SkCanvas* canvas) const;
};

} // namespace juce
