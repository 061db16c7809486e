/*
 * Picks one kernel object from the processor's level and FMA flag and keeps it for the whole
 * process behind an atomic pointer that owns it. The first use finds null and goes through
 * chooseSimd, which builds and publishes the object under a mutex. Later uses need just the atomic
 * load. Replacing the object takes the same mutex and hands the old one back to the caller, and a
 * static object deletes whatever is installed at exit.
 */
#include "dsp/vector/vQMR_simd.h"

#include "dsp/vector/QMRAVX.h"
#include "dsp/vector/QMRAVX2FMA.h"
#include "dsp/vector/QMRAVX512F.h"
#include "dsp/vector/QMRAVXFMA.h"
#include "dsp/vector/QMRSSE41.h"

#include <cstdlib>
#include <mutex>
#include <stdexcept>

namespace vqmr_detail
{
// Constant-initialised to null, so it can be read before any dynamic initialiser has run.
std::atomic<QMRSIMD*> gSimd { nullptr };
}

namespace
{
std::mutex gChoiceMutex;
bool gExitHandlerRegistered = false;

void releaseAtExit()
{
    delete vqmr_detail::gSimd.exchange (nullptr, std::memory_order_acq_rel);
}

// A static object rather than std::atexit: its destructor belongs to this
// module, so it also runs when a plug-in library is unloaded before the
// process exits (an atexit handler may be run after the unload).
void registerReleaseAtExit()
{
    static const struct Release
    {
        ~Release() { releaseAtExit(); }
    } release;
    (void) release;
}
} // namespace

std::unique_ptr<QMRSIMD> vQMR_createSimd (int level, bool hasFma)
{
    // Without FMA this level and the two below share the plain AVX class.
    if (level >= 9)
        return hasFma ? std::unique_ptr<QMRSIMD> (new QMRAVX512F) : std::unique_ptr<QMRSIMD> (new QMRAVX);
    if (level == 8)
        return hasFma ? std::unique_ptr<QMRSIMD> (new QMRAVX2FMA) : std::unique_ptr<QMRSIMD> (new QMRAVX);
    if (level == 7)
        return hasFma ? std::unique_ptr<QMRSIMD> (new QMRAVXFMA) : std::unique_ptr<QMRSIMD> (new QMRAVX);
    if (level >= 5)
        return std::unique_ptr<QMRSIMD> (new QMRSSE41);
    return nullptr;
}

std::unique_ptr<QMRSIMD> vQMR_createSimdFor (const vQMR_CpuProbe& probe)
{
    vQMR_CpuDetector detector (probe);
    std::unique_ptr<QMRSIMD> simd = vQMR_createSimd (detector.getCpuLevel(), detector.cpuHasFma3());
    if (simd == nullptr)
        throw std::runtime_error ("vQMR: CPU does not support SSE3");
    return simd;
}

QMRSIMD* vqmr_detail::chooseSimd()
{
    std::lock_guard<std::mutex> lock (gChoiceMutex);
    // Another thread may have chosen while this one waited for the lock; without this second look
    // its object would be overwritten and leaked.
    if (QMRSIMD* chosen = gSimd.load (std::memory_order_acquire))
        return chosen;

    std::unique_ptr<QMRSIMD> simd = vQMR_createSimd (vQMR_getCpuLevel(), vQMR_cpuHasFma3());
    // Throwing before the store leaves gSimd null, so the next call tries again.
    if (simd == nullptr)
        throw std::runtime_error ("vQMR: CPU does not support SSE3");
    if (! gExitHandlerRegistered)
    {
        registerReleaseAtExit();
        gExitHandlerRegistered = true;
    }
    QMRSIMD* chosen = simd.release();
    gSimd.store (chosen, std::memory_order_release);
    return chosen;
}

void vQMR_initSimd()
{
    vQMR_getSimd();
}

std::unique_ptr<QMRSIMD> vQMR_replaceSimd (std::unique_ptr<QMRSIMD> replacement)
{
    std::lock_guard<std::mutex> lock (gChoiceMutex);
    if (replacement != nullptr && ! gExitHandlerRegistered)
    {
        registerReleaseAtExit();
        gExitHandlerRegistered = true;
    }
    // Ownership passes both ways here: the pointer takes the replacement, the caller the previous
    // object.
    return std::unique_ptr<QMRSIMD> (vqmr_detail::gSimd.exchange (replacement.release(), std::memory_order_acq_rel));
}
