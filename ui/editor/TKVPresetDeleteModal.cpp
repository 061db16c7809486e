/*
 * Asks for confirmation and deletes the requested preset. The preset is identified by uuid and its
 * index is looked up only on confirming, because positions can shift while the dialog is open.
 */
#include "ui/editor/TKVPresetDeleteModal.h"

namespace juce
{
TKVPresetDeleteModal::TKVPresetDeleteModal (std::shared_ptr<TKVPresetController> controller, const Values& values,
                                            String settingsLink, TKVModalViewer::ModalSettings request, int editorWidth)
    : TKVPresetModal (std::move (controller), values, std::move (settingsLink), std::move (request), editorWidth)
{
    addTitle ("Delete " + getPresetNameFromRequest() + "?");
    addButtonRow ("Delete");
    finishItems();
}

TKVPresetDeleteModal::~TKVPresetDeleteModal() = default;

void TKVPresetDeleteModal::confirm()
{
    const String uuid = getRequestUuid();
    const QMRChecked<unsigned int> index = mController->findPresetIndex (uuid);
    // A preset that has meanwhile gone just closes the dialog.
    if (index.isValid())
    {
        const bool deleted = runGuarded (
            [&] {
                mController->deletePreset (index.get());
                // Success means that the uuid can no longer be found, not merely that the call
                // returned. Otherwise the dialog stays open.
                return ! mController->findPresetIndex (uuid).isValid();
            },
            deleteFailure);
        if (! deleted)
            return;
    }
    closeRequested.emit (1u);
}
} // namespace juce
