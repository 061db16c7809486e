#pragma once

#include "platform/skia/SkColor.h"
#include "platform/skia/SkFont.h"
#include "platform/skia/SkPaint.h"
#include "ui/toolkit/text/TKVTypefaces.h"

namespace juce
{
// How a text is drawn: font id, the font made for it, size, colours, justification and outline.
// A value: copies share the typeface. Any thread may make and read one.
struct TKVFontSpec
{
    // The font id's typeface (from the shared set; a clone from its cache when there are
    // coordinates) at the size, sub-pixel anti-aliased and positioned, without hinting.
    explicit TKVFontSpec (int fontId = kTextRegular, float size = 24.0f, SkColor textColour = 0xff111111,
                          int justification = 1, SkColor outlineColour = 0xff111111, float outlineWidth = 0.0f,
                          const TKVVariationCoordinates& coordinates = {});

    // An anti-aliased fill in the text colour.
    SkPaint makePaint() const;

    int fontId;
    SkFont font;
    float size;
    SkColor textColour;
    int justification; // 0 left, 1 centre, 2 right
    SkColor outlineColour;
    float outlineWidth; // 0: no outline
};
} // namespace juce
