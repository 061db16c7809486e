#include "PresetTestSupport.h"

#include "core/TKVParameterManager.h"
#include "core/TKVPresetController.h"
#include "core/TKVUndoManager.h"
#include "product/range/TKVParameterRange.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using juce::TKVParameterManager;
using juce::TKVPresetController;
using juce::TKVUndoManager;

namespace
{
class ParameterManagerTest : public ::testing::Test
{
protected:
    ParameterManagerTest()
    {
        undo.setClock ([this] { return now; });
    }

    void withPresets (const std::string& factory)
    {
        folders.writeFactory (factory);
        controller = std::make_shared<TKVPresetController> (&processor);
        folders.attach (*controller);
        controller->mUuidChanged.connect (&processor, &presettest::Processor::recordUuid);
        controller->mBeforeChange.connect (&manager, &TKVParameterManager::beginExternalChange);
        controller->mAfterChange.connect (&manager, &TKVParameterManager::endExternalChange);
        manager.setPresetController (controller);
        controller->initialisePresetFiles();
    }

    // A drag from the current value to a real value on one parameter.
    void drag (int index, float real)
    {
        auto& p = processor.param (index);
        p.beginChangeGesture();
        p.setReal (real);
        p.endChangeGesture();
    }

    int64_t now = 1000000;
    presettest::Folders folders;
    presettest::Processor processor;
    TKVUndoManager undo;
    TKVParameterManager manager { processor, undo };
    std::shared_ptr<TKVPresetController> controller;
};

const std::string factory = R"({"MXK7": {"sections": [{"section": "Bus", "presets": [
    {"name": "Glue", "uuid": "f1", "values": {"2": 120}}, {"name": "Smash", "uuid": "f2", "values": {"2": 180, "6": -3}}]}]}})";
} // namespace

TEST_F (ParameterManagerTest, ADragBecomesOneStep)
{
    drag (2, 120.0f);
    ASSERT_EQ (undo.getHistorySize(), 1u);
    const auto* action = dynamic_cast<juce::ChangeAction*> (undo.getHistory()[0]->mActions.at (0).get());
    ASSERT_NE (action, nullptr);
    ASSERT_EQ (action->mStart.mValues.size(), 1u);
    EXPECT_EQ (action->mStart.mValues[0].index, 2);
    EXPECT_FLOAT_EQ (action->mStart.mValues[0].value, 0.5f);
    EXPECT_FLOAT_EQ (action->mEnd.mValues[0].value, convertTo0to1 (2, 120.0f));
    EXPECT_TRUE (action->mStart.mPresetModified); // no controller: counts as modified

    undo.undo();
    EXPECT_FLOAT_EQ (processor.param (2).mReal, 100.0f);
    undo.redo();
    EXPECT_FLOAT_EQ (processor.param (2).mReal, 120.0f);
    EXPECT_FALSE (manager.hasPendingAction());
}

TEST_F (ParameterManagerTest, AClickWithoutChangeAddsNothing)
{
    auto& p = processor.param (3);
    p.beginChangeGesture();
    p.endChangeGesture();
    EXPECT_EQ (undo.getHistorySize(), 0u);
    EXPECT_FALSE (manager.hasPendingAction());

    // Ends without a begin, and parameters outside 0..11, are ignored.
    manager.audioProcessorParameterChangeGestureEnd (&processor, 4);
    manager.audioProcessorParameterChangeGestureBegin (&processor, 12);
    manager.audioProcessorParameterChangeGestureEnd (&processor, 12);
    EXPECT_FALSE (manager.hasPendingAction());
    EXPECT_EQ (undo.getHistorySize(), 0u);
}

TEST_F (ParameterManagerTest, GroupingByTimeAsATable)
{
    // Each row: milliseconds since the previous drag; the expected number of steps after it.
    struct Row
    {
        int64_t after;
        size_t steps;
    };
    const std::vector<Row> rows = {
        { 0, 1 }, // first drag: a new step
        { 200, 1 }, // 0.2 s after the step's start
        { 299, 1 }, // 0.499 s
        { 1, 2 }, // 0.5 s: a new step
        { 499, 2 }, { 600, 3 }, { 10000, 4 },
    };
    float value = 100.0f;
    for (const auto& row : rows)
    {
        now += row.after;
        value += 1.0f;
        drag (2, value);
        EXPECT_EQ (undo.getHistorySize(), row.steps) << "after " << row.after;
    }
    // An undo makes the next drag start a new step even within 0.5 s.
    undo.undo();
    now += 10;
    drag (2, 50.0f);
    EXPECT_EQ (undo.getHistorySize(), 4u);
    EXPECT_EQ (undo.getHistory().back()->mActions.size(), 1u);
}

