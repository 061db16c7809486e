/*
 * Tests how a processor's CPUID and XGETBV answers become a level from 0 to 9, and how that level
 * and the FMA3 answer choose a kernel class. Most tests build a fake processor, take a probe from
 * it and pass the probe to the detector or the factory. The last three use the real processor and
 * the process-wide object, which the final test swaps and must put back.
 */
#include "dsp/vector/QMRAVX.h"
#include "dsp/vector/QMRAVX2FMA.h"
#include "dsp/vector/QMRAVX512F.h"
#include "dsp/vector/QMRAVXFMA.h"
#include "dsp/vector/QMRSSE41.h"
#include "dsp/vector/vQMR_CpuDetector.h"
#include "dsp/vector/vQMR_simd.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <typeinfo>

namespace
{

// A processor described by its CPUID and XGETBV answers.
struct FakeCpu
{
    // High enough by default for leaf 7 to be in range; rows lower it to hide leaves.
    uint32_t highestLeaf = 0xd;
    uint32_t leaf1Ecx = 0;
    uint32_t leaf1Edx = 0;
    uint32_t leaf7Ebx = 0;
    uint64_t xcr0 = 0;
    int cpuidCalls = 0;
    int xgetbvCalls = 0;
    // Executing XGETBV without OSXSAVE faults on real hardware. The fake only records the mistake,
    // so tests must check this flag.
    bool xgetbvWithoutOsxsave = false;

