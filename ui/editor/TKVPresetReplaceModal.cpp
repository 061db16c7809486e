/*
 * Asks whether a stored preset may be overwritten and does it on confirm. The title shows the
 * stored preset's name, while the new name, note and default choice come from the request and the
 * link and values from the base class.
 */
#include "ui/editor/TKVPresetReplaceModal.h"

namespace juce
{
TKVPresetReplaceModal::TKVPresetReplaceModal (std::shared_ptr<TKVPresetController> controller, const Values& values,
                                              String settingsLink, TKVModalViewer::ModalSettings request,
                                              int editorWidth)
    : TKVPresetModal (std::move (controller), values, std::move (settingsLink), std::move (request), editorWidth)
{
    addTitle ("Replace " + getPresetNameFromRequest() + "?");
    addButtonRow ("Replace");
    finishItems();
}

TKVPresetReplaceModal::~TKVPresetReplaceModal() = default;

void TKVPresetReplaceModal::confirm()
{
    const String uuid = getRequestUuid();
    // These reads rely on createPresetModal, which makes this dialog only when the three keys are
    // present.
    const String name = mRequest.settings[nameKey].toString();
    const String note = mRequest.settings[noteKey].toString();
    const bool makeDefault = static_cast<bool> (mRequest.settings[makeDefaultKey]);
    const bool saved = runGuarded (
        [&] {
            mController->replacePreset (uuid, name, note, mSettingsLink, mValues);
            mController->updateDefaultPreset (uuid, makeDefault);
            // Looking the uuid up again decides success: if it is not listed, the dialog stays
            // open with the failure text.
            return mController->findPresetIndex (uuid).isValid();
        },
        saveFailure);
    // This dialog and the new-preset dialog under it close together.
    if (saved)
        closeRequested.emit (2u);
}
} // namespace juce
