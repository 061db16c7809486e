/*
 * Takes the lock by exchanging the flag for 1 with acquire order and frees it with a release
 * store, so the next holder sees the writes made under it.
 */
#include "ui/toolkit/TKVPauseSpinLock.h"

#include <algorithm>
#include <immintrin.h>

namespace juce
{

void TKVPauseSpinLock::lock() noexcept
{
    int pauses = 1;
    // A thread that already holds the lock would spin here forever.
    while (mFlag.exchange (1, std::memory_order_acquire) != 0)
    {
        for (int i = 0; i < pauses; ++i)
            _mm_pause();
        pauses = std::min (pauses * 2, 64);
    }
}

void TKVPauseSpinLock::unlock() noexcept
{
    mFlag.store (0, std::memory_order_release);
}

} // namespace juce
