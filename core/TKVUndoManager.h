#pragma once

#include "core/base/TKVSignals.h"
#include "core/TKVUndoableAction.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace juce
{

// One undo step: the actions recorded close together.
struct TKVActionSet
{
    std::vector<std::shared_ptr<TKVUndoableAction>> mActions;
    int64_t mCreationTime = 0; // milliseconds since 1970-01-01
};

// The undo history of one plug-in instance and the position in it.
class TKVUndoManager
{
public:
    // Wall-clock milliseconds since 1970-01-01.
    using Clock = std::function<int64_t()>;

    // The oldest steps are dropped beyond this many.
    static constexpr size_t maxHistorySize = 1000;

    // Sets mBusy for its lifetime.
    class ScopedBusy
    {
    public:
        explicit ScopedBusy (std::atomic<bool>& busy) : mFlag (busy) { mFlag.store (true); }
        ~ScopedBusy() { mFlag.store (false); }
        ScopedBusy (const ScopedBusy&) = delete;
        ScopedBusy& operator= (const ScopedBusy&) = delete;

    private:
        std::atomic<bool>& mFlag;
    };

    TKVUndoManager();
    virtual ~TKVUndoManager();

    TKVUndoManager (const TKVUndoManager&) = delete;
    TKVUndoManager& operator= (const TKVUndoManager&) = delete;

    // Takes ownership; joins the last step unless a new one is due. Returns true.
    bool addAction (std::unique_ptr<TKVUndoableAction> action);

    // Emits (canUndo, canRedo).
    void sendUndoRedoState();
    void clear();

    // One step back or forward; false when there was nothing to do or an
    // action failed (the position then stays).
    bool undo();
    bool redo();

    bool canUndo() const noexcept;
    bool canRedo() const noexcept;

    // The time from the clock; the clock can be replaced (tests).
    int64_t getCurrentTime() const;
    void setClock (Clock clock);

    // The creation time of the set at position - 1; 0 when there is none.
    int64_t getCurrentSetCreationTime() const noexcept;

    size_t getHistorySize() const noexcept { return mHistory.size(); }
    uint32_t getPosition() const noexcept { return mPosition; }
    const std::vector<std::shared_ptr<TKVActionSet>>& getHistory() const noexcept { return mHistory; }
    bool isBusy() const noexcept { return mBusy.load(); }

    TKVSignals::Signal<void (bool, bool)> mUndoRedoStateChanged;
    std::vector<std::shared_ptr<TKVActionSet>> mHistory;
    uint32_t mPosition = 0;
    bool mStartNewSet = true;
    std::atomic<bool> mBusy { false };

private:
    Clock mClock;
};

} // namespace juce
