/*
 * Tests the start-up, version, allocation and initialisation calls of the ipp layer, both as they
 * normally answer and with answers forced through IppTestSeam. A test sets the seam first, then
 * makes the ordinary ipp calls and looks at their status or pointer. The seam's settings outlast
 * the call that made them and reach other threads, so the fixture resets them after a test to keep
 * them from leaking into the next.
 */
#include "platform/ipp/IppTestSeam.h"
#include "platform/ipp/ipp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <thread>

namespace
{
class IppCoreTest : public ::testing::Test
{
protected:
    void TearDown() override { IppTestSeam::reset(); }
};

// The start-up check the DSP facade makes, reduced to its decision.
std::optional<std::string> startUpFailure()
{
    // Negative status values are errors and positive ones are warnings, so a status of 20 goes on
    // to the version check.
    if (ippInit() < 0)
        return std::string ("QMRVec: ipp init error");
    const IppLibraryVersion* v = ippGetLibVersion();
    if (v == nullptr || v->major != 2021 || v->minor != 7)
        return std::string ("QMRVec: ipp version mismatch");
    return std::nullopt;
}
} // namespace

TEST_F (IppCoreTest, ReportsVersion2021_7AndInitialises)
{
    EXPECT_EQ (ippInit(), ippStsNoErr);
    const IppLibraryVersion* v = ippGetLibVersion();
    ASSERT_NE (v, nullptr);
    EXPECT_EQ (v->major, 2021);
    EXPECT_EQ (v->minor, 7);
    EXPECT_STREQ (v->Version, "2021.7.0");
    EXPECT_EQ (ippGetLibVersion(), v);
    EXPECT_FALSE (startUpFailure().has_value());
}

TEST_F (IppCoreTest, SeamReachesEveryStartUpPath)
{
    struct Case
    {
        IppStatus init;
        int major;
        int minor;
        bool missing;
        const char* expected;
    };
    // The third row has both a bad status and a wrong version and expects the init error, which
    // fixes the order of the two checks. The last row has the right numbers but a null version
    // pointer.
    const Case cases[] = {
        { ippStsNoErr, 2021, 7, false, nullptr },
        { ippStsErr, 2021, 7, false, "QMRVec: ipp init error" },
        { ippStsNullPtrErr, 2021, 8, false, "QMRVec: ipp init error" },
        { 20, 2021, 7, false, nullptr }, // a warning is not a failure
        { ippStsNoErr, 2021, 8, false, "QMRVec: ipp version mismatch" },
        { ippStsNoErr, 2022, 7, false, "QMRVec: ipp version mismatch" },
        { ippStsNoErr, 2021, 6, false, "QMRVec: ipp version mismatch" },
        { ippStsNoErr, 2021, 7, true, "QMRVec: ipp version mismatch" },
    };
    for (const Case& c : cases)
    {
        IppTestSeam::reset();
        IppTestSeam::setInitStatus (c.init);
        IppTestSeam::setLibVersion (c.major, c.minor);
        IppTestSeam::setLibVersionMissing (c.missing);
        const auto failure = startUpFailure();
        SCOPED_TRACE (testing::Message() << c.init << " " << c.major << "." << c.minor << " " << c.missing);
        if (c.expected == nullptr)
            EXPECT_FALSE (failure.has_value());
        else
            EXPECT_EQ (failure.value_or (""), c.expected);
    }
    IppTestSeam::reset();
    EXPECT_FALSE (startUpFailure().has_value());
}

TEST_F (IppCoreTest, ChangedVersionIsSeenOnOtherThreads)
{
    IppTestSeam::setLibVersion (2021, 8);
    int seenMinor = 0;
    // The join comes before the read of seenMinor, a plain int that the other thread writes.
    std::thread ([&] { seenMinor = ippGetLibVersion()->minor; }).join();
    EXPECT_EQ (seenMinor, 8);
    EXPECT_EQ (ippGetLibVersion()->minor, 8);
}

