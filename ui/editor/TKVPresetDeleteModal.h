#pragma once

#include "ui/editor/TKVPresetModal.h"

namespace juce
{
// "Delete “name”?": removes the user preset.
class TKVPresetDeleteModal : public TKVPresetModal
{
public:
    TKVPresetDeleteModal (std::shared_ptr<TKVPresetController> controller, const Values& values, String settingsLink,
                          TKVModalViewer::ModalSettings request, int editorWidth);
    ~TKVPresetDeleteModal() override;

    // Deletes the preset when it is still listed.
    void confirm() override;
};
} // namespace juce
