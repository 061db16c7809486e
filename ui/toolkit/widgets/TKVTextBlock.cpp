/*
 * Gathers text runs into a paragraph that, once laid out, moves to the painter, so that text added
 * later goes into a new paragraph and leaves the painted one alone.
 */
#include "ui/toolkit/widgets/TKVTextBlock.h"

namespace juce
{
TKVTextBlock::TKVTextBlock()
    : mPainter (std::make_shared<Painter>()),
      mFont (kTextItalic, 14.0f, 0xffffffff, 0, 0xff111111, 0.0f)
{
    setPainter (mPainter);
}

TKVTextBlock::~TKVTextBlock() = default;

// Runs already added keep the spec they were added with.
void TKVTextBlock::setFont (const TKVFontSpec& spec)
{
    mFont = spec;
}

void TKVTextBlock::addText (const std::string& utf8)
{
    if (! mParagraph || mParagraph->isEmpty())
        startParagraph();
    mParagraph->addText (utf8, mFont);
}

void TKVTextBlock::addTextLines (const std::vector<std::string>& parts)
{
    // The emptiness test guards back(); an empty part adds a single space.
    for (const std::string& part : parts)
        addText (! part.empty() && part.back() == '\n' ? part : part + " ");
}

void TKVTextBlock::startParagraph()
{
    if (! mParagraph)
        mParagraph = std::make_shared<TKVParagraph>();
    mParagraph->reset (false);
}

void TKVTextBlock::setBoundsAndLayout (float x, float y, float width, float inset, float extraHeight)
{
    if (! mParagraph || mParagraph->isEmpty())
        return;
    // The height is known only after layout, so this comes before the bounds are set.
    mParagraph->layout (width - inset);
    const float height = mParagraph->getHeight();
    setBounds (int (x), int (y), int (width), int (height + extraHeight));
    mPainter->paragraph.store (std::move (mParagraph));
    mParagraph.reset();
    markDirty();
}

void TKVTextBlock::Painter::paint (SkCanvas* canvas)
{
    const std::shared_ptr<TKVParagraph> p = paragraph.load();
    // Also covers the time before the first layout, when the slot holds no paragraph.
    if (p && ! p->isEmpty() && p->isLaidOut())
        p->getParagraph()->paint (canvas, 0, 0);
}
} // namespace juce