TEST_F (ParameterManagerTest, OverlappingGesturesMakeOneAction)
{
    auto& input = processor.param (1);
    auto& output = processor.param (6);
    input.beginChangeGesture();
    output.beginChangeGesture();
    input.setReal (3.0f);
    output.setReal (-2.0f);
    input.endChangeGesture();
    EXPECT_EQ (undo.getHistorySize(), 0u);
    EXPECT_TRUE (manager.hasPendingAction());
    output.endChangeGesture();
    ASSERT_EQ (undo.getHistorySize(), 1u);
    undo.undo();
    EXPECT_FLOAT_EQ (input.mReal, 0.0f);
    EXPECT_FLOAT_EQ (output.mReal, 0.0f);
}

TEST_F (ParameterManagerTest, APresetLoadIsOneStepWithAllValues)
{
    withPresets (factory);
    ASSERT_EQ (undo.getHistorySize(), 0u); // the first selection is not framed
    drag (2, 130.0f);
    ASSERT_EQ (undo.getHistorySize(), 1u);
    now += 100; // within 0.5 s, yet a load always starts a new step
    controller->updateModifiedState (2u, processor.param (2).getValue());
    ASSERT_TRUE (controller->isModified());

    ASSERT_TRUE (controller->loadPreset (1, 1, true));
    ASSERT_EQ (undo.getHistorySize(), 2u);
    const auto* action = dynamic_cast<juce::ChangeAction*> (undo.getHistory()[1]->mActions.at (0).get());
    ASSERT_NE (action, nullptr);
    EXPECT_EQ (action->mStart.mValues.size(), 12u);
    EXPECT_EQ (action->mEnd.mValues.size(), 12u);
    EXPECT_EQ (action->mStart.mLabel, "f1");
    EXPECT_EQ (action->mEnd.mLabel, "f2");
    EXPECT_TRUE (action->mStart.mPresetModified);
    EXPECT_FALSE (action->mEnd.mPresetModified);
    EXPECT_FLOAT_EQ (processor.param (2).mReal, 180.0f);

    // Undo brings back the values and the selection with its modified flag.
    undo.undo();
    EXPECT_FLOAT_EQ (processor.param (2).mReal, 130.0f);
    EXPECT_FLOAT_EQ (processor.param (6).mReal, 0.0f);
    EXPECT_EQ (processor.mLastPresetRecorded, "f1");
    EXPECT_EQ (controller->getCurrentIndex().get(), 0u);
    EXPECT_TRUE (controller->isModified());
    undo.redo();
    EXPECT_FLOAT_EQ (processor.param (6).mReal, -3.0f);
    EXPECT_EQ (processor.mLastPresetRecorded, "f2");
    EXPECT_FALSE (controller->isModified());

    // A load that changes nothing still makes a step.
    controller->setModified (true);
    controller->loadPreset (1, 1, true);
    EXPECT_EQ (undo.getHistorySize(), 3u);
}

TEST_F (ParameterManagerTest, AnExternalChangeReplacesAPendingGesture)
{
    auto& p = processor.param (2);
    p.beginChangeGesture();
    p.setReal (150.0f);
    manager.beginExternalChange ("");
    processor.param (3).setReal (60.0f);
    p.endChangeGesture(); // lands in the external action's end snapshot
    EXPECT_EQ (undo.getHistorySize(), 0u);
    manager.endExternalChange ("");
    ASSERT_EQ (undo.getHistorySize(), 1u);
    EXPECT_FALSE (manager.hasPendingAction());
    manager.endExternalChange (""); // nothing pending: nothing happens
    EXPECT_EQ (undo.getHistorySize(), 1u);

    undo.undo();
    EXPECT_FLOAT_EQ (p.mReal, 150.0f); // the start of the external change
    EXPECT_FLOAT_EQ (processor.param (3).mReal, 100.0f);
    undo.redo();
    EXPECT_FLOAT_EQ (processor.param (3).mReal, 60.0f);
}

TEST_F (ParameterManagerTest, ABAsATable)
{
    // Each step: toggle (with reset or not), then the expected slot and value of parameter 1 after it,
    // having set parameter 1 to `set` before the toggle.
    struct Step
    {
        float set;
        bool reset;
        int slot;
        float after;
    };
    const std::vector<Step> steps = {
        { 1.0f, false, 1, 1.0f }, // A stored, B empty: nothing applied
        { 2.0f, false, 0, 1.0f }, // B stored (2), A applied (1)
        { 3.0f, false, 1, 2.0f }, // A stored (3), B applied (2)
        { 4.0f, false, 0, 3.0f }, // B stored (4), A applied (3)
        { 5.0f, true, 1, 5.0f }, // both stored (5), nothing applied
        { 6.0f, false, 0, 5.0f }, // B stored (6), A applied (5)
        { 7.0f, false, 1, 6.0f },
    };
    for (size_t i = 0; i < steps.size(); ++i)
    {
        processor.param (1).setReal (steps[i].set);
        EXPECT_EQ (manager.toggleAB ("", steps[i].reset), steps[i].slot) << i;
        EXPECT_FLOAT_EQ (processor.param (1).mReal, steps[i].after) << i;
    }
    EXPECT_EQ (undo.getHistorySize(), 0u); // switching records nothing
    ASSERT_NE (manager.getSnapshot ("A"), nullptr);
    EXPECT_EQ (manager.getSnapshot ("A")->mValues.size(), 12u);
}

