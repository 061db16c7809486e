#pragma once

#include "dsp/blocks/metering/DataStore.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

// A single-producer, single-consumer ring of records built up front, so
// that a push only fills a record in place. One place always stays empty.
template <typename T>
class AtomicFIFODataStore : public DataStore
{
public:
    template <typename... Args>
    AtomicFIFODataStore (uint32_t depth, const Args&... recordArgs) : capacity (std::max<uint32_t> (2, depth))
    {
        elements.reserve (capacity);
        for (uint32_t i = 0; i < capacity; ++i)
            elements.emplace_back (recordArgs...);
    }

    static const void* typeKey() noexcept
    {
        static const char key = 0;
        return &key;
    }

    const void* recordType() const noexcept override { return typeKey(); }

    bool isEmpty() const noexcept override
    {
        return readIndex.load (std::memory_order_relaxed) == writeIndex.load (std::memory_order_acquire);
    }

    const MeterData& readPtr() const noexcept override { return elements[readIndex.load (std::memory_order_relaxed)]; }

    void advanceRead() noexcept override
    {
        const auto r = readIndex.load (std::memory_order_relaxed) + 1;
        readIndex.store (r == capacity ? 0 : r, std::memory_order_release);
    }

    uint32_t numAvailable() const noexcept override
    {
        const auto r = readIndex.load (std::memory_order_relaxed);
        const auto w = writeIndex.load (std::memory_order_acquire);
        return w >= r ? w - r : w + capacity - r;
    }

    // Writer: the record to fill, or null when the ring is full.
    T* beginWrite() noexcept
    {
        const auto w = writeIndex.load (std::memory_order_relaxed);
        const auto next = w + 1 == capacity ? 0 : w + 1;
        if (next == readIndex.load (std::memory_order_acquire))
            return nullptr;
        return &elements[w];
    }

    // Writer: publishes the record returned by beginWrite.
    void commitWrite() noexcept
    {
        const auto w = writeIndex.load (std::memory_order_relaxed);
        writeIndex.store (w + 1 == capacity ? 0 : w + 1, std::memory_order_release);
    }

    const uint32_t capacity;
    std::atomic<uint32_t> readIndex { 0 };
    std::atomic<uint32_t> writeIndex { 0 };
    std::vector<T> elements;
};
