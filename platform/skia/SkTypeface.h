#pragma once
// A font face (file or memory bytes, face index, variation coordinates).
// Thread-safe: a typeface may be shared and used from any thread; FreeType access is serialised
// inside, HarfBuzz shaping with it is lock-free.
#include "platform/skia/SkData.h"
#include "platform/skia/SkFontArguments.h"
#include "platform/skia/SkFontStyle.h"
#include "platform/skia/SkPath.h"
#include "platform/skia/SkRefCnt.h"
#include "platform/skia/SkString.h"
#include <memory>
#include <vector>

typedef struct hb_font_t hb_font_t;

class SkTypeface : public SkRefCnt
{
public:
    // Null when the file or data cannot be opened as a font.
    static sk_sp<SkTypeface> MakeFromFile (const char path[], int index = 0);
    static sk_sp<SkTypeface> MakeFromData (sk_sp<SkData> data, int index = 0);
    // The system's default sans-serif face; an empty typeface when there is none.
    static sk_sp<SkTypeface> MakeDefault();
    static sk_sp<SkTypeface> MakeEmpty();

    // Same face at other variation coordinates; values are clamped to each axis's range,
    // unknown axes are ignored. Coordinates not given keep this typeface's values.
    sk_sp<SkTypeface> makeClone (const SkFontArguments& args) const;

    void getFamilyName (SkString* name) const;
    SkFontStyle fontStyle() const;
    int getUnitsPerEm() const;
    SkGlyphID unicharToGlyph (SkUnichar c) const;
    // Writes up to count coordinates in effect and returns how many axes the face has.
    int getVariationDesignPosition (SkFontArguments::VariationPosition::Coordinate coords[], int count) const;
    bool isEmpty() const;

    // Layer internals.
    struct FaceMetrics
    {
        float ascender = 0, descender = 0, lineGap = 0; // font units, y up
        float capHeight = 0, xHeight = 0;
        float xMin = 0, yMin = 0, xMax = 0, yMax = 0;
        float underlinePosition = 0, underlineThickness = 0;
        float avgCharWidth = 0, maxAdvance = 0;
    };
    const FaceMetrics& faceMetrics() const;
    hb_font_t* hbFont() const; // scaled to units per em, variations applied
    // Glyph outline in em units (1 = one em, y down); cached for the typeface's lifetime.
    const SkPath& glyphPath (SkGlyphID glyph) const;
    float glyphAdvance (SkGlyphID glyph) const; // em units
    const sk_sp<SkData>& data() const { return fData; }

    ~SkTypeface() override;

private:
    struct Impl;
    SkTypeface (sk_sp<SkData> data, int index, std::vector<SkFontArguments::VariationPosition::Coordinate> coords);
    bool load() const;

    sk_sp<SkData> fData;
    int fIndex;
    std::vector<SkFontArguments::VariationPosition::Coordinate> fRequested;
    std::unique_ptr<Impl> fImpl;
};
