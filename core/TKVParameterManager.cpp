/*
 * Turns parameter gestures and framed external changes into undo actions, and keeps the A and B
 * snapshots. The begin of a gesture records start values in a shared pending action and its end
 * records end values; the action goes to the undo manager once both sides hold equally many
 * entries. Changes that arrive in between also move the parameters linked to the one being
 * dragged. Framed changes use the same pending action.
 */
#include "core/TKVParameterManager.h"

#include "core/TKVUndoManager.h"
#include "product/TKVParameterDescription.h"
#include "product/range/TKVParameterRange.h"

namespace juce
{

namespace
{
constexpr int lastRecordedIndex = static_cast<int> (numProductParameters) - 1;

// An index outside the product's parameter table gets no undo entry, no change signal and no link
// handling.
bool isRecorded (int index)
{
    return index >= 0 && index <= lastRecordedIndex;
}
} // namespace

TKVParameterManager::TKVParameterManager (AudioProcessor& processor, TKVUndoManager& undoManager)
    : mProcessor (&processor),
      mUndoManager (&undoManager)
{
    // The load factor comes first because reserve derives the bucket count from it; up to ten
    // entries then cause no rehash.
    mGestureLinkIndexes.max_load_factor (1.0f);
    mGestureLinkIndexes.reserve (10);
    mProcessor->addListener (this);
}

TKVParameterManager::~TKVParameterManager()
{
    mProcessor->removeListener (this);
}

void TKVParameterManager::setPresetController (std::weak_ptr<TKVPresetController> presetController)
{
    mPresetController = std::move (presetController);
}

float TKVParameterManager::getNormalisedValue (int index) const
{
    const auto& parameters = mProcessor->getParameters();
    if (index < 0 || index >= parameters.size() || parameters[index] == nullptr)
        return 0.0f;
    return parameters[index]->getValue();
}

void TKVParameterManager::audioProcessorParameterChangeGestureBegin (AudioProcessor*, int index)
{
    if (! isRecorded (index))
        return;

    // Overlapping gestures share the pending action and so end up in one undo step.
    if (mPendingAction == nullptr)
    {
        mPendingAction = std::make_unique<ChangeAction> (mProcessor, mPresetController);
        mPendingAction->mStart.capturePresetModified();
    }
    mPendingAction->mStart.appendEntry (index, getNormalisedValue (index));

    // Linked parameters move along with this one, so undo needs their start values too. The index
    // enters the set only if it has links, which is what later lets its changes move them.
    for (const auto& linked : getLinkedParameters (static_cast<uint32_t> (index)))
    {
        mPendingAction->mStart.appendEntry (linked.get(), getNormalisedValue (linked.get()));
        mGestureLinkIndexes.insert (index);
    }
}

void TKVParameterManager::audioProcessorParameterChangeGestureEnd (AudioProcessor*, int index)
{
    if (! isRecorded (index) || mPendingAction == nullptr || ! mPendingAction->mStart.hasEntry (index))
        return;

    auto& start = mPendingAction->mStart;
    auto& end = mPendingAction->mEnd;
    end.setEntry (index, getNormalisedValue (index));

    if (mGestureLinkIndexes.count (index) != 0)
    {
        for (const auto& linked : getLinkedParameters (static_cast<uint32_t> (index)))
            end.setEntry (linked.get(), getNormalisedValue (linked.get()));
        mGestureLinkIndexes.erase (index);
    }

    // With two unlinked parameters held, start has two entries and the first release gives end
    // only one, so the action waits for the second.
    if (end.mValues.size() != start.mValues.size())
        return; // other gestures of this action are still open

    if (start.hasSameValues (end))
    {
        mPendingAction.reset();
        return;
    }

    end.capturePresetModified();

    if (start.mLabel.isEmpty())
    {
        // The age counts from the creation of the current set, not from the last change: with a
        // set made at 10000 ms, a gesture ending at 10400 ms (0.4 s) joins it, while one ending at
        // 10600 ms (0.6 s) starts a new set.
        const int64_t started = mUndoManager->getCurrentSetCreationTime();
        const int64_t now = mUndoManager->getCurrentTime();
        if (static_cast<double> (now - started) * 0.001 >= groupingSeconds)
            mUndoManager->mStartNewSet = true;
    }

    mUndoManager->addAction (std::move (mPendingAction));
}

void TKVParameterManager::audioProcessorParameterChanged (AudioProcessor*, int index, float newValue)
{
    if (! isRecorded (index))
        return;

    mParameterChanged.emit (index, newValue);

    // Outside a gesture on a parameter with links, a change only emits the signal.
    if (mGestureLinkIndexes.count (index) == 0)
        return;

    // Moves the parameters linked to a gesture on this one.
    const auto leader = static_cast<uint32_t> (index);
    const auto& parameters = mProcessor->getParameters();
    const float v = snapToLegalValue (leader, convertFrom0to1 (leader, newValue));
    for (const auto& linked : getLinkedParameters (leader))
    {
        const int p = linked.get();
        if (p < 0 || p >= parameters.size() || parameters[p] == nullptr || ! isRecorded (p))
            continue;
        const auto follower = static_cast<uint32_t> (p);
        const float w = snapToLegalValue (follower, convertFrom0to1 (follower, parameters[p]->getValue()));
        // Both sides are snapped to legal values, so the exact comparisons below react to a real
        // move and not to conversion noise.
        const float f = snapToLegalValue (follower, applyLinkRule (leader, v, w));
        if (f != w)
        {
            const float x = convertTo0to1 (follower, f);
            parameters[p]->setValue (x);
            parameters[p]->sendValueChangedMessageToListeners (x);
        }
        else
        {
            // The follower stays put, so the rule is tried the other way round and may move the
            // leader instead. The message sent then re-enters this method for the leader.
            const float h = snapToLegalValue (leader, applyLinkRule (follower, w, v));
            if (h != v && parameters[index] != nullptr)
            {
                const float x = convertTo0to1 (leader, h);
                parameters[index]->setValue (x);
                parameters[index]->sendValueChangedMessageToListeners (x);
            }
        }
    }
}

void TKVParameterManager::audioProcessorChanged (AudioProcessor*, const ChangeDetails&)
{
}

void TKVParameterManager::beginExternalChange (String label)
{
    // Gives the framed change an undo set of its own, however recent the current one is.
    mUndoManager->mStartNewSet = true;
    mPendingAction = std::make_unique<ChangeAction> (mProcessor, mPresetController);
    mPendingAction->mStart.capture (label);
}

void TKVParameterManager::endExternalChange (String label)
{
    if (mPendingAction == nullptr)
        return;
    mPendingAction->mEnd.capture (label);
    mUndoManager->addAction (std::move (mPendingAction));
}

void TKVParameterManager::storeSnapshot (const String& slotName, const String& label)
{
    // A fresh object replaces the slot's old one, so a holder of the old snapshot keeps it
    // unchanged.
    auto snapshot = std::make_shared<StateSnapshot> (mProcessor, mPresetController);
    snapshot->capture (label);
    mSnapshots[slotName.toStdString()] = std::move (snapshot);
}

// Going from A to B stores the current state as A and applies B; if B was never stored, only the
// slot number changes. With reset, both slots take the current state and nothing is applied.
int32_t TKVParameterManager::toggleAB (String label, bool reset)
{
    const int32_t old = mABSlot;
    mABSlot = old == 0 ? 1 : 0;

    if (reset)
    {
        storeSnapshot ("A", label);
        storeSnapshot ("B", label);
    }
    else
    {
        const std::string left = old == 0 ? "A" : "B";
        const std::string entered = old == 0 ? "B" : "A";
        storeSnapshot (left, label);
        // A copy: applying reaches listeners that may store snapshots again.
        if (const auto it = mSnapshots.find (entered); it != mSnapshots.end())
        {
            const auto snapshot = it->second;
            snapshot->apply();
        }
    }
    return mABSlot;
}

std::shared_ptr<StateSnapshot> TKVParameterManager::getSnapshot (const std::string& slotName) const
{
    const auto it = mSnapshots.find (slotName);
    return it != mSnapshots.end() ? it->second : nullptr;
}

} // namespace juce
