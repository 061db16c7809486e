#pragma once

#include <cstdint>

// Counts heap allocations, frees and mutex locks made by the calling thread
// while armed. Linked only into test executables: it replaces malloc and its
// relatives, free, operator new/delete and pthread_mutex_lock for the whole
// program. Sanitizer builds keep their own allocator: there nothing is
// counted and available() is false.
namespace audioguard
{
struct Counts
{
    uint64_t allocations = 0;
    uint64_t frees = 0;
    uint64_t locks = 0;
};

// Whether this build counts; tests that must see a count skip without it.
bool available();

// Arms counting on this thread for its lifetime.
class Scope
{
public:
    Scope();
    ~Scope();
    Counts counts() const;
};
} // namespace audioguard

// Skips the calling test where this build cannot count.
#define QMR_REQUIRE_ALLOCATION_COUNTING()                                                   \
    do                                                                                      \
    {                                                                                       \
        if (! audioguard::available())                                                      \
            GTEST_SKIP() << "allocation counting needs the plain allocator (no sanitizer)"; \
    } while (false)
