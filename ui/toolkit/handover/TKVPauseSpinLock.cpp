/*
 * Spins on an atomic flag until an exchange finds it clear.
 */
#include "ui/toolkit/handover/TKVPauseSpinLock.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#else
#include <thread>
#endif

namespace juce
{
namespace
{
inline void pause() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}
} // namespace

void TKVPauseSpinLock::lock() noexcept
{
    while (mFlag.exchange (1, std::memory_order_acquire) == 1)
    {
        int pauses = 1;
        // Waiting only reads the flag, which spares the cache line from constant writes; the outer
        // exchange still decides which waiter gets the lock.
        do
        {
            for (int i = 0; i < pauses; ++i)
                pause();
            pauses = pauses < 64 ? pauses * 2 : 64;
        } while (mFlag.load (std::memory_order_relaxed) == 1);
    }
}
} // namespace juce
