// The editor's controls, HUD and modal panels against a real processor: controls built from the
// product table into their containers, the update cascade from a parameter value into the
// control, the sketch, the HUD, linked controls and the preset's modified state, the modal
// stack with the browser and the preset dialogs.
#include "EditorTestSupport.h"

#include "product/range/TKVParameterRange.h"
#include "ui/editor/TKVPresetModal.h"
#include "ui/toolkit/controls/TKVIndexedControl.h"
#include "ui/toolkit/controls/TKVNumberControl.h"
#include "ui/toolkit/controls/TKVSlider.h"
#include "ui/toolkit/controls/TKVToggle.h"
#include "ui/toolkit/widgets/TKVTextButtonRow.h"
#include "support/TreePaths.h"

#include <gtest/gtest.h>

#include <typeinfo>

using juce::TKVAudioProcessorEditor;
using juce::TKVControl;
using Modal = juce::TKVAudioProcessorEditor::TKVModalState;

namespace
{
// Holds the processor for each test, while the editors opened on it belong to the test body. An
// editor kept in a local variable is therefore destroyed before the processor it refers to. The
// switch behind `attachesGL()` is shared by all editors, so its value is saved, turned off for the
// test and put back afterwards.
class EditorControls : public editortest::EditorTest
{
protected:
    // The base set-up runs first and the switch is saved before it is overwritten. A test may call
    // `open()` only after this, since the switch has to be off by the time an editor is
    // constructed.
    void SetUp() override
    {
        editortest::EditorTest::SetUp();
        savedAttach = TKVAudioProcessorEditor::attachesGL().load();
        TKVAudioProcessorEditor::attachesGL().store (false);
    }
    // Puts back the value that was found rather than a plain `true`, so a run that began with the
    // switch off stays that way. The order mirrors `SetUp`, with the base class last.
    void TearDown() override
    {
        TKVAudioProcessorEditor::attachesGL().store (savedAttach);
        editortest::EditorTest::TearDown();
    }

    std::unique_ptr<TKVAudioProcessorEditor> open() { return std::make_unique<TKVAudioProcessorEditor> (processor); }

    // Turns a real value such as "mode 2" into the 0 to 1 scale that `updateControl` and the
    // parameters work in, using the range of the parameter at that index.
    static float normalised (int index, float real) { return ::convertTo0to1 (uint32_t (index), real); }
    // Runs the message loop for the given time. Anything the editor defers, such as closing a
    // dialog, happens only while a test pumps.
    static void pump (int ms) { qmrtest::GLTestWindow::pump (ms); }

    // The factory presets of the product, selected with their values applied.
    void loadFactoryPreset (unsigned index)
    {
        const juce::File folder = store.getChildFile ("factory");
        folder.createDirectory();
        // A failed fatal assertion in a helper leaves the helper alone: the calling test carries
        // on, without the preset it asked for.
        ASSERT_TRUE (juce::File (QMR_FACTORY_PRESETS).copyFileTo (folder.getChildFile ("TKPresets.json")));
        auto& controller = *processor.mPresetController;
        // The providers outlive this call, so `folder` is captured by value; a reference to the
        // local would dangle. They are set before the preset files are initialised, which needs to
        // know the folders.
        controller.setFolderProviders ([this] { return store.getChildFile ("documents").getFullPathName(); },
                                       [folder] { return folder.getFullPathName(); });
        controller.initialisePresetFiles();
        ASSERT_GT (controller.getPresets().size(), size_t (index));
        // Selected already as the default: its values still go in.
        if (! controller.loadPreset (index, 0, true))
            controller.applyPresetValues (index);
        // The fallback 99 stands in for "no preset selected", so an empty result fails the
        // comparison for the small indices used here.
        ASSERT_EQ (controller.getCurrentIndex().getOr (99u), index);
        // A newly opened editor finds its preset through this recorded uuid. Without it the
        // preset's values would be applied, but the editor could not tell which preset they belong
        // to.
        processor.mPluginState.setLastPresetRecorded (controller.getPresets()[index].uuid);
    }

    proctest::ProductProcessor processor;
    bool savedAttach = true;
};

// Child order of the side strip, which runs against the table: the strip's controls have table
// indices 0, 7 and 8, and they are expected here as 8, 7, 0.
const char* const sideStripOrder[] = { "Speed Limit", "VU Meter Mode", "Master On/Off" };
} // namespace

