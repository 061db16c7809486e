#pragma once

#include <atomic>

namespace juce
{

// A lock for short critical sections on any thread: a compare-exchange with
// 20 fast retries, then retries that yield the processor. Take it through
// Guard, which releases it on every way out of the scope, exceptions included.
class TKVSpinLock
{
public:
    TKVSpinLock() noexcept = default;
    TKVSpinLock (const TKVSpinLock&) = delete;
    TKVSpinLock& operator= (const TKVSpinLock&) = delete;

    void lock() noexcept;
    bool tryLock() noexcept;
    void unlock() noexcept;
    bool isLocked() const noexcept { return mFlag.load (std::memory_order_relaxed); }

    class Guard
    {
    public:
        explicit Guard (TKVSpinLock& lock) noexcept : mLock (lock) { mLock.lock(); }
        ~Guard() { mLock.unlock(); }
        Guard (const Guard&) = delete;
        Guard& operator= (const Guard&) = delete;

    private:
        TKVSpinLock& mLock;
    };

private:
    std::atomic<bool> mFlag { false };
};

} // namespace juce
