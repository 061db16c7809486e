#pragma once

#include "ui/editor/TKVPresetModal.h"

namespace juce
{
// "Update “name”": stores the current settings and their link in the user preset, keeping its name
// and note.
class TKVPresetUpdateModal : public TKVPresetModal
{
public:
    TKVPresetUpdateModal (std::shared_ptr<TKVPresetController> controller, const Values& values, String settingsLink,
                          TKVModalViewer::ModalSettings request, int editorWidth);
    ~TKVPresetUpdateModal() override;

    // Updates the preset.
    void confirm() override;

    TKVTextEditorWithLabel& getUrlField() const { return *mUrl; }

private:
    std::shared_ptr<TKVTextEditorWithLabel> mUrl;
};
} // namespace juce