// Checks each of the twelve controls against a hand-written row for class and container, then the
// order of children inside the side strip and inside the content. A parameter added to, removed
// from or moved within the product table needs the same change in `rows`.
TEST_F (EditorControls, OneControlPerParameterOfTheTablesClassInItsContainer)
{
    auto editor = open();
    ASSERT_EQ (controlsOf (*editor).size(), 12u);

    struct Row
    {
        // A reference, because `std::type_info` cannot be copied.
        const std::type_info& type;
        juce::Component* container;
    };
    juce::Component* main = &editor->mMainArea;
    juce::Component* side = &editor->mSideStrip;
    juce::Component* pane = &advancedPaneOf (*editor);
    const Row rows[12] = {
        { typeid (juce::TKVIndexedControl), side }, { typeid (juce::TKVSlider), main },
        { typeid (juce::TKVSlider), main },         { typeid (juce::TKVSlider), main },
        { typeid (juce::TKVSlider), main },         { typeid (juce::TKVSlider), main },
        { typeid (juce::TKVSlider), main },         { typeid (juce::TKVIndexedControl), side },
        { typeid (juce::TKVNumberControl), side },  { typeid (juce::TKVToggle), pane },
        { typeid (juce::TKVNumberControl), pane },  { typeid (juce::TKVNumberControl), pane },
    };
    for (size_t i = 0; i < 12; ++i)
    {
        SCOPED_TRACE (i);
        TKVControl& c = controlAt (*editor, i);
        // `typeid` on the reference gives the exact dynamic class, so a control of a derived class
        // would fail here where a `dynamic_cast` would let it through.
        EXPECT_EQ (typeid (c), rows[i].type);
        EXPECT_EQ (c.index, i);
        EXPECT_EQ (c.parameter, processor.mParameters[i]);
        EXPECT_EQ (c.getParentComponent(), rows[i].container);
        EXPECT_TRUE (c.isVisible());
        // Editor coordinates less the container's corner.
        const auto design = c.description.bounds.toType<int>();
        EXPECT_EQ (c.getBounds(), design - rows[i].container->getPosition());
    }

    // Each container holds its controls in focus order.
    ASSERT_EQ (editor->mSideStrip.getNumChildComponents(), 3);
    // The cast to a reference throws when a child is not a control, which fails the test instead
    // of reading through a null pointer.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ (dynamic_cast<TKVControl&> (*editor->mSideStrip.getChildComponent (k)).description.name,
                   sideStripOrder[k]);
    // The loop above compares the bounds with the table's own description and would agree with a
    // wrong table. These two literal rectangles, one in the side strip and one in the pane, tie
    // the result to fixed numbers.
    EXPECT_EQ (controlAt (*editor, 8).getBounds(), juce::Rectangle<int> (9, 197, 44, 22));
    EXPECT_EQ (controlAt (*editor, 10).getBounds(), juce::Rectangle<int> (58, 460, 42, 21));

    // The children of the content in stacking order.
    std::vector<juce::Component*> expected {
        &sketchOf (*editor),        &advancedPaneOf (*editor),      &editor->mMainArea,      &editor->mSideStrip,
        &hudOf (*editor),           &bannerToolbarOf (*editor),     &presetViewOf (*editor), &mainToolbarOf (*editor),
        editor->mTaskButtons.get(), editor->mFocusRingParent.get(), &modalViewerOf (*editor)
    };
    // The count is asserted first so that the indices below stay in range. JUCE paints child 0
    // first, so the sketch lies at the back and the modal viewer covers everything else.
    ASSERT_EQ (contentOf (*editor).getNumChildComponents(), int (expected.size()));
    for (size_t k = 0; k < expected.size(); ++k)
        EXPECT_EQ (contentOf (*editor).getChildComponent (int (k)), expected[k]) << k;
    EXPECT_FALSE (presetViewOf (*editor).isVisible());
    EXPECT_FALSE (presetViewOf (*editor).getWantsKeyboardFocus());
    EXPECT_EQ (presetViewOf (*editor).getBounds(), juce::Rectangle<int> (0, 0, 430, 430));
    EXPECT_EQ (hudOf (*editor).getBounds(), TKVAudioProcessorEditor::productHUDLayout().bounds.toType<int>());
    EXPECT_EQ (editor->getParentComponent(), nullptr);
    EXPECT_EQ (contentOf (*editor).getParentComponent(), editor.get());
}