    vQMR_CpuProbe probe()
    {
        vQMR_CpuProbe p;
        // The probe keeps a pointer to this object, so the fake must outlive it and stay at the
        // same address.
        p.context = this;
        p.cpuid = [] (void* c, uint32_t leaf, uint32_t, uint32_t regs[4]) {
            auto& cpu = *static_cast<FakeCpu*> (c);
            ++cpu.cpuidCalls;
            // Registers are in the order EAX, EBX, ECX, EDX. Leaves other than 0, 1 and 7 read as
            // zero. The fake does not enforce highestLeaf, so the detector must respect it by
            // itself.
            regs[0] = regs[1] = regs[2] = regs[3] = 0;
            if (leaf == 0)
                regs[0] = cpu.highestLeaf;
            else if (leaf == 1)
                regs[2] = cpu.leaf1Ecx, regs[3] = cpu.leaf1Edx;
            else if (leaf == 7)
                regs[1] = cpu.leaf7Ebx;
        };
        p.xgetbv = [] (void* c, uint32_t) -> uint64_t {
            auto& cpu = *static_cast<FakeCpu*> (c);
            ++cpu.xgetbvCalls;
            if (! ((cpu.leaf1Ecx >> 27) & 1))
                cpu.xgetbvWithoutOsxsave = true;
            return cpu.xcr0;
        };
        return p;
    }
};

constexpr uint32_t kBaseEdx = (1u << 0) | (1u << 15) | (1u << 23) | (1u << 24) | (1u << 25);
constexpr uint32_t kSse2 = 1u << 26;
constexpr uint32_t kSse3 = 1u << 0, kSsse3 = 1u << 9, kSse41 = 1u << 19, kSse42 = 1u << 20, kPopcnt = 1u << 23;
constexpr uint32_t kOsxsave = 1u << 27, kAvx = 1u << 28, kFma = 1u << 12;
constexpr uint32_t kAvx2 = 1u << 5;
constexpr uint64_t kYmmState = 0x6, kZmmState = 0x60;

// Builds the features up cumulatively, so each level keeps the bits of those below it. FMA is set
// independently of the level, which allows combinations such as level 5 with the FMA bit.
FakeCpu cpuAtLevel (int level, bool fma = false)
{
    FakeCpu cpu;
    if (level >= 1)
        cpu.leaf1Edx = kBaseEdx;
    if (level >= 2)
        cpu.leaf1Edx |= kSse2;
    // Indexed by level; the three leading zeros are padding, because levels 0 to 2 add nothing in
    // ECX. Level 5 thus collects kSse3, kSsse3 and kSse41.
    const uint32_t ecxBits[] = { 0, 0, 0, kSse3, kSsse3, kSse41, kSse42 | kPopcnt, kOsxsave | kAvx };
    // The cap at 7 keeps levels 8 and 9 inside the eight-entry array.
    for (int l = 3; l <= level && l <= 7; ++l)
        cpu.leaf1Ecx |= ecxBits[l];
    if (level >= 7)
        cpu.xcr0 = kYmmState | 1;
    if (level >= 8)
        cpu.leaf7Ebx = kAvx2;
    // This turns xcr0 from 0x7 into 0xe7.
    if (level >= 9)
        cpu.xcr0 |= kZmmState | 0x80;
    if (fma)
        cpu.leaf1Ecx |= kFma;
    return cpu;
}

TEST (vQMR_CpuDetector, MeasuresEveryLevelOfTheTable)
{
    for (int level = 0; level <= 9; ++level)
    {
        FakeCpu cpu = cpuAtLevel (level);
        vQMR_CpuProbe probe = cpu.probe();
        EXPECT_EQ (vQMR_CpuDetector::measureLevel (probe), level);
        EXPECT_FALSE (cpu.xgetbvWithoutOsxsave) << level;
    }
}

// Most rows start from a level 9 processor and take away one thing, so the higher features are
// still reported and must not raise the result.
TEST (vQMR_CpuDetector, StopsAtTheFirstMissingFeature)
{
    struct Row
    {
        const char* what;
        FakeCpu cpu;
        int level;
    };
    std::vector<Row> rows;
    {
        FakeCpu c = cpuAtLevel (9);
        // Leaf 1 would still answer with every feature, so level 0 shows that the highest leaf is
        // checked first.
        c.highestLeaf = 0;
        rows.push_back ({ "highest leaf 0", c, 0 });
    }
    {
        FakeCpu c = cpuAtLevel (9);
        c.leaf1Edx &= ~(1u << 15); // no CMOV
        rows.push_back ({ "no CMOV", c, 0 });
    }
    {
        FakeCpu c = cpuAtLevel (9);
        c.leaf1Ecx &= ~kSse42;
        rows.push_back ({ "SSE4.1 without SSE4.2", c, 5 });
    }
    {
        FakeCpu c = cpuAtLevel (9);
        // Level 6 needs SSE4.2 and POPCNT together; losing either one gives 5.
        c.leaf1Ecx &= ~kPopcnt;
        rows.push_back ({ "no POPCNT", c, 5 });
    }
    {
        FakeCpu c = cpuAtLevel (9);
        // Of kYmmState, 0x6, only bit 1 is present. One of the two bits is not enough.
        c.xcr0 = 0x3; // YMM state not enabled by the OS
        rows.push_back ({ "AVX without YMM state", c, 6 });
    }
    {
        FakeCpu c = cpuAtLevel (9);
        c.leaf1Ecx &= ~kOsxsave;
        rows.push_back ({ "no OSXSAVE", c, 6 });
    }
    {
        FakeCpu c = cpuAtLevel (9);
        c.leaf1Ecx &= ~kAvx;
        rows.push_back ({ "no AVX bit", c, 6 });
    }
    {
        FakeCpu c = cpuAtLevel (9);
        c.leaf7Ebx = 0;
        rows.push_back ({ "no AVX2", c, 7 });
    }
    {
        FakeCpu c = cpuAtLevel (9);
        // The fake still reports AVX2 in leaf 7, so the result stays at 7 only if that leaf is
        // ignored.
        c.highestLeaf = 6;
        rows.push_back ({ "highest leaf below 7", c, 7 });
    }
    {
        FakeCpu c = cpuAtLevel (9);
        // Of kZmmState, 0x60, only 0x20 is present, so the level falls back to 8 while AVX2 still
        // counts.
        c.xcr0 = kYmmState | 0x20; // opmask but no upper ZMM state
        rows.push_back ({ "partial AVX-512 state", c, 8 });
    }
    {
        FakeCpu c = cpuAtLevel (9);
        c.leaf1Ecx &= ~kSse41;
        rows.push_back ({ "SSSE3 without SSE4.1", c, 4 });
    }
    // Iterates by reference and takes the probe here, from the stored element. A probe taken from
    // a block's local c would point to an object that is gone by now.
    for (auto& row : rows)
    {
        vQMR_CpuProbe probe = row.cpu.probe();
        EXPECT_EQ (vQMR_CpuDetector::measureLevel (probe), row.level) << row.what;
        EXPECT_FALSE (row.cpu.xgetbvWithoutOsxsave) << row.what;
    }
}

TEST (vQMR_CpuDetector, CachesTheFirstMeasurement)
{
    FakeCpu cpu = cpuAtLevel (8, true);
    vQMR_CpuProbe probe = cpu.probe();
    vQMR_CpuDetector detector (probe);
    EXPECT_EQ (detector.getCpuLevel(), 8);
    const int calls = cpu.cpuidCalls;
    // A fresh measurement would now stop at level 2, since ECX holds the features of levels 3 to
    // 7.
    cpu.leaf1Ecx = 0; // a changed answer is never seen again
    EXPECT_EQ (detector.getCpuLevel(), 8);
    EXPECT_EQ (cpu.cpuidCalls, calls);
}

TEST (vQMR_CpuDetector, Fma3CountsOnlyFromLevel7)
{
    struct Row
    {
        int level;
        bool fmaBit;
        bool expected;
    };
    // The first two rows carry the FMA bit below level 7, where it must be ignored; the fourth
    // shows that the level alone does not imply FMA3.
    for (const Row& r : { Row { 6, true, false }, Row { 5, true, false }, Row { 7, true, true },
                          Row { 7, false, false }, Row { 9, true, true } })
    {
        FakeCpu cpu = cpuAtLevel (r.level, r.fmaBit);
        vQMR_CpuProbe probe = cpu.probe();
        vQMR_CpuDetector detector (probe);
        EXPECT_EQ (detector.cpuHasFma3(), r.expected) << r.level << " " << r.fmaBit;
    }
}

TEST (vQMR_createSimd, ChoosesTheClassOfTheTable)
{
    struct Row
    {
        int level;
        bool fma;
        const std::type_info* type;
    };
    // Levels above 9 act as 9. Levels 8 and 9 without FMA fall back to QMRAVX, because the wider
    // classes need it. At 5 and 6 the flag makes no difference, and below 5 the result is null.
    const Row rows[] = {
        { 10, true, &typeid (QMRAVX512F) },
        { 9, true, &typeid (QMRAVX512F) },
        { 9, false, &typeid (QMRAVX) },
        { 8, true, &typeid (QMRAVX2FMA) },
        { 8, false, &typeid (QMRAVX) },
        { 7, true, &typeid (QMRAVXFMA) },
        { 7, false, &typeid (QMRAVX) },
        { 6, true, &typeid (QMRSSE41) },
        { 6, false, &typeid (QMRSSE41) },
        { 5, false, &typeid (QMRSSE41) },
        { 4, true, nullptr },
        { 0, false, nullptr },
    };
    for (const Row& r : rows)
    {
        auto simd = vQMR_createSimd (r.level, r.fma);
        if (r.type == nullptr)
            EXPECT_EQ (simd, nullptr) << r.level;
        else
        {
            // Must be fatal: typeid on a dereferenced null pointer to a polymorphic type throws
            // std::bad_typeid.
            ASSERT_NE (simd, nullptr) << r.level;
            EXPECT_EQ (typeid (*simd), *r.type) << r.level << " " << r.fma;
        }
    }
}

TEST (vQMR_createSimdFor, PresentedProcessorsGetTheirClass)
{
    struct Row
    {
        const char* what;
        FakeCpu cpu;
        const std::type_info* type;
    };
    FakeCpu avx2NoFma = cpuAtLevel (8, false);
    FakeCpu noYmm = cpuAtLevel (9, true);
    // Despite the AVX-512 and FMA bits, the level drops to 6, so the expected class is QMRSSE41.
    noYmm.xcr0 = 0x3;
    std::vector<Row> rows = {
        { "SSE4.1", cpuAtLevel (5), &typeid (QMRSSE41) },
        { "SSE4.2", cpuAtLevel (6, true), &typeid (QMRSSE41) },
        { "AVX without YMM state", noYmm, &typeid (QMRSSE41) },
        { "AVX", cpuAtLevel (7), &typeid (QMRAVX) },
        { "AVX + FMA", cpuAtLevel (7, true), &typeid (QMRAVXFMA) },
        { "AVX2 without FMA", avx2NoFma, &typeid (QMRAVX) },
        { "AVX2 + FMA", cpuAtLevel (8, true), &typeid (QMRAVX2FMA) },
        { "AVX-512", cpuAtLevel (9, true), &typeid (QMRAVX512F) },
        { "AVX-512 without FMA", cpuAtLevel (9, false), &typeid (QMRAVX) },
    };
    for (auto& row : rows)
    {
        vQMR_CpuProbe probe = row.cpu.probe();
        auto simd = vQMR_createSimdFor (probe);
        ASSERT_NE (simd, nullptr) << row.what;
        EXPECT_EQ (typeid (*simd), *row.type) << row.what;
    }
}

TEST (vQMR_createSimdFor, ProcessorsBelowSse41AreRefusedWithTheMessage)
{
    for (int level : { 0, 1, 2, 3, 4 })
    {
        // The FMA bit is set at each level to show that it cannot make up for a low one.
        FakeCpu cpu = cpuAtLevel (level, true);
        vQMR_CpuProbe probe = cpu.probe();
        try
        {
            vQMR_createSimdFor (probe);
            // Non-fatal, so the remaining levels are still tried.
            ADD_FAILURE() << "level " << level << " was accepted";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ (e.what(), "vQMR: CPU does not support SSE3");
        }
    }
}

TEST (vQMR_simd, TheProcessWideObjectFitsThisProcessor)
{
    vQMR_initSimd();
    const int level = vQMR_getCpuLevel();
    const bool fma = vQMR_cpuHasFma3();
    auto expected = vQMR_createSimd (level, fma);
    ASSERT_NE (expected, nullptr);
    EXPECT_EQ (typeid (*vQMR_simd), typeid (*expected));
    // Comparing addresses shows that both routes reach one object, not two of the same type.
    EXPECT_EQ (&*vQMR_simd, &vQMR_getSimd()); // chosen once
}

TEST (vQMR_simd, TheRealProbeAgreesWithTheProcessWideLevel)
{
    EXPECT_EQ (vQMR_CpuDetector::measureLevel (vQMR_CpuProbe::hardware()), vQMR_getCpuLevel());
}

TEST (vQMR_simd, ReplacementServesUntilRestored)
{
    // Kept as a plain pointer for identity checks only; ownership moves through the replace calls.
    QMRSIMD* original = &vQMR_getSimd();
    auto previous = vQMR_replaceSimd (vQMR_createSimd (5, false));
    EXPECT_EQ (previous.get(), original);
    // These checks are non-fatal so that the restoring call below runs even if one fails;
    // otherwise later tests would use the replacement.
    EXPECT_EQ (vQMR_simd->getAlignment(), 16u);
    // Hands the original back and receives the replacement, which is destroyed when the test ends.
    auto mine = vQMR_replaceSimd (std::move (previous));
    EXPECT_EQ (typeid (*mine), typeid (QMRSSE41));
    EXPECT_EQ (&vQMR_getSimd(), original);
}

} // namespace
