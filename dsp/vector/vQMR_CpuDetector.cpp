/*
 * Turns CPUID and XGETBV answers into one instruction-set level and caches it. The free functions
 * ask a single process-wide detector, whose forwarding probe looks up the active probe on each
 * read; replacing the probe therefore only needs a new pointer and a cleared cache.
 */
#include "dsp/vector/vQMR_CpuDetector.h"

#include <cpuid.h>

namespace
{
void hardwareCpuid (void*, uint32_t leaf, uint32_t subleaf, uint32_t regs[4])
{
    __cpuid_count (leaf, subleaf, regs[0], regs[1], regs[2], regs[3]);
}

uint64_t hardwareXgetbv (void*, uint32_t index)
{
    uint32_t lo, hi;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(index));
    // XGETBV returns its 64 bits in two halves, EDX high and EAX low.
    return (uint64_t (hi) << 32) | lo;
}

constexpr bool bit (uint32_t value, int n)
{
    return (value >> n) & 1u;
}

struct Registers
{
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

Registers query (const vQMR_CpuProbe& probe, uint32_t leaf, uint32_t subleaf = 0)
{
    uint32_t r[4] = { 0, 0, 0, 0 };
    probe.cpuid (probe.context, leaf, subleaf, r);
    return { r[0], r[1], r[2], r[3] };
}
} // namespace

const vQMR_CpuProbe& vQMR_CpuProbe::hardware()
{
    static const vQMR_CpuProbe probe { &hardwareCpuid, &hardwareXgetbv, nullptr };
    return probe;
}

vQMR_CpuDetector::vQMR_CpuDetector (const vQMR_CpuProbe& probe) : mProbe (probe)
{
}

int vQMR_CpuDetector::measureLevel (const vQMR_CpuProbe& probe)
{
    const uint32_t highestLeaf = query (probe, 0).eax;
    // Without leaf 1 there are no feature bits to read.
    if (highestLeaf == 0)
        return 0;

    const Registers leaf1 = query (probe, 1);
    const uint32_t c = leaf1.ecx, d = leaf1.edx;

    // The levels form a ladder: the first missing feature ends the climb, even if later ones are
    // present. With SSE4.1 but no POPCNT, for example, the result is 5.
    if (! (bit (d, 0) && bit (d, 15) && bit (d, 23) && bit (d, 24) && bit (d, 25)))
        return 0;
    if (! bit (d, 26))
        return 1;
    if (! bit (c, 0))
        return 2;
    if (! bit (c, 9))
        return 3;
    if (! bit (c, 19))
        return 4;
    if (! (bit (c, 23) && bit (c, 20)))
        return 5;
    // XGETBV only once the OS has announced it (OSXSAVE), or it faults.
    if (! bit (c, 27))
        return 6;
    const uint64_t xcr0 = probe.xgetbv (probe.context, 0);
    // Bits 1 and 2 say that the OS saves the XMM and YMM registers. Without both, AVX is unusable
    // even if the processor has it.
    if (! (bit (uint32_t (xcr0), 1) && bit (uint32_t (xcr0), 2)))
        return 6;
    if (! bit (c, 28))
        return 6;
    // A processor whose highest leaf is below 7 answers leaf 7 with the data of
    // another leaf; it has no AVX2.
    if (highestLeaf < 7 || ! bit (query (probe, 7, 0).ebx, 5))
        return 7;
    const uint64_t xcr0Again = probe.xgetbv (probe.context, 0);
    if (! (bit (uint32_t (xcr0Again), 5) && bit (uint32_t (xcr0Again), 6)))
        return 8;
    return 9;
}

int vQMR_CpuDetector::getCpuLevel()
{
    int level = mLevel.load (std::memory_order_acquire);
    // A negative value means not measured yet. Threads that arrive together may each measure,
    // which does no harm while the probe gives them the same answers.
    if (level >= 0)
        return level;
    level = measureLevel (mProbe);
    mLevel.store (level, std::memory_order_release);
    return level;
}

bool vQMR_CpuDetector::cpuHasFma3()
{
    // FMA3 works on the AVX registers, so the OS support proved by level 7 is needed as well as
    // the feature bit. Only the level is cached; the bit is read again on each call.
    if (getCpuLevel() < 7)
        return false;
    return bit (query (mProbe, 1).ecx, 12);
}

namespace
{
std::atomic<const vQMR_CpuProbe*> gProcessProbe { nullptr };

const vQMR_CpuProbe& activeProbe()
{
    const vQMR_CpuProbe* probe = gProcessProbe.load (std::memory_order_acquire);
    return probe != nullptr ? *probe : vQMR_CpuProbe::hardware();
}

// Reads whichever probe is active, so the detector itself never changes.
const vQMR_CpuProbe& forwardingProbe()
{
    static const vQMR_CpuProbe probe { [] (void*, uint32_t leaf, uint32_t subleaf, uint32_t regs[4]) {
                                          const vQMR_CpuProbe& p = activeProbe();
                                          p.cpuid (p.context, leaf, subleaf, regs);
                                      },
                                       [] (void*, uint32_t index) -> uint64_t {
                                           const vQMR_CpuProbe& p = activeProbe();
                                           return p.xgetbv (p.context, index);
                                       },
                                       nullptr };
    return probe;
}

vQMR_CpuDetector& processDetector()
{
    // The detector keeps a reference to its probe, so that probe has to be a static object too.
    static vQMR_CpuDetector detector (forwardingProbe());
    return detector;
}
} // namespace

int vQMR_getCpuLevel()
{
    return processDetector().getCpuLevel();
}

bool vQMR_cpuHasFma3()
{
    return processDetector().cpuHasFma3();
}

void vQMR_setProcessCpuProbe (const vQMR_CpuProbe* probe)
{
    // The probe is replaced before the level is forgotten; the other way round, a query in between
    // could cache the old probe's level again.
    gProcessProbe.store (probe, std::memory_order_release);
    processDetector().forgetLevel();
}
