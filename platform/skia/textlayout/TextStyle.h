#pragma once
// Style of a span of paragraph text. Defaults as Skia: white, 14 px, family "sans-serif".
#include "platform/skia/SkColor.h"
#include "platform/skia/SkFontStyle.h"
#include "platform/skia/SkPaint.h"
#include "platform/skia/SkString.h"
#include "platform/skia/SkTypeface.h"
#include <optional>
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
    bool hasForeground() const { return fForeground.has_value(); }
    SkPaint getForeground() const { return fForeground ? *fForeground : SkPaint(); }
    void setForegroundColor (SkPaint p) { fForeground = std::move (p); }
    void clearForegroundColor() { fForeground.reset(); }

    const std::vector<SkString>& getFontFamilies() const { return fFamilies; }
    void setFontFamilies (std::vector<SkString> families) { fFamilies = std::move (families); }
    SkScalar getFontSize() const { return fFontSize; }
    void setFontSize (SkScalar s) { fFontSize = s; }
    SkFontStyle getFontStyle() const { return fFontStyle; }
    void setFontStyle (SkFontStyle s) { fFontStyle = s; }
    const sk_sp<SkTypeface>& getTypeface() const { return fTypeface; }
    void setTypeface (sk_sp<SkTypeface> tf) { fTypeface = std::move (tf); }

    void addFontFeature (const SkString& name, int value) { fFeatures.emplace_back (name, value); }
    const std::vector<FontFeature>& getFontFeatures() const { return fFeatures; }
    void resetFontFeatures() { fFeatures.clear(); }

    SkScalar getLetterSpacing() const { return fLetterSpacing; }
    void setLetterSpacing (SkScalar s) { fLetterSpacing = s; }
    const SkString& getLocale() const { return fLocale; }
    void setLocale (const SkString& l) { fLocale = l; }

private:
    SkColor fColor = SK_ColorWHITE;
    std::optional<SkPaint> fForeground;
    std::vector<SkString> fFamilies { SkString ("sans-serif") };
    SkScalar fFontSize = 14;
    SkFontStyle fFontStyle;
    sk_sp<SkTypeface> fTypeface;
    std::vector<FontFeature> fFeatures;
    SkScalar fLetterSpacing = 0;
    SkString fLocale;
};
} // namespace skia::textlayout
