#pragma once

#include "platform/skia/SkCanvas.h"
#include "ui/toolkit/text/TKVFontSpec.h"

#include <string>

namespace juce
{
namespace TKVHelpers
{
// Shapes the text and draws it placed in the rectangle (x by the font's justification, y by
// the vertical mode: 0 top, 2 bottom, otherwise centred). Returns the drawn bounds.
SkRect drawShapedText (SkCanvas* canvas, float left, float top, float right, float bottom, const std::string& utf8,
                       const TKVFontSpec& spec, int verticalMode);

// Draws a short glyph string of the symbols font without shaping, centred in the rectangle on
// its advance and cap height. Returns (0, -cap height, advance, 0), the bounds before placement.
SkRect drawSymbolText (SkCanvas* canvas, float left, float top, float right, float bottom, const std::string& utf8,
                       float size, SkColor colour);

// Shapes the text in the symbols font, centres it in the rectangle and fills its outlines
// scaled by the factor about their centre. Returns the shaped bounds before placement.
SkRect drawScaledSymbol (SkCanvas* canvas, float left, float top, float right, float bottom, const std::string& utf8,
                         float size, SkColor colour, float scale);
} // namespace TKVHelpers
} // namespace juce
