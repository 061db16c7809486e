/*
 * Guards a section with one atomic flag, which lock takes through tryLock.
 */
#include "ui/toolkit/handover/TKVSpinLock.h"

#include <thread>

namespace juce
{

bool TKVSpinLock::tryLock() noexcept
{
    bool expected = false;
    return mFlag.compare_exchange_strong (expected, true, std::memory_order_acquire, std::memory_order_relaxed);
}

void TKVSpinLock::lock() noexcept
{
    for (int i = 0; i < 20; ++i)
        if (tryLock())
            return;

    // The holder may need this processor to reach unlock, so waiters give up their turn.
    while (! tryLock())
        std::this_thread::yield();
}

void TKVSpinLock::unlock() noexcept
{
    mFlag.store (false, std::memory_order_release);
}

} // namespace juce
