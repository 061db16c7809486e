/*
 * Pairs a label with a text field that it creates itself, then sets the field's font through its
 * own shared pointer.
 */
#include "ui/toolkit/widgets/TKVTextEditorWithLabel.h"

namespace juce
{
TKVTextEditorWithLabel::TKVTextEditorWithLabel (Point<int> size, const std::string& label, int labelWidth,
                                                Point<int> offset, bool optional)
    : TKVTextEditorWithLabel (std::make_shared<TKVTextEditor>(), size, label, labelWidth, offset, optional)
{
}

// The base takes a copy of the pointer and is initialised before the member, so the move comes
// last and both share one editor.
TKVTextEditorWithLabel::TKVTextEditorWithLabel (std::shared_ptr<TKVTextEditor> editor, Point<int> size,
                                                const std::string& label, int labelWidth, Point<int> offset,
                                                bool optional)
    : TKVComponentWithLabel<TKVTextEditor> (editor, size, label, labelWidth, offset, optional),
      mEditor (std::move (editor))
{
    mEditor->setFont (TKVFontSpec (kTextRegular, 18.0f, 0xffffffff, 0, 0xff111111, 0.0f));
}

TKVTextEditorWithLabel::~TKVTextEditorWithLabel() = default;
} // namespace juce