TEST_F (EditorControls, PreferencesReachEveryControl)
{
    struct Case
    {
        int doubleClick, scrolling, tooltips, granularity;
    };
    // The two cases are opposites, so each preference is seen at both 0 and 1. The preferences are
    // written before `open()`, and each pass builds a new editor to pick them up.
    for (const Case c : { Case { 0, 1, 1, 0 }, Case { 1, 0, 0, 1 } })
    {
        putPref (maker, "DoubleClickKeyEntry", c.doubleClick);
        putPref (maker, "Scrolling", c.scrolling);
        putPref (maker, "Tooltips", c.tooltips);
        putPref (maker, "Granularity", c.granularity);
        auto editor = open();
        for (const auto& control : controlsOf (*editor))
        {
            SCOPED_TRACE (control->description.name + " with double click " + std::to_string (c.doubleClick));
            const juce::TKVControlKind kind = control->description.controlKind;
            EXPECT_EQ (control->keyboardFocusMode, c.doubleClick);
            // A mode of 1 takes the focus grab away from a plain click. With 0 the click still
            // grabs the focus.
            EXPECT_EQ (control->getMouseClickGrabsKeyboardFocus(), c.doubleClick != 1);
            // The preference alone is not enough: toggles and indexed controls keep the wheel off
            // even when scrolling is 1.
            EXPECT_EQ (control->wheelEnabled.load(),
                       c.scrolling == 1
                           && (kind == juce::TKVControlKind::slider || kind == juce::TKVControlKind::number));
            EXPECT_EQ (control->tooltipsEnabled.load(), c.tooltips == 1);
            EXPECT_EQ (control->coarseGranularity, c.granularity);
        }
        for (const auto& b : hudOf (*editor).getButtons())
            EXPECT_EQ (b->getTooltipOnHover(), c.tooltips == 1);
    }
}

TEST_F (EditorControls, TheFirstUpdateGivesTheSketchEqualPairsAndLaterOnesTheChange)
{
    // Set before the editor opens, so one parameter has a value chosen by the test when the first
    // update runs.
    processor.mParameters[3]->setValueNotifyingHost (0.25f);
    auto editor = open();
    for (int i = 0; i < 12; ++i)
    {
        const float v = processor.mParameters[size_t (i)]->getValue();
        // With the same number in both halves, the first update tells the sketch that nothing has
        // moved. A pair such as (0.25, 0) would look like a change made at opening.
        EXPECT_EQ (sketchOf (*editor).parameterPairs[size_t (i)].load(), TKVSketchAbstract::packPair (v, v)) << i;
        EXPECT_EQ (controlAt (*editor, size_t (i)).value.load(), v) << i;
    }

    // Opening the editor has already stored pairs, so the flag is lowered here to make sure that
    // the next check sees this update and no earlier one.
    sketchOf (*editor).parameterPairsChanged.store (false);
    // The new value comes first and the previous one second, which is also the order in the packed
    // pair.
    editor->updateControl (3, 0.75f, 0.25f);
    EXPECT_EQ (sketchOf (*editor).parameterPairs[3].load(), TKVSketchAbstract::packPair (0.75f, 0.25f));
    EXPECT_TRUE (sketchOf (*editor).parameterPairsChanged.load());
    TKVControl& clip = controlAt (*editor, 3);
    EXPECT_EQ (clip.value.load(), 0.75f);
    // One call carries the value all the way: into the control, into the data staged for its
    // painter, and into the flag that marks its text as out of date.
    EXPECT_EQ (clip.getPainter()->stagingData().value, 0.75f);
    EXPECT_TRUE (clip.textDirty.load());

    // The same pair again raises nothing.
    sketchOf (*editor).parameterPairsChanged.store (false);
    editor->updateControl (3, 0.75f, 0.25f);
    EXPECT_FALSE (sketchOf (*editor).parameterPairsChanged.load());
}

