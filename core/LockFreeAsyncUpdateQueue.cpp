#include "core/LockFreeAsyncUpdateQueue.h"

namespace juce
{

LockFreeAsyncUpdateQueue::LockFreeAsyncUpdateQueue() : mWorkThread ([this] { triggerAsyncUpdate(); })
{
}

LockFreeAsyncUpdateQueue::~LockFreeAsyncUpdateQueue()
{
    cancelPendingUpdate();
    mWorkThread.waitUntilIdle();
    // The worker may have posted once more between the cancel and its end.
    cancelPendingUpdate();
}

void LockFreeAsyncUpdateQueue::push (const Function& f)
{
    mRing.push (f);

    // The work thread posts the update; waking it never blocks.
    if (! mUpdatePending.exchange (true))
        mWorkThread.rerun();
}

void LockFreeAsyncUpdateQueue::handleAsyncUpdate()
{
    // Cleared before the drain, so a push during the drain triggers again.
    mUpdatePending.store (false);
    mRing.drainCatching (this, [this] (std::exception_ptr e) noexcept {
        mFailures.fetch_add (1);
        try
        {
            String what = "unknown exception";
            try
            {
                std::rethrow_exception (e);
            }
            catch (const std::exception& x)
            {
                what = x.what();
            }
            catch (...)
            {
            }
            Logger::writeToLog ("LockFreeAsyncUpdateQueue: a queued function threw: " + what);
        }
        catch (...)
        {
        }
    });
}

} // namespace juce
