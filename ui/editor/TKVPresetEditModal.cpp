/*
 * Fills a form with the stored name, note and default state of the requested preset, and writes
 * them back on confirm. Both steps address the preset by uuid. The dialog closes only after the
 * controller returns the values just written.
 */
#include "ui/editor/TKVPresetEditModal.h"

#include "ui/toolkit/widgets/TKVComponentWithLabel.h"
#include "ui/toolkit/widgets/TKVTextButton.h"
#include "ui/toolkit/widgets/TKVTextEditorWithLabel.h"

namespace juce
{
TKVPresetEditModal::TKVPresetEditModal (std::shared_ptr<TKVPresetController> controller, const Values& values,
                                        String settingsLink, TKVModalViewer::ModalSettings request, int editorWidth)
    : TKVPresetModal (std::move (controller), values, std::move (settingsLink), std::move (request), editorWidth)
{
    const String uuid = getRequestUuid();
    addTitle ("Edit " + getPresetNameFromRequest());
    // A uuid the controller does not know gives empty fields.
    mName = makeNameField (mController->getPresetName (uuid).getOr ({}), {});
    addItem (mName);
    mNote = makeNoteField (mController->getPresetNote (uuid).getOr ({}));
    addItem (mNote);
    mMakeDefault = makeCheckBox ("Make Default");
    const QMRChecked<unsigned int> index = mController->findPresetIndex (uuid);
    // The default is kept as a list index, so the uuid is resolved to one before comparing.
    if (index.isValid() && index.get() == mController->getDefaultIndex())
        mMakeDefault->getChild().setState (1, false);
    addItem (mMakeDefault);
    addErrorText();
    addButtonRow ("Save");
    finishItems();
}

TKVPresetEditModal::~TKVPresetEditModal() = default;

void TKVPresetEditModal::confirm()
{
    // An invalid entry ends the attempt here with nothing stored and the dialog still open.
    const QMRChecked<PresetEntry> entry = readPresetEntry (*mName, *mNote, *mMakeDefault);
    if (! entry.isValid())
        return;
    const String& name = entry->name;
    const String& note = entry->note;
    const bool makeDefault = entry->makeDefault;
    const String uuid = getRequestUuid();
    const bool saved = runGuarded (
        [&] {
            mController->editPreset (uuid, name, note);
            mController->updateDefaultPreset (uuid, makeDefault);
            // Reads name and note back to confirm the edit took effect; the default choice is not
            // part of this check.
            return mController->getPresetName (uuid).getOr ({}) == name
                && mController->getPresetNote (uuid).getOr ({}) == note;
        },
        saveFailure);
    if (saved)
        closeRequested.emit (1u);
}
} // namespace juce
