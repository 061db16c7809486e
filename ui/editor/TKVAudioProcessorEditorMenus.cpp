/*
 * Builds the editor's popup menus, opens them and carries out the chosen items. A right press is
 * resolved to a MenuTarget by findMenuTarget, buildContextMenu fills the menu for it, and
 * launchMenu shows it with the target attached. handleMenuResult then decodes the item id into an
 * action and an argument for performMenuAction, which updates preferences, parameters, presets or
 * layout. MIDI mapping entries and the diagnostics panel carry callbacks of their own instead.
 * Item ids pack both numbers, so the codes used when building must agree with those handled in the
 * switch.
 */
#include "ui/editor/TKVAudioProcessorEditor.h"

#include "product/range/TKVParameterRange.h"
#include "ui/editor/TKVDiagnostic.h"
#include "ui/editor/TKVDiagnosticInfo.h"
#include "ui/editor/TKVMenuItemId.h"
#include "ui/editor/TKVPresetModal.h"
#include "ui/editor/TKVSettingsUrl.h"
#include "ui/editor/TKVTaskButtons.h"
#include "product/TKVMeterDescription.h"
#include "product/TKVParameterDescription.h"
#include "product/TKVProductStrings.h"
#include "ui/sketch/gpu/GPUInfo.h"
#include "ui/toolkit/system/TKVClipboard.h"
#include "ui/toolkit/drawing/TKVHelpers.h"
#include "ui/toolkit/look/TKVPopupMenu.h"
#include "ui/editor/TKVAudioProcessorEditorHelpers.h"

#include <algorithm>
#include <map>

