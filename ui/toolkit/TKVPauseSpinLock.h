#pragma once

#include <atomic>
#include <cstdint>

namespace juce
{

// A test-and-set lock for the few floats a control hands to its painter:
// while taken, waits 1, 2, 4 ... up to 64 processor pauses between tries.
// Any thread; hold it only around a copy.
class TKVPauseSpinLock
{
public:
    TKVPauseSpinLock() noexcept = default;
    TKVPauseSpinLock (const TKVPauseSpinLock&) = delete;
    TKVPauseSpinLock& operator= (const TKVPauseSpinLock&) = delete;

    void lock() noexcept;
    void unlock() noexcept;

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
    std::atomic<uint32_t> mFlag { 0 };
};

} // namespace juce
