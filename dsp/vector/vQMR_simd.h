#pragma once

#include "dsp/vector/QMRSIMD.h"
#include "dsp/vector/vQMR_CpuDetector.h"

#include <atomic>
#include <memory>

// The kernel class for an instruction-set level (see vQMR_CpuDetector):
// null below level 5 (SSE4.1).
std::unique_ptr<QMRSIMD> vQMR_createSimd (int level, bool hasFma);

// The kernel class for the processor a probe presents; throws
// std::runtime_error "vQMR: CPU does not support SSE3" when there is none.
std::unique_ptr<QMRSIMD> vQMR_createSimdFor (const vQMR_CpuProbe& probe);

// Chooses the process-wide kernel object now, if it has not been chosen yet.
// Throws std::runtime_error "vQMR: CPU does not support SSE3" on a processor
// below SSE4.1 (and again on every later attempt). Creating a processor
// object calls this first, so the host sees a plug-in that cannot be loaded.
void vQMR_initSimd();

// Replaces the process-wide kernel object and returns the previous one
// (null when none had been chosen; a null replacement makes the next use
// choose again). For tests only: no other thread may be using the kernels.
std::unique_ptr<QMRSIMD> vQMR_replaceSimd (std::unique_ptr<QMRSIMD> replacement);

namespace vqmr_detail
{
extern std::atomic<QMRSIMD*> gSimd;
QMRSIMD* chooseSimd();
} // namespace vqmr_detail

// The process-wide kernel object, chosen once by the processor's level at
// first use (thread-safe, usable from static initialisers of other units).
inline QMRSIMD& vQMR_getSimd()
{
    QMRSIMD* simd = vqmr_detail::gSimd.load (std::memory_order_acquire);
    return simd != nullptr ? *simd : *vqmr_detail::chooseSimd();
}

// vQMR_simd->kernel(...) reaches the process-wide kernel object.
struct vQMR_SimdHandle
{
    QMRSIMD* operator->() const { return &vQMR_getSimd(); }
    QMRSIMD& operator*() const { return vQMR_getSimd(); }
};
inline constexpr vQMR_SimdHandle vQMR_simd {};
