/*
 * Builds the common parts of the preset dialogs and turns a request, a map of numbered settings,
 * into the dialog it asks for. createPresetModal checks the request and makes a derived dialog,
 * whose constructor makes widgets, collects them with addItem and hands them to the form with
 * finishItems. The field, check box and button row helpers also fill mFocusOrder, so their call
 * order is the keyboard order. Return or the first button leads to confirm; runGuarded wraps
 * controller work done there and turns a failure into an error line.
 */
#include "ui/editor/TKVPresetModal.h"

#include "core/TKVPresetFileIO.h"
#include "product/TKVProductStrings.h"
#include "ui/editor/TKVPresetDeleteModal.h"
#include "ui/editor/TKVPresetEditModal.h"
#include "ui/editor/TKVPresetReplaceModal.h"
#include "ui/editor/TKVPresetSaveModal.h"
#include "ui/editor/TKVPresetUpdateModal.h"
#include "ui/toolkit/look/TKVColorPalette.h"
#include "ui/toolkit/widgets/TKVClickableLink.h"
#include "ui/toolkit/widgets/TKVComponentWithLabel.h"
#include "ui/toolkit/widgets/TKVTextBlock.h"
#include "ui/toolkit/widgets/TKVTextButton.h"
#include "ui/toolkit/widgets/TKVTextButtonRow.h"
#include "ui/toolkit/widgets/TKVTextEditorWithLabel.h"

#include <algorithm>

