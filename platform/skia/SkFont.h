#pragma once
// A typeface at a size, with rendering options. A plain value: copy it freely; copies on
// different threads are independent (the typeface is shared and thread-safe).
#include "platform/skia/SkFontMetrics.h"
#include "platform/skia/SkTypeface.h"

class SkPaint;

class SkFont
{
public:
    enum class Edging
    {
        kAlias,
        kAntiAlias,
        kSubpixelAntiAlias
    };

    SkFont() = default;
    SkFont (sk_sp<SkTypeface> typeface, SkScalar size) : fTypeface (std::move (typeface)), fSize (size) {}
    explicit SkFont (sk_sp<SkTypeface> typeface) : fTypeface (std::move (typeface)) {}
    SkFont (sk_sp<SkTypeface> typeface, SkScalar size, SkScalar scaleX, SkScalar skewX)
        : fTypeface (std::move (typeface)),
          fSize (size),
          fScaleX (scaleX),
          fSkewX (skewX)
    {
    }

    SkTypeface* getTypeface() const { return fTypeface.get(); }
    sk_sp<SkTypeface> refTypeface() const { return fTypeface; }
    // The typeface, or the default one when none (or an empty one) is set.
    SkTypeface* getTypefaceOrDefault() const;
    SkScalar getSize() const { return fSize; }
    SkScalar getScaleX() const { return fScaleX; }
    Edging getEdging() const { return fEdging; }
    SkFontHinting getHinting() const { return fHinting; }
    bool isSubpixel() const { return fSubpixel; }

    void setTypeface (sk_sp<SkTypeface> tf) { fTypeface = std::move (tf); }
    void setSize (SkScalar s)
    {
        if (s >= 0 && SkScalarIsFinite (s))
            fSize = s;
    }
    void setEdging (Edging e) { fEdging = e; }
    void setHinting (SkFontHinting h) { fHinting = h; }
    void setSubpixel (bool b) { fSubpixel = b; }

    // Fills the metrics and returns the recommended line spacing.
    SkScalar getMetrics (SkFontMetrics* metrics) const;
    // Sum of the nominal advances (no shaping); bounds, when asked, of the glyph outlines.
    SkScalar measureText (const void* text, size_t byteLength, SkTextEncoding encoding, SkRect* bounds = nullptr,
                          const SkPaint* paint = nullptr) const;
    int textToGlyphs (const void* text, size_t byteLength, SkTextEncoding encoding, SkGlyphID glyphs[],
                      int maxGlyphCount) const;
    int countText (const void* text, size_t byteLength, SkTextEncoding encoding) const
    {
        return textToGlyphs (text, byteLength, encoding, nullptr, 0);
    }
    SkGlyphID unicharToGlyph (SkUnichar uni) const;
    void getWidths (const SkGlyphID glyphs[], int count, SkScalar widths[]) const;
    // Glyph outline at this size, origin on the baseline; false when the glyph has none.
    bool getPath (SkGlyphID glyph, SkPath* path) const;
    // Maps em units to this font's pixels (size, scale x and skew).
    SkMatrix glyphMatrix() const;

    bool operator== (const SkFont& o) const;
    bool operator!= (const SkFont& o) const { return ! (*this == o); }

private:
    sk_sp<SkTypeface> fTypeface;
    SkScalar fSize = 12;
    SkScalar fScaleX = 1;
    SkScalar fSkewX = 0;
    Edging fEdging = Edging::kAntiAlias;
    SkFontHinting fHinting = SkFontHinting::kNormal;
    bool fSubpixel = false;
};
