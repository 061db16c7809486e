#pragma once

#include "core/TKVPresetController.h"
#include "core/base/QMRChecked.h"
#include "core/base/TKVSignals.h"
#include "ui/editor/TKVGenericForm.h"
#include "ui/toolkit/widgets/TKVModalViewer.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace juce
{
class TKVComponentWithLabelBase;
class TKVTextBlock;
class TKVTextButton;
class TKVTextEditorWithLabel;
template <typename T>
class TKVComponentWithLabel;

// The base of the preset dialogs: a form whose items are collected while the dialog is built,
// a keyboard focus order over its fields and buttons, an error text, and the two requests a
// dialog makes of the editor. A dialog never closes itself: it asks the editor to close a number
// of dialog levels, and emits that request as the very last thing it does (the editor may
// destroy the dialog in answer). Message thread only.
class TKVPresetModal : public TKVGenericForm, public TKVSignals::Trackable
{
public:
    // Request keys.
    enum RequestKey : int
    {
        kindKey = 0,
        nameKey = 1,
        noteKey = 2,
        uuidKey = 3,
        makeDefaultKey = 4
    };
    // Dialog kinds.
    enum Kind : int
    {
        saveKind = 0,
        updateKind = 1,
        editKind = 2,
        deleteKind = 3,
        replaceKind = 4
    };

    using Values = TKVPresetController::Values;

    // Walks the dialog's focus order, wrapping both ways, without a focus test.
    class PresetKeyboardFocusTraverser : public KeyboardFocusTraverser
    {
    public:
        explicit PresetKeyboardFocusTraverser (std::vector<std::shared_ptr<Component>> order);
        ~PresetKeyboardFocusTraverser() override;

        Component* getDefaultComponent (Component* parentComponent) override;
        Component* getNextComponent (Component* current) override;
        Component* getPreviousComponent (Component* current) override;
        std::vector<Component*> getAllComponents (Component* parentComponent) override;

    private:
        Component* step (Component* current, int direction) const;

        std::vector<std::shared_ptr<Component>> mOrder;
    };

    TKVPresetModal (std::shared_ptr<TKVPresetController> controller, const Values& values, String settingsLink,
                    TKVModalViewer::ModalSettings request, int editorWidth);
    ~TKVPresetModal() override;

    std::unique_ptr<ComponentTraverser> createKeyboardFocusTraverser() override;
    // Return confirms; no other key is used.
    bool keyPressed (const KeyPress& key) override;

    virtual void confirm() = 0;
    // Asks to close this dialog.
    virtual void cancel();
    // The request that builds this dialog again as it stands, for when a dialog stacked over it
    // closes; the request it was built from unless a dialog keeps what was typed into it.
    virtual TKVModalViewer::ModalSettings getRequestAsShown() const;

    const std::vector<std::shared_ptr<Component>>& getFocusOrder() const noexcept { return mFocusOrder; }
    // The error text's current text; empty when no error was shown.
    const String& getErrorMessage() const noexcept { return mErrorMessage; }

    // The number of dialog levels to close.
    TKVSignals::Signal<void (unsigned)> closeRequested;
    // A further dialog to stack over this one.
    TKVSignals::Signal<void (TKVModalViewer::ModalSettings)> dialogRequested;

protected:
    void addTitle (const String& text);
    std::shared_ptr<TKVTextEditorWithLabel> makeTextField (const String& label, bool optional);
    std::shared_ptr<TKVTextEditorWithLabel> makeNameField (const String& text, const String& placeholder);
    std::shared_ptr<TKVTextEditorWithLabel> makeNoteField (const String& text);
    std::shared_ptr<TKVComponentWithLabel<TKVTextButton>> makeCheckBox (const String& label);
    // The settings link in a read-only field that ignores the mouse.
    std::shared_ptr<TKVTextEditorWithLabel> makeUrlField();
    // The "?" link to the help on copying and pasting settings, floating at x beside the item
    // before it.
    void addHelpLink (int x);
    void addErrorText();
    // What the name, note and make-default items hold; an empty name shows "Preset name is
    // required" and gives none.
    struct PresetEntry
    {
        String name;
        String note;
        bool makeDefault = false;
    };
    QMRChecked<PresetEntry> readPresetEntry (const TKVTextEditorWithLabel& name, const TKVTextEditorWithLabel& note,
                                             const TKVComponentWithLabel<TKVTextButton>& makeDefault);
    void showError (const String& text);
    void addButtonRow (const String& confirmLabel);
    void addItem (std::shared_ptr<Component> item);
    // Hands the collected items to the form.
    void finishItems();

    // The preset the request names, “quoted”.
    String getPresetNameFromRequest() const;
    String getRequestUuid() const;
    // Runs controller operations that tell whether their result is listed after the reload; when
    // one throws (a damaged or unwritable user preset file, no documents folder) or the result is
    // not listed, shows the failure and gives false.
    bool runGuarded (const std::function<bool()>& operations, const String& failure);

    static const char* const saveFailure;
    static const char* const deleteFailure;
    // Shown instead when another instance held the file's lock too long.
    static const char* const busyFailure;

    static bool isChecked (const TKVComponentWithLabel<TKVTextButton>& checkBox);

    std::shared_ptr<TKVPresetController> mController;
    Values mValues {};
    String mSettingsLink;
    std::vector<std::shared_ptr<Component>> mFormItems;
    std::vector<std::shared_ptr<Component>> mFocusOrder;
    std::shared_ptr<TKVTextBlock> mErrorText;
    TKVModalViewer::ModalSettings mRequest;
    int mEditorWidth = 0;

private:
    String mErrorMessage;
};

// A request for a preset dialog of the kind, with task buttons shown.
TKVModalViewer::ModalSettings makeDialogRequest (int kind);
// The request's entry under the key as text; invalid when there is none.
QMRChecked<std::string> getSettingText (const TKVModalViewer::ModalSettings& request, int key);
// The dialog the request asks for; empty for a kind outside 0..4, a request without the keys its
// kind needs, or one naming a uuid the controller does not list.
std::shared_ptr<TKVPresetModal> createPresetModal (std::shared_ptr<TKVPresetController> controller,
                                                   const TKVPresetController::Values& values,
                                                   const String& settingsLink,
                                                   const TKVModalViewer::ModalSettings& request, int editorWidth);
} // namespace juce
