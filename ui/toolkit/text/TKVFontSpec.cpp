/*
 * Bundles a sized typeface with the colours and layout settings of a text, and makes the paint for
 * its fill.
 */
#include "ui/toolkit/text/TKVFontSpec.h"

namespace juce
{
TKVFontSpec::TKVFontSpec (int fontId_, float size_, SkColor textColour_, int justification_, SkColor outlineColour_,
                          float outlineWidth_, const TKVVariationCoordinates& coordinates)
    : fontId (fontId_),
      font (TKVTypefaces::getShared().get (fontId_, coordinates), size_),
      size (size_),
      textColour (textColour_),
      justification (justification_),
      outlineColour (outlineColour_),
      outlineWidth (outlineWidth_)
{
    font.setEdging (SkFont::Edging::kSubpixelAntiAlias);
    font.setHinting (SkFontHinting::kNone);
    font.setSubpixel (true);
}

// The outline colour and width do not enter this paint; code that draws an outline has to read
// them from the spec.
SkPaint TKVFontSpec::makePaint() const
{
    SkPaint paint;
    paint.setAntiAlias (true);
    paint.setColor (textColour);
    return paint;
}
} // namespace juce