namespace juce
{

using TKVEditorHelpers::openAddress;

//==============================================================================
// Context menu and menu actions

namespace
{
// Controls from the bottom of the stacking order to its top; a click finds the topmost first.
constexpr int32_t controlStackingOrder[] = { 1, 2, 3, 4, 5, 6, 8, 7, 0, 9, 10, 11 };

// The quote marks are given as UTF-8 bytes through CharPointer_UTF8 because a JUCE String made
// from a plain char pointer expects ASCII. An empty name leaves an empty pair of quotes.
String quotedPresetName (const String& name)
{
    return String (CharPointer_UTF8 ("\xe2\x80\x9c")) + name + String (CharPointer_UTF8 ("\xe2\x80\x9d"));
}
} // namespace

// Decides just whether the paste item is enabled, by looking for the product slug anywhere in the
// text. The paste action does not receive this text, so the clipboard may hold something else by
// the time the item is chosen.
bool TKVAudioProcessorEditor::isPastable (const String& clipboardText)
{
    return containsProductSlug (clipboardText.toStdString());
}

// The result still has to pass isLaunchableAddress: an anchor with a space in it yields an address
// that openAddress ignores.
String TKVAudioProcessorEditor::manualAddress (const String& anchor)
{
    return String (manualUrl) + "#" + anchor;
}

bool TKVAudioProcessorEditor::isLaunchableAddress (const String& address)
{
    // JUCE's launcher gives the address to the shell in double quotes, where the "&" between
    // query pairs stays literal.
    if (! address.startsWith ("https://") || address.containsAnyOf ("\"'`$\\ \t\r\n;|<>(){}"))
        return false;
    // Limits the address to printable ASCII. A letter such as e with an acute accent, 0xe9, lies
    // above 0x7e and is refused, so it has to arrive percent-encoded.
    for (auto c : address)
        if (c < 0x21 || c > 0x7e)
            return false;
    return true;
}

// Returned as a list so that callers can loop over an element's parameters without knowing how
// many there are. The at() call throws for an unknown id, so pass only ids that meterDescriptions
// holds.
std::vector<int32_t> TKVAudioProcessorEditor::elementParameters (int32_t elementId)
{
    return { meterDescriptions.at (elementId).parameterIndex };
}

// Finds what lies under a point given in mContent's coordinates: the controls first, from the top
// of the stack down, then the HUD's buttons. When nothing matches, hasParameter stays unset, and
// buildContextMenu answers that with the general section.
TKVAudioProcessorEditor::MenuTarget TKVAudioProcessorEditor::findMenuTarget (Point<int> point) const
{
    MenuTarget target;
    const auto parameterTarget = [&target] (int32_t index) {
        target.parameterIndex = index;
        target.hasParameter = true;
        target.name = String::fromUTF8 (getParameterDescription (uint32_t (index)).name);
    };
    // Read backwards, the table gives 11, 10, 9, 0, 7, 8, 6 and so on down to 1. Where controls 7
    // and 8 overlap, 7 therefore wins. A change in the stacking order needs the same change in the
    // table.
    for (auto it = std::rbegin (controlStackingOrder); it != std::rend (controlStackingOrder); ++it)
    {
        const auto i = size_t (*it);
        TKVControl* control = i < mControls.size() ? mControls[i].get() : nullptr;
        if (control == nullptr || ! control->isShowing())
            continue;
        const auto local = control->getLocalPoint (&mContent, point);
        const bool inside = control->getLocalBounds().contains (local);
        if (control->description.controlKind == TKVControlKind::sketch)
        {
            // A sketch control can answer in two ways. A hit on its own shape selects the
            // control's parameter; a point merely within its bounds selects the parameter of the
            // meter element it belongs to.
            if (control->hitTest (local.x, local.y))
            {
                parameterTarget (control->description.index);
                target.isElement = true;
                target.elementId = control->description.elementId;
            }
            else if (inside)
            {
                const auto& element = meterDescriptions.at (control->description.elementId);
                parameterTarget (element.parameterIndex);
                // Must follow parameterTarget, which has just filled in the parameter's name; the
                // element's name replaces it as the menu header.
                target.name = String::fromUTF8 (element.name);
                target.isElement = true;
                target.elementId = element.id;
            }
        }
        else if (inside)
            parameterTarget (control->description.index);
        if (target.hasParameter)
        {
            target.component = control;
            return target;
        }
    }
    if (mHUD != nullptr)
    {
        const auto p = point.toFloat();
        // The left and top edges belong to a button, the right and bottom ones do not: x 10 with
        // width 20 covers 10 up to just under 30, so a button starting at 30 does not share that
        // edge. A match leaves target.component unset, and showContextMenu may fill it from the
        // origin.
        for (const auto& b : mHUD->getLayout().buttons)
            if (p.x >= b.x && p.y >= b.y && p.x < b.x + b.w && p.y < b.y + b.h)
            {
                parameterTarget (b.parameterIndex);
                return target;
            }
    }
    return target;
}

// Adds a parameter section when the target has one, the settings and preset sections in both
// cases, and the general section only without a parameter. The clipboard text comes in as an
// argument, so building the menu does not touch the clipboard.
PopupMenu TKVAudioProcessorEditor::buildContextMenu (const MenuTarget& target, const String& clipboardText)
{
    QMR_CHECK_MESSAGE_THREAD();
    PopupMenu menu;
    if (target.hasParameter)
    {
        const auto index = size_t (target.parameterIndex);
        const auto& row = TKVControlDescription::forIndex (uint32_t (index));
        TKVControl* control = index < mControls.size() ? mControls[index].get() : nullptr;
        const bool plural = target.isElement && elementParameters (target.elementId).size() > 1;
        TKVPopupMenu::addHeader (menu, target.name);
        menu.addItem (menuItemId (ShowInManual, 0), "Show in Plugin Manual");
        menu.addItem (menuItemId (ResetParameterToDefault, 0),
                      String ("Reset to Factory Default Value") + (plural ? "s" : ""),
                      control == nullptr || control->isEnabled());
        // Parameter 0 and momentary rows get no lock item, so neither can be locked from its own
        // menu.
        if (index != 0 && row.momentary != 1)
            menu.addItem (menuItemId (ToggleParameterLock, 0), "Lock When Switching Presets", true,
                          mProcessor->getParameterLockStates()[index]);
    }

    menu.addSeparator();
    TKVPopupMenu::addHeader (menu, "Plugin Settings");
    menu.addItem (menuItemId (CopySettingsUrl, 0), "Copy as URL to Clipboard");
    menu.addItem (menuItemId (PasteSettings, 0), "Paste From Clipboard", isPastable (clipboardText));
    menu.addItem (menuItemId (ResetAllToDefaults, 0), "Reset All to Defaults");

    String presetName;
    bool factory = false;
    if (mPresetController != nullptr)
    {
        // Two different lookups: the name shown comes from the last recorded preset, while the
        // factory flag comes from the current index. Either can be invalid, which leaves the name
        // empty or factory false.
        if (const auto found = mPresetController->findPresetIndex (mPresetController->getLastPresetRecorded());
            found.isValid())
            presetName = mPresetController->getPresets()[found.get()].name;
        if (const auto current = mPresetController->getCurrentIndex(); current.isValid())
            factory = mPresetController->getPresets()[current.get()].isUser == 0;
    }
    const bool modified = mPresetController != nullptr && mPresetController->isModified();
    menu.addSeparator();
    TKVPopupMenu::addHeader (menu, "Presets");
    // Resetting needs a modified state. Updating also needs a current preset that is not a factory
    // one, so a changed factory preset can be reset but not overwritten.
    menu.addItem (menuItemId (ResetToPreset, 0), "Reset to " + quotedPresetName (presetName) + " Preset", modified);
    menu.addItem (menuItemId (UpdatePreset, 0), "Update " + quotedPresetName (presetName) + " Preset",
                  modified && ! factory);
    menu.addItem (menuItemId (CreatePreset, 0), "Create New Preset");

    if (! target.hasParameter)
    {
        menu.addSeparator();
        TKVPopupMenu::addHeader (menu, "General");
        // productLanguages has one entry, so this submenu stays out until a second language is
        // added there.
        if (const PopupMenu languages = buildLanguageMenu(); languages.getNumItems() >= 2)
            menu.addSubMenu (mPrefs.getPrefDisplayName (TKVUserPrefs::Prefs::Language), languages);
        menu.addSubMenu ("Preferences", buildSettingsMenu());
        menu.addSubMenu ("Diagnostics", buildDiagnosticsMenu());
        menu.addSubMenu ("MIDI Learn", buildMidiLearnMenu());
        menu.addSeparator();
        menu.addItem (menuItemId (OpenManual, 0), "Read " + String (productName) + " Manual");
    }
    return menu;
}

void TKVAudioProcessorEditor::showContextMenu (Point<int> point, Component* originComponent)
{
    QMR_CHECK_MESSAGE_THREAD();
    MenuTarget target = findMenuTarget (point);
    // A target without a component takes the one that asked for the menu, so handleMenuResult has
    // something whose hover state it can reset. If the origin is null or no TKVComponent, the
    // field stays null.
    if (target.component == nullptr)
        target.component = dynamic_cast<TKVComponent*> (originComponent);
    // One clipboard read per menu: on X11 it can wait for the selection's owner.
    PopupMenu menu = buildContextMenu (target, TKVClipboard::paste());
    launchMenu (std::move (menu), point, std::move (target), 30);
}

// Opens a ready-made menu with an empty target, so actions that loop over target parameters find
// none.
void TKVAudioProcessorEditor::showMenuAt (Point<int> point, Component*, const PopupMenu& menu)
{
    QMR_CHECK_MESSAGE_THREAD();
    launchMenu (menu, point, MenuTarget(), 0);
}

void TKVAudioProcessorEditor::launchMenu (PopupMenu menu, Point<int> point, MenuTarget target, int minimumWidth)
{
    QMR_CHECK_MESSAGE_THREAD();
    // Older menus go first, before the flags are set and the new number is drawn. If an older
    // menu's callback runs during this call, the next line sets the flags again; if it runs later,
    // its number no longer equals mMenusShown and it leaves them alone.
    PopupMenu::dismissAllActiveMenus();
    menuOpen = mEditorMenuOpen = true;
    target.menuNumber = ++mMenusShown;
    // The target area has no width or height, so the menu opens from a single point in screen
    // coordinates.
    const auto screen = mContent.localPointToGlobal (point);
    auto options = PopupMenu::Options()
                       .withTargetComponent (&mContent)
                       .withTargetScreenArea ({ screen.x, screen.y, 0, 0 })
                       .withItemThatMustBeVisible (0)
                       .withMaximumNumColumns (1)
                       .withStandardItemHeight (22);
    if (minimumWidth > 0)
        options = options.withMinimumWidth (minimumWidth);
    // A button or a right press asks on its press: the menu opens after the release.
    TKVPopupMenu::showWhenReleased (std::move (menu), options,
                                    ModalCallbackFunction::forComponent (handleMenuResult, this, target));
}

// Receives the closing of each launched menu, with or without a choice. The component callback
// passes a null editor when the editor was deleted while the menu was open, so that test has to
// come before any access.
void TKVAudioProcessorEditor::handleMenuResult (int result, TKVAudioProcessorEditor* editor, MenuTarget target)
{
    QMR_CHECK_MESSAGE_THREAD();
    if (editor == nullptr)
        return;
    // A menu that a newer one dismissed leaves the newer menu's state alone.
    if (target.menuNumber == editor->mMenusShown)
    {
        // The diagnostics panel was given these shared usage objects. They are switched off for
        // whichever menu closes, so measuring does not go on without a panel to show it.
        for (auto& usage : editor->mCPUUsage)
            if (usage != nullptr)
            {
                usage->mEnabled.store (false);
                usage->mUsage.store (-1.0f);
            }
        editor->menuOpen = editor->mEditorMenuOpen = false;
        if (editor->mBannerToolbar != nullptr)
            editor->mBannerToolbar->resetMenuButtons();
    }
    if (target.component != nullptr)
        target.component->resetHover();
    // JUCE reports 0 for a menu dismissed without a choice. Items with id -1 also end here: their
    // own callbacks do the work, and decoding -1 would yield a meaningless action.
    if (result <= 0)
        return;
    const auto [action, argument] = decodeMenuItemId (result);
    editor->performMenuAction (action, argument, target);
}

void TKVAudioProcessorEditor::performMenuAction (int action, int argument, const MenuTarget& target)
{
    QMR_CHECK_MESSAGE_THREAD();
    // The parameters an action applies to: those of the element, the single parameter, or an empty
    // list. With the empty list the loops below do nothing, so they need no test of their own.
    const auto targetParameters = [&target]() -> std::vector<int32_t> {
        if (target.isElement)
            return elementParameters (target.elementId);
        if (target.hasParameter)
            return { target.parameterIndex };
        return {};
    };
    switch (action)
    {
        case CopySettingsUrl: TKVSettingsUrl::copyToClipboard (*mProcessor); break;
        case PasteSettings: TKVSettingsUrl::pasteFromClipboard (*mProcessor); break;
        case ResetAllToDefaults:
        {
            // The locks go first, so that the default preset reaches every parameter.
            mProcessor->mPluginState.setParameterLockStates (std::array<bool, 12> {});
            applyLockStates (mProcessor->getParameterLockStates());
            if (mPresetController != nullptr)
                mPresetController->loadPreset (mPresetController->getDefaultIndex(), 1, true);
            break;
        }
        case ResetToPreset: resetToLastPreset(); break;
        case CreatePreset: setModal (presetDialogModal, true, makeDialogRequest (0)); break;
        case UpdatePreset:
        {
            auto request = makeDialogRequest (1);
            // The update dialog gets the uuid of the preset to change in settings[3]; the create
            // dialog is opened without it.
            if (mPresetController != nullptr)
                request.settings[3] = mPresetController->getLastPresetRecorded();
            setModal (presetDialogModal, true, request);
            break;
        }
        case ResetParameterToDefault:
            // In a mouse gesture, so that a host writing automation takes the change.
            for (const auto i : targetParameters())
                if (auto* p = mProcessor->mParameters[size_t (i)])
                {
                    p->beginGesture (TKVControl::mouseSource);
                    const TKVAudioParameter::ScopedGesture gesture (*p, TKVControl::mouseSource);
                    // The default is in the parameter's own range, while the host works with 0 to
                    // 1, so it is converted before it is sent.
                    p->setValueNotifyingHost (convertTo0to1 (uint32_t (i), getParameterDefault (uint32_t (i))));
                }
            break;
        case ShowInManual:
            if (target.isElement)
            {
                // An element without a label has no manual section to point to, and then no
                // address is opened.
                if (const char* anchor = meterDescriptions.at (target.elementId).label)
                    openAddress (manualAddress (String::fromUTF8 (anchor)));
            }
            else if (target.hasParameter)
                openAddress (manualAddress (
                    String::fromUTF8 (getParameterDescription (uint32_t (target.parameterIndex)).compactName)));
            break;
        case ToggleAlwaysOpenAdvancedPane:
            mPrefs.alwaysOpenAdvPane.set (mPrefs.alwaysOpenAdvPane.value == TKVUserPrefs::AlwaysOpenAdvPane::Enabled
                                              ? TKVUserPrefs::AlwaysOpenAdvPane::Disabled
                                              : TKVUserPrefs::AlwaysOpenAdvPane::Enabled);
            break;
        case SetKeyboardFocusMode:
        {
            mPrefs.doubleClickKeyEntry.set (mPrefs.doubleClickKeyEntry.fromStored (argument));
            // Read back from the preference instead of taken from the argument, so the controls
            // and the sketch get the value that fromStored accepted.
            const int mode = int (mPrefs.doubleClickKeyEntry.value);
            updateWantsKeyboardFocus();
            if (mode == 1)
                if (auto* focused = Component::getCurrentlyFocusedComponent();
                    focused != nullptr && (focused == this || isParentOf (focused)))
                    focused->giveAwayKeyboardFocus();
            for (auto& control : mControls)
                if (control != nullptr)
                {
                    // Each control keeps its own copy of the mode because toggleMidiLearn reads it
                    // later to set the click focus again.
                    control->keyboardFocusMode = mode;
                    control->setMouseClickGrabsKeyboardFocus (mode != 1);
                }
            mSketch.pendingDoubleClickKeyEntry.set (mode);
            break;
        }
        case ToggleMetering:
        {
            // The new state is worked out once from the old preference and then given to both the
            // preference and the sketch, so the two agree.
            const bool on = mPrefs.metering.value != TKVUserPrefs::Metering::Enabled;
            mPrefs.metering.set (on ? TKVUserPrefs::Metering::Enabled : TKVUserPrefs::Metering::Disabled);
            mSketch.pendingMetering.set (on);
            break;
        }
        case ToggleScrolling:
        {
            const bool on = mPrefs.scrolling.value != TKVUserPrefs::Scrolling::Enabled;
            mPrefs.scrolling.set (on ? TKVUserPrefs::Scrolling::Enabled : TKVUserPrefs::Scrolling::Disabled);
            applyScrollingPreference();
            break;
        }
        case ToggleTooltips:
        {
            const bool on = mPrefs.tooltips.value != TKVUserPrefs::Tooltips::Enabled;
            mPrefs.tooltips.set (on ? TKVUserPrefs::Tooltips::Enabled : TKVUserPrefs::Tooltips::Disabled);
            applyTooltipsPreference();
            break;
        }
        case SetGranularity:
            mPrefs.granularity.set (mPrefs.granularity.fromStored (argument));
            for (auto& control : mControls)
                if (control != nullptr)
                    control->coarseGranularity = argument == 1 ? 1 : 0;
            break;
        case ToggleHoverMarkers:
            mPrefs.hoverMarkers.set (mPrefs.hoverMarkers.value == TKVUserPrefs::HoverMarkers::Enabled
                                         ? TKVUserPrefs::HoverMarkers::Disabled
                                         : TKVUserPrefs::HoverMarkers::Enabled);
            applyDisplaySettings();
            break;
        case SetWindowSize80:
        case SetWindowSize100:
        case SetWindowSize120:
        case SetWindowSize140:
        case SetWindowSize200:
        {
            // The distance from SetWindowSize80 is the index, so the five codes must be
            // consecutive and in the order of these sizes. The fourth code gives 3 and thus 140.
            // windowSizes, from which the submenu is built, has to keep the same order.
            static constexpr float sizes[] = { 80.0f, 100.0f, 120.0f, 140.0f, 200.0f };
            setUIScale (sizes[action - SetWindowSize80]);
            break;
        }
        case SetLanguage:
        {
            // Only a language the language menu offers.
            bool offered = false;
            // Builds the menu again and looks for the item id, so the menu stays the single list
            // of allowed languages. The argument is cast to the enumeration only after it has been
            // found there.
            const PopupMenu languages = buildLanguageMenu();
            for (PopupMenu::MenuItemIterator it (languages); it.next();)
                offered = offered || it.getItem().itemID == menuItemId (SetLanguage, argument);
            if (! offered)
                break;
            const auto language = TKVLanguage::Language (argument);
            mPrefs.language.set (language);
            // Asked for after the preference is set, since the language in effect comes from
            // getLanguage and not straight from the argument. The layers, the HUD and the sketch
            // all get this one value before the layout is refreshed.
            const auto effective = getLanguage();
            mSketch.pendingLanguage.set (int32_t (effective));
            mMainLayer.setLanguage (effective);
            mAdvancedLayer.setLanguage (effective);
            if (mHUD != nullptr)
                mHUD->setLanguage (effective);
            applyDisplaySettings();
            layoutContentChanged();
            break;
        }
        case ToggleParameterLock:
            for (const auto i : targetParameters())
                toggleParameterLock (i);
            break;
        case SetDarkMode: setDarkMode (argument); break;
        case OpenManual: openAddress (String (manualUrl)); break;
        case SetGpuAcceleration: mPrefs.gpuAcceleration.set (mPrefs.gpuAcceleration.fromStored (argument)); break;
        case ToggleMidiLearn: toggleMidiLearn(); break;
        default: break;
    }
}

//==============================================================================
// MIDI learn menu and map edits

String TKVAudioProcessorEditor::midiMappingLabel (const TKVAudioProcessor::MidiKey& key, int32_t parameterIndex)
{
    // An empty label means that the mapping cannot be shown, and buildMidiLearnMenu leaves out its
    // row. That covers an index outside the parameters, an unknown message type and a negative
    // number where one is needed.
    if (parameterIndex < 0 || parameterIndex >= TKVAudioProcessor::numParameters)
        return {};
    // Pitch bend has no number (the state writes -1); controllers and notes have no negative ones.
    if (key.first != TKVAudioProcessor::pitchBend && key.second < 0)
        return {};
    static const char* const noteNames[] = { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" };
    String label;
    switch (key.first)
    {
        case TKVAudioProcessor::pitchBend: label = "Pitch Bend"; break;
        case TKVAudioProcessor::controller: label = "CC #" + String (key.second); break;
        case TKVAudioProcessor::note:
            label = "Note ";
            // The remainder picks the name and the quotient the octave. Note 61 gives 61 % 12 = 1,
            // Db, and 61 / 12 - 1 = 4, so Db4; note 0 is C-1 and note 127 is G9. A larger number
            // adds no note name.
            if (key.second <= 127)
                label << noteNames[key.second % 12] << String (key.second / 12 - 1);
            break;
        default: return {};
    }
    return label + ": " + String::fromUTF8 (getParameterDescription (uint32_t (parameterIndex)).name);
}

PopupMenu TKVAudioProcessorEditor::buildMidiLearnMenu()
{
    QMR_CHECK_MESSAGE_THREAD();
    // Item actions reach the editor only while it lives.
    Component::SafePointer<TKVAudioProcessorEditor> self (this);
    PopupMenu mappings;
    int shown = 0;
    MidiKeys all;
    for (const auto& [key, index] : mMidiMap)
    {
        // Collected before the label test, so Clear All also removes mappings that have no row of
        // their own. The number in the submenu title counts just the rows shown.
        all.push_back (key);
        const String label = midiMappingLabel (key, index);
        if (label.isEmpty())
            continue;
        ++shown;
        PopupMenu::Item item (label);
        // The id must not be 0, which JUCE reserves for no choice. With -1 the attached action
        // runs, and handleMenuResult then ignores the result.
        item.itemID = -1;
        // The key is copied into the callback because the loop variable is gone by the time a row
        // is clicked.
        item.setTicked (true).setAction ([self, key = key] {
            if (self != nullptr)
                self->midiClearMap ({ key });
        });
        mappings.addItem (std::move (item));
    }

    PopupMenu menu;
    if (shown > 0)
    {
        PopupMenu::Item clear ("Clear All");
        clear.itemID = -1;
        clear.setAction ([self, all] {
            if (self != nullptr)
                self->midiClearMap (all);
        });
        menu.addItem (std::move (clear));
    }
    menu.addSubMenu ("Mapped (" + String (shown) + ") ", mappings);
    menu.addSeparator();
    menu.addItem (menuItemId (ToggleMidiLearn, 0), String::fromUTF8 ("MIDI Learn\xe2\x80\xa6"), true, mMidiLearnActive);
    return menu;
}

void TKVAudioProcessorEditor::midiClearMap (MidiKeys keys)
{
    QMR_CHECK_MESSAGE_THREAD();
    // From the state, so that a mapping learned while the menu was open survives.
    mMidiMap = mProcessor->mPluginState.getMidiMap();
    for (const auto& key : keys)
        mMidiMap.erase (key);
    // The state is written first and the audio table is built from the same map, so both describe
    // the same mappings. The queued function holds its own copy of the table and refers to nothing
    // in the editor.
    mProcessor->mPluginState.setMidiMap (mMidiMap);
    // The audio thread's copy is built here; when the ring is full it keeps its old map.
    const auto table = TKVAudioProcessor::MidiTable::fromMap (mMidiMap);
    mProcessor->mAudioQueue.push ([table] (TKVAudioProcessor* processor) { processor->mMidiMap = table; });
}

// buildMidiLearnMenu reads the editor's copy of the map, so this has to run after the state's map
// changes for the next menu to show it.
void TKVAudioProcessorEditor::midiMapChanged()
{
    mMidiMap = mProcessor->mPluginState.getMidiMap();
}

//==============================================================================
// Settings, language and diagnostics menus

namespace
{
// The languages this product offers, in menu order.
constexpr TKVLanguage::Language productLanguages[] = { TKVLanguage::English };

// The window sizes of the size submenu, in percent; action codes follow from 18.
constexpr int windowSizes[] = { 80, 100, 120, 140, 200 };

String displayName (const TKVUserPrefs& prefs, TKVUserPrefs::Prefs id)
{
    return String::fromUTF8 (prefs.getPrefDisplayName (id).c_str());
}

String valueName (const TKVUserPrefs& prefs, TKVUserPrefs::Prefs id, int value)
{
    return String::fromUTF8 (prefs.getPrefValueName (id, value).c_str());
}

// Offers the values 0 and 1 as a ticked choice. The value travels as the argument of the item id
// and comes back to performMenuAction when it is chosen, so one action code serves both rows.
void addChoiceSubMenu (PopupMenu& menu, const TKVUserPrefs& prefs, TKVUserPrefs::Prefs id, int action, int current)
{
    PopupMenu sub;
    for (int v : { 0, 1 })
        sub.addItem (menuItemId (action, v), valueName (prefs, id, v), true, current == v);
    menu.addSubMenu (displayName (prefs, id), sub);
}
} // namespace

// Returns a reference to a function-local static, so assigning to the result replaces the query
// for every editor in the process. It has to stay callable, because buildSettingsMenu calls it
// without a test.
std::function<bool()>& TKVAudioProcessorEditor::systemHasDarkModeSetting()
{
    // JUCE follows the desktop's colour scheme here, so Auto can be chosen.
    static std::function<bool()> query = [] { return true; };
    return query;
}

// Each entry shows the stored preference and changes nothing itself; the change is made in
// performMenuAction after a choice. The action codes are written here as plain numbers and have to
// match the ones that the switch there handles.
PopupMenu TKVAudioProcessorEditor::buildSettingsMenu()
{
    QMR_CHECK_MESSAGE_THREAD();
    using P = TKVUserPrefs::Prefs;
    const auto& prefs = mPrefs;
    PopupMenu menu;

    menu.addItem (menuItemId (11, 0), displayName (prefs, P::AlwaysOpenAdvPane), true,
                  prefs.alwaysOpenAdvPane.value == TKVUserPrefs::AlwaysOpenAdvPane::Enabled);
    addChoiceSubMenu (menu, prefs, P::Granularity, 16, int (prefs.granularity.value));
    addChoiceSubMenu (menu, prefs, P::DoubleClickKeyEntry, 12, int (prefs.doubleClickKeyEntry.value));

    const int darkMode = int (prefs.darkMode.value);
    if (systemHasDarkModeSetting()())
    {
        PopupMenu sub;
        const char* names[] = { "Off", "On", "Auto" };
        for (int v = 0; v < 3; ++v)
            sub.addItem (menuItemId (25, v), names[v], true, darkMode == v);
        menu.addSubMenu (displayName (prefs, P::DarkMode), sub);
    }
    else
    {
        // Without a system setting there is one on/off item. A stored 1 is ticked and sends 0; 0
        // and 2 are both unticked and send 1, so choosing it from a stored Auto turns dark mode
        // on.
        menu.addItem (menuItemId (25, darkMode == 1 ? 0 : 1), "Enable " + displayName (prefs, P::DarkMode), true,
                      darkMode == 1);
    }

    const struct
    {
        P id;
        int action;
        bool on;
    } toggles[] = {
        { P::Metering, 13, prefs.metering.value == TKVUserPrefs::Metering::Enabled },
        { P::Scrolling, 14, prefs.scrolling.value == TKVUserPrefs::Scrolling::Enabled },
        { P::Tooltips, 15, prefs.tooltips.value == TKVUserPrefs::Tooltips::Enabled },
        { P::HoverMarkers, 17, prefs.hoverMarkers.value == TKVUserPrefs::HoverMarkers::Enabled },
    };
    // The argument is 0 for all of these because the toggle actions read the current preference
    // and invert it themselves.
    for (const auto& t : toggles)
        menu.addItem (menuItemId (t.action, 0), displayName (prefs, t.id), true, t.on);

    {
        // A stored mode other than the running one takes effect when the editor is opened next.
        const int stored = int (prefs.gpuAcceleration.value);
        PopupMenu sub;
        const char* names[] = { "Reduced", "Enabled" };
        for (int v = 0; v < 2; ++v)
        {
            String text (names[v]);
            if (v == stored && stored != mGPUAcceleration)
                text << " (Reopen to Update)";
            // Reduced can be chosen on any system; Enabled is greyed out where full acceleration
            // is not supported. A stored Enabled keeps its tick even then.
            sub.addItem (menuItemId (28, v), text, v == 0 || supportsFullGPUAcceleration(), v == stored);
        }
        menu.addSubMenu (displayName (prefs, P::GPUAcceleration), sub);
    }

    {
        const int stored = prefs.uiScale.value;
        PopupMenu sub;
        bool anyTicked = false;
        for (size_t i = 0; i < std::size (windowSizes); ++i)
        {
            const bool ticked = stored == windowSizes[i];
            anyTicked = anyTicked || ticked;
            sub.addItem (menuItemId (18 + int (i), 0), valueName (prefs, P::UIScale, windowSizes[i]), true, ticked);
        }
        // A scale between the fixed sizes, say 110, matches none of the rows above. It gets a
        // ticked row of its own that is disabled, so it shows the current size and cannot be
        // chosen.
        if (! anyTicked)
        {
            sub.addSeparator();
            sub.addItem (-1, valueName (prefs, P::UIScale, stored), false, true);
        }
        menu.addSubMenu (displayName (prefs, P::UIScale), sub);
    }

    // Has to come last, once the whole menu is filled, since the order follows the displayed names
    // and an item added later would stay at the end.
    sortMenuItems (menu);
    return menu;
}

// Sorts the top level only: the iterator does not enter submenus, so their rows keep the order in
// which they were added. The natural comparison ignores case and reads digits as numbers, which
// puts Size 2 before Size 10. Separators and headers would be sorted like other items, so pass
// only menus without them.
void TKVAudioProcessorEditor::sortMenuItems (PopupMenu& menu)
{
    std::vector<PopupMenu::Item> items;
    for (PopupMenu::MenuItemIterator it (menu, false); it.next();)
        items.push_back (it.getItem());
    std::sort (items.begin(), items.end(), [] (const PopupMenu::Item& a, const PopupMenu::Item& b) {
        return a.text.compareNatural (b.text, false) < 0;
    });
    PopupMenu sorted;
    for (auto& item : items)
        sorted.addItem (std::move (item));
    menu = std::move (sorted);
}

// Besides being shown, this menu is the list that the SetLanguage action checks against, so an
// entry added to productLanguages can be both offered and accepted.
PopupMenu TKVAudioProcessorEditor::buildLanguageMenu()
{
    QMR_CHECK_MESSAGE_THREAD();
    PopupMenu menu;
    const auto current = getLanguage();
    for (auto language : productLanguages)
        menu.addItem (menuItemId (23, int (language)), String::fromUTF8 (TKVLanguage::getNativeName (language).c_str()),
                      true, language == current);
    return menu;
}

PopupMenu TKVAudioProcessorEditor::buildDiagnosticsMenu()
{
    QMR_CHECK_MESSAGE_THREAD();
    // The menu may outlive the editor: a click after the host closed it copies nothing.
    Component::SafePointer<TKVAudioProcessorEditor> safe (this);
    // The panel gets the brief facts and the shared usage objects, while its copy callback
    // collects the full facts again when it is used.
    auto panel = TKVDiagnostic::getPopupMenu (getDiagnosticInfo (true), mCPUUsage[0], mCPUUsage[1], getLookAndFeel(),
                                              [safe] {
                                                  if (auto* editor = safe.getComponent())
                                                      editor->copyDiagnosticsToClipboard();
                                              });
    PopupMenu menu;
    menu.addCustomItem (menuItemId (26, 0), std::move (panel));
    return menu;
}

std::map<std::string, String> TKVAudioProcessorEditor::getDiagnosticInfo (bool brief)
{
    // The sources hold pointers to the editor's own members, so they are meant for the collect
    // call below and must not be kept beyond it.
    TKVDiagnosticInfo::Sources sources;
    sources.wrapperType = mProcessor->wrapperType;
    // Until audio parameters have been recorded, the pointer is left at its default instead of
    // aimed at values that were never set.
    if (mLastAudioParams.set)
        sources.audio = &mLastAudioParams.params;
    sources.displayScale = TKVHelpers::getDisplayScale (this);
    sources.hostScale = mHostScaleFactor.load();
    if (mPresetController != nullptr)
        sources.presets = &mPresetController->getPresets();
    sources.prefs = &mPrefs;
    // The system facts and the settings address are gathered only for the full report, so opening
    // the menu does without that work.
    if (! brief)
    {
        sources.system = TKVDiagnosticInfo::System::fromJuce();
        sources.settingsUrl = TKVSettingsUrl::makeSettingsUrl (TKVSettingsUrl::currentValues (*mProcessor).data());
    }
    return TKVDiagnosticInfo::collect (sources, brief);
}

// Builds the full report at the moment of copying, so it can hold newer values than the brief ones
// the panel was opened with.
void TKVAudioProcessorEditor::copyDiagnosticsToClipboard()
{
    QMR_CHECK_MESSAGE_THREAD();
    const auto facts = getDiagnosticInfo (false);
    const auto audio = mCPUUsage[0];
    const auto render = mCPUUsage[1];
    TKVClipboard::copy (TKVDiagnostic::toPlainText (TKVDiagnostic::makeTextRuns (facts, audio, render, false)));
}

} // namespace juce