// Row 0 shows the ordering as its state. Row 1 has two states: 1 while the mode is 2, and 0 for
// other modes, the latest of which is remembered. Traced through the steps: mode 1 gives state 0
// and remembers 1, mode 2 gives state 1 and still remembers 1, mode 0 gives state 0 and remembers
// 0.
TEST_F (EditorControls, HUDStatesFollowTheParametersByTheRememberRule)
{
    constexpr int ordering = 9, vuMode = 7;
    auto editor = open();
    auto& hud = hudOf (*editor);
    ASSERT_EQ (hud.getButtons().size(), 2u);
    auto state = [&] (size_t row) { return hud.getButtons()[row]->getState(); };

    struct Step
    {
        int index;
        float real;
        unsigned orderingState, vuState;
        float remembered;
    };
    // The steps build on each other, so their order matters. Each one states both rows, which also
    // shows that changing one parameter leaves the other row alone.
    const Step steps[] = {
        { ordering, 3.0f, 3, 0, 0.0f }, // a plain row shows the value itself
        { vuMode, 1.0f, 3, 0, 1.0f }, // not item 1's value: state 0, remembered
        { vuMode, 2.0f, 3, 1, 1.0f }, // item 1's value: state 1, the other value kept
        { ordering, 5.0f, 5, 1, 1.0f }, { vuMode, 0.0f, 5, 0, 0.0f },
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE (testing::Message() << "parameter " << s.index << " real " << s.real);
        editor->updateControl (s.index, normalised (s.index, s.real), 0.0f);
        EXPECT_EQ (state (0), s.orderingState);
        EXPECT_EQ (state (1), s.vuState);
        EXPECT_EQ (hud.getRememberedValue (1), s.remembered);
    }
    // The dash is written as its three UTF-8 bytes, so the expected text does not depend on the
    // encoding assumed for this source file.
    EXPECT_EQ (hud.getButtons()[0]->getKeptText(), juce::String::fromUTF8 ("Tape > Clip > Comp \xe2\x80\x94 Ordering"));
    EXPECT_EQ (hud.getButtons()[1]->getKeptText(), juce::String::fromUTF8 ("Last Meter \xe2\x80\x94 VU Meter Mode"));

    // Switching to the output meter and back brings the remembered mode back.
    editor->updateControl (vuMode, normalised (vuMode, 1.0f), 0.0f);
    // Leaves row 1 in state 1 with mode 1 remembered, so the click below has to produce 1 and
    // neither the current 2 nor a default of 0.
    editor->updateControl (vuMode, normalised (vuMode, 2.0f), 0.0f);
    std::vector<std::pair<int, float>> selected;
    // A local class cannot capture variables of the function around it, so the places to write to
    // are handed over as pointers. They must be set before the listener is added.
    struct Listener : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            changes->emplace_back (index, value);
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++*gestures; }
        std::vector<std::pair<int, float>>* changes = nullptr;
        int* gestures = nullptr;
    } listener;
    int gestures = 0;
    listener.changes = &selected;
    listener.gestures = &gestures;
    processor.addListener (&listener);
    hud.getButtons()[1]->clicked.emit (0u, hud.getButtons()[1]->getId());
    // Removed before the listener and the variables it points at go out of scope, because the
    // processor keeps only a pointer to it.
    processor.removeListener (&listener);
    // One click must reach the host as a single change. A second notification, for instance of an
    // intermediate value, would fail here.
    ASSERT_EQ (selected.size(), 1u);
    EXPECT_EQ (selected[0].first, vuMode);
    EXPECT_FLOAT_EQ (selected[0].second, normalised (vuMode, 1.0f));
    EXPECT_FLOAT_EQ (processor.mParameters[vuMode]->getValue(), normalised (vuMode, 1.0f));
    EXPECT_EQ (gestures, 0) << "the host hears the value without a gesture";
}

TEST_F (EditorControls, MasterOffDeactivatesTheOthersAndHighlightsItsElementOnce)
{
    auto editor = open();
    // Reads the combined result, whereas `deactivatedBy[0]` below is the separate mark left by
    // parameter 0.
    auto inactive = [&] (int i) { return controlAt (*editor, size_t (i)).inactive.load(); };
    for (int i = 0; i < 12; ++i)
        EXPECT_FALSE (inactive (i)) << i;

    editor->updateControl (0, 0.0f, 1.0f);
    for (int i = 1; i < 12; ++i)
    {
        EXPECT_TRUE (controlAt (*editor, size_t (i)).deactivatedBy[0].load()) << i;
        EXPECT_TRUE (inactive (i)) << i;
    }
    // The master control itself stays active; otherwise the user could not switch it on again.
    EXPECT_FALSE (inactive (0));
    const auto& map = sketchOf (*editor).highlightMaps.staging();
    ASSERT_EQ (map.count (6), 1u);
    EXPECT_TRUE (map.at (6).at (0));

    // The same value again leaves the highlight buffer alone.
    sketchOf (*editor).highlightMapChanged.store (false);
    // The highlight follows a change of value, so repeating 0 must not mark the map as changed and
    // cause needless work.
    editor->updateControl (0, 0.0f, 0.0f);
    EXPECT_FALSE (sketchOf (*editor).highlightMapChanged.load());

    editor->updateControl (0, 1.0f, 0.0f);
    for (int i = 1; i < 12; ++i)
        EXPECT_FALSE (inactive (i)) << i;
    // The entry stays in the map with the value false. `at` throws on a missing key, so removing
    // the entry instead would fail this test.
    EXPECT_FALSE (sketchOf (*editor).highlightMaps.staging().at (6).at (0));
    EXPECT_TRUE (sketchOf (*editor).highlightMapChanged.load());
}

