#pragma once

#include "ui/editor/TKVPresetModal.h"

namespace juce
{
// "Replace “name”?": after a name clash in the new-preset dialog, stores the new preset under the
// existing one's uuid; closes both dialogs.
class TKVPresetReplaceModal : public TKVPresetModal
{
public:
    TKVPresetReplaceModal (std::shared_ptr<TKVPresetController> controller, const Values& values, String settingsLink,
                           TKVModalViewer::ModalSettings request, int editorWidth);
    ~TKVPresetReplaceModal() override;

    // Replaces the preset and sets the default as the new-preset dialog asked.
    void confirm() override;
};
} // namespace juce
