#pragma once

#include <cstdint>

// Sets flush-to-zero and denormals-are-zero in the calling thread's MXCSR for
// its lifetime and restores the previous contents afterwards (also when an
// exception leaves the scope). Writes nothing when both were already set.
class vQMR_FlushDenormalsGuard
{
public:
    vQMR_FlushDenormalsGuard();
    ~vQMR_FlushDenormalsGuard();

    vQMR_FlushDenormalsGuard (const vQMR_FlushDenormalsGuard&) = delete;
    vQMR_FlushDenormalsGuard& operator= (const vQMR_FlushDenormalsGuard&) = delete;

    uint64_t saved;
    uint64_t applied;
};