TEST_F (ParameterManagerTest, ABBringsBackThePresetSelection)
{
    withPresets (factory);
    manager.storeSnapshot ("A", "f1");
    controller->loadPreset (1, 0, true);
    EXPECT_EQ (manager.toggleAB ("f2", false), 1); // leaves A: stores A with f2; B empty
    EXPECT_EQ (manager.toggleAB ("f2", false), 0); // B stored; A applied
    EXPECT_EQ (processor.mLastPresetRecorded, "f2");
    EXPECT_FLOAT_EQ (processor.param (2).mReal, 180.0f);
}

TEST_F (ParameterManagerTest, SnapshotWithoutLabelRestoresTheModifiedFlag)
{
    processor.param (2).setReal (120.0f);
    withPresets (factory);
    ASSERT_FALSE (controller->isModified());
    juce::StateSnapshot snapshot (&processor, controller);
    snapshot.appendEntry (2, convertTo0to1 (2, 120.0f));
    snapshot.appendEntry (40, 0.5f); // no such parameter: passed over
    snapshot.mPresetModified = true;
    presettest::SignalLog log (*controller);
    snapshot.apply();
    EXPECT_FLOAT_EQ (processor.param (2).mReal, 120.0f);
    EXPECT_TRUE (controller->isModified());
    EXPECT_EQ (log.log, std::vector<std::string> { "modified:1" });
    log.log.clear();
    snapshot.apply(); // the same flag: nothing emitted
    EXPECT_TRUE (log.log.empty());
}

TEST_F (ParameterManagerTest, ParameterChangesAreAnnounced)
{
    struct Listener : TKVSignals::Trackable
    {
        void onChange (int index, float value) { changes.push_back ({ index, value }); }
        std::vector<std::pair<int, float>> changes;
    } listener;
    manager.mParameterChanged.connect (&listener, &Listener::onChange);
    processor.param (5).setReal (0.0f);
    manager.audioProcessorParameterChanged (&processor, 12, 0.3f);
    ASSERT_EQ (listener.changes.size(), 1u);
    EXPECT_EQ (listener.changes[0].first, 5);
    EXPECT_FLOAT_EQ (listener.changes[0].second, 0.0f);
    EXPECT_EQ (undo.getHistorySize(), 0u); // outside a gesture: nothing recorded
}

TEST (ParameterManagerWithProductParameters, GesturesOfAllSourcesMakeOneStep)
{
    presettest::Processor processor (true);
    TKVUndoManager undo;
    int64_t now = 5000;
    undo.setClock ([&now] { return now; });
    TKVParameterManager manager (processor, undo);

    auto& comp = *dynamic_cast<juce::TKVAudioParameter*> (processor.getParameters()[2]);
    auto& output = *dynamic_cast<juce::TKVAudioParameter*> (processor.getParameters()[6]);
    comp.beginGesture (juce::TKVAudioParameter::mouseGesture);
    comp.beginGesture (juce::TKVAudioParameter::keyGesture);
    output.beginGesture (juce::TKVAudioParameter::mouseGesture);
    comp.setValueNotifyingHost (convertTo0to1 (2, 120.0f));
    output.setValueNotifyingHost (convertTo0to1 (6, -6.0f));
    comp.endGesture (juce::TKVAudioParameter::mouseGesture);
    output.endGesture (juce::TKVAudioParameter::mouseGesture);
    EXPECT_EQ (undo.getHistorySize(), 0u); // the key gesture on Comp is still open
    comp.endGesture (juce::TKVAudioParameter::keyGesture);
    ASSERT_EQ (undo.getHistorySize(), 1u);

    undo.undo();
    EXPECT_FLOAT_EQ (comp.getRealValue(), 100.0f);
    EXPECT_FLOAT_EQ (output.getRealValue(), 0.0f);
    undo.redo();
    EXPECT_FLOAT_EQ (comp.getRealValue(), 120.0f);
    EXPECT_FLOAT_EQ (output.getRealValue(), -6.0f);

    // A MIDI-style report (gesture around an already changed value) records nothing.
    comp.setValue (convertTo0to1 (2, 150.0f));
    comp.beginGesture (juce::TKVAudioParameter::linkGesture);
    comp.endGesture (juce::TKVAudioParameter::linkGesture);
    comp.sendValueChangedMessageToListeners (comp.getValue());
    EXPECT_EQ (undo.getHistorySize(), 1u);
}
