/*
 * Collects text runs in a Skia paragraph builder and keeps the laid-out result for painting. reset
 * must come first, then addText, layout and a paint call. mLayoutWidth doubles as the mark of an
 * up-to-date layout: a new run clears it, so the next layout builds again even at the same width.
 */
#include "ui/toolkit/text/TKVParagraph.h"

namespace juce
{
namespace tl = skia::textlayout;

TKVParagraph::TKVParagraph() = default;

void TKVParagraph::reset (bool ellipsis)
{
    mLayoutWidth.reset();
    mAlignment = 1;
    mEmpty = true;
    mTextColour = 0;
    tl::ParagraphStyle style;
    if (ellipsis)
        style.setEllipsis (std::u16string (u"\u2026"));
    mBuilder = tl::ParagraphBuilder::make (style, getFontCollection());
    mParagraph.reset();
}

void TKVParagraph::addText (const std::string& utf8, const TKVFontSpec& spec)
{
    // Without a reset there is no builder, and the text is dropped.
    if (! mBuilder)
        return;
    tl::TextStyle style;
    style.setFontFamilies ({ getFontFamilyName (spec.fontId) });
    style.setFontSize (spec.size);
    style.setColor (spec.textColour);
    style.addFontFeature (SkString ("tnum"), 1);
    mBuilder->pushStyle (style);
    mBuilder->addText (utf8.c_str(), utf8.size());
    mBuilder->pop();
    mAlignment = spec.justification;
    mLayoutWidth.reset();
    if (mEmpty)
        mTextColour = spec.textColour;
    mEmpty = false;
}

void TKVParagraph::layout (float width)
{
    if (mEmpty || ! mBuilder || (mLayoutWidth.isValid() && mLayoutWidth.get() == width))
        return;
    mLayoutWidth = width;
    mParagraph = mBuilder->Build();
    // Set after Build because the alignment is known only once the last run is in, while the style
    // was fixed in reset.
    mParagraph->updateTextAlign (mAlignment == 1       ? tl::TextAlign::kCenter
                                     : mAlignment == 2 ? tl::TextAlign::kRight
                                                       : tl::TextAlign::kLeft);
    mParagraph->layout (width);
}

void TKVParagraph::drawCentred (SkCanvas* canvas, float left, float top, float right, float bottom)
{
    if (! mParagraph || mEmpty)
        return;
    const float width = mLayoutWidth.get();
    // Centres the layout width, not the visible text: from left 0 to right 400 with a width of 300
    // and no offset, x is 50.
    const float x = left + (right - left) / 2 - width / 2 + xOffset;
    const float y = top + (bottom - top) / 2 - mParagraph->getHeight() / 2 + yOffset;
    mParagraph->paint (canvas, x, y);
}

void TKVParagraph::paint (SkCanvas* canvas, float x, float y)
{
    if (mParagraph && ! mEmpty)
        mParagraph->paint (canvas, x, y);
}

std::shared_ptr<TKVParagraph> TKVParagraph::copyLaidOut() const
{
    // The copy gets no builder, so addText and layout do nothing on it.
    auto copy = std::make_shared<TKVParagraph>();
    if (mParagraph)
        copy->mParagraph = std::make_unique<tl::Paragraph> (*mParagraph);
    copy->mLayoutWidth = mLayoutWidth;
    copy->mEmpty = mEmpty;
    copy->mAlignment = mAlignment;
    copy->mTextColour = mTextColour;
    copy->xOffset = xOffset;
    copy->yOffset = yOffset;
    return copy;
}
} // namespace juce