TEST_F (EditorControls, AnAdvancedChangeDrawsAttentionOnlyWhileThePaneIsClosed)
{
    auto editor = open();
    // A reference to the painter's own animation slot, so its flags can be lowered and read again
    // between updates.
    auto& animation = editor->mTaskButtons->getButton (juce::advancedControlsButton).getPainter()->animations[1];
    struct Case
    {
        bool paneOpen;
        int index;
        float value;
        bool attention;
    };
    // Cases run on one editor, so values carry over: parameter 9 is left at 0.4 by the first case,
    // which makes 1.0 a real change in the third.
    const Case cases[] = {
        { false, 9, 0.4f, true }, // "Ordering", in the pane
        { false, 10, 0.9f, true },
        { true, 9, 1.0f, false },
        { false, 3, 0.3f, false }, // a main-area slider
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "pane " << c.paneOpen << " index " << c.index);
        editor->setAdvancedPaneOpen (c.paneOpen, true);
        // A value equal to the current one draws no attention in any case, so the expectations
        // would say nothing about the pane. This assertion rules that out.
        ASSERT_NE (controlAt (*editor, size_t (c.index)).value.load(), c.value);
        // Lowered after the pane has been set and before the update, so whatever is raised next
        // comes from `updateControl`.
        animation.pending.store (false);
        animation.running.store (false);
        editor->updateControl (c.index, c.value, 0.0f);
        // The animation counts as started whether it is still waiting or already under way.
        EXPECT_EQ (animation.pending.load() || animation.running.load(), c.attention);
        // An unchanged value draws nothing.
        animation.pending.store (false);
        animation.running.store (false);
        editor->updateControl (c.index, c.value, 0.0f);
        EXPECT_FALSE (animation.pending.load() || animation.running.load());
    }
}

TEST_F (EditorControls, AChangedValueMarksThePresetModified)
{
    loadFactoryPreset (0);
    auto editor = open();
    auto& controller = *processor.mPresetController;
    EXPECT_FALSE (controller.isModified()) << "the preset's own values";
    EXPECT_FALSE (mainToolbarOf (*editor).getDisplayedModified());
    const float was = processor.mParameters[5]->getValue();
    // Picks a value well away from the present one, at least 0.4 off: 0.7 becomes 0.1 and 0.3
    // becomes 0.9. A fixed number could happen to match the preset.
    const float other = was > 0.5f ? 0.1f : 0.9f;
    processor.mParameters[5]->setValueNotifyingHost (other);
    editor->updateControl (5, other, was);
    EXPECT_TRUE (controller.isModified());
    processor.mParameters[5]->setValueNotifyingHost (was);
    // The modified state is a comparison with the preset and not a latch: going back to the
    // preset's own value clears it again.
    editor->updateControl (5, was, other);
    EXPECT_FALSE (controller.isModified());
}

TEST_F (EditorControls, AnEditorOpenedOnAChangedPresetShowsItModified)
{
    loadFactoryPreset (0);
    const float was = processor.mParameters[2]->getValue();
    processor.mParameters[2]->setValueNotifyingHost (was > 0.5f ? 0.1f : 0.9f);
    // Clears the flag on purpose after the value was changed, so the `true` expected below has to
    // come from opening the editor, which compares the values afresh.
    processor.mPresetController->setModified (false);
    auto editor = open();
    EXPECT_TRUE (processor.mPresetController->isModified());
    // Carries out the toolbar's waiting display update at once, so the name can be read without
    // running the message loop.
    mainToolbarOf (*editor).runPendingDisplay();
    EXPECT_EQ (mainToolbarOf (*editor).getDisplayedName(), processor.mPresetController->getPresets()[0].name);
}

TEST_F (EditorControls, AnUnknownPresetUuidOpensTheEditorWithNone)
{
    processor.mPluginState.setLastPresetRecorded ("00000000-0000-0000-0000-00000000dead");
    // Declared outside the assertion because the macro wraps its statement in a block of its own;
    // an editor declared in there would be gone before the checks below.
    std::unique_ptr<TKVAudioProcessorEditor> editor;
    ASSERT_NO_THROW (editor = open());
    mainToolbarOf (*editor).runPendingDisplay();
    EXPECT_EQ (mainToolbarOf (*editor).getDisplayedName(), "None");
    EXPECT_FALSE (processor.mPresetController->isModified());
}

TEST_F (EditorControls, AHiddenParameterHidesItsControlAndRepaintsTheLayers)
{
    auto editor = open();
    // The first call settles the starting state. With the dirty flag lowered after it, the second
    // call shows that a refresh without a change asks for no repaint.
    editor->refreshAvailability();
    EXPECT_TRUE (editor->mHiddenParameters.empty());
    layoutImageDirtyOf (*editor).store (false);
    editor->refreshAvailability();
    EXPECT_FALSE (layoutImageDirtyOf (*editor).load()) << "nothing changed";

    // Two different flags at once: hidden takes control 8 off the screen, while not enabled leaves
    // control 4 visible but unusable. Only the hidden one belongs in `mHiddenParameters`.
    processor.mParameters[8]->mHidden.store (true);
    processor.mParameters[4]->mEnabled.store (false);
    editor->refreshAvailability();
    EXPECT_EQ (editor->mHiddenParameters, (std::set<unsigned> { 8 }));
    EXPECT_TRUE (layoutImageDirtyOf (*editor).load());
    EXPECT_FALSE (controlAt (*editor, 8).isVisible());
    EXPECT_TRUE (controlAt (*editor, 8).visibleSetting) << "shown again once the flag clears";
    EXPECT_FALSE (controlAt (*editor, 4).enabled.load());
    EXPECT_FALSE (controlAt (*editor, 4).isEnabled());

    processor.mParameters[8]->mHidden.store (false);
    processor.mParameters[4]->mEnabled.store (true);
    layoutImageDirtyOf (*editor).store (false);
    editor->refreshAvailability();
    EXPECT_TRUE (editor->mHiddenParameters.empty());
    EXPECT_TRUE (layoutImageDirtyOf (*editor).load());
    EXPECT_TRUE (controlAt (*editor, 8).isVisible());
    EXPECT_TRUE (controlAt (*editor, 4).isEnabled());
}

