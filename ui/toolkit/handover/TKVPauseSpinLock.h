#pragma once

#include <atomic>

namespace juce
{
// A test-and-set flag for a few words handed between the message and the render thread. A
// waiter pauses the processor once, then twice as often on each failed look, up to 64 pauses
// a look; no system call and no allocation. Take it through Guard.
class TKVPauseSpinLock
{
public:
    TKVPauseSpinLock() noexcept = default;
    TKVPauseSpinLock (const TKVPauseSpinLock&) = delete;
    TKVPauseSpinLock& operator= (const TKVPauseSpinLock&) = delete;

    void lock() noexcept;
    void unlock() noexcept { mFlag.exchange (0, std::memory_order_release); }

    class Guard
    {
    public:
        explicit Guard (TKVPauseSpinLock& lock) noexcept : mLock (lock) { mLock.lock(); }
        ~Guard() { mLock.unlock(); }
        Guard (const Guard&) = delete;
        Guard& operator= (const Guard&) = delete;

    private:
        TKVPauseSpinLock& mLock;
    };

private:
    std::atomic<int> mFlag { 0 };
};
} // namespace juce
