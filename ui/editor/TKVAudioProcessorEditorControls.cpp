/*
 * Switches the editor between its modal panels, builds the parameter controls, and spreads a
 * changed parameter value over the interface. setModal is the hub for panels: it builds the
 * requested one and, when asked, stacks the covered state and settings so that popModal can bring
 * them back. createControls fills mControls in parameter order, and updateControl and its helpers
 * then use a parameter index as a position in that list, so the controls must exist before values
 * arrive. updateControl hands a normalised value on to the control, the sketch, the HUD, the
 * dependent controls and the preset state. installHooks registers the functions through which
 * TKVAudioProcessor creates an editor and feeds it tempo and sketch events.
 */
#include "ui/editor/TKVAudioProcessorEditor.h"

#include "ui/editor/TKVPresetModal.h"
#include "ui/editor/TKVSettingsUrl.h"
#include "ui/editor/TKVTaskButtons.h"
#include "ui/toolkit/controls/TKVBlankControl.h"
#include "ui/toolkit/controls/TKVIndexedControl.h"
#include "ui/toolkit/controls/TKVNumberControl.h"
#include "ui/toolkit/controls/TKVRangeControl.h"
#include "ui/toolkit/controls/TKVSketchControl.h"
#include "ui/toolkit/controls/TKVSlider.h"
#include "ui/toolkit/controls/TKVToggle.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace juce
{

//==============================================================================
// Modal state

namespace
{
bool sameSettings (const TKVModalViewer::ModalSettings& a, const TKVModalViewer::ModalSettings& b)
{
    // The sizes are compared first because this form of std::equal takes no end for the second
    // range and would read past it if b were shorter. The pairs are then matched position by
    // position.
    return a.settings.size() == b.settings.size()
        && std::equal (a.settings.begin(), a.settings.end(), b.settings.begin(),
                       [] (const auto& x, const auto& y) { return x.first == y.first && x.second == y.second; })
        && a.dismissable == b.dismissable;
}
} // namespace

// Shows the panel for state. With push, the state and settings being left go on mModalStack for
// popModal; without it they are forgotten. Asking for the state and settings already in place does
// nothing, so a repeated request neither rebuilds the panel nor stacks a duplicate entry.
void TKVAudioProcessorEditor::setModal (TKVModalState state, bool push, const TKVModalViewer::ModalSettings& settings)
{
    QMR_CHECK_MESSAGE_THREAD();
    if (int32_t (state) == mModalState.load() && sameSettings (settings, mModalSettings))
        return;

    // A dialog covered by another comes back as it was left.
    TKVModalViewer::ModalSettings covered = mModalSettings;
    // This has to be read before the switch below, which replaces the viewer's content. The
    // request is taken from the live dialog because mModalSettings only holds what the dialog was
    // opened with.
    if (push && mModalState.load() == presetDialogModal)
        if (const auto shown = std::dynamic_pointer_cast<TKVPresetModal> (mModalViewer->getContent()))
            covered = shown->getRequestAsShown();

    switch (state)
    {
        case noModal:
            mPresetView->setVisible (false);
            closeModalContent();
            if (mMainToolbar->hasButton (presetsButton))
                mMainToolbar->getButton (presetsButton).setState (0, false);
            break;
        case presetBrowserModal:
            // Closing comes first because closeModalContent clears the MIDI learn highlight on
            // every control; in the other order the main area's highlights set below would be lost
            // at once.
            closeModalContent();
            mPresetView->setVisible (true);
            for (auto& control : mControls)
                if (control->description.container == TKVContainer::mainArea)
                    control->setMidiLearnHighlight (true);
            break;
        case presetDialogModal:
        {
            mPresetView->setVisible (false);
            // The values are fetched once and used for both the link and the dialog, so the two
            // describe the same settings.
            const auto values = TKVSettingsUrl::currentValues (*mProcessor);
            const String link = TKVSettingsUrl::makeSettingsUrl (values.data());
            auto dialog = createPresetModal (mPresetController, values, link, settings, mContent.getWidth());
            if (dialog != nullptr)
            {
                dialog->closeRequested.connect (this, &TKVAudioProcessorEditor::closeDialogLater);
                dialog->dialogRequested.connect (this, &TKVAudioProcessorEditor::requestDialog);
                showModalContent (dialog, 0.925f, settings);
            }
            else
            {
                closeModalContent();
            }
            break;
        }
    }

    // mModalState still holds the state being left here, which is what the stack must record; it
    // is overwritten only after this step.
    if (push)
        mModalStack.push_back ({ mModalState.load(), std::move (covered) });
    mModalState.store (int32_t (state));
    mModalSettings = settings;
}

// Goes back one level. An empty stack means that nothing was covered, so the editor returns to
// noModal. The restored state is set without push, otherwise going back would stack the panel just
// closed.
void TKVAudioProcessorEditor::popModal()
{
    if (mModalStack.empty())
    {
        setModal (noModal, false, {});
        return;
    }
    // The entry is copied out before pop_back destroys it, since setModal receives its settings by
    // reference.
    const ModalEntry entry = mModalStack.back();
    mModalStack.pop_back();
    setModal (TKVModalState (entry.state), false, entry.settings);
}

// Closes count levels at once. With noModal and then the browser on the stack below an open
// dialog, a count of 2 drops the browser entry and shows noModal, while a count of 1 shows the
// browser. A count of 0 does nothing.
void TKVAudioProcessorEditor::popModal (unsigned count)
{
    QMR_CHECK_MESSAGE_THREAD();
    // The levels in between are dropped unshown: only the last one is built.
    for (; count > 1 && ! mModalStack.empty(); --count)
        mModalStack.pop_back();
    // Normally runs once. If the stack ran out early, count may still be above 1; the first
    // popModal then sets noModal and the further ones return early in setModal, as nothing
    // changes.
    for (; count > 0; --count)
        popModal();
}

void TKVAudioProcessorEditor::requestDialog (const TKVModalViewer::ModalSettings& settings)
{
    QMR_CHECK_MESSAGE_THREAD();
    setModal (presetDialogModal, true, settings);
}

// Queues the closing of count levels instead of doing it during the dialog's signal. The request
// is tied to the dialog that is shown now.
void TKVAudioProcessorEditor::closeDialogLater (unsigned count)
{
    QMR_CHECK_MESSAGE_THREAD();
    // The dialog is still inside its own emission; it must outlive it.
    std::weak_ptr<Component> dialog = mModalViewer->getContent();
    // The callback may run after the editor is gone, hence the SafePointer. The weak pointer does
    // not keep the dialog alive, and comparing it with the current content drops the request if
    // another panel has taken its place, so a second queued close cannot pop a level too many.
    MessageManager::callAsync ([editor = Component::SafePointer<TKVAudioProcessorEditor> (this), dialog, count] {
        if (editor == nullptr)
            return;
        // Holding the shared pointer until the callback ends keeps the dialog alive while popModal
        // replaces it.
        const auto shown = dialog.lock();
        if (shown != nullptr && shown == editor->mModalViewer->getContent())
            editor->popModal (count);
    });
}

// Hides the viewer, releases its content and clears the highlight on all controls. It leaves
// mModalState and the stack alone; those belong to setModal and popModal.
void TKVAudioProcessorEditor::closeModalContent()
{
    QMR_CHECK_MESSAGE_THREAD();
    // Before hiding, so that the focus leaving the panel may come to the editor as before.
    mModalShown = false;
    mModalFocus = nullptr;
    updateWantsKeyboardFocus();
    mModalViewer->setVisible (false);
    mModalViewer->open.store (false);
    mModalViewer->closeContent();
    for (auto& control : mControls)
        control->setMidiLearnHighlight (false);
}

// Puts content into the viewer in place of what it held, sizes the viewer to the editor's current
// base width and moves the keyboard focus into it. All controls are highlighted for MIDI learn
// until closeModalContent.
void TKVAudioProcessorEditor::showModalContent (std::shared_ptr<Component> content, float sizeFactor,
                                                TKVModalViewer::ModalSettings settings)
{
    QMR_CHECK_MESSAGE_THREAD();
    mModalViewer->closeContent();
    mModalViewer->getPainter()->sizeFactor.store (sizeFactor);
    mModalViewer->markDirty();
    mModalViewer->setModalSettings (settings);
    mModalViewer->showContent (std::move (content));
    const int width = mAdvancedPaneOpen ? baseWidthOpen : baseWidthClosed;
    mModalViewer->setBounds (0, 0, width, baseHeight);
    // The button is 28 wide and starts 32 from the right edge, which leaves a margin of 4 on the
    // right to match the 4 at the top.
    mModalViewer->getDismissButton().setBounds (width - 32, 4, 28, 28);
    mModalViewer->setVisible (true);
    mModalViewer->open.store (true);
    mModalShown = true;
    // Forgets the focus remembered from an earlier panel, so that modalFocusEntry picks the new
    // content's default component. The viewer must already be visible and mModalShown set, or
    // modalFocusEntry would return null.
    mModalFocus = nullptr;
    updateWantsKeyboardFocus();
    // The panel's first focus entry takes the keys, so that typing and Tab stay inside it.
    if (auto* entry = modalFocusEntry())
        entry->grabKeyboardFocus();
    for (auto& control : mControls)
        control->setMidiLearnHighlight (true);
}

// Finds the component that should take the keys while a panel is open, or null if none is showing.
// It tries the last focused component, then the content's default one, and falls back to the
// viewer itself.
Component* TKVAudioProcessorEditor::modalFocusEntry() const
{
    if (! mModalShown || ! mModalViewer->isShowing())
        return nullptr;
    const auto& shown = mModalViewer->getContent();
    if (shown == nullptr)
        return mModalViewer.get();
    // The remembered component counts only if it still sits inside the current content, is showing
    // and accepts focus; a control that was hidden or moved elsewhere in the meantime is passed
    // over.
    if (auto* last = mModalFocus.getComponent();
        last != nullptr && shown->isParentOf (last) && last->isShowing() && last->getWantsKeyboardFocus())
        return last;
    if (const auto traverser = shown->createKeyboardFocusTraverser())
        if (auto* first = traverser->getDefaultComponent (shown.get()); first != nullptr && first->isShowing())
            return first;
    return mModalViewer.get();
}

//==============================================================================
// Controls, HUD and preset view

HUDLayout TKVAudioProcessorEditor::productHUDLayout()
{
    return ::hudLayout;
}

namespace
{
AudioProcessorEditor* createProductEditor (TKVAudioProcessor& processor)
{
    return new TKVAudioProcessorEditor (processor);
}
} // namespace

void TKVAudioProcessorEditor::installHooks()
{
    // The initialiser of a function-local static runs once per process, so each editor may call
    // installHooks without registering the hooks again. The lambdas capture nothing and receive
    // the editor as an argument, so one set serves all instances.
    static const bool installed = [] {
        auto& hooks = TKVAudioProcessor::editorHooks();
        hooks.create = &createProductEditor;
        hooks.tempo = [] (TKVAudioProcessorEditor* editor, double, double tempo) { editor->feedTempo (tempo); };
        hooks.sketchTransport = [] (TKVAudioProcessorEditor* editor, double ppq, double tempo) {
            editor->mSketch.transport.update (ppq, tempo);
        };
        hooks.sketchRedraw = [] (TKVAudioProcessorEditor* editor) {
            if (auto* sketch = editor->mSketch.getSketch())
                sketch->fullRefresh = true;
        };
        hooks.sketchReset = [] (TKVAudioProcessorEditor* editor) {
            if (auto* sketch = editor->mSketch.getSketch())
            {
                // Resetting comes before applyAllSettings, so that the settings are applied to the
                // fresh elements and not wiped by the reset.
                sketch->resetElements();
                editor->mSketch.applyAllSettings();
            }
        };
        return true;
    }();
    ignoreUnused (installed);
}

// Makes one entry in mControls for each parameter it handles, then adds the components to their
// containers by ascending focus position and applies the user preferences. A missing parameter
// throws, either from at() or from the null check in parameterAt.
void TKVAudioProcessorEditor::createControls()
{
    QMR_CHECK_MESSAGE_THREAD();
    // The map sorts by focus position, which need not follow parameter order. Positions must be
    // distinct: a second component with the same position replaces the first, which would then not
    // be placed.
    std::map<int32_t, std::shared_ptr<Component>> byFocus;
    auto parameterAt = [this] (uint32_t i) -> TKVAudioParameter& {
        auto* p = mProcessor->mParameters.at (i);
        if (p == nullptr)
            throw std::logic_error ("TKVAudioProcessorEditor: a parameter is missing");
        return *p;
    };
    auto connect = [this] (TKVControl& c) {
        c.popupSignal.connect (this, &TKVAudioProcessorEditor::setMenuOpen);
        c.abSignal.connect (this, &TKVAudioProcessorEditor::handleABAction);
    };

    for (uint32_t w = 0; w < uint32_t (TKVAudioProcessor::numParameters); ++w)
    {
        const TKVControlDescription row = TKVControlDescription::forIndex (w);
        TKVAudioParameter& parameter = parameterAt (w);
        std::shared_ptr<TKVControl> control;
        using Kind = TKVControlKind;
        switch (row.controlKind)
        {
            case Kind::slider:
                // A range takes this parameter and the one right after it, so the next index must
                // exist. With w at 4 it uses 4 and 5, and the extra increment below makes the loop
                // go on at 6.
                if (row.rangePartner >= 0 && w + 1 < uint32_t (TKVAudioProcessor::numParameters))
                {
                    auto range = std::make_shared<TKVRangeControl> (parameter, w, parameterAt (w + 1), w + 1);
                    range->setBounds (row.bounds.toType<int>());
                    for (TKVSlider* s : { &range->getLower(), &range->getUpper() })
                    {
                        connect (*s);
                        // This shared pointer points at one slider but shares ownership of the
                        // whole range, so either entry keeps the range alive. Pushing both sliders
                        // keeps positions in mControls equal to parameter indices.
                        mControls.push_back (std::shared_ptr<TKVControl> (range, s));
                    }
                    byFocus[row.row.focusPosition] = range;
                    ++w;
                    // Skips the common tail below, as the range has already set its bounds,
                    // connected its sliders and registered itself.
                    continue;
                }
                control = std::make_shared<TKVSlider> (parameter, w, 0, row.thumbThickness);
                break;
            case Kind::onOffList:
            case Kind::stepList:
            case Kind::arrowList:
            case Kind::list: control = std::make_shared<TKVIndexedControl> (parameter, w); break;
            case Kind::number: control = std::make_shared<TKVNumberControl> (parameter, w); break;
            case Kind::iconToggle:
            case Kind::boxToggle: control = std::make_shared<TKVToggle> (parameter, w, row.toggleBoxes); break;
            case Kind::blank: control = std::make_shared<TKVBlankControl> (parameter, w); break;
            case Kind::sketch:
                control = std::make_shared<TKVSketchControl> (parameter, w, &mSketch);
                mSketch.sketchControls.push_back (control);
                break;
            default: continue;
        }
        // These bounds are relative to the editor; placeControl later turns them into positions
        // within the container.
        control->setBounds (row.bounds.toType<int>());
        connect (*control);
        mControls.push_back (control);
        byFocus[row.row.focusPosition] = control;
    }

    for (auto& [position, component] : byFocus)
        placeControl (component);

    const int keyEntry = int (mPrefs.doubleClickKeyEntry.value);
    const bool coarse = mPrefs.granularity.value == TKVUserPrefs::Granularity::Coarse;
    for (auto& control : mControls)
    {
        control->keyboardFocusMode = keyEntry;
        control->setMouseClickGrabsKeyboardFocus (keyEntry != 1);
        control->coarseGranularity = coarse ? 1 : 0;
    }
    applyScrollingPreference();

    applyDisplaySettings();
}

// Moves a component into the container named by its description and keeps its place on screen. A
// range is judged by its lower slider's description. Components that are neither a control nor a
// range, or whose container is not listed here, stay unplaced.
void TKVAudioProcessorEditor::placeControl (std::shared_ptr<Component> component)
{
    const TKVControl* control = dynamic_cast<TKVControl*> (component.get());
    if (auto* range = dynamic_cast<TKVRangeControl*> (component.get()))
        control = &range->getLower();
    if (control == nullptr)
        return;

    TKVMetaComponent* container = nullptr;
    switch (control->description.container)
    {
        case TKVContainer::mainArea: container = &mMainArea; break;
        case TKVContainer::sideStrip: container = &mSideStrip; break;
        case TKVContainer::advancedPane:
        case TKVContainer::advancedPaneToo: container = &mAdvancedPane; break;
        default: return;
    }
    // The container's position within the editor: its own and its parents'.
    Point<int> origin;
    // Adds up the offsets from the container up to the editor. For a container at (200, 100)
    // directly in the editor, a control laid out at (300, 120) ends up at (100, 20). The
    // containers must therefore be positioned before this runs.
    for (Component* c = container; c != nullptr && c != this; c = c->getParentComponent())
        origin += c->getPosition();
    component->setTopLeftPosition (component->getPosition() - origin);
    container->addChild (std::move (component), true);
}

// Brings everything that shows parameter index in line with value, which is normalised to 0..1. An
// index without a control is ignored. Only the control's own repaint and animation depend on an
// actual change; the sketch, HUD, visibility, links and preset state are updated on each call, so
// calling again with the same value refreshes them.
void TKVAudioProcessorEditor::updateControl (int index, float value, float previous)
{
    QMR_CHECK_MESSAGE_THREAD();
    if (index < 0 || size_t (index) >= mControls.size() || mControls[size_t (index)] == nullptr)
        return;
    TKVControl& control = *mControls[size_t (index)];

    bool changed = false;
    if (value != control.value.load())
    {
        changed = true;
        control.value.store (value);
        control.getPainter()->writeData()->value = value;
        triggerAnimation (control.getPainter()->animations, TKVControl::valueAnimation);
        control.valueChanged();
        control.markDirty();
        control.textDirty.store (true);
    }

    mSketch.writeParameterPair (index, value, previous);

    if (mHUD != nullptr)
    {
        const auto& rows = mHUD->getLayout().buttons;
        for (size_t r = 0; r < rows.size(); ++r)
        {
            if (rows[r].parameterIndex != index)
                continue;
            float real = convertFrom0to1AndSnap (uint32_t (index), value);
            unsigned state = 0;
            // A remembering button works as a switch: it shows state 1 when the value equals its
            // second item, and otherwise shows state 0 and stores the value. If the second item is
            // 0, a value of 3 is remembered with state 0, and a later 0 gives state 1 without
            // overwriting the 3.
            if (rows[r].remember)
            {
                if (rows[r].items.size() > 1 && real == rows[r].items[1].value)
                    state = 1;
                else
                    mHUD->setRememberedValue (r, real);
            }
            else
            {
                // Here the converted value is itself the state number: 2 gives state 2, and
                // negative values are held at 0 so that the unsigned cast cannot wrap.
                state = unsigned (std::max (0, int (real)));
            }
            mHUD->getButtons()[r]->setState (state, false);
            mHUD->updateTooltip (int (state), int (r));
            break;
        }
    }

    updateValueVisibility (index, value);
    updateLinkedStates (index, value);
    mPresetController->updateModifiedState (QMRChecked<unsigned int> (unsigned (index)), QMRChecked<float> (value));

    // Points the user to a change they cannot see: the button pulses only while the advanced pane
    // is closed and the changed control lives in it.
    if (! mAdvancedPaneOpen && changed && control.description.inAdvancedPane() && mTaskButtons != nullptr
        && mTaskButtons->hasButton (advancedControlsButton))
        mTaskButtons->getButton (advancedControlsButton).triggerPulse();
}

// Shows and hides other controls according to this parameter's converted value n, which picks
// entry n of both lists. Nothing happens if either list is empty or has no entry n. The caller
// must have checked index, as updateControl does.
void TKVAudioProcessorEditor::updateValueVisibility (int index, float value)
{
    const auto& row = mControls[size_t (index)]->description;
    if (row.showLists.empty() || row.hideLists.empty())
        return;
    const int n = int (convertFrom0to1AndSnap (uint32_t (index), value));
    if (n < 0 || size_t (n) >= row.showLists.size() || size_t (n) >= row.hideLists.size())
        return;
    auto setShown = [this] (const std::vector<int32_t>& list, bool shown) {
        for (const int32_t i : list)
            if (i >= 0 && size_t (i) < mControls.size())
                mControls[size_t (i)]->setVisible (shown);
    };
    // Hiding runs before showing, so a control named in both lists ends up visible.
    setShown (row.hideLists[size_t (n)], false);
    setShown (row.showLists[size_t (n)], true);
}

// Recomputes which controls are inactive and which sketch elements are highlighted because of
// parameter index. As in updateValueVisibility, index must be valid.
void TKVAudioProcessorEditor::updateLinkedStates (int index, float value)
{
    const auto& row = mControls[size_t (index)]->description;
    const auto entryFor = [&] (const std::map<float, std::vector<int32_t>>& table) -> const std::vector<int32_t>* {
        // The lookup needs an exact float match, so table keys must equal the snapped values. A
        // value without a key gives null, which counts as an empty list: no target is deactivated
        // or highlighted.
        const auto it = table.find (convertFrom0to1AndSnap (uint32_t (index), value));
        return it != table.end() ? &it->second : nullptr;
    };
    const auto lists = [] (const std::vector<int32_t>* entry, int32_t i) {
        return entry != nullptr && std::find (entry->begin(), entry->end(), i) != entry->end();
    };

    if (! row.deactivationTable.empty())
    {
        const auto* entry = entryFor (row.deactivationTable);
        for (const int32_t t : row.deactivationTargets)
        {
            if (t < 0 || size_t (t) >= mControls.size())
                continue;
            const bool deactivate = lists (entry, t);
            // Each target keeps a separate flag per source parameter, so one source letting go
            // does not cancel another's hold. exchange returns the old flag, so the target is
            // updated only when this source's flag flips.
            if (mControls[size_t (t)]->deactivatedBy[size_t (index)].exchange (deactivate) != deactivate)
                mControls[size_t (t)]->updateInactiveState();
        }
    }

    // Goes through the links of all controls, not only those of index, because the deactivation
    // step above may have touched other controls. It must therefore come after that step.
    for (size_t i = 0; i < mControls.size(); ++i)
        for (const uint32_t b : mControls[i]->description.linkedIndices)
        {
            if (b >= mControls.size() || mControls[b]->description.inactiveThroughLinks != 1)
                continue;
            auto& links = mControls[b]->linkedParameters;
            const auto it = links.find (uint32_t (i));
            if (it == links.end())
                continue;
            const bool active = ! mControls[i]->inactive.load();
            if (it->second.exchange (active) != active)
                mControls[b]->updateInactiveState();
        }

    if (! row.highlightTable.empty())
    {
        const auto* entry = entryFor (row.highlightTable);
        // Works on its own copy of the staged map, which is published as a whole and only if an
        // entry changed. Each element records its sources by parameter index, so several
        // parameters can highlight the same element independently. A source seen for the first
        // time counts as a change even when it is false.
        TKVSketchPublic::Highlights map = mSketch.highlightMaps.staging();
        bool changed = false;
        for (const int32_t e : row.highlightTargets)
        {
            const bool highlighted = lists (entry, e);
            auto& sources = map[e];
            const auto it = sources.find (index);
            if (it == sources.end() || it->second != highlighted)
            {
                sources[index] = highlighted;
                changed = true;
            }
        }
        if (changed)
            mSketch.publishHighlights (std::move (map));
    }
}

// Refreshes the enabled and visible state of each control and collects the indices of hidden
// parameters. The layers and the layout are updated only when that set differs from the last one.
void TKVAudioProcessorEditor::refreshAvailability()
{
    QMR_CHECK_MESSAGE_THREAD();
    std::set<unsigned> hidden;
    for (auto& control : mControls)
    {
        control->refreshEnabled();
        control->setVisible (control->visibleSetting);
        if (control->parameter->mHidden.load())
            hidden.insert (control->index);
    }
    if (hidden == mHiddenParameters)
        return;
    mHiddenParameters = hidden;
    mMainLayer.setHiddenParameters (hidden);
    mAdvancedLayer.setHiddenParameters (hidden);
    layoutContentChanged();
}

void TKVAudioProcessorEditor::setParameterFromHUD (int index, float value)
{
    QMR_CHECK_MESSAGE_THREAD();
    if (index < 0 || index >= TKVAudioProcessor::numParameters)
        return;
    if (auto* p = mProcessor->mParameters[size_t (index)])
    {
        // In JUCE setValue does not tell the parameter's listeners by itself, so the second call
        // is needed for the change to reach them. The value is the normalised one.
        p->setValue (value);
        p->sendValueChangedMessageToListeners (value);
    }
}

void TKVAudioProcessorEditor::setMenuOpen (bool open)
{
    // While the editor's own menu is open, a control closing its popup must not clear the flag.
    menuOpen = open || mEditorMenuOpen;
}

//==============================================================================
void TKVAudioProcessorEditor::feedTempo (double tempo) noexcept
{
    QMR_CHECK_MESSAGE_THREAD();
    if (mTempo.first)
    {
        // The first tempo has nothing to be compared with, so previous is set to the same value
        // and neither direction flag is raised.
        mTempo.tempo = mTempo.previous = tempo;
        mTempo.first = false;
        mTempo.changed = true;
        return;
    }
    if (tempo == mTempo.tempo)
        return;
    // previous keeps the last differing tempo, since repeats return above. Feeding 120, 120, 125
    // leaves previous at 120 and raises increased; going on to 110 sets previous to 125 and raises
    // decreased.
    mTempo.previous = mTempo.tempo;
    mTempo.tempo = tempo;
    (tempo > mTempo.previous ? mTempo.increased : mTempo.decreased) = true;
    mTempo.changed = true;
}

void TKVAudioProcessorEditor::copyMidiMap()
{
    mMidiMap = mProcessor->mPluginState.getMidiMap();
}

} // namespace juce