// The product's rows have no show or hide lists; a row given some shows and hides by value.
TEST_F (EditorControls, ShowAndHideListsFollowTheValue)
{
    auto editor = open();
    auto& row = controlAt (*editor, 7).description;
    // The outer index is the real value of parameter 7, and the inner lists name parameters. Value
    // 0 hides 8, value 1 shows it. Value 2 has a hide list of 8 and 10 but no show list, and then
    // neither list is applied, so both controls stay shown.
    row.hideLists = { { 8 }, {}, { 8, 10 } };
    row.showLists = { {}, { 8 } };
    auto shown = [&] (int i) { return controlAt (*editor, size_t (i)).visibleSetting; };

    editor->updateValueVisibility (7, normalised (7, 0.0f));
    EXPECT_FALSE (shown (8));
    editor->updateValueVisibility (7, normalised (7, 1.0f));
    EXPECT_TRUE (shown (8));
    // Value 2 lies beyond the show lists: nothing changes.
    editor->updateValueVisibility (7, normalised (7, 2.0f));
    EXPECT_TRUE (shown (8));
    EXPECT_TRUE (shown (10));
}

//==============================================================================
namespace
{
// Adds a single check that looks at everything a modal state affects, so each step of a test is
// compared in full and a leftover from the previous state is noticed.
class EditorModal : public EditorControls
{
protected:
    // Builds an equal request on each call, which the step that asks for the same dialog twice
    // relies on.
    juce::TKVModalViewer::ModalSettings newPreset() const { return juce::makeDialogRequest (0); }

    // `viewer` is separate from `state` because they can differ: an incomplete request enters the
    // dialog state without showing a viewer.
    struct Expect
    {
        Modal state;
        size_t stack;
        bool browser;
        bool viewer;
    };
    void expect (TKVAudioProcessorEditor& e, const Expect& x)
    {
        EXPECT_EQ (e.getModalState(), x.state);
        EXPECT_EQ (e.getModalStack().size(), x.stack);
        EXPECT_EQ (presetViewOf (e).isVisible(), x.browser);
        EXPECT_EQ (modalViewerOf (e).isVisible(), x.viewer);
        EXPECT_EQ (modalViewerOf (e).open.load(), x.viewer);
        EXPECT_EQ (modalViewerOf (e).getContent() != nullptr, x.viewer);
        for (const auto& c : controlsOf (e))
        {
            // The viewer covers all controls, the browser just those of the main area. With the
            // browser open, a control in the side strip therefore keeps its highlight flag down.
            const bool covered = x.viewer || (x.browser && c->description.container == juce::TKVContainer::mainArea);
            EXPECT_EQ (c->getPainter()->stagingData().midiLearnHighlight, covered) << c->description.name;
        }
    }
};
} // namespace

