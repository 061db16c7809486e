/*
 * Replaces the program's C allocation functions with wrappers that forward to glibc and, while an
 * AllocationCounter is open on the calling thread, add one to that thread's count. The flag and
 * the count are thread-local, so allocations of other threads stay out. Scopes must not nest: an
 * inner counter restarts the count and stops the counting when it ends.
 */
#include "AllocationCounter.h"

#include <cerrno>
#include <cstddef>

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
}

namespace
{
thread_local bool counting = false;
thread_local long allocations = 0;

void note()
{
    if (counting)
        ++allocations;
}
}

// Interposed for the whole test program; they forward to glibc.
extern "C" {
void* malloc(std::size_t size)
{
    note();
    return __libc_malloc(size);
}

void* calloc(std::size_t n, std::size_t size)
{
    note();
    return __libc_calloc(n, size);
}

void* realloc(void* p, std::size_t size)
{
    note();
    return __libc_realloc(p, size);
}

void* memalign(std::size_t alignment, std::size_t size)
{
    note();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    note();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size)
{
    note();
    // The error is returned and *out stays untouched. An alignment of 24 is refused, since 24 & 23
    // is 16.
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr && size != 0)
        return ENOMEM;
    *out = p;
    return 0;
}
}

AllocationCounter::AllocationCounter()
{
    allocations = 0;
    counting = true;
}

AllocationCounter::~AllocationCounter() { counting = false; }

long AllocationCounter::count() const { return allocations; }
