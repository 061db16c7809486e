/*
 * Replaces the C allocation functions, pthread_mutex_lock and the C++ new and delete operators, so
 * that calls made while a Scope lives are counted. A replacement adds to a thread-local counter
 * when its thread is armed, then passes the call on to glibc. Flag and counters belong to the
 * thread, so counts() must be read on the thread that made the Scope. A second Scope on that
 * thread zeroes the counters and disarms at its end. Under QMR_SANITIZED, stubs stand in.
 */
#include "support/AudioThreadGuard.h"

#include <dlfcn.h>
#include <pthread.h>

#include <cerrno>
#include <cstdlib>
#include <new>

#if ! QMR_SANITIZED
// The replacements below must call these glibc entry points: calling malloc by its own name there
// would recurse.
extern "C" void* __libc_malloc (size_t);
extern "C" void __libc_free (void*);
extern "C" void* __libc_calloc (size_t, size_t);
extern "C" void* __libc_realloc (void*, size_t);
extern "C" void* __libc_memalign (size_t, size_t);

namespace
{
thread_local bool armed = false;
thread_local audioguard::Counts threadCounts;

using LockFunction = int (*) (pthread_mutex_t*);
// RTLD_NEXT skips this executable's own pthread_mutex_lock and finds the library's. The local
// static also serves a lock taken before resolvedAtStart is set.
LockFunction realLock()
{
    static LockFunction f = reinterpret_cast<LockFunction> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
    return f;
}
// Does the lookup at start-up, so that whatever dlsym itself allocates or locks does not fall into
// a Scope.
const LockFunction resolvedAtStart = realLock();

void countAllocation() noexcept
{
    if (armed)
        ++threadCounts.allocations;
}
void countFree (void* p) noexcept
{
    if (armed && p != nullptr)
        ++threadCounts.frees;
}
} // namespace

namespace audioguard
{
bool available()
{
    return true;
}

Scope::Scope()
{
    (void) resolvedAtStart;
    threadCounts = {};
    armed = true;
}
Scope::~Scope()
{
    armed = false;
}
Counts Scope::counts() const
{
    return threadCounts;
}
} // namespace audioguard

extern "C"
{
    void* malloc (size_t n)
    {
        countAllocation();
        return __libc_malloc (n);
    }
    void free (void* p)
    {
        countFree (p);
        __libc_free (p);
    }
    void* calloc (size_t a, size_t b)
    {
        countAllocation();
        return __libc_calloc (a, b);
    }
    // Counts as one allocation and no free, even when the block moves.
    void* realloc (void* p, size_t n)
    {
        countAllocation();
        return __libc_realloc (p, n);
    }
    int posix_memalign (void** out, size_t alignment, size_t n)
    {
        countAllocation();
        // A power of two shares no bit with its predecessor: 64 & 63 is 0, but 48 & 47 is 32 and
        // gives EINVAL. The refused call has been counted already.
        if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        void* p = __libc_memalign (alignment, n);
        if (p == nullptr && n != 0)
            return ENOMEM;
        *out = p;
        return 0;
    }
    void* memalign (size_t alignment, size_t n)
    {
        countAllocation();
        return __libc_memalign (alignment, n);
    }
    void* aligned_alloc (size_t alignment, size_t n)
    {
        countAllocation();
        return __libc_memalign (alignment, n);
    }
    int pthread_mutex_lock (pthread_mutex_t* m)
    {
        if (armed)
            ++threadCounts.locks;
        return realLock() (m);
    }
}

void* operator new (size_t n)
{
    // malloc (0) may return null, which would read as failure here, so a zero size asks for one
    // byte.
    if (void* p = malloc (n == 0 ? 1 : n))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (size_t n)
{
    return operator new (n);
}
void* operator new (size_t n, const std::nothrow_t&) noexcept
{
    return malloc (n == 0 ? 1 : n);
}
void* operator new[] (size_t n, const std::nothrow_t&) noexcept
{
    return malloc (n == 0 ? 1 : n);
}
void* operator new (size_t n, std::align_val_t a)
{
    void* p = nullptr;
    if (posix_memalign (&p, static_cast<size_t> (a), n == 0 ? 1 : n) != 0)
        throw std::bad_alloc();
    return p;
}
void* operator new[] (size_t n, std::align_val_t a)
{
    return operator new (n, a);
}
void operator delete (void* p) noexcept
{
    free (p);
}
void operator delete[] (void* p) noexcept
{
    free (p);
}
void operator delete (void* p, size_t) noexcept
{
    free (p);
}
void operator delete[] (void* p, size_t) noexcept
{
    free (p);
}
// glibc's free also takes memalign blocks, so the alignment can be ignored.
void operator delete (void* p, std::align_val_t) noexcept
{
    free (p);
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    free (p);
}
void operator delete (void* p, size_t, std::align_val_t) noexcept
{
    free (p);
}
void operator delete[] (void* p, size_t, std::align_val_t) noexcept
{
    free (p);
}

#else

namespace audioguard
{
bool available()
{
    return false;
}
Scope::Scope() = default;
Scope::~Scope() = default;
Counts Scope::counts() const
{
    return {};
}
} // namespace audioguard

#endif