TEST_F (IppCoreTest, AllocationsAreAlignedAndRefuseEmptySizes)
{
    for (int len : { 1, 3, 64, 1000, 1 << 20 })
    {
        void* a = ippMalloc (len);
        Ipp8u* b = ippsMalloc_8u (len);
        ASSERT_NE (a, nullptr);
        ASSERT_NE (b, nullptr);
        EXPECT_EQ (reinterpret_cast<std::uintptr_t> (a) % 64, 0u);
        EXPECT_EQ (reinterpret_cast<std::uintptr_t> (b) % 64, 0u);
        // Touches the last byte asked for, so a block that is too short can show up under a memory
        // checker.
        static_cast<Ipp8u*> (a)[len - 1] = 1;
        b[len - 1] = 1;
        ippFree (a);
        ippsFree (b);
    }
    EXPECT_EQ (ippMalloc (0), nullptr);
    EXPECT_EQ (ippMalloc (-4), nullptr);
    EXPECT_EQ (ippsMalloc_8u (0), nullptr);
    ippFree (nullptr);
    ippsFree (nullptr);
}

TEST_F (IppCoreTest, SeamFailsAllocationsAfterACount)
{
    // Both allocators draw on the same count: one ippMalloc and one ippsMalloc_8u use up the two,
    // and then both fail until the reset.
    IppTestSeam::failAllocationsAfter (2);
    void* first = ippMalloc (16);
    Ipp8u* second = ippsMalloc_8u (16);
    EXPECT_NE (first, nullptr);
    EXPECT_NE (second, nullptr);
    EXPECT_EQ (ippMalloc (16), nullptr);
    EXPECT_EQ (ippsMalloc_8u (16), nullptr);
    IppTestSeam::reset();
    void* after = ippMalloc (16);
    EXPECT_NE (after, nullptr);
    ippFree (first);
    ippsFree (second);
    ippFree (after);

    IppTestSeam::failAllocationsAfter (0);
    EXPECT_EQ (ippMalloc (16), nullptr);
}

TEST_F (IppCoreTest, SeamFailsTheNextInitialisations)
{
    int specSize = 0, initSize = 0, bufferSize = 0;
    ASSERT_EQ (ippsFFTGetSize_R_32f (4, IPP_FFT_NODIV_BY_ANY, ippAlgHintAccurate, &specSize, &initSize, &bufferSize),
               ippStsNoErr);
    auto* mem = static_cast<Ipp8u*> (ippMalloc (specSize));
    IppsFFTSpec_R_32f* spec = nullptr;

    // The two failures are shared by the kinds of init: the FFT takes the first and the IIR the
    // second. The later calls with the same memory then succeed, and a failed init has left its
    // pointer null.
    IppTestSeam::failNextInits (2);
    EXPECT_EQ (ippsFFTInit_R_32f (&spec, 4, IPP_FFT_NODIV_BY_ANY, ippAlgHintAccurate, mem, nullptr), ippStsMemAllocErr);
    EXPECT_EQ (spec, nullptr);

    int iirSize = 0;
    ASSERT_EQ (ippsIIRGetStateSize_BiQuad_64f (1, &iirSize), ippStsNoErr);
    Ipp8u* iirMem = ippsMalloc_8u (iirSize);
    // One biquad as b0, b1, b2, a0, a1, a2, which passes its input through unchanged.
    const Ipp64f taps[6] = { 1, 0, 0, 1, 0, 0 };
    IppsIIRState_64f* iir = nullptr;
    EXPECT_EQ (ippsIIRInit_BiQuad_64f (&iir, taps, 1, nullptr, iirMem), ippStsMemAllocErr);
    EXPECT_EQ (iir, nullptr);

    EXPECT_EQ (ippsFFTInit_R_32f (&spec, 4, IPP_FFT_NODIV_BY_ANY, ippAlgHintAccurate, mem, nullptr), ippStsNoErr);
    EXPECT_NE (spec, nullptr);
    EXPECT_EQ (ippsIIRInit_BiQuad_64f (&iir, taps, 1, nullptr, iirMem), ippStsNoErr);
    ippsFree (iirMem);
    ippFree (mem);
}
