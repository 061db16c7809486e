#pragma once

#include <atomic>
#include <memory>

namespace juce
{

// A shared pointer slot that any thread may load, store or exchange. A
// reader that loaded the pointer keeps the object alive while a writer
// replaces it.
template <typename T>
class TKVAtomicSharedPtr
{
public:
    TKVAtomicSharedPtr() noexcept = default;
    explicit TKVAtomicSharedPtr (std::shared_ptr<T> initial) noexcept : mPointer (std::move (initial)) {}
    TKVAtomicSharedPtr (const TKVAtomicSharedPtr&) = delete;
    TKVAtomicSharedPtr& operator= (const TKVAtomicSharedPtr&) = delete;

    std::shared_ptr<T> load() const noexcept
    {
        return std::atomic_load_explicit (&mPointer, std::memory_order_acquire);
    }

    void store (std::shared_ptr<T> pointer) noexcept
    {
        std::atomic_store_explicit (&mPointer, std::move (pointer), std::memory_order_release);
    }

    std::shared_ptr<T> exchange (std::shared_ptr<T> pointer) noexcept
    {
        return std::atomic_exchange_explicit (&mPointer, std::move (pointer), std::memory_order_acq_rel);
    }

private:
    std::shared_ptr<T> mPointer;
};

} // namespace juce
