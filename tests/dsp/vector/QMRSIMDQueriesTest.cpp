/*
 * Checks the alignment and lane queries and the denormal switch on each kernel class this
 * processor can run, then the scope guard that sets the same MXCSR bits, then the one-value scalar
 * helpers. The parameterized tests get their object from the fixture and compare it with the table
 * row returned by GetParam. MXCSR is per-thread state that would leak into later tests, so each
 * test that writes it declares a restorer first.
 */
#include "dsp/vector/QMRScalarMath.h"
#include "dsp/vector/vQMR_FlushDenormalsGuard.h"
#include "dsp/vector/vQMR_simd.h"

#include "SimdClasses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <xmmintrin.h>

namespace
{

using Queries = SimdClassTest;

TEST_P (Queries, ReportAlignmentAndLanes)
{
    const SimdClass& sc = GetParam();
    EXPECT_EQ (simd->getAlignment(), sc.alignment);
    EXPECT_EQ (simd->getLanesFloat(), sc.lanesFloat);
    EXPECT_EQ (simd->getLanesDouble(), sc.lanesDouble);
    EXPECT_EQ (simd->getDenormalsMask(), 0x8040u);
}

TEST_P (Queries, AlignmentTestFollowsTheClassWidth)
{
    // Aligned to 64 bytes, the widest class, so an offset into the array decides the result for
    // every class. At 48 bytes, for example, only the 16-byte class reports aligned.
    alignas (64) float storage[64];
    const unsigned alignment = GetParam().alignment;
    for (unsigned bytes : { 0u, 4u, 16u, 32u, 48u, 64u })
    {
        const float* p = storage + bytes / 4;
        const bool expected = (reinterpret_cast<uintptr_t> (p) % alignment) == 0;
        EXPECT_EQ (simd->isAlignedFloat (p), expected) << bytes;
        EXPECT_EQ (simd->isAlignedDouble (reinterpret_cast<const double*> (p)), expected) << bytes;
    }
    // A fixed case beside the computed ones: 16 bytes past a 64-byte boundary suits only the
    // 16-byte class.
    EXPECT_EQ (simd->isAlignedFloat (storage + 4), GetParam().alignment == 16);
}

// Restores the thread's MXCSR however a test ends.
struct MxcsrRestorer
{
    // Read at construction, so the object must be declared before the first MXCSR write.
    unsigned saved = _mm_getcsr();
    ~MxcsrRestorer() { _mm_setcsr (saved); }
};

TEST_P (Queries, FlushDenormalsChangesOnlyItsTwoBits)
{
    MxcsrRestorer restore;
    const uint64_t base = 0x1f80 | 0x2000; // default masks plus a rounding mode
    // The base is 0x3f80. Turning flushing on must give 0xbfc0, and turning it off must give
    // 0x3f80 again with the rounding mode intact.
    simd->writeMxcsr (base);
    EXPECT_EQ (simd->readMxcsr(), base);
    simd->setFlushDenormals (true);
    EXPECT_EQ (simd->readMxcsr(), base | 0x8040);
    simd->setFlushDenormals (false);
    EXPECT_EQ (simd->readMxcsr(), base);
    // Only the low 32 bits are loaded.
    simd->writeMxcsr ((uint64_t (0xdead) << 32) | 0x1f80);
    EXPECT_EQ (simd->readMxcsr(), 0x1f80u);
}

INSTANTIATE_TEST_SUITE_P (AllClasses, Queries, testing::ValuesIn (allSimdClasses()), simdClassName);

TEST (vQMR_FlushDenormalsGuard, SetsAndRestoresAroundAScope)
{
    MxcsrRestorer restore;
    _mm_setcsr (0x1f80);
    {
        vQMR_FlushDenormalsGuard guard;
        EXPECT_EQ (guard.saved, 0x1f80u);
        EXPECT_EQ (guard.applied, 0x9fc0u);
        EXPECT_EQ (_mm_getcsr(), 0x9fc0u);
        // Denormals now flush to zero.
        volatile float tiny = std::numeric_limits<float>::min();
        // Half of the smallest normal float is a denormal. The volatile variables keep the
        // multiplication at run time, where MXCSR applies, instead of letting the compiler fold
        // it.
        volatile float half = tiny * 0.5f;
        EXPECT_EQ (half, 0.0f);
    }
    EXPECT_EQ (_mm_getcsr(), 0x1f80u);
}

TEST (vQMR_FlushDenormalsGuard, RestoresWhenAnExceptionLeaves)
{
    MxcsrRestorer restore;
    _mm_setcsr (0x1f80);
    try
    {
        // Stack unwinding destroys the guard before the handler is entered, so the old value is
        // already back there.
        vQMR_FlushDenormalsGuard guard;
        throw std::runtime_error ("leaving");
    }
    catch (const std::runtime_error&)
    {
    }
    EXPECT_EQ (_mm_getcsr(), 0x1f80u);
}

TEST (vQMR_FlushDenormalsGuard, WritesNothingWhenAlreadySet)
{
    MxcsrRestorer restore;
    _mm_setcsr (0x9fc0);
    {
        vQMR_FlushDenormalsGuard guard;
        EXPECT_EQ (guard.applied, guard.saved);
        // A change made inside the scope survives it: the guard never writes.
        _mm_setcsr (0x9fc0 | 0x4000);
    }
    // The result is 0xdfc0. A guard that wrote its saved value back would leave 0x9fc0.
    EXPECT_EQ (_mm_getcsr(), 0x9fc0u | 0x4000u);
}

TEST (QMRScalarMath, OneValueHelpers)
{
    const double negativeNaN = -std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE (std::signbit (scalarAbsDouble (-0.0)));
    EXPECT_EQ (scalarAbsDouble (-2.5), 2.5);
    uint64_t in, out;
    const double absNaN = scalarAbsDouble (negativeNaN);
    // NaN compares unequal even to itself, so the bit patterns are compared: only bit 63, the
    // sign, may change.
    std::memcpy (&in, &negativeNaN, 8);
    std::memcpy (&out, &absNaN, 8);
    EXPECT_EQ (out, in & ~(uint64_t (1) << 63));
    EXPECT_EQ (scalarLogDouble (0.0), -std::numeric_limits<double>::infinity());
    EXPECT_TRUE (std::isnan (scalarLogDouble (-1.0)));
    EXPECT_TRUE (std::isnan (scalarSqrtDouble (-1.0)));
    EXPECT_TRUE (std::signbit (scalarSqrtDouble (-0.0)));
    EXPECT_EQ (scalarSquareFloat (1.5f), 2.25f);
    EXPECT_EQ (scalarSquareDouble (-3.0), 9.0);
    // Halves round away from zero; rounding to even would give 2.0 here.
    EXPECT_EQ (scalarRoundDouble (2.5), 3.0);
    EXPECT_EQ (scalarRoundDouble (-2.5), -3.0);
    EXPECT_TRUE (std::isinf (scalarRoundDouble (std::numeric_limits<double>::infinity())));
}

} // namespace