TEST_F (EditorModal, TheStackReturnsThroughTheStatesItLeft)
{
    auto editor = open();
    auto& e = *editor;
    expect (e, { Modal::noModal, 0, false, false });

    struct Step
    {
        const char* what;
        std::function<void()> run;
        Expect after;
    };
    // Filled in by one step and compared after the next. The dialog stays open in between, so the
    // address still identifies the same object.
    juce::Component* firstDialog = nullptr;
    const std::vector<Step> steps = {
        { "browser on",
          [&] { e.setModal (Modal::presetBrowserModal, true, {}); },
          { Modal::presetBrowserModal, 1, true, false } },
        { "browser on again",
          [&] { e.setModal (Modal::presetBrowserModal, true, {}); },
          { Modal::presetBrowserModal, 1, true, false } },
        { "dialog from the browser",
          [&] {
              // The dialog goes on top of the browser, which is hidden but keeps its place: the
              // stack holds 2 and one pop brings the browser back.
              e.requestDialog (newPreset());
              firstDialog = modalViewerOf (e).getContent().get();
          },
          { Modal::presetDialogModal, 2, false, true } },
        { "the same dialog again",
          [&] { e.requestDialog (newPreset()); },
          { Modal::presetDialogModal, 2, false, true } },
        { "back to the browser", [&] { e.popModal(); }, { Modal::presetBrowserModal, 1, true, false } },
        { "back to none", [&] { e.popModal(); }, { Modal::noModal, 0, false, false } },
        { "an empty stack ends in none", [&] { e.popModal(); }, { Modal::noModal, 0, false, false } },
        { "browser, dialog, two levels",
          [&] {
              e.setModal (Modal::presetBrowserModal, true, {});
              e.requestDialog (newPreset());
              // Both levels go in one call, ending in no modal without stopping at the browser. A
              // later step pops 5 levels from a stack of 1 and ends the same way, so a count that
              // is too large is accepted.
              e.popModal (2);
          },
          { Modal::noModal, 0, false, false } },
        { "a dialog without the browser",
          [&] { e.requestDialog (newPreset()); },
          { Modal::presetDialogModal, 1, false, true } },
        { "more levels than stacked", [&] { e.popModal (5); }, { Modal::noModal, 0, false, false } },
        { "an incomplete request shows nothing",
          [&] { e.requestDialog ({}); },
          { Modal::presetDialogModal, 1, false, false } },
        { "dismissed", [&] { modalViewerOf (e).requestDismiss(); }, { Modal::noModal, 0, false, false } },
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE (s.what);
        // Each step starts from the state the previous one left, so steps cannot be reordered or
        // removed on their own.
        s.run();
        expect (e, s.after);
        if (std::string (s.what) == "the same dialog again")
        {
            EXPECT_EQ (modalViewerOf (e).getContent().get(), firstDialog) << "one dialog for equal requests";
        }
    }
    // After all the opening and closing, the toolbar's presets button must have followed the
    // browser back to its off state.
    EXPECT_EQ (mainToolbarOf (e).getButton (juce::presetsButton).getState(), 0u);
}

TEST_F (EditorModal, TheViewerCoversTheWidthOfThePane)
{
    auto editor = open();
    for (const bool paneOpen : { false, true })
    {
        SCOPED_TRACE (paneOpen);
        editor->setAdvancedPaneOpen (paneOpen, true);
        editor->requestDialog (newPreset());
        // The open pane adds 200 to the width. The dismiss button moves with it, from x 460 to x
        // 660, and being 28 wide it ends 4 short of the right edge both times.
        const int width = paneOpen ? 692 : 492;
        EXPECT_EQ (modalViewerOf (*editor).getBounds(), juce::Rectangle<int> (0, 0, width, 482));
        EXPECT_EQ (modalViewerOf (*editor).getDismissButton().getBounds(),
                   juce::Rectangle<int> (width - 32, 4, 28, 28));
        EXPECT_FLOAT_EQ (modalViewerOf (*editor).getPainter()->sizeFactor.load(), 0.925f);
        // Closes the dialog so that the second pass starts without a modal and lays the viewer out
        // for the new width.
        editor->popModal();
    }
}

// The panel's size factor went into the dim's alpha (236 of 255): the editor all but vanished.
TEST_F (EditorModal, ThePanelFactorNoLongerDimsTheEditorAwayTheDimStaysAtHalf)
{
    auto editor = open();
    const auto& painter = *modalViewerOf (*editor).getPainter();
    editor->setModal (Modal::presetBrowserModal, true, {});
    editor->requestDialog (newPreset());
    ASSERT_TRUE (modalViewerOf (*editor).open.load());
    EXPECT_FLOAT_EQ (painter.alpha.load(), 0.5f);
    // Half of 255 is 127.5, which is expected as 128.
    EXPECT_EQ (juce::TKVModalViewer::Painter::alphaByte (painter.alpha.load()), 128);
    EXPECT_FLOAT_EQ (painter.sizeFactor.load(), 0.925f);
}

