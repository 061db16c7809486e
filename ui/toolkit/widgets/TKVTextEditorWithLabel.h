#pragma once

#include "ui/toolkit/widgets/TKVComponentWithLabel.h"
#include "ui/toolkit/widgets/TKVTextEditor.h"

namespace juce
{
// A text field with a label on its left, the field's text in the regular face at size 18.
// Message thread.
class TKVTextEditorWithLabel : public TKVComponentWithLabel<TKVTextEditor>
{
public:
    TKVTextEditorWithLabel (Point<int> size, const std::string& label, int labelWidth, Point<int> offset,
                            bool optional);
    ~TKVTextEditorWithLabel() override;

    TKVTextEditor& getEditor() const { return *mEditor; }

private:
    TKVTextEditorWithLabel (std::shared_ptr<TKVTextEditor> editor, Point<int> size, const std::string& label,
                            int labelWidth, Point<int> offset, bool optional);

    std::shared_ptr<TKVTextEditor> mEditor;
};
} // namespace juce
