#pragma once

#include "core/base/TKVTripleBuffer.h"
#include "ui/toolkit/handover/TKVThreadCheck.h"

#include <utility>

// Hands the newest value of a record from one writer thread to one reader
// thread without locks. The writer edits a staging record through a write
// handle; publishing copies it into the triple buffer, whose fresh flag
// shares the middle slot's atomic word, so the reader never gets an older
// record than one it already read. A record is published at construction,
// so the reader always finds one.
//
// Threads: write() and the handle on the writer thread only; read() on the
// reader thread only.
template <typename T>
class QMRDataMover
{
public:
    class WriteHandle
    {
    public:
        WriteHandle (WriteHandle&& other) noexcept : mOwner (std::exchange (other.mOwner, nullptr)) {}
        WriteHandle (const WriteHandle&) = delete;
        WriteHandle& operator= (const WriteHandle&) = delete;
        WriteHandle& operator= (WriteHandle&&) = delete;
        ~WriteHandle() { publish(); }

        T* get() const noexcept { return mOwner != nullptr ? &mOwner->mStaging : nullptr; }
        T* operator->() const noexcept { return get(); }
        T& operator*() const noexcept { return *get(); }

        // Publishes the staging record now; later calls and the destructor
        // then do nothing.
        void publish()
        {
            if (mOwner != nullptr)
                std::exchange (mOwner, nullptr)->publishStaging();
        }

    private:
        friend class QMRDataMover;
        explicit WriteHandle (QMRDataMover& owner) noexcept : mOwner (&owner) {}
        QMRDataMover* mOwner;
    };

    QMRDataMover() { publishStaging(); }
    explicit QMRDataMover (T initial) : mStaging (std::move (initial)) { publishStaging(); }
    QMRDataMover (const QMRDataMover&) = delete;
    QMRDataMover& operator= (const QMRDataMover&) = delete;

    // Writer: a handle on the staging record, which keeps what was written
    // last; the handle publishes when it goes out of scope.
    WriteHandle write() noexcept { return WriteHandle (*this); }

    // Writer: replaces the staging record and publishes it.
    void publish (T value)
    {
        mStaging = std::move (value);
        publishStaging();
    }

    // Writer: the staging record as last written.
    const T& staging() const noexcept { return mStaging; }

    // Reader: the newest published record; it stays valid until the next read().
    const T& read() noexcept
    {
        QMR_CHECK_ONE_AT_A_TIME (mReaders, "one reader");
        return *mBuffer.read();
    }

    // Reader: whether a record was published since the last read().
    bool hasNewRecord() const noexcept { return mBuffer.hasNewRecord(); }

private:
    void publishStaging()
    {
        QMR_CHECK_ONE_AT_A_TIME (mWriters, "one writer");
        mBuffer.write() = mStaging;
        mBuffer.publish();
    }

    T mStaging {};
    juce::TKVTripleBuffer<T> mBuffer;
#if QMR_THREAD_CHECKS
    juce::TKVThreadCheck::OneAtATime mWriters, mReaders;
#endif
};
