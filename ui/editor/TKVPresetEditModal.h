#pragma once

#include "ui/editor/TKVPresetModal.h"

namespace juce
{
// "Edit “name”": the name and note of a user preset and whether it is the default.
class TKVPresetEditModal : public TKVPresetModal
{
public:
    TKVPresetEditModal (std::shared_ptr<TKVPresetController> controller, const Values& values, String settingsLink,
                        TKVModalViewer::ModalSettings request, int editorWidth);
    ~TKVPresetEditModal() override;

    // Stores name, note and the default choice; an empty name is an error.
    void confirm() override;

    TKVTextEditorWithLabel& getNameField() const { return *mName; }
    TKVTextEditorWithLabel& getNoteField() const { return *mNote; }
    TKVComponentWithLabel<TKVTextButton>& getMakeDefault() const { return *mMakeDefault; }

private:
    std::shared_ptr<TKVTextEditorWithLabel> mName;
    std::shared_ptr<TKVTextEditorWithLabel> mNote;
    std::shared_ptr<TKVComponentWithLabel<TKVTextButton>> mMakeDefault;
};
} // namespace juce
