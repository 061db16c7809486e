/*
 * Provides library start-up, the version record and aligned allocation, with process-wide atomics
 * through which tests can force failures. The IppTestSeam setters write those atomics and the
 * entry points read them, so a setting affects every thread and lasts until it is changed or reset
 * is called. Both malloc entries share alignedAllocate, while consumeInitFailure is called from
 * elsewhere, as by the FFT init.
 */
#include "platform/ipp/IppInternal.h"
#include "platform/ipp/IppTestSeam.h"
#include "platform/ipp/ipps.h"

#include <atomic>
#include <cstdlib>

namespace
{
constexpr int kMajor = 2021;
constexpr int kMinor = 7;

std::atomic<int> initStatus { ippStsNoErr };
std::atomic<int> versionMajor { kMajor };
std::atomic<int> versionMinor { kMinor };
std::atomic<bool> versionMissing { false };
// -1 means no limit; otherwise the number of allocations still granted.
std::atomic<int> allocationsBeforeFailure { -1 };
std::atomic<int> initFailures { 0 };

const IppLibraryVersion versionRecord = { kMajor,     kMinor,  0, 0, { 'p', 'x', '6', '4' }, "qmr_platform_ipp (FFTW3)",
                                          "2021.7.0", __DATE__ };

bool allocationAllowed()
{
    int left = allocationsBeforeFailure.load();
    // With 2 set, two calls count down to 0 and succeed; later ones fail, since 0 is never
    // decremented. A failed exchange reloads left, so two threads cannot both take the last grant.
    while (left >= 0)
    {
        if (left == 0)
            return false;
        if (allocationsBeforeFailure.compare_exchange_weak (left, left - 1))
            return true;
    }
    return true;
}

void* alignedAllocate (int len)
{
    // The length is tested first, so a refused length does not use up a grant.
    if (len <= 0 || ! allocationAllowed())
        return nullptr;
    void* p = nullptr;
    if (posix_memalign (&p, IppInternal::kAlignment, static_cast<std::size_t> (len)) != 0)
        return nullptr;
    return p;
}
} // namespace

namespace IppInternal
{
bool consumeInitFailure()
{
    int left = initFailures.load();
    // The reverse of the allocation count: with 2 set, the next two calls report a failure and the
    // third does not.
    while (left > 0)
    {
        if (initFailures.compare_exchange_weak (left, left - 1))
            return true;
    }
    return false;
}
} // namespace IppInternal

namespace IppTestSeam
{
void setInitStatus (IppStatus status)
{
    initStatus = status;
}

void setLibVersion (int major, int minor)
{
    versionMajor = major;
    versionMinor = minor;
}

void setLibVersionMissing (bool missing)
{
    versionMissing = missing;
}

void failAllocationsAfter (int count)
{
    allocationsBeforeFailure = count < 0 ? -1 : count;
}

void failNextInits (int count)
{
    initFailures = count < 0 ? 0 : count;
}

void reset()
{
    initStatus = ippStsNoErr;
    versionMajor = kMajor;
    versionMinor = kMinor;
    versionMissing = false;
    allocationsBeforeFailure = -1;
    initFailures = 0;
}
} // namespace IppTestSeam

extern "C"
{
    IppStatus ippInit (void)
    {
        return initStatus.load();
    }

    const IppLibraryVersion* ippGetLibVersion (void)
    {
        if (versionMissing.load())
            return nullptr;
        const int major = versionMajor.load();
        const int minor = versionMinor.load();
        if (major == kMajor && minor == kMinor)
            return &versionRecord;
        // A version set by a test: a per-thread copy, so concurrent callers never race.
        thread_local IppLibraryVersion changed;
        // Refilled on each call, so an earlier pointer on this thread sees the new numbers. The
        // Version text stays 2021.7.0.
        changed = versionRecord;
        changed.major = major;
        changed.minor = minor;
        return &changed;
    }

    void* ippMalloc (int len)
    {
        return alignedAllocate (len);
    }

    void ippFree (void* ptr)
    {
        std::free (ptr);
    }

    Ipp8u* ippsMalloc_8u (int len)
    {
        return static_cast<Ipp8u*> (alignedAllocate (len));
    }

    void ippsFree (void* ptr)
    {
        std::free (ptr);
    }
}
