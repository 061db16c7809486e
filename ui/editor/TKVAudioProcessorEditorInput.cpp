/*
 * Turns focus changes, mouse presses, file drops and button clicks into changes of the editor, its
 * controls and the processor. The traverser walks the controls by position through focusOrder,
 * while the focus callbacks hold focus inside a shown modal panel and publish the focused
 * control's index as the MIDI learn target. Button handlers first note the click in lastCommand,
 * then pass it to small actions such as stepPreset, switchAB and stepZoom, or open a menu below
 * the button. toggleMidiLearn brings the processor, controls, sketch and overlay to the same mode
 * in one pass.
 */
#include "ui/editor/TKVAudioProcessorEditor.h"

#include "ui/editor/TKVSettingsUrl.h"
#include "ui/editor/TKVTaskButtons.h"
#include "product/TKVProductStrings.h"
#include "ui/toolkit/system/TKVClipboard.h"
#include "ui/toolkit/drawing/TKVHelpers.h"
#include "ui/editor/TKVAudioProcessorEditorHelpers.h"

namespace juce
{

using TKVEditorHelpers::openAddress;

//==============================================================================
// ---- Keyboard focus, mouse and file drop ----

TKVAudioProcessorEditor::TKVKeyboardFocusTraverser::TKVKeyboardFocusTraverser (
    TKVAudioProcessorEditor& editor, const std::vector<std::shared_ptr<TKVControl>>* controls, bool advancedPaneOpen)
    : mEditor (editor),
      mControls (controls),
      mAdvancedPaneOpen (advancedPaneOpen)
{
}

TKVAudioProcessorEditor::TKVKeyboardFocusTraverser::~TKVKeyboardFocusTraverser() = default;

// Two lookups: focusOrder turns a position into an index, and that index selects the entry of
// mControls. Both are range-checked, so a position or index past its end gives null, as does an
// empty entry; callers must test the result.
TKVControl* TKVAudioProcessorEditor::TKVKeyboardFocusTraverser::controlAt (int position) const
{
    if (mControls == nullptr || position < 0 || position >= int (focusOrder.size()))
        return nullptr;
    const auto index = size_t (focusOrder[size_t (position)]);
    return index < mControls->size() ? (*mControls)[index].get() : nullptr;
}

bool TKVAudioProcessorEditor::TKVKeyboardFocusTraverser::isFocusable (int position) const
{
    const TKVControl* control = controlAt (position);
    if (control == nullptr)
        return false;
    // With the advanced pane closed its controls are skipped here, whatever their own visible or
    // enabled state says.
    if (! mAdvancedPaneOpen && control->description.inAdvancedPane())
        return false;
    // The highlight also marks the controls a modal panel covers.
    return control->isEnabled() && control->isShowing() && control->getWantsKeyboardFocus()
        && ! control->getPainter()->stagingData().midiLearnHighlight;
}

// An entry component of the modal panel comes first. Otherwise the editor itself takes the focus,
// but only while updateWantsKeyboardFocus lets it; null leaves JUCE without a default.
Component* TKVAudioProcessorEditor::TKVKeyboardFocusTraverser::getDefaultComponent (Component*)
{
    if (auto* entry = mEditor.modalFocusEntry())
        return entry;
    return mEditor.getWantsKeyboardFocus() && mEditor.isEnabled() ? &mEditor : nullptr;
}

// Shared by both directions: step is 1 for next and -1 for previous. Starting from a control, it
// goes round the whole order until a focusable position turns up. Starting from anything else, it
// looks at just one end of the order, the first position going forward or the last going back.
Component* TKVAudioProcessorEditor::TKVKeyboardFocusTraverser::search (Component* current, int step)
{
    constexpr int count = int (focusOrder.size());
    const auto* control = dynamic_cast<const TKVControl*> (current);
    if (control == nullptr)
    {
        const int start = step > 0 ? 0 : count - 1;
        return isFocusable (start) ? controlAt (start) : nullptr;
    }
    // C++ keeps the sign in a remainder, so a negative position needs the second step: with a
    // count of 12, -1 % 12 is -1, adding 12 gives 11, and the last % 12 leaves 11. A position of 3
    // becomes 15 and then 3 again.
    const int own = ((control->description.row.focusPosition % count) + count) % count;
    // The count itself is included, so the last round lands on the starting control. When no other
    // control can take the focus, the search returns that same control if it is still focusable,
    // and null if it is not.
    for (int visited = 1; visited <= count; ++visited)
    {
        const int position = ((own + step * visited) % count + count) % count;
        if (isFocusable (position))
            return controlAt (position);
    }
    return nullptr;
}

Component* TKVAudioProcessorEditor::TKVKeyboardFocusTraverser::getNextComponent (Component* current)
{
    return search (current, 1);
}

Component* TKVAudioProcessorEditor::TKVKeyboardFocusTraverser::getPreviousComponent (Component* current)
{
    return search (current, -1);
}

std::vector<Component*> TKVAudioProcessorEditor::TKVKeyboardFocusTraverser::getAllComponents (Component*)
{
    std::vector<Component*> all;
    for (int position = 0; position < int (focusOrder.size()); ++position)
        if (isFocusable (position))
            all.push_back (controlAt (position));
    return all;
}

std::unique_ptr<ComponentTraverser> TKVAudioProcessorEditor::createKeyboardFocusTraverser()
{
    // The pane flag goes in by value while the controls go in as a pointer to mControls. A
    // traverser therefore keeps the pane state of the moment it was made and must not outlive the
    // editor.
    return std::make_unique<TKVKeyboardFocusTraverser> (*this, &mControls, mAdvancedPaneOpen);
}

// Holds the focus inside the modal panel: when it lands on the editor or a child outside
// mModalViewer, it is sent to the panel's entry component. Grabbing the focus leads back into this
// callback, and the tests for the viewer and for the entry itself end that second round.
void TKVAudioProcessorEditor::focusOfChildComponentChanged (FocusChangeType)
{
    QMR_CHECK_MESSAGE_THREAD();
    auto* focused = Component::getCurrentlyFocusedComponent();
    if (! mModalShown || focused == nullptr || ! (focused == this || isParentOf (focused)))
        return;
    if (focused == mModalViewer.get() || mModalViewer->isParentOf (focused))
        return;
    if (auto* entry = modalFocusEntry(); entry != nullptr && entry != focused)
        entry->grabKeyboardFocus();
}

// The result depends on both the key entry preference and mModalShown, so call this again after
// either one changes; SetKeyboardFocusMode does so right after storing the preference.
void TKVAudioProcessorEditor::updateWantsKeyboardFocus()
{
    setWantsKeyboardFocus (mPrefs.doubleClickKeyEntry.value != TKVUserPrefs::DoubleClickKeyEntry::DoubleClick
                           && ! mModalShown);
}

// Three outcomes, tried in order: a right press without shift, ctrl or alt opens the context menu,
// a press with shift or ctrl on a ganged control copies its value to the gang, and what remains
// passes the focus to the parent editor. The position is converted first because showContextMenu
// expects coordinates of mContent.
void TKVAudioProcessorEditor::mouseDown (const MouseEvent& event)
{
    QMR_CHECK_MESSAGE_THREAD();
    const MouseEvent inContent = event.getEventRelativeTo (&mContent);
    const ModifierKeys& mods = inContent.mods;
    if (mods.isRightButtonDown() && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown())
    {
        showContextMenu (inContent.position.toInt(), &mContent);
        return;
    }

    const ModifierKeys keys = ModifierKeys::getCurrentModifiers();
    if (keys.isShiftDown() || keys.isCtrlDown())
        if (const auto* pressed = dynamic_cast<const TKVControl*> (event.originalComponent);
            pressed != nullptr && isParentOf (pressed) && isGanged (pressed->description))
        {
            setGangedValue (*pressed, keys);
            return;
        }

    TKVHelpers::focusParentEditor (this);
}

// While a menu is open the editor reports no hit, which in JUCE shuts out its children too, so a
// click that closes the menu does not also move a control. launchMenu sets the flag and
// handleMenuResult clears it.
bool TKVAudioProcessorEditor::hitTest (int x, int y)
{
    return ! menuOpen && Component::hitTest (x, y);
}

int TKVAudioProcessorEditor::getControlParameterIndex (Component& component)
{
    // Mouse buttons are removed before the comparison because one may be held during the query.
    // Alt must be the sole modifier: alt with shift still returns the control's index.
    if (ModifierKeys::getCurrentModifiers().withoutMouseButtons() == ModifierKeys (ModifierKeys::altModifier))
        return -1;
    if (const auto* control = dynamic_cast<const TKVControl*> (&component))
        return int (control->index);
    return -1;
}

// Copies the pressed control's normalised value to the other controls of its gang. With own flags
// of 1 and 2, ctrl or shift alone reaches controls flagged 1 and 2, while both keys together also
// reach one flagged 1 and 3.
void TKVAudioProcessorEditor::setGangedValue (const TKVControl& pressed, ModifierKeys keys)
{
    QMR_CHECK_MESSAGE_THREAD();
    const auto& own = pressed.description.elementFlags;
    const float value = pressed.parameter->getValue();
    const bool ctrl = keys.isCtrlDown();
    const bool shift = keys.isShiftDown();
    for (const auto& control : mControls)
    {
        if (control == nullptr || control->index == pressed.index || ! isGanged (control->description))
            continue;
        const auto& other = control->description.elementFlags;
        // Both fields must match, except that ctrl with shift asks only for the first.
        const bool matches = other[0] == own[0] && ((ctrl && shift) || other[1] == own[1]);
        if (! matches || control->index >= mProcessor->mParameters.size())
            continue;
        TKVAudioParameter* parameter = mProcessor->mParameters[control->index];
        if (parameter == nullptr)
            continue;
        parameter->beginGesture (TKVControl::mouseSource);
        const TKVAudioParameter::ScopedGesture gesture (*parameter, TKVControl::mouseSource);
        parameter->setValue (value);
        // In JUCE setValue by itself informs no listener, so the message is sent separately, while
        // the gesture object is still in scope.
        parameter->sendValueChangedMessageToListeners (value);
    }
}

// Two zero flags mean no gang, and a row whose momentary is 1 is left out even with flags set.
// Both the pressed control and each candidate pass this test, so unflagged controls never match
// one another on their zeros.
bool TKVAudioProcessorEditor::isGanged (const TKVControlDescription& row) noexcept
{
    return (row.elementFlags[0] != 0 || row.elementFlags[1] != 0) && row.momentary != 1;
}

// Remembers the last focused component inside the modal panel, then publishes the focused ring's
// owner, or -1 when there is none, to the sketch and the processor. Storing -1 matters: without it
// the previous control would stay the MIDI learn target after the focus has left.
void TKVAudioProcessorEditor::globalFocusChanged (Component* focused)
{
    QMR_CHECK_MESSAGE_THREAD();
    if (mModalShown && focused != nullptr && mModalViewer->isParentOf (focused))
        mModalFocus = focused;
    // Focus in another editor, or outside every editor, is no control of this one.
    int index = -1;
    if (focused != nullptr && (focused == this || isParentOf (focused)))
        if (const auto* ring = dynamic_cast<const TKVFocusRing*> (focused))
            index = ring->getRingData()->owner;
    mSketch.pendingIndex.set (index);
    mProcessor->mMidiLearnTarget.store (index);
}

bool TKVAudioProcessorEditor::isInterestedInFileDrag (const StringArray& files)
{
    QMR_CHECK_MESSAGE_THREAD();
    // The sketch decides, under its mutex; without a sketch nothing is wanted.
    return files.size() == 1 && mSketch.isInterestedInFileDrag (files);
}

void TKVAudioProcessorEditor::filesDropped (const StringArray& files, int x, int y)
{
    QMR_CHECK_MESSAGE_THREAD();
    if (! files.isEmpty())
        mSketch.filesDropped (files, x, y);
}

//==============================================================================
// ---- Commands and MIDI learn mode ----

std::optional<Point<int>> TKVAudioProcessorEditor::pointBelowButton (int id)
{
    const auto& table = TKVToolbar::buttonTable();
    const auto row = table.find (id);
    if (row == table.end())
        return std::nullopt;
    const auto& b = row->second.bounds;
    // The lower left corner of the button. The sum is cut to an integer after adding, so y 10.5
    // with height 20.5 gives 31, where cutting each part first would give 30.
    return Point<int> { int (b.getX()), int (b.getY() + b.getHeight()) };
}

String TKVAudioProcessorEditor::currentSettingsUrl() const
{
    return TKVSettingsUrl::makeSettingsUrl (TKVSettingsUrl::currentValues (*mProcessor).data());
}

void TKVAudioProcessorEditor::handleTaskButton (TKTaskButtonId id, int state)
{
    QMR_CHECK_MESSAGE_THREAD();
    // Written before the switch, so an id without a case is recorded as well. The first number
    // tells the handlers apart: 0 for task buttons, 1 for toolbar clicks, 2 for alt clicks and 3
    // for ctrl clicks.
    lastCommand = { 0, int (id), state };
    switch (id)
    {
        case advancedControlsButton: setAdvancedPaneOpen (state != 0, false); break;
        case pluginOptionsButton:
            if (const auto at = pointBelowButton (id))
                showContextMenu (*at, nullptr);
            break;
        case currentSettingsButton: openAddress (currentSettingsUrl()); break;
        case preReleaseButton: openAddress (String (prereleasePageUrl())); break;
        default: break;
    }
}

void TKVAudioProcessorEditor::handleToolbarButton (unsigned state, unsigned id)
{
    QMR_CHECK_MESSAGE_THREAD();
    lastCommand = { 1, int (id), int (state) };
    // A menu below its button; a button without a row in the table shows none.
    const auto menuBelow = [this, id] (PopupMenu menu) {
        if (const auto at = pointBelowButton (int (id)))
            showMenuAt (*at, nullptr, menu);
    };
    switch (id)
    {
        case undoButton: mProcessor->mUndoManager.undo(); break;
        case redoButton: mProcessor->mUndoManager.redo(); break;
        case previousPresetButton: stepPreset (-1); break;
        case nextPresetButton: stepPreset (1); break;
        case presetsButton:
            // State 1 opens the browser; any other state closes the current modal panel.
            if (state == 1)
                setModal (presetBrowserModal, true, {});
            else
                popModal();
            break;
        case aButton:
        case bButton: switchAB (false); break;
        case abCopyButton: switchAB (true); break;
        case preferencesButton: menuBelow (buildSettingsMenu()); break;
        case diagnosticsButton: menuBelow (buildDiagnosticsMenu()); break;
        case manualButton: openAddress (String (manualUrl)); break;
        case languageButton: menuBelow (buildLanguageMenu()); break;
        case settingsUrlButton: openAddress (currentSettingsUrl()); break;
        case zoomInButton: stepZoom (true); break;
        case zoomOutButton: stepZoom (false); break;
        case midiLearnButton: menuBelow (buildMidiLearnMenu()); break;
        default: break;
    }
}

void TKVAudioProcessorEditor::handleToolbarAltClick (unsigned id)
{
    QMR_CHECK_MESSAGE_THREAD();
    lastCommand = { 2, int (id), -1 };
    switch (id)
    {
        case presetsButton: resetToLastPreset(); break;
        case zoomInButton:
        case zoomOutButton: setUIScale (100.0f); break;
        default: break;
    }
}

void TKVAudioProcessorEditor::handleToolbarCtrlClick (unsigned id)
{
    QMR_CHECK_MESSAGE_THREAD();
    lastCommand = { 3, int (id), -1 };
    switch (id)
    {
        case settingsUrlButton: TKVClipboard::copy (currentSettingsUrl()); break;
        case zoomInButton: setUIScale (200.0f); break;
        case zoomOutButton: setUIScale (80.0f); break;
        default: break;
    }
}

// Goes through the toolbar handler, so an A/B action from a control and a click on the toolbar
// share one path and one lastCommand record. Action values other than 0 and 1 do nothing.
void TKVAudioProcessorEditor::handleABAction (TKVControl::ABAction action)
{
    QMR_CHECK_MESSAGE_THREAD();
    if (action.action == 0)
        handleToolbarButton (0, aButton);
    else if (action.action == 1)
        handleToolbarButton (0, abCopyButton);
}

void TKVAudioProcessorEditor::stepPreset (int direction)
{
    QMR_CHECK_MESSAGE_THREAD();
    if (mPresetController == nullptr)
        return;
    const auto current = mPresetController->getCurrentIndex();
    const auto count = unsigned (mPresetController->getPresets().size());
    if (! current.isValid() || count == 0)
        return;
    const unsigned index = current.get();
    // Wraps at both ends: with 5 presets, going back from 0 gives 4 and going forward from 4 gives
    // 0. The values are unsigned, so the tests must come before the subtraction, and the early
    // return for a count of 0 keeps count - 1 from wrapping to a huge index.
    const unsigned next = direction < 0 ? (index == 0 ? count - 1 : index - 1) : (index + 1 >= count ? 0 : index + 1);
    mPresetController->loadPreset (next, 1, true);
}

void TKVAudioProcessorEditor::switchAB (bool reset)
{
    QMR_CHECK_MESSAGE_THREAD();
    const String label = mPresetController != nullptr ? mPresetController->getLastPresetRecorded() : String();
    // toggleAB returns the slot now in use, and the toolbar is set from that result instead of
    // tracking the slot itself.
    const int32_t slot = mProcessor->mParameterManager.toggleAB (label, reset);
    if (mMainToolbar != nullptr)
        mMainToolbar->setABState (slot == 1);
}

void TKVAudioProcessorEditor::stepZoom (bool in)
{
    // The step sizes depend on the current scale, the minimum width and the base width, which
    // differs with the advanced pane open or closed.
    QMR_CHECK_MESSAGE_THREAD();
    const auto steps = getZoomSteps (mPrefs.uiScale.value, unsigned (getMinimumWidth()),
                                     unsigned (mAdvancedPaneOpen ? baseWidthOpen : baseWidthClosed));
    setUIScale (in ? steps.larger : steps.smaller);
}

void TKVAudioProcessorEditor::resetToLastPreset()
{
    QMR_CHECK_MESSAGE_THREAD();
    if (mPresetController == nullptr)
        return;
    const String uuid = mPresetController->getLastPresetRecorded();
    // The recorded uuid may have no match in the current list; then nothing is loaded and the
    // settings stay as they are.
    if (mPresetController->findPresetIndex (uuid).isValid())
        mPresetController->loadPresetByUuid (uuid.toStdString());
}

// The flag is flipped once and its new value is passed to everyone, so the parts cannot drift
// apart. The overlay exists only while the mode is on, and the null tests keep a second one from
// being added.
void TKVAudioProcessorEditor::toggleMidiLearn()
{
    QMR_CHECK_MESSAGE_THREAD();
    mMidiLearnActive = ! mMidiLearnActive;
    const bool on = mMidiLearnActive;
    mProcessor->mMidiLearn.store (on);

    if (mBannerToolbar != nullptr && mBannerToolbar->hasButton (midiLearnButton))
    {
        auto& button = mBannerToolbar->getButton (midiLearnButton);
        if (on)
            button.triggerPulse();
        else
            // The pulse stops at the end of its round.
            button.getPainter()->animations.at (1).finishRequest.store (true);
    }

    for (auto& control : mControls)
        if (control != nullptr)
        {
            control->learnMode = on;
            control->setMouseClickGrabsKeyboardFocus (control->keyboardFocusMode != 1);
            control->updateMouseCursor();
        }

    mSketch.setMidiLearnActive (on);

    if (on && mMidiLearnOverlay == nullptr)
    {
        mMidiLearnOverlay = std::make_shared<MidiLearnOverlay>();
        mMidiLearnOverlay->setBounds (0, 0, mContent.getWidth(), mContent.getHeight());
        mContent.addChild (mMidiLearnOverlay, true);
    }
    else if (! on && mMidiLearnOverlay != nullptr)
    {
        // Taken out of mContent before the pointer is released, while the raw pointer is still
        // valid.
        mContent.removeChild (mMidiLearnOverlay.get());
        mMidiLearnOverlay.reset();
    }
}

TKVAudioProcessorEditor::MidiLearnOverlay::MidiLearnOverlay()
{
    // Clicks must pass through the overlay to the controls beneath it, which stay usable while the
    // mode is on.
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    setPainter (std::make_shared<Painter>());
}

TKVAudioProcessorEditor::MidiLearnOverlay::~MidiLearnOverlay() = default;

} // namespace juce
