#pragma once

#include <cstdint>

// Counts heap allocations, frees and mutex locks made by the calling thread
// while armed. Linked only into test executables: it replaces malloc, free,
// operator new/delete and pthread_mutex_lock for the whole program.
namespace audioguard
{
struct Counts
{
    uint64_t allocations = 0;
    uint64_t frees = 0;
    uint64_t locks = 0;
};

// Arms counting on this thread for its lifetime.
class Scope
{
public:
    Scope();
    ~Scope();
    Counts counts() const;
};
} // namespace audioguard
