/*
 * Pins down an array that owns its storage: zeroed and aligned when sized, null when empty, copied
 * bit for bit, moved by handing over the pointer. The tests on alignment and filling run once for
 * each supported SIMD class, under a fixture that installs the class as the process-wide object
 * before the body and puts the earlier one back afterwards. The remaining tests use whatever
 * object is already installed.
 */
#include "dsp/vector/QMRArray.h"
#include "dsp/vector/vQMR_simd.h"

#include "SimdClasses.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

namespace
{

bool alignedTo (const void* p, uintptr_t alignment)
{
    return (reinterpret_cast<uintptr_t> (p) % alignment) == 0;
}

// Runs the test body with each supported class as the process-wide object.
class QMRArrayUnderClass : public SimdClassTest
{
protected:
    void SetUp() override
    {
        SimdClassTest::SetUp();
        // A skip in the base class returns from its own SetUp only, so without this check a
        // skipped class would still be created and installed.
        if (IsSkipped())
            return;
        previous = vQMR_replaceSimd (GetParam().create());
    }
    void TearDown() override
    {
        // TearDown runs after a skip too, when previous is still null and must not be installed.
        // The arrays of a test body are destroyed before this point, while their class is still in
        // force.
        if (! IsSkipped())
            vQMR_replaceSimd (std::move (previous));
    }
    std::unique_ptr<QMRSIMD> previous;
};

TEST_P (QMRArrayUnderClass, SizedArraysAreZeroedAndAlignedForTheClass)
{
    const unsigned alignment = GetParam().alignment;
    QMRArray<float> f (5);
    QMRArray<double> d (3);
    QMRArray<uint8_t> b (7);
    EXPECT_TRUE (alignedTo (f.data(), alignment));
    EXPECT_TRUE (alignedTo (d.data(), alignment));
    EXPECT_TRUE (alignedTo (b.data(), alignment));
    ASSERT_EQ (f.size(), 5u);
    for (float x : f)
        EXPECT_EQ (x, 0.0f);
    for (double x : d)
        EXPECT_EQ (x, 0.0);
    // Copies and reallocations also take the class's alignment.
    QMRArray<float> copy (f);
    EXPECT_TRUE (alignedTo (copy.data(), alignment));
    QMRArray<double> r;
    EXPECT_EQ (r.reallocate (9), 0);
    EXPECT_TRUE (alignedTo (r.data(), alignment));
}

TEST_P (QMRArrayUnderClass, FillGoesThroughTheKernels)
{
    // 37 floats leave a remainder for vectors of 4, 8 and 16 lanes (1, 5 and 5), so the tail is
    // checked along with the full vectors.
    QMRArray<float> f (37);
    f.fill (-1.25f);
    for (float x : f)
        EXPECT_EQ (x, -1.25f);
    QMRArray<double> d (6);
    d.fill (3.5);
    for (double x : d)
        EXPECT_EQ (x, 3.5);
}

INSTANTIATE_TEST_SUITE_P (AllClasses, QMRArrayUnderClass, testing::ValuesIn (allSimdClasses()), simdClassName);

TEST (QMRArray, EmptyArraysOwnNothing)
{
    QMRArray<float> a;
    EXPECT_EQ (a.size(), 0u);
    EXPECT_EQ (a.data(), nullptr);
    QMRArray<double> z (0);
    EXPECT_EQ (z.size(), 0u);
    EXPECT_EQ (z.data(), nullptr);
    z.fill (1.0); // writes nothing
    QMRArray<double> c (z);
    EXPECT_EQ (c.data(), nullptr);
}

TEST (QMRArray, ReallocateReportsEmptyResults)
{
    QMRArray<float> a (4);
    EXPECT_EQ (a.reallocate (0), 1);
    EXPECT_EQ (a.size(), 0u);
    EXPECT_EQ (a.data(), nullptr);
    EXPECT_EQ (a.reallocate (7), 0);
    EXPECT_EQ (a.size(), 7u);
    EXPECT_NE (a.data(), nullptr);
    QMRArray<uint8_t> bytes;
    EXPECT_EQ (bytes.reallocate (3), 0);
    EXPECT_EQ (bytes.size(), 3u);
}

TEST (QMRArray, CopiesAreBitExactAndIndependent)
{
    QMRArray<double> a (4);
    // A NaN compares unequal to itself and -0.0 equal to 0.0, so the copy is checked with memcmp
    // further down rather than with ==.
    const uint64_t nanBits = 0x7ff8000000c0ffeeull;
    std::memcpy (&a[0], &nanBits, 8);
    a[1] = -0.0;
    a[2] = 1.5;
    a[3] = 2.5;
    QMRArray<double> b (a);
    ASSERT_EQ (b.size(), 4u);
    EXPECT_NE (b.data(), a.data());
    EXPECT_EQ (std::memcmp (a.data(), b.data(), 4 * sizeof (double)), 0);
    b[2] = 9.0;
    EXPECT_EQ (a[2], 1.5);
}

TEST (QMRArray, AssignmentReusesStorageOnlyForEqualCounts)
{
    QMRArray<float> src (3), dst (3);
    src[0] = 1, src[1] = 2, src[2] = 3;
    float* storage = dst.data();
    dst = src;
    EXPECT_EQ (dst.data(), storage);
    EXPECT_EQ (dst[2], 3.0f);

    QMRArray<float> longer (8);
    longer = src;
    EXPECT_EQ (longer.size(), 3u);
    EXPECT_EQ (longer[1], 2.0f);

    QMRArray<float> empty;
    longer = empty;
    EXPECT_EQ (longer.size(), 0u);
    EXPECT_EQ (longer.data(), nullptr);

    QMRArray<float>& self = src;
    // Self-assignment must keep the contents; releasing the storage before copying would lose
    // them.
    src = self;
    EXPECT_EQ (src[0], 1.0f);
}

TEST (QMRArray, MovingLeavesTheSourceEmpty)
{
    QMRArray<float> a (5);
    float* storage = a.data();
    QMRArray<float> b (std::move (a));
    EXPECT_EQ (b.data(), storage);
    EXPECT_EQ (a.size(), 0u);
    EXPECT_EQ (a.data(), nullptr);
    QMRArray<float> c (2);
    c = std::move (b);
    EXPECT_EQ (c.data(), storage);
    EXPECT_EQ (c.size(), 5u);
}

TEST (QMRArray, AtChecksTheIndex)
{
    QMRArray<float> a (4);
    a.at (3) = 7.0f;
    EXPECT_EQ (a[3], 7.0f);
    EXPECT_EQ (&a.at (2), a.data() + 2);
    try
    {
        a.at (4);
        FAIL() << "index equal to the count was accepted";
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ (e.what(), "QMRArray::at() : index is out of range");
    }
    const QMRArray<double> empty;
    EXPECT_THROW (empty.at (0), std::out_of_range);
}

TEST (QMRArray, AllocationFailureThrowsBadAllocAndLeavesItEmpty)
{
    QMRArray<double> a (4);
    try
    {
        // The request is 0xffffffff times 8 bytes, 8 short of 32 GiB. A failed call must leave the
        // array empty, so the 4 elements it held are gone; where the memory is granted, the test
        // skips itself.
        a.reallocate (0xffffffffu); // 32 GiB
    }
    catch (const std::bad_alloc&)
    {
        EXPECT_EQ (a.size(), 0u);
        EXPECT_EQ (a.data(), nullptr);
        return;
    }
    GTEST_SKIP() << "this machine granted 32 GiB";
}

} // namespace