// A dialog's Cancel asks for its own closing from inside its button's emission: the dialog lives
// through it, and the editor returns to the browser from the message loop.
TEST_F (EditorModal, ADialogsCloseIsDeferredPastItsOwnEmission)
{
    auto editor = open();
    editor->setModal (Modal::presetBrowserModal, true, {});
    editor->requestDialog (newPreset());
    auto* dialog = dynamic_cast<juce::TKVPresetModal*> (modalViewerOf (*editor).getContent().get());
    ASSERT_NE (dialog, nullptr);
    // Turns null when the component is deleted, without keeping it alive. The raw `dialog` pointer
    // must not be used once the message loop has run.
    const juce::Component::SafePointer<juce::Component> watched (dialog);
    // The buttons are the last item of the dialog, and Cancel is the second button in that row.
    auto& row = dynamic_cast<juce::TKVTextButtonRow&> (*dialog->getItems().back());
    juce::TKVTextButton& cancel = *row.getButton (1);

    // The emission is synchronous, so the handlers have finished when it returns. Finding the
    // dialog still open right after it shows that the close was posted and not carried out on the
    // spot.
    cancel.clicked.emit (0u, cancel.getId());
    EXPECT_EQ (editor->getModalState(), Modal::presetDialogModal) << "nothing closes inside the emission";
    EXPECT_NE (watched, nullptr);

    pump (50);
    EXPECT_EQ (editor->getModalState(), Modal::presetBrowserModal);
    EXPECT_EQ (editor->getModalStack().size(), 1u);
    EXPECT_TRUE (presetViewOf (*editor).isVisible());
    EXPECT_EQ (watched, nullptr) << "released once its emission is over";

    // A close that arrives after its dialog went closes nothing more.
    editor->requestDialog (newPreset());
    auto* second = dynamic_cast<juce::TKVPresetModal*> (modalViewerOf (*editor).getContent().get());
    ASSERT_NE (second, nullptr);
    // Queues a close, then the dialog is popped by hand before the message loop can deliver it. If
    // the late close still popped a level, it would take the browser with it and leave an empty
    // stack.
    second->closeRequested.emit (1u);
    editor->popModal();
    pump (50);
    EXPECT_EQ (editor->getModalState(), Modal::presetBrowserModal);
    EXPECT_EQ (editor->getModalStack().size(), 1u);
}

TEST_F (EditorModal, AnEditorClosedBeforeTheDeferredCloseIsLeftAlone)
{
    auto editor = open();
    editor->requestDialog (newPreset());
    auto* dialog = dynamic_cast<juce::TKVPresetModal*> (modalViewerOf (*editor).getContent().get());
    ASSERT_NE (dialog, nullptr);
    dialog->closeRequested.emit (1u);
    editor.reset();
    // Delivers the queued close after the editor has been destroyed. There is nothing left to
    // compare: the test passes when the loop runs through without the callback reaching into the
    // deleted editor.
    pump (50);
}

// The same through the window: a real click on Cancel, whose button is still handling the
// release when the close is asked for.
TEST_F (EditorModal, ACancelClickedThroughTheWindowReturnsToTheBrowser)
{
    auto editor = open();
    editor->setTopLeftPosition (40, 40);
    // Creates the native window. Without it `getPeer()` returns null and there is nothing to send
    // mouse events to.
    editor->addToDesktop (0);
    editor->setVisible (true);
    auto* peer = editor->getPeer();
    ASSERT_NE (peer, nullptr);
    editor->setModal (Modal::presetBrowserModal, true, {});
    editor->requestDialog (newPreset());
    auto* dialog = dynamic_cast<juce::TKVPresetModal*> (modalViewerOf (*editor).getContent().get());
    ASSERT_NE (dialog, nullptr);
    const juce::Component::SafePointer<juce::Component> watched (dialog);
    auto& cancel = *dynamic_cast<juce::TKVTextButtonRow&> (*dialog->getItems().back()).getButton (1);
    // The peer expects positions relative to the editor, so the button's own rectangle is
    // converted through all the parents in between before its centre is taken.
    const auto p = editor->getLocalArea (&cancel, cancel.getLocalBounds()).getCentre().toFloat();

    const auto source = juce::MouseInputSource::InputSourceType::mouse;
    const juce::ModifierKeys up, down = up.withFlags (juce::ModifierKeys::leftButtonModifier);
    juce::int64 time = 1000;
    // The pointer first arrives over the button with nothing pressed, then presses and releases at
    // the same spot. The times run 1300, 1320 and 1340, so the press is a short one.
    peer->handleMouseEvent (source, p, up, 0.0f, 0.0f, time += 300);
    peer->handleMouseEvent (source, p, down, 0.5f, 0.0f, time += 20);
    peer->handleMouseEvent (source, p, up, 0.0f, 0.0f, time += 20);
    // The release has been handled and the button has asked for the close, yet the dialog must
    // still exist, since its button was running code until a moment ago.
    EXPECT_NE (watched, nullptr);

    // Waits in slices of 10 ms, 20 at most, and stops as soon as the browser is back. A slow
    // machine gets about 200 ms and a fast one does not wait that long.
    for (int i = 0; i < 20 && editor->getModalState() != Modal::presetBrowserModal; ++i)
        pump (10);
    EXPECT_EQ (editor->getModalState(), Modal::presetBrowserModal);
    EXPECT_TRUE (presetViewOf (*editor).isVisible());
    EXPECT_FALSE (modalViewerOf (*editor).isVisible());
    // The dialog may be released a little after the state has changed, so the loop runs once more
    // before its deletion is checked.
    pump (20);
    EXPECT_EQ (watched, nullptr);
}
