/*
 * Draws a string into a rectangle in a single call, keeping nothing between calls. Two of the
 * routes shape the text and take its placement from the shaped object, one drawing the blob and
 * the other a scaled path; the third measures and draws with the font directly.
 */
#include "ui/toolkit/text/TKVTextHelpers.h"

#include "ui/toolkit/text/TKVShapedText.h"

namespace juce
{
namespace TKVHelpers
{
SkRect drawShapedText (SkCanvas* canvas, float left, float top, float right, float bottom, const std::string& utf8,
                       const TKVFontSpec& spec, int verticalMode)
{
    TKVShapedText text;
    text.shape (utf8, spec);
    const SkPoint origin = text.getDrawOrigin (left, top, right, bottom, verticalMode);
    // The origin already includes the alignment, so no rectangle is passed on.
    return text.draw (canvas, origin.fX, origin.fY);
}

SkRect drawSymbolText (SkCanvas* canvas, float left, float top, float right, float bottom, const std::string& utf8,
                       float size, SkColor colour)
{
    const TKVFontSpec spec (kSymbols, size, colour, 1);
    const float width = spec.font.measureText (utf8.data(), utf8.size(), SkTextEncoding::kUTF8);
    SkFontMetrics metrics;
    spec.font.getMetrics (&metrics);
    const float cap = metrics.fCapHeight;
    // The y passed is the baseline: from top 0 to bottom 40 with a cap height of 10 it is 25, so
    // the caps span 15 to 25.
    canvas->drawSimpleText (utf8.data(), utf8.size(), SkTextEncoding::kUTF8, left + ((right - left) - width) / 2,
                            top + ((bottom - top) + cap) / 2, spec.font, spec.makePaint());
    return SkRect::MakeLTRB (0, -cap, width, 0);
}

SkRect drawScaledSymbol (SkCanvas* canvas, float left, float top, float right, float bottom, const std::string& utf8,
                         float size, SkColor colour, float scale)
{
    const TKVFontSpec spec (kSymbols, size, colour, 1);
    TKVShapedText text;
    text.shape (utf8, spec);
    const SkPoint origin = text.getDrawOrigin (left, top, right, bottom, 1);
    SkPath path = text.getTextPath (origin);
    const SkRect placed = text.getBounds().makeOffset (origin.fX, origin.fY);
    SkMatrix about;
    // The pivot is the centre after placement, because the path is already placed: scale 2 about
    // 50 moves a point at 45 to 40.
    about.setScale (scale, scale, placed.centerX(), placed.centerY());
    path.transform (about);
    canvas->drawPath (path, spec.makePaint());
    return text.getBounds();
}
} // namespace TKVHelpers
} // namespace juce
