#pragma once

#include "ui/editor/TKVPresetModal.h"

namespace juce
{
// "Create New Preset": a new user preset from the current settings, with a name, a note and the
// choice to make it the default. A name already used in the first user section asks to replace that
// preset instead.
class TKVPresetSaveModal : public TKVPresetModal
{
public:
    TKVPresetSaveModal (std::shared_ptr<TKVPresetController> controller, const Values& values, String settingsLink,
                        TKVModalViewer::ModalSettings request, int editorWidth);
    ~TKVPresetSaveModal() override;

    // Saves, or asks for the replace dialog on a name clash; an empty name is an error.
    void confirm() override;
    // The request with the name, note and make-default choice as typed, which the dialog
    // starts with when built from it.
    TKVModalViewer::ModalSettings getRequestAsShown() const override;

    TKVTextEditorWithLabel& getNameField() const { return *mName; }
    TKVTextEditorWithLabel& getNoteField() const { return *mNote; }
    TKVTextEditorWithLabel& getUrlField() const { return *mUrl; }
    TKVComponentWithLabel<TKVTextButton>& getMakeDefault() const { return *mMakeDefault; }

private:
    std::shared_ptr<TKVTextEditorWithLabel> mName;
    std::shared_ptr<TKVTextEditorWithLabel> mNote;
    std::shared_ptr<TKVComponentWithLabel<TKVTextButton>> mMakeDefault;
    std::shared_ptr<TKVTextEditorWithLabel> mUrl;
};
} // namespace juce
