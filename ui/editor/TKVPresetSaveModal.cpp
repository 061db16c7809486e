/*
 * Collects a name, a note and a default choice for a new preset and either stores it or passes the
 * entry on to a replace dialog. The constructor fills the fields from the request and
 * getRequestAsShown writes them back into one, so the typed text survives a dialog stacked on top.
 * confirm checks the entry, then looks for a name clash, and only without one calls the
 * controller.
 */
#include "ui/editor/TKVPresetSaveModal.h"

#include "ui/toolkit/widgets/TKVComponentWithLabel.h"
#include "ui/toolkit/widgets/TKVTextButton.h"
#include "ui/toolkit/widgets/TKVTextEditorWithLabel.h"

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
        // Names must match exactly, including case. The search ends with the first section of kind
        // 1: with section kinds 0, 1, 1 only presets in section 1 are compared, and the same name
        // in section 2 is no clash.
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
    // Reads mRequest, as the request parameter has already been moved into the base class. A
    // missing entry gives an empty field.
    const auto text = [this] (int key) {
        const QMRChecked<std::string> entry = getSettingText (mRequest, key);
        return entry.isValid() ? String::fromUTF8 (entry.get().c_str()) : String();
    };
    addTitle ("Create New Preset");
    mName = makeNameField (text (nameKey), "New Preset");
    addItem (mName);
    mNote = makeNoteField (text (noteKey));
    addItem (mNote);
    mMakeDefault = makeCheckBox ("Make Default");
    if (const auto found = mRequest.settings.find (makeDefaultKey);
        found != mRequest.settings.end() && bool (found->second))
        mMakeDefault->getChild().setState (1, false);
    addItem (mMakeDefault);
    mUrl = makeUrlField();
    addItem (mUrl);
    addHelpLink (mNote->getWidth() + 30);
    // Added before the buttons so that the error line sits above them; showError then finds it in
    // place and does not reorder the items.
    addErrorText();
    addButtonRow ("Save");
    finishItems();
}

TKVPresetSaveModal::~TKVPresetSaveModal() = default;

TKVModalViewer::ModalSettings TKVPresetSaveModal::getRequestAsShown() const
{
    TKVModalViewer::ModalSettings request = mRequest;
    request.settings[nameKey] = mName->getEditor().getText();
    request.settings[noteKey] = mNote->getEditor().getText();
    request.settings[makeDefaultKey] = isChecked (*mMakeDefault);
    return request;
}

void TKVPresetSaveModal::confirm()
{
    const QMRChecked<PresetEntry> entry = readPresetEntry (*mName, *mNote, *mMakeDefault);
    if (! entry.isValid())
        return;
    // These refer into the local entry, not into the editors, so they hold whatever the signals
    // below do to the dialog.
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
        // Nothing has been stored at this point. The replace dialog carries the whole entry, and
        // its confirm closes this dialog as well.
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
