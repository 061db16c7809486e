#pragma once

// Counts heap allocations made by the current thread while a scope is open.
// Covers malloc and its relatives, so FFTW's allocations are seen as well.
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    long count() const;
};
