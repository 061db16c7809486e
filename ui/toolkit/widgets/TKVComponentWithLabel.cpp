/*
 * Puts a label to the left of a child component and sizes itself around both. Layout happens once,
 * in the constructor; the painter receives a copy of the label's rectangle and text, so painting
 * does not touch the child.
 */
#include "ui/toolkit/widgets/TKVComponentWithLabel.h"

#include "ui/toolkit/text/TKVTextHelpers.h"

namespace juce
{
TKVComponentWithLabelBase::TKVComponentWithLabelBase (Component& child, Point<int> size, const std::string& label,
                                                      int labelWidth, Point<int> offset, bool optional)
{
    addAndMakeVisible (child);
    child.setBounds (labelWidth + offset.x, offset.y, size.x, size.y);
    // With label width 100, offset (4, 3) and size 50 x 20, the child sits at (104, 3) and this
    // component becomes 154 x 26.
    setSize (child.getRight(), size.y + 2 * offset.y);
    mPainter = std::make_shared<Painter> (label, optional, Rectangle<int> (0, offset.y, labelWidth, size.y));
    setPainter (mPainter);
}

TKVComponentWithLabelBase::~TKVComponentWithLabelBase() = default;

TKVComponentWithLabelBase::Painter::Painter (std::string text, bool isOptional, Rectangle<int> area)
    : label (std::move (text)),
      optional (isOptional),
      labelArea (area)
{
}

TKVFontSpec TKVComponentWithLabelBase::Painter::labelFont()
{
    return TKVFontSpec (kTextRegular, 14.0f, 0xFFFFFFFF, 0, 0xff111111, 0.0f);
}

TKVFontSpec TKVComponentWithLabelBase::Painter::optionalFont()
{
    return TKVFontSpec (kTextItalic, 10.0f, 0x88FFFFFF, 2, 0xff111111, 0.0f);
}

void TKVComponentWithLabelBase::Painter::paint (SkCanvas* canvas)
{
    const auto l = float (labelArea.getX()), t = float (labelArea.getY());
    const auto r = float (labelArea.getRight()), b = float (labelArea.getBottom());
    // Both texts use the same rectangle, this one against its right edge and the label against its
    // left; the label is drawn last, so it lies on top where they meet.
    if (optional)
        TKVHelpers::drawShapedText (canvas, l, t, r, b, "Optional", optionalFont(), 1);
    TKVHelpers::drawShapedText (canvas, l, t, r, b, label, labelFont(), 1);
}
} // namespace juce
