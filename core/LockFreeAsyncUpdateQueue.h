#pragma once

#include "core/base/FunctionQueue.h"
#include "core/base/QMRSingleFunctionWorkThread.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

namespace juce
{

// Hands functions from the audio thread to the message thread. The audio
// thread only pushes into a ring; the JUCE update that drains it is posted
// by a work thread, so the audio thread never posts a message itself, nor
// locks or waits.
class LockFreeAsyncUpdateQueue : public AsyncUpdater
{
public:
    using Function = std::function<void (LockFreeAsyncUpdateQueue*)>;

    LockFreeAsyncUpdateQueue();
    ~LockFreeAsyncUpdateQueue() override;

    // Audio thread; never locks, waits or allocates (f's target must fit
    // std::function's local storage). A full ring drops f.
    void push (const Function& f);

    // Message thread. A function that throws is logged and counted and the
    // drain goes on: nothing leaves into JUCE's message loop.
    void handleAsyncUpdate() override;

    // Number of queued functions that threw; any thread.
    std::uint64_t getFailureCount() const noexcept { return mFailures.load(); }

    // Number of JUCE updates the work thread has posted.
    std::uint64_t getTriggerCount() const noexcept { return mWorkThread.getRunCount(); }
    // Blocks until the work thread has posted the update on its way, if any.
    void waitForWorkThread() { mWorkThread.waitUntilIdle(); }

private:
    FunctionQueue<LockFreeAsyncUpdateQueue> mRing { false };
    std::atomic<bool> mUpdatePending { false };
    std::atomic<std::uint64_t> mFailures { 0 };
    QMRSingleFunctionWorkThread mWorkThread;

    JUCE_DECLARE_NON_COPYABLE (LockFreeAsyncUpdateQueue)
};

} // namespace juce
