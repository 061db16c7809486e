#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace juce
{

// A lock-free triple buffer that hands the newest record from one writer
// thread to one reader thread. The middle slot's index and the flag telling
// that it holds a record not yet taken share one atomic word, so a reader
// can never swap an older record back in.
template <typename T>
class TKVTripleBuffer
{
public:
    TKVTripleBuffer() = default;
    TKVTripleBuffer (const TKVTripleBuffer&) = delete;
    TKVTripleBuffer& operator= (const TKVTripleBuffer&) = delete;

    // Writer: the slot to fill before publish().
    T& write() noexcept { return mSlots[mBack]; }

    // Writer: makes the slot from write() the newest record.
    void publish() noexcept
    {
        const auto previous = mMiddle.exchange (static_cast<std::uint8_t> (mBack | freshBit));
        mBack = static_cast<std::uint8_t> (previous & indexMask);
    }

    // Reader: the newest record, or the one read last when nothing new was
    // published, or nullptr when nothing was ever published. The record
    // stays valid until the next read().
    const T* read() noexcept
    {
        if ((mMiddle.load() & freshBit) != 0)
        {
            const auto previous = mMiddle.exchange (mFront);
            mFront = static_cast<std::uint8_t> (previous & indexMask);
            mHasRead = true;
        }
        return mHasRead ? &mSlots[mFront] : nullptr;
    }

    // Reader: whether a record was published since the last read().
    bool hasNewRecord() const noexcept { return (mMiddle.load() & freshBit) != 0; }

private:
    static constexpr std::uint8_t indexMask = 0x3;
    static constexpr std::uint8_t freshBit = 0x4;

    std::array<T, 3> mSlots {};
    std::uint8_t mBack = 0; // writer's slot
    std::atomic<std::uint8_t> mMiddle { 1 }; // slot in exchange, with the fresh flag
    std::uint8_t mFront = 2; // reader's slot
    bool mHasRead = false;
};

} // namespace juce
