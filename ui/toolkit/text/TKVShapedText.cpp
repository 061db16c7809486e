/*
 * Turns a UTF-8 string into positioned glyphs once, then answers placement, drawing and outline
 * requests from the stored result. Shaping feeds a run handler, which yields the blob, the advance
 * and the cap height; the last two become the bounds. The blob itself is laid out from (0, 0), and
 * the requested start position lives only in the bounds, so drawing has to combine the two.
 */
#include "ui/toolkit/text/TKVShapedText.h"

#include "ui/toolkit/text/TKVSkTextBlobBuilderRunHandler.h"

namespace juce
{
namespace
{
constexpr float kLineWidth = 5000.0f; // keeps the text on one line
}

TKVShapedText::TKVShapedText() : mSpec (kTextRegular, 24.0f, 0xff111111, 1, 0xff111111, 0.0f)
{
}

SkShaper::IteratorMakers& TKVShapedText::iteratorMakers()
{
    // One set for the whole process: replacing a maker changes every later shaping, on whichever
    // thread it runs.
    static SkShaper::IteratorMakers makers;
    return makers;
}

void TKVShapedText::shape (const std::string& utf8, const TKVFontSpec& spec, float x0, float y0)
{
    mText = utf8;
    mSpec = spec;
    mShapingFont = spec.font;

    SkShaper::PurgeCaches();
    // The handler keeps this pointer, so it is given the member copy, which stays unchanged until
    // shaping is over.
    TKVSkTextBlobBuilderRunHandler handler (mText.c_str());
    const std::unique_ptr<SkShaper> shaper = SkShaper::MakePrimitive();
    SkShaper::Iterators it = SkShaper::MakeIterators (mText.c_str(), mText.size(), mShapingFont,
                                                      SkFontMgr::RefDefault(), "Times",
                                                      SkFontStyle (700, 5, SkFontStyle::kUpright_Slant), 0xFE,
                                                      SkSetFourByteTag ('Z', 'y', 'y', 'y'), iteratorMakers());

    // The narrow numbers take stylistic set 1 and no kerning (HarfBuzz kerns unless told not
    // to); every other face tabular figures and kerning.
    SkShaper::Feature features[2];
    const size_t featureCount = 2;
    if (spec.fontId == kNumbersNarrow)
    {
        features[0] = { SkSetFourByteTag ('s', 's', '0', '1'), 1, 0, 100 };
        features[1] = { SkSetFourByteTag ('k', 'e', 'r', 'n'), 0, 0, mText.size() };
    }
    else
    {
        features[0] = { SkSetFourByteTag ('t', 'n', 'u', 'm'), 1, 0, 100 };
        features[1] = { SkSetFourByteTag ('k', 'e', 'r', 'n'), 1, 0, 1000 };
    }
    shaper->shape (mText.c_str(), mText.size(), *it.font, *it.bidi, *it.script, *it.language, features, featureCount,
                   kLineWidth, &handler);
    mBlob = handler.makeBlob();
    // The baseline is the bottom edge, so descenders lie outside the bounds: an advance of 50 and
    // a cap height of 10 at (0, 0) give (0, -10, 50, 0).
    mBounds = SkRect::MakeLTRB (x0, y0 - handler.maxCapHeight(), x0 + handler.endPoint().fX, y0);
}

SkPoint TKVShapedText::getDrawOrigin (float left, float top, float right, float bottom, int verticalMode) const
{
    float x;
    if (mSpec.justification == 0)
        x = left - mBounds.fLeft;
    else if (mSpec.justification == 2)
        x = right - mBounds.fRight;
    else
        x = left + ((right - left) - mBounds.width()) / 2 - mBounds.fLeft;

    float y;
    if (verticalMode == 0)
        y = top - mBounds.fTop;
    else if (verticalMode == 2)
        y = bottom - mBounds.fBottom;
    else
        y = top + ((bottom - top) - mBounds.height()) / 2 - mBounds.fTop;
    return { x, y };
}

SkRect TKVShapedText::draw (SkCanvas* canvas, float ox, float oy, float left, float top, float right,
                            float bottom) const
{
    // The default rectangle of zeros fails this test, so callers that have already worked out an
    // origin are not aligned a second time.
    if (right > left && bottom > top)
    {
        const SkPoint offset = getDrawOrigin (left, top, right, bottom, 1);
        ox += offset.fX;
        oy += offset.fY;
    }
    if (mBlob)
    {
        // Left and bottom of the bounds are the start position given to shape; adding them is what
        // puts a later run of a line after the earlier ones.
        const float x = ox + mBounds.fLeft;
        const float y = oy + mBounds.fBottom;
        // The stroke goes first so that the fill covers its inner half.
        if (mSpec.outlineWidth > 0)
        {
            SkPaint stroke;
            stroke.setAntiAlias (true);
            stroke.setStyle (SkPaint::kStroke_Style);
            stroke.setColor (mSpec.outlineColour);
            stroke.setStrokeWidth (mSpec.outlineWidth);
            canvas->drawTextBlob (mBlob, x, y, stroke);
        }
        canvas->drawTextBlob (mBlob, x, y, mSpec.makePaint());
    }
    return mBounds.makeOffset (ox, oy);
}

SkPath TKVShapedText::getTextPath (SkPoint offset) const
{
    SkPath path;
    if (! mBlob)
        return path;
    SkTextBlob::Iter iter (*mBlob);
    SkTextBlob::Iter::ExperimentalRun run;
    while (iter.experimentalNext (&run))
        for (int i = 0; i < run.count; ++i)
        {
            SkPath glyph;
            // Glyphs without an outline, such as bitmap ones, are left out. The positions are the
            // blob's own, so the path lines up with draw only for text shaped at (0, 0).
            if (run.font.getPath (run.glyphs[i], &glyph))
                path.addPath (glyph, run.positions[i].fX + offset.fX, run.positions[i].fY + offset.fY);
        }
    return path;
}
} // namespace juce
