#include "core/LockFreeAsyncUpdateQueue.h"

namespace juce
{

LockFreeAsyncUpdateQueue::LockFreeAsyncUpdateQueue() = default;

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

    if (! mUpdatePending.exchange (true))
    {
        mWorkThread.waitUntilIdle();
        mWorkThread.trigger ([this] { triggerAsyncUpdate(); });
    }
}

void LockFreeAsyncUpdateQueue::handleAsyncUpdate()
{
    // Cleared before the drain, so a push during the drain triggers again.
    mUpdatePending.store (false);
    try
    {
        mRing.drain (this);
    }
    catch (...)
    {
        // The functions after the one that threw run at the next update.
        if (mRing.size() > 0 && ! mUpdatePending.exchange (true))
            triggerAsyncUpdate();
        throw;
    }
}

} // namespace juce
