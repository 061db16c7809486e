#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

namespace juce
{

// A fixed ring of functions from a producer thread to one consumer thread.
// It holds at most capacity - 1 functions; a full ring drops the new one.
// A gated ring accepts functions only while its consumer holds it open.
// Producers are serialised by a flag that push() never waits for: a push
// that meets another producer drops its function, pushWaiting() retries.
template <typename T>
class FunctionQueue
{
public:
    using Function = std::function<void (T*)>;
    static constexpr std::uint32_t capacity = 100;

    explicit FunctionQueue (bool gated = false) : mSlots (capacity), mGated (gated) {}

    FunctionQueue (const FunctionQueue&) = delete;
    FunctionQueue& operator= (const FunctionQueue&) = delete;

    // Producer side, never blocks. Returns false when the function was dropped.
    bool push (const Function& f)
    {
        if (mProducerBusy.exchange (true, std::memory_order_acquire))
            return false;
        const bool pushed = pushLocked (f);
        mProducerBusy.store (false, std::memory_order_release);
        return pushed;
    }

    // Producer side for threads that may wait for another producer to finish.
    bool pushWaiting (const Function& f)
    {
        while (mProducerBusy.exchange (true, std::memory_order_acquire))
            std::this_thread::yield();
        const bool pushed = pushLocked (f);
        mProducerBusy.store (false, std::memory_order_release);
        return pushed;
    }

    // Consumer side: runs every queued function, also those pushed meanwhile.
    // A function that throws is not run again; its exception leaves the drain
    // and the functions after it wait for the next drain.
    void drain (T* target)
    {
        drainAll<false> (target, [] (std::exception_ptr) {});
    }

    // Consumer side for threads that must not see exceptions (the audio
    // thread): runs every queued function and swallows what they throw.
    // Returns the number of functions that threw.
    std::uint32_t drainCatching (T* target) noexcept
    {
        return drainAll<true> (target, [] (std::exception_ptr) {});
    }

    // The same, handing each exception to onError (which must not throw) as
    // it is caught, on the consumer thread.
    template <typename OnError>
    std::uint32_t drainCatching (T* target, OnError&& onError) noexcept
    {
        return drainAll<true> (target, onError);
    }

    // Consumer side: opens the gate. Anything left from before is discarded,
    // so a consumer starts with the functions pushed while it is open.
    void open() noexcept
    {
        mRead.store (mWrite.load (std::memory_order_acquire), std::memory_order_release);
        mOpen.store (true, std::memory_order_seq_cst);
    }

    void close() noexcept { mOpen.store (false, std::memory_order_seq_cst); }

    bool isOpen() const noexcept { return mOpen.load (std::memory_order_seq_cst); }
    bool isGated() const noexcept { return mGated; }

    // Queued functions; exact only on the consumer thread or when idle.
    std::uint32_t size() const noexcept
    {
        const auto w = mWrite.load (std::memory_order_acquire);
        const auto r = mRead.load (std::memory_order_acquire);
        return w >= r ? w - r : w + capacity - r;
    }

private:
    // The read index passes a function before its exception leaves, so a
    // throwing function never runs twice.
    template <bool catchAll, typename OnError>
    std::uint32_t drainAll (T* target, OnError&& onError)
    {
        std::uint32_t failures = 0;
        auto read = mRead.load (std::memory_order_relaxed);
        while (read != mWrite.load (std::memory_order_acquire))
        {
            const auto next = advance (read);
            auto& f = mSlots[read];
            if (f)
            {
                try
                {
                    f (target);
                }
                catch (...)
                {
                    if constexpr (! catchAll)
                    {
                        mRead.store (next, std::memory_order_release);
                        throw;
                    }
                    ++failures;
                    onError (std::current_exception());
                }
            }
            read = next;
            mRead.store (read, std::memory_order_release);
        }
        return failures;
    }

    static std::uint32_t advance (std::uint32_t i) noexcept { return i + 1 == capacity ? 0 : i + 1; }

    bool pushLocked (const Function& f)
    {
        if (mGated && ! mOpen.load (std::memory_order_seq_cst))
            return false;

        const auto write = mWrite.load (std::memory_order_relaxed);
        const auto next = advance (write);
        if (next == mRead.load (std::memory_order_acquire))
            return false;

        mSlots[write] = f;
        mWrite.store (next, std::memory_order_release);
        return true;
    }

    std::vector<Function> mSlots;
    std::atomic<std::uint32_t> mRead { 0 };
    std::atomic<std::uint32_t> mWrite { 0 };
    std::atomic<bool> mProducerBusy { false };
    std::atomic<bool> mOpen { false };
    const bool mGated;
};

} // namespace juce
