/*
 * Keeps the undo steps in one vector: sets below mPosition are applied, those from it on can be
 * redone. A new action cuts off the redoable tail and joins the newest set, unless mStartNewSet
 * asks for a fresh one, as it does after clear, undo and redo. Undo runs a set backwards and redo
 * runs it forwards, and listeners then receive the new state.
 */
#include "core/TKVUndoManager.h"

#include <juce_core/juce_core.h>

namespace juce
{

TKVUndoManager::TKVUndoManager()
{
    mHistory.reserve (maxHistorySize);
}

TKVUndoManager::~TKVUndoManager()
{
    clear();
}

bool TKVUndoManager::addAction (std::unique_ptr<TKVUndoableAction> action)
{
    const ScopedBusy busy (mBusy);
    std::shared_ptr<TKVUndoableAction> shared (std::move (action));

    // Recording after an undo discards what could be redone: with three sets and position 1, the
    // sets at index 1 and 2 go.
    if (mPosition < mHistory.size())
        mHistory.erase (mHistory.begin() + mPosition, mHistory.end());

    if (mHistory.empty() || mStartNewSet)
    {
        auto set = std::make_shared<TKVActionSet>();
        set->mCreationTime = getCurrentTime();
        mHistory.push_back (std::move (set));
        // Drops the oldest sets from the front. The position needs no shift here, because it is
        // taken from the final size below.
        if (mHistory.size() > maxHistorySize)
            mHistory.erase (mHistory.begin(),
                            mHistory.begin() + static_cast<std::ptrdiff_t> (mHistory.size() - maxHistorySize));
    }
    mStartNewSet = false;

    mHistory.back()->mActions.push_back (std::move (shared));
    mPosition = static_cast<uint32_t> (mHistory.size());
    sendUndoRedoState();
    return true;
}

void TKVUndoManager::sendUndoRedoState()
{
    mUndoRedoStateChanged.emit (canUndo(), canRedo());
}

void TKVUndoManager::clear()
{
    mHistory.clear();
    mPosition = 0;
    mStartNewSet = true;
    mUndoRedoStateChanged.emit (false, false);
}

bool TKVUndoManager::undo()
{
    if (! canUndo())
        return false;

    const ScopedBusy busy (mBusy);
    // mPosition counts applied sets, so at position 3 the set to undo is at index 2.
    const auto set = mHistory[mPosition - 1];
    bool applied = true;
    // A later action may build on an earlier one of its set, hence the reverse order.
    for (auto it = set->mActions.rbegin(); it != set->mActions.rend(); ++it)
    {
        if (! (*it)->undo())
        {
            applied = false;
            break;
        }
    }
    if (applied)
        --mPosition;
    // Keeps the next recorded action from joining an already finished set.
    mStartNewSet = true;
    sendUndoRedoState();
    return applied;
}

bool TKVUndoManager::redo()
{
    if (! canRedo())
        return false;

    const ScopedBusy busy (mBusy);
    const auto set = mHistory[mPosition];
    bool applied = true;
    for (const auto& action : set->mActions)
    {
        if (! action->redo())
        {
            applied = false;
            break;
        }
    }
    if (applied)
        ++mPosition;
    mStartNewSet = true;
    sendUndoRedoState();
    return applied;
}

bool TKVUndoManager::canUndo() const noexcept
{
    return ! mHistory.empty() && mPosition > 0;
}

bool TKVUndoManager::canRedo() const noexcept
{
    return mPosition < mHistory.size();
}

int64_t TKVUndoManager::getCurrentTime() const
{
    return mClock ? mClock() : static_cast<int64_t> (Time::currentTimeMillis());
}

void TKVUndoManager::setClock (Clock clock)
{
    mClock = std::move (clock);
}

int64_t TKVUndoManager::getCurrentSetCreationTime() const noexcept
{
    if (mHistory.empty() || mPosition == 0 || mPosition > mHistory.size())
        return 0;
    return mHistory[mPosition - 1]->mCreationTime;
}

} // namespace juce
