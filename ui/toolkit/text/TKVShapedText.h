#pragma once

#include "platform/skia/SkCanvas.h"
#include "platform/skia/SkPath.h"
#include "platform/skia/SkShaper.h"
#include "platform/skia/SkTextBlob.h"
#include "ui/toolkit/text/TKVFontSpec.h"

#include <string>

namespace juce
{
// One line of text shaped into a blob, with its font spec and bounds that measure the caps:
// from the baseline up to the largest cap height of its fonts, and across its advance.
// Threads: shaped on one thread, then only read (drawn on the render thread).
class TKVShapedText
{
public:
    TKVShapedText();

    // Shapes the text in the TKVFontSpec's font (system fallback for characters it lacks, bidi, font
    // features), with the bounds' baseline-left corner at the origin.
    void shape (const std::string& utf8, const TKVFontSpec& spec, float x0 = 0.0f, float y0 = 0.0f);

    // The offset that puts the bounds in the rectangle: x by the justification, y by the
    // vertical mode (0 top, 2 bottom, otherwise centred).
    SkPoint getDrawOrigin (float left, float top, float right, float bottom, int verticalMode) const;

    // Draws the outline (when the font has one) and then the fill at the origin, first moved so
    // the bounds sit in the alignment rectangle when that is not empty (x by the justification,
    // y centred). Returns the bounds moved by the final origin.
    SkRect draw (SkCanvas* canvas, float ox, float oy, float left = 0, float top = 0, float right = 0,
                 float bottom = 0) const;

    // The outlines of all glyphs at their positions plus the offset.
    SkPath getTextPath (SkPoint offset) const;

    const std::string& getText() const { return mText; }
    const TKVFontSpec& getSpec() const { return mSpec; }
    const sk_sp<SkTextBlob>& getBlob() const { return mBlob; }
    const SkRect& getBounds() const { return mBounds; }

    // How shaping makes its run iterators; tests replace one to see shaping go on without it.
    static SkShaper::IteratorMakers& iteratorMakers();

private:
    std::string mText;
    SkFont mShapingFont;
    TKVFontSpec mSpec;
    sk_sp<SkTextBlob> mBlob;
    SkRect mBounds = SkRect::MakeEmpty();
};
} // namespace juce