namespace juce
{
namespace
{
constexpr SkColor white = 0xffffffff;

// The fields and the Cancel button: the accent dark colour at a fifth of its brightness, under
// the viewer's panel, so that the placeholder and selected text still read on them.
uint32_t fieldColour (uint32_t accentDark)
{
    // The alpha is made opaque first, so the blend with black changes only the brightness: a
    // channel at 200 ends near 40. The uint8_t cast picks the 0 to 255 overload of withAlpha
    // rather than the float one, which takes 0 to 1.
    return Colour (accentDark).withAlpha (uint8_t (255)).interpolatedWith (Colours::black, 0.8f).getARGB();
}

std::string utf8 (const String& s)
{
    return s.toStdString();
}
} // namespace

TKVPresetModal::PresetKeyboardFocusTraverser::PresetKeyboardFocusTraverser (
    std::vector<std::shared_ptr<Component>> order)
    : mOrder (std::move (order))
{
}

TKVPresetModal::PresetKeyboardFocusTraverser::~PresetKeyboardFocusTraverser() = default;

Component* TKVPresetModal::PresetKeyboardFocusTraverser::getDefaultComponent (Component*)
{
    return mOrder.empty() ? nullptr : mOrder.front().get();
}

Component* TKVPresetModal::PresetKeyboardFocusTraverser::getNextComponent (Component* current)
{
    return step (current, 1);
}

Component* TKVPresetModal::PresetKeyboardFocusTraverser::getPreviousComponent (Component* current)
{
    return step (current, -1);
}

std::vector<Component*> TKVPresetModal::PresetKeyboardFocusTraverser::getAllComponents (Component*)
{
    std::vector<Component*> all;
    for (const auto& c : mOrder)
        all.push_back (c.get());
    return all;
}

// Moves one place from current and wraps. An empty order gives current back; a component outside
// the order enters at the first entry going forward and at the last going back.
Component* TKVPresetModal::PresetKeyboardFocusTraverser::step (Component* current, int direction) const
{
    if (mOrder.empty())
        return current;
    const auto count = static_cast<int> (mOrder.size());
    const auto found = std::find_if (mOrder.begin(), mOrder.end(),
                                     [current] (const auto& c) { return c.get() == current; });
    if (found == mOrder.end())
        return (direction > 0 ? mOrder.front() : mOrder.back()).get();
    const int position = static_cast<int> (found - mOrder.begin());
    // Adding count keeps the left side of % from going negative, as C++ would keep the sign: with
    // 5 entries, position 0 going back gives (0 - 1 + 5) % 5 = 4, and position 4 going forward
    // gives 10 % 5 = 0.
    return mOrder[static_cast<size_t> ((position + direction + count) % count)].get();
}

// Stores its arguments and adds no items; derived constructors do that. mController and mRequest
// must be set before their bodies run, because getPresetNameFromRequest reads both while a title
// is built.
TKVPresetModal::TKVPresetModal (std::shared_ptr<TKVPresetController> controller, const Values& values,
                                String settingsLink, TKVModalViewer::ModalSettings request, int editorWidth)
    : mController (std::move (controller)),
      mValues (values),
      mSettingsLink (std::move (settingsLink)),
      mRequest (std::move (request)),
      mEditorWidth (editorWidth)
{
    mCentreVertically = true;
}

TKVPresetModal::~TKVPresetModal() = default;

std::unique_ptr<ComponentTraverser> TKVPresetModal::createKeyboardFocusTraverser()
{
    return std::make_unique<PresetKeyboardFocusTraverser> (mFocusOrder);
}

bool TKVPresetModal::keyPressed (const KeyPress& key)
{
    if (key.getKeyCode() != KeyPress::returnKey)
        return false;
    confirm(); // may end with the request that destroys this dialog
    return true;
}

void TKVPresetModal::cancel()
{
    closeRequested.emit (1u);
}

void TKVPresetModal::addItem (std::shared_ptr<Component> item)
{
    mFormItems.push_back (std::move (item));
}

void TKVPresetModal::finishItems()
{
    setItems (mFormItems);
}

void TKVPresetModal::addTitle (const String& text)
{
    auto title = std::make_shared<TKVTextBlock>();
    title->setFont (TKVFontSpec (kTextBold, 17.0f, white, 1));
    title->addText (utf8 (text));
    title->setBoundsAndLayout (0, 0, 280, 0, 12);
    addItem (title);
}

std::shared_ptr<TKVTextEditorWithLabel> TKVPresetModal::makeTextField (const String& label, bool optional)
{
    auto field = std::make_shared<TKVTextEditorWithLabel> (Point<int> (192, 26), utf8 (label), 96, Point<int> (8, 4),
                                                           optional);
    TKVTextEditor& editor = field->getEditor();
    editor.getScaffold()->setColour (TextEditor::backgroundColourId,
                                     fieldColour (findColour (TKVColorPalette::accentDarkColourId)));
    // Return has to pass through the editor to reach keyPressed, which confirms the dialog.
    editor.setConsumeReturnAndEscape (false);
    // The aliasing constructor makes a pointer to the inner editor that shares ownership of the
    // whole field, so the focus goes to the editor while the entry keeps its owner alive.
    mFocusOrder.push_back (std::shared_ptr<Component> (field, &editor));
    return field;
}

std::shared_ptr<TKVTextEditorWithLabel> TKVPresetModal::makeNameField (const String& text, const String& placeholder)
{
    auto field = makeTextField ("Preset Name", false);
    TKVTextEditor& editor = field->getEditor();
    editor.setText (text);
    editor.resetCaret();
    editor.setTextToShowWhenEmpty (placeholder, findColour (TKVColorPalette::brightTextDimColourId));
    return field;
}

std::shared_ptr<TKVTextEditorWithLabel> TKVPresetModal::makeNoteField (const String& text)
{
    auto field = makeTextField ("Notes", true);
    field->getEditor().setText (text);
    field->getEditor().resetCaret();
    return field;
}

// Coming from makeTextField, the field is in the focus order, so the keyboard can reach the link
// even though the mouse cannot.
std::shared_ptr<TKVTextEditorWithLabel> TKVPresetModal::makeUrlField()
{
    auto field = makeTextField ("Preset URL", false);
    TKVTextEditor& editor = field->getEditor();
    editor.setFont (TKVFontSpec (kTextItalic, 16.0f, white, 0));
    editor.setText (mSettingsLink);
    editor.setReadOnly();
    editor.setIgnoreMouse (true);
    editor.resetCaret();
    return field;
}

void TKVPresetModal::addHelpLink (int x)
{
    auto link = std::make_shared<TKVClickableLink>();
    link->setLink ("?", settingsHelpUrl);
    // The negative y lifts the link back up beside the item added just before, so this call has to
    // follow that item's addItem directly.
    link->setBounds (x, -28, 30, 24);
    link->getProperties().set ("floating", true);
    addItem (link);
}

std::shared_ptr<TKVComponentWithLabel<TKVTextButton>> TKVPresetModal::makeCheckBox (const String& label)
{
    auto button = std::make_shared<TKVTextButton> (0u, 2u);
    button->setShape (TKVTextButton::checkBox);
    button->setOutlined (true);
    button->setCyclesOnClick (true);
    button->setWantsKeyboardFocus (true);
    button->setMouseClickGrabsKeyboardFocus (true);
    auto box = std::make_shared<TKVComponentWithLabel<TKVTextButton>> (button, Point<int> (192, 26), utf8 (label), 96,
                                                                       Point<int> (12, 4), false);
    mFocusOrder.push_back (button);
    return box;
}

TKVModalViewer::ModalSettings TKVPresetModal::getRequestAsShown() const
{
    return mRequest;
}

bool TKVPresetModal::isChecked (const TKVComponentWithLabel<TKVTextButton>& checkBox)
{
    return checkBox.getChild().getState() == 1;
}

void TKVPresetModal::addErrorText()
{
    mErrorText = std::make_shared<TKVTextBlock>();
    mErrorText->setBounds (0, 10, 220, 30);
    addItem (mErrorText);
}

// Only the name is required: an empty one shows the error and gives an invalid result, on which
// the caller must stop. The texts are passed on as typed, without trimming, and an empty note is
// accepted.
QMRChecked<TKVPresetModal::PresetEntry> TKVPresetModal::readPresetEntry (
    const TKVTextEditorWithLabel& name, const TKVTextEditorWithLabel& note,
    const TKVComponentWithLabel<TKVTextButton>& makeDefault)
{
    if (name.getEditor().getText().isEmpty())
    {
        showError ("Preset name is required");
        return {};
    }
    return PresetEntry { name.getEditor().getText(), note.getEditor().getText(), isChecked (makeDefault) };
}

void TKVPresetModal::showError (const String& text)
{
    if (mErrorText == nullptr)
    {
        // Dialogs without an error line get one above their buttons at the first error.
        addErrorText();
        // The rotation swaps the last two items, so "buttons, error" becomes "error, buttons". It
        // relies on the button row having been the last item before addErrorText put the error
        // after it.
        std::rotate (mFormItems.end() - 2, mFormItems.end() - 1, mFormItems.end());
        finishItems();
    }
    mErrorMessage = text;
    mErrorText->startParagraph();
    mErrorText->setFont (TKVFontSpec (kTextItalic, 14.0f, white, 1));
    mErrorText->addText (utf8 (text));
    mErrorText->setBoundsAndLayout (0, 6, static_cast<float> (mErrorText->getWidth()), 0, 18);
    mErrorText->markDirty();
    // A message can change the height of the error text, so the form lays out again to place what
    // lies below it.
    resized();
}

void TKVPresetModal::addButtonRow (const String& confirmLabel)
{
    auto row = std::make_shared<TKVTextButtonRow> (80, 24, 6, 8);
    // Save in the accent dark colour, Cancel darker, as the fields.
    const uint32_t accent = findColour (TKVColorPalette::accentDarkColourId);
    // Index 0 is confirm and index 1 is cancel in the fills, the labels, the row and the
    // connections below; all of them must keep the same order.
    const uint32_t fills[] = { accent, fieldColour (accent) };
    const String labels[] = { confirmLabel, "Cancel" };
    for (unsigned i = 0; i < 2; ++i)
    {
        TKVTextButton& button = *row->getButton (i);
        button.setText (utf8 (labels[i]), TKVFontSpec (kTextRegular, 14.0f, white, 1));
        button.setShape (TKVTextButton::roundedRectangle);
        button.setOutlined (true);
        button.setCyclesOnClick (false);
        button.setWantsKeyboardFocus (true);
        button.getScaffold()->setColour (TKVTextButton::outlineOff, 0xb2ffffff);
        button.getScaffold()->setColour (TKVTextButton::fillOff, fills[i]);
        mFocusOrder.push_back (row->getButtons()[i]);
    }
    row->getButton (0)->clicked.connect (this, &TKVPresetModal::confirm);
    row->getButton (1)->clicked.connect (this, &TKVPresetModal::cancel);
    addItem (row);
}

String TKVPresetModal::getRequestUuid() const
{
    // A request without a uuid gives an empty string. The temporary std::string lives until the
    // end of the statement, by when fromUTF8 has copied its bytes.
    return String::fromUTF8 (getSettingText (mRequest, uuidKey).getOr ({}).c_str());
}

String TKVPresetModal::getPresetNameFromRequest() const
{
    const String name = mController != nullptr ? mController->getPresetName (getRequestUuid()).getOr ({}) : String();
    // The escapes are the UTF-8 bytes of the curly quotes; String's plain char constructor expects
    // ASCII. When no name is found, only the quotes remain.
    return String::fromUTF8 ("\xe2\x80\x9c") + name + String::fromUTF8 ("\xe2\x80\x9d");
}

const char* const TKVPresetModal::saveFailure =
    "The preset could not be saved: the user preset file cannot be read or written.";
const char* const TKVPresetModal::deleteFailure =
    "The preset could not be deleted: the user preset file cannot be read or written.";
const char* const TKVPresetModal::busyFailure =
    "The user preset file is busy: another instance is saving to it. Nothing was changed; try again.";

// Success needs both a run without an exception and a true result. The error line is shown after
// the try block, with the busy text or the caller's own.
bool TKVPresetModal::runGuarded (const std::function<bool()>& operations, const String& failure)
{
    bool done = false;
    String message = failure;
    try
    {
        done = operations();
    }
    catch (const TKVPresetFileBusy&)
    {
        // Handlers are tried in order, so this one stays ahead of the general std::exception
        // handler to keep its own message.
        done = false;
        message = busyFailure;
    }
    catch (const std::exception&)
    {
        done = false;
    }
    if (! done)
        showError (message);
    return done;
}

TKVModalViewer::ModalSettings makeDialogRequest (int kind)
{
    TKVModalViewer::ModalSettings request;
    request.dismissable = 1;
    request.settings[TKVPresetModal::kindKey] = kind;
    return request;
}

QMRChecked<std::string> getSettingText (const TKVModalViewer::ModalSettings& request, int key)
{
    const auto found = request.settings.find (key);
    if (found == request.settings.end())
        return {};
    return found->second.toString().toStdString();
}

std::shared_ptr<TKVPresetModal> createPresetModal (std::shared_ptr<TKVPresetController> controller,
                                                   const TKVPresetController::Values& values,
                                                   const String& settingsLink,
                                                   const TKVModalViewer::ModalSettings& request, int editorWidth)
{
    const auto& entries = request.settings;
    const auto kind = entries.find (TKVPresetModal::kindKey);
    if (controller == nullptr || kind == entries.end())
        return {};
    const int k = static_cast<int> (kind->second);
    const auto has = [&entries] (int key) { return entries.count (key) != 0; };
    // The key is tested first because at throws when it is missing.
    const bool listed = has (TKVPresetModal::uuidKey)
        && controller->findPresetIndex (entries.at (TKVPresetModal::uuidKey).toString()).isValid();

    // Save needs no uuid, since its preset does not exist yet; the other kinds act on a listed
    // one. Kind 2 with an unlisted uuid, or kind 7 with any keys, gives an empty result.
    switch (k)
    {
        case TKVPresetModal::saveKind:
            return std::make_shared<TKVPresetSaveModal> (controller, values, settingsLink, request, editorWidth);
        case TKVPresetModal::updateKind:
            if (listed)
                return std::make_shared<TKVPresetUpdateModal> (controller, values, settingsLink, request, editorWidth);
            return {};
        case TKVPresetModal::editKind:
            if (listed)
                return std::make_shared<TKVPresetEditModal> (controller, values, settingsLink, request, editorWidth);
            return {};
        case TKVPresetModal::deleteKind:
            if (listed)
                return std::make_shared<TKVPresetDeleteModal> (controller, values, settingsLink, request, editorWidth);
            return {};
        // The replace dialog's confirm takes the name, note and default choice straight from the
        // request, so all three keys must exist; an empty note still counts as present.
        case TKVPresetModal::replaceKind:
            if (listed && has (TKVPresetModal::nameKey) && has (TKVPresetModal::noteKey)
                && has (TKVPresetModal::makeDefaultKey))
                return std::make_shared<TKVPresetReplaceModal> (controller, values, settingsLink, request, editorWidth);
            return {};
        default: return {};
    }
}
} // namespace juce
