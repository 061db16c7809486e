#pragma once

#include <atomic>
#include <cstdint>

// Where CPUID and XGETBV are read from. Tests present any processor by
// filling in their own functions; hardware() reads the real one.
struct vQMR_CpuProbe
{
    // Registers EAX, EBX, ECX, EDX of CPUID(leaf, subleaf) into regs[0..3].
    void (*cpuid) (void* context, uint32_t leaf, uint32_t subleaf, uint32_t regs[4]) = nullptr;
    // XGETBV with ECX = index.
    uint64_t (*xgetbv) (void* context, uint32_t index) = nullptr;
    void* context = nullptr;

    static const vQMR_CpuProbe& hardware();
};

// Instruction-set level 0 to 9 of the processor a probe presents, measured on
// the first query and cached; FMA3 only counts from level 7 (AVX) on.
class vQMR_CpuDetector
{
public:
    explicit vQMR_CpuDetector (const vQMR_CpuProbe& probe);

    int getCpuLevel();
    bool cpuHasFma3();

    // The level measured without touching any cache.
    static int measureLevel (const vQMR_CpuProbe& probe);

    // Makes the next query measure again.
    void forgetLevel() { mLevel.store (-1, std::memory_order_release); }

private:
    const vQMR_CpuProbe& mProbe;
    std::atomic<int> mLevel { -1 };
};

// The process-wide detector over the real processor.
int vQMR_getCpuLevel();
bool vQMR_cpuHasFma3();

// For tests only: the process-wide detector reads this probe from now on (null:
// the real processor again) and measures anew. The probe must outlive its use;
// no other thread may be asking at the time.
void vQMR_setProcessCpuProbe (const vQMR_CpuProbe* probe);
