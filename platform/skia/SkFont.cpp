/*
 * Turns text into glyph ids, advances, outlines and metrics for one typeface at one size. Lookups
 * go through getTypefaceOrDefault, so a font with no usable typeface still answers with the
 * default one. The typeface holds unscaled data and the scaling happens here: advances and metrics
 * are multiplied directly, outlines go through glyphMatrix. measureText ties the parts together,
 * with textToGlyphs first, then getWidths, then getPath if bounds are wanted.
 */
#include "platform/skia/SkFont.h"
#include "platform/skia/SkUTF.h"
#include <vector>

// The pointer is borrowed: a font's own typeface lives only as long as something holds a reference
// to it.
SkTypeface* SkFont::getTypefaceOrDefault() const
{
    if (fTypeface && ! fTypeface->isEmpty())
        return fTypeface.get();
    return SkTypeface::MakeDefault().get(); // kept alive by its static
}

SkMatrix SkFont::glyphMatrix() const
{
    // A point (x, y) in em units lands at (size * (scaleX * x + skewX * y), size * y). At size 20,
    // scale 1 and skew -0.25, (1, 1) becomes (15, 20).
    return SkMatrix::MakeAll (fSize * fScaleX, fSize * fSkewX, 0, 0, fSize, 0);
}

SkScalar SkFont::getMetrics (SkFontMetrics* out) const
{
    const auto& fm = getTypefaceOrDefault()->faceMetrics();
    // The floor of 1 keeps the division below from dividing by zero.
    const float upem = float (std::max (1, getTypefaceOrDefault()->getUnitsPerEm()));
    const float s = fSize / upem;
    SkFontMetrics m;
    // Face values have y pointing up and pixels have y pointing down, hence the minus signs. With
    // 1000 units per em, size 20, ascender 800, descender -200 and line gap 100, this gives ascent
    // -16, descent 4, leading 2 and a returned spacing of 22.
    m.fAscent = -fm.ascender * s;
    m.fDescent = -fm.descender * s;
    m.fLeading = fm.lineGap * s;
    m.fTop = -fm.yMax * s;
    m.fBottom = -fm.yMin * s;
    m.fXMin = fm.xMin * s * fScaleX;
    m.fXMax = fm.xMax * s * fScaleX;
    m.fAvgCharWidth = fm.avgCharWidth * s * fScaleX;
    m.fMaxCharWidth = fm.maxAdvance * s * fScaleX;
    m.fCapHeight = fm.capHeight * s;
    m.fXHeight = fm.xHeight * s;
    m.fUnderlineThickness = fm.underlineThickness * s;
    m.fUnderlinePosition = -fm.underlinePosition * s;
    m.fFlags = 0x3;
    if (out)
        *out = m;
    return m.fDescent - m.fAscent + m.fLeading;
}

// Returns the full glyph count even when maxCount is smaller, which is what lets countText pass a
// null array and 0. Each code point gives exactly one glyph.
int SkFont::textToGlyphs (const void* text, size_t byteLength, SkTextEncoding enc, SkGlyphID glyphs[],
                          int maxCount) const
{
    std::vector<SkUnichar> cps;
    switch (enc)
    {
        case SkTextEncoding::kUTF8: cps = SkUTF::UTF8ToCodePoints (static_cast<const char*> (text), byteLength); break;
        case SkTextEncoding::kUTF16:
            cps = SkUTF::UTF16ToCodePoints (static_cast<const uint16_t*> (text), byteLength / 2);
            break;
        case SkTextEncoding::kUTF32:
        {
            auto* p = static_cast<const int32_t*> (text);
            cps.assign (p, p + byteLength / 4);
            break;
        }
        case SkTextEncoding::kGlyphID:
        {
            // Glyph ids take two bytes each, and an odd last byte is dropped by the division.
            int n = int (byteLength / 2);
            if (glyphs)
                for (int i = 0; i < n && i < maxCount; ++i)
                    glyphs[i] = static_cast<const SkGlyphID*> (text)[i];
            return n;
        }
    }
    if (glyphs)
    {
        SkTypeface* tf = getTypefaceOrDefault();
        for (size_t i = 0; i < cps.size() && int (i) < maxCount; ++i)
            glyphs[i] = tf->unicharToGlyph (cps[i]);
    }
    return int (cps.size());
}

SkGlyphID SkFont::unicharToGlyph (SkUnichar uni) const
{
    return getTypefaceOrDefault()->unicharToGlyph (uni);
}

void SkFont::getWidths (const SkGlyphID glyphs[], int count, SkScalar widths[]) const
{
    SkTypeface* tf = getTypefaceOrDefault();
    for (int i = 0; i < count; ++i)
        widths[i] = tf->glyphAdvance (glyphs[i]) * fSize * fScaleX;
}

SkScalar SkFont::measureText (const void* text, size_t byteLength, SkTextEncoding enc, SkRect* bounds,
                              const SkPaint*) const
{
    // The count sizes both arrays, so the second conversion has room for each glyph.
    int n = countText (text, byteLength, enc);
    std::vector<SkGlyphID> g (size_t (std::max (n, 0)));
    textToGlyphs (text, byteLength, enc, g.data(), n);
    std::vector<SkScalar> w (g.size());
    getWidths (g.data(), n, w.data());
    SkScalar x = 0;
    SkRect b = SkRect::MakeEmpty();
    for (int i = 0; i < n; ++i)
    {
        if (bounds)
        {
            SkPath p;
            // A glyph without an outline, such as a space, adds nothing to the bounds but still
            // moves x on.
            if (getPath (g[size_t (i)], &p))
                b.join (p.computeTightBounds().makeOffset (x, 0));
        }
        x += w[size_t (i)];
    }
    if (bounds)
        *bounds = b;
    return x;
}

bool SkFont::getPath (SkGlyphID glyph, SkPath* path) const
{
    // The result depends only on the unscaled outline, so a null path can be passed just to ask
    // whether the glyph has one.
    const SkPath& src = getTypefaceOrDefault()->glyphPath (glyph);
    if (path)
        src.transform (glyphMatrix(), path);
    return ! src.isEmpty();
}

bool SkFont::operator== (const SkFont& o) const
{
    // Typefaces compare by address: two objects loaded from the same file count as different
    // fonts.
    return fTypeface.get() == o.fTypeface.get() && fSize == o.fSize && fScaleX == o.fScaleX && fSkewX == o.fSkewX
        && fEdging == o.fEdging && fHinting == o.fHinting && fSubpixel == o.fSubpixel;
}
