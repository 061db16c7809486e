/*
 * Plain value object for the look of one text run. Setters replace a whole attribute, while
 * addFontFeature only appends. Copying a style copies its lists, but the copies share one
 * reference-counted typeface.
 */
#pragma once
// Style of a span of paragraph text. Defaults as Skia: white, 14 px, family "sans-serif".
#include "platform/skia/SkColor.h"
#include "platform/skia/SkFontStyle.h"
#include "platform/skia/SkPaint.h"
#include "platform/skia/SkString.h"
#include "platform/skia/SkTypeface.h"
#include <vector>

namespace skia::textlayout
{
struct FontFeature
{
    SkString fName;
    int fValue;
    FontFeature (SkString name, int value) : fName (std::move (name)), fValue (value) {}
};

class TextStyle
{
public:
    TextStyle() = default;

    SkColor getColor() const { return fColor; }
    void setColor (SkColor c) { fColor = c; }

    const std::vector<SkString>& getFontFamilies() const { return fFamilies; }
    // Replaces the whole list, the default "sans-serif" included, so an empty vector leaves the
    // style with no family name.
    void setFontFamilies (std::vector<SkString> families) { fFamilies = std::move (families); }
    SkScalar getFontSize() const { return fFontSize; }
    void setFontSize (SkScalar s) { fFontSize = s; }
    SkFontStyle getFontStyle() const { return fFontStyle; }
    const sk_sp<SkTypeface>& getTypeface() const { return fTypeface; }
    void setTypeface (sk_sp<SkTypeface> tf) { fTypeface = std::move (tf); }

    // Keeps call order and does not look for duplicates: adding the same name twice leaves two
    // entries.
    void addFontFeature (const SkString& name, int value) { fFeatures.emplace_back (name, value); }
    const std::vector<FontFeature>& getFontFeatures() const { return fFeatures; }

    const SkString& getLocale() const { return fLocale; }

private:
    SkColor fColor = SK_ColorWHITE;
    std::vector<SkString> fFamilies { SkString ("sans-serif") };
    SkScalar fFontSize = 14;
    SkFontStyle fFontStyle;
    // Null until setTypeface is called, so readers must allow for a style that has family names
    // only.
    sk_sp<SkTypeface> fTypeface;
    std::vector<FontFeature> fFeatures;
    SkString fLocale;
};
} // namespace skia::textlayout
