#include "ui/editor/TKVPresetSaveModal.h"

#include "ui/toolkit/TKVComponentWithLabel.h"
#include "ui/toolkit/TKVTextButton.h"
#include "ui/toolkit/TKVTextEditorWithLabel.h"

namespace juce
{
namespace
{
// The uuid of the preset of that name in the first user section (where new presets go); factory
// presets and other sections never clash, so a factory uuid never ends up on a user preset.
QMRChecked<String> findNameClash (const TKVPresetController& controller, const String& name)
{
    const auto& sections = controller.getSections();
    for (size_t s = 0; s < sections.size(); ++s)
    {
        if (sections[s].kind != 1)
            continue;
        for (const TKVPreset& preset : controller.getPresets())
            if (preset.isUser == 1 && preset.section == s && preset.name == name)
                return preset.uuid;
        return {};
    }
    return {};
}
} // namespace

TKVPresetSaveModal::TKVPresetSaveModal (std::shared_ptr<TKVPresetController> controller, const Values& values,
                                        String settingsLink, TKVModalViewer::ModalSettings request, int editorWidth)
    : TKVPresetModal (std::move (controller), values, std::move (settingsLink), std::move (request), editorWidth)
{
    addTitle ("Create New Preset");
    mName = makeNameField ({}, "New Preset");
    addItem (mName);
    mNote = makeNoteField ({});
    addItem (mNote);
    mMakeDefault = makeCheckBox ("Make Default");
    addItem (mMakeDefault);
    mUrl = makeUrlField();
    addItem (mUrl);
    addHelpLink (mNote->getWidth() + 30);
    addErrorText();
    addButtonRow ("Save");
    finishItems();
}

TKVPresetSaveModal::~TKVPresetSaveModal() = default;

void TKVPresetSaveModal::confirm()
{
    const QMRChecked<PresetEntry> entry = readPresetEntry (*mName, *mNote, *mMakeDefault);
    if (! entry.isValid())
        return;
    const String& name = entry->name;
    const String& note = entry->note;
    const bool makeDefault = entry->makeDefault;

    if (const QMRChecked<String> clash = findNameClash (*mController, name); clash.isValid())
    {
        TKVModalViewer::ModalSettings replace = makeDialogRequest (replaceKind);
        replace.settings[uuidKey] = clash.get();
        replace.settings[nameKey] = name;
        replace.settings[noteKey] = note;
        replace.settings[makeDefaultKey] = makeDefault;
        dialogRequested.emit (replace);
        return;
    }

    const bool saved = runGuarded (
        [&] {
            const String uuid = mController->saveNewPreset (name, note, mSettingsLink, mValues);
            mController->updateDefaultPreset (uuid, makeDefault);
            return mController->findPresetIndex (uuid).isValid();
        },
        saveFailure);
    if (saved)
        closeRequested.emit (1u);
}
} // namespace juce
