/*
 * Pins down how audio buffers lay out, copy, share and release their sample memory, and how a
 * resetter reaches the blocks registered with it. A buffer either owns its storage, with channel
 * pointers into it, or is a view that borrows pointers from another buffer; the copy and
 * assignment tests depend on that difference. Layout follows the alignment of the process-wide
 * SIMD object, so one fixture swaps that object for the length of a test.
 */
#include "dsp/blocks/base/QMRAudioBase.h"
#include "dsp/blocks/base/QMRAudioBuffer.h"
#include "dsp/blocks/base/QMRResetter.h"
#include "dsp/blocks/base/QMRScalarHelpers.h"
#include "dsp/vector/vQMR_simd.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace
{
// Runs a test with the 32-byte kernel class as the process-wide object.
class With32ByteAlignment : public ::testing::Test
{
protected:
    // The swap hands back the object in use before. It must be kept and put back in TearDown, or
    // later tests in the same process would run with this alignment.
    void SetUp() override { previous = vQMR_replaceSimd (vQMR_createSimd (7, false)); }
    void TearDown() override { vQMR_replaceSimd (std::move (previous)); }
    std::unique_ptr<QMRSIMD> previous;
};

// Values are base + 100 * channel + sample, so a sample copied from the wrong channel or position
// shows up as long as a channel has at most 100 samples.
template <typename T>
void fillRamp (QMRAudioBuffer<T>& b, T base)
{
    for (uint32_t c = 0; c < b.numChannels; ++c)
        for (uint32_t i = 0; i < b.numSamples; ++i)
            b.channels[c][i] = base + static_cast<T> (100 * c + i);
}
} // namespace

TEST_F (With32ByteAlignment, StrideIsAWholeNumberOfAlignmentUnits)
{
    ASSERT_EQ (vQMR_simd->getAlignment(), 32u);
    QMRAudioBuffer<float> f (2);
    f.setSize (100);
    // An alignment unit of 32 bytes holds 8 floats, so 100 samples round up to 104 and two
    // channels take 208. It holds 4 doubles, and 100 is already a multiple of 4, so the double
    // buffer below gets no padding.
    EXPECT_EQ (f.channelStride, 104u);
    EXPECT_EQ (f.storage.size(), 208u);
    EXPECT_EQ (f.channels[1], f.storage.data() + 104);
    for (float v : f.storage)
        EXPECT_EQ (v, 0.0f);

    QMRAudioBuffer<double> d (2);
    d.setSize (100);
    EXPECT_EQ (d.channelStride, 100u);
    EXPECT_EQ (d.numSamples, 100u);
}

TEST (QMRAudioBuffer, SetSizeClearsInPlaceAndRejectsZero)
{
    QMRAudioBuffer<float> b (2);
    b.setSize (16);
    const float* before = b.storage.data();
    b.channels[1][3] = 5.0f;
    // Setting the same size again reuses the memory but still clears it, so old samples do not
    // survive the call.
    b.setSize (16);
    EXPECT_EQ (b.storage.data(), before);
    EXPECT_EQ (b.channels[1][3], 0.0f);
    try
    {
        b.setSize (0);
        FAIL();
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ (e.what(), "QMRArray::at() : index is out of range");
    }
}

TEST (QMRAudioBuffer, CopyRulesFollowTheChannelCounts)
{
    struct Case
    {
        uint32_t from, to;
        std::vector<int> expectedSourceChannel; // -1: untouched
    };
    // One source channel is spread over all destination channels. Otherwise channels are copied
    // pairwise up to the smaller count, and surplus destination channels keep their content.
    const Case cases[] = {
        { 1, 3, { 0, 0, 0 } },
        { 4, 2, { 0, 1 } },
        { 2, 4, { 0, 1, -1, -1 } },
        { 3, 3, { 0, 1, 2 } },
    };
    for (const auto& k : cases)
    {
        QMRAudioBuffer<double> src (k.from);
        src.setSize (8);
        fillRamp (src, 1.0);
        QMRAudioBuffer<float> dst (k.to);
        dst.setSize (8);
        // The marker is a value the ramp does not contain, which tells a channel that was skipped
        // from one that was written.
        for (uint32_t c = 0; c < k.to; ++c)
            dst.channels[c][0] = -7.0f;
        dst.copyFrom (src, 5);
        for (uint32_t c = 0; c < k.to; ++c)
        {
            const int s = k.expectedSourceChannel[c];
            if (s < 0)
                EXPECT_EQ (dst.channels[c][0], -7.0f);
            else
            {
                for (uint32_t i = 0; i < 5; ++i)
                    EXPECT_EQ (dst.channels[c][i], static_cast<float> (src.channels[s][i])) << k.from << "->" << k.to;
                // Only five samples were asked for, so the sixth still holds the zero from
                // setSize.
                EXPECT_EQ (dst.channels[c][5], 0.0f);
            }
        }
        EXPECT_EQ (dst.numSamples, 8u);
    }
}

TEST (QMRAudioBuffer, CopyWithOffsetAndShiftLeft)
{
    QMRAudioBuffer<double> src (1);
    src.setSize (4);
    fillRamp (src, 1.0);
    QMRAudioBuffer<double> dst (2);
    dst.setSize (10);
    dst.copyFrom (src, 4, 3);
    EXPECT_EQ (dst.channels[1][2], 0.0);
    EXPECT_EQ (dst.channels[1][3], 1.0);
    EXPECT_EQ (dst.channels[1][6], 4.0);
    // Moves the four samples at 3 to 6 down to 0 to 3. The two ranges share index 3, so its old
    // value 1.0 must be read before 4.0 is stored there.
    dst.shiftLeft (3, 4);
    EXPECT_EQ (dst.channels[0][0], 1.0);
    EXPECT_EQ (dst.channels[0][3], 4.0);
}

TEST (QMRAudioBuffer, ViewsAliasAndAssignmentOfAViewCopiesPointers)
{
    QMRAudioBuffer<float> b (4);
    b.setSize (8);
    // The range is half open: 2 to 4 takes channels 2 and 3. The view owns nothing, so its
    // pointers are good only while the storage of b stays in place.
    QMRAudioBuffer<float> view (b, { 2, 4 });
    EXPECT_EQ (view.numChannels, 2u);
    EXPECT_EQ (view.numSamples, 0u);
    EXPECT_TRUE (view.storage.empty());
    view.channels[0][1] = 3.0f;
    EXPECT_EQ (b.channels[2][1], 3.0f);
    EXPECT_EQ (view.channels[1], b.channels[3]);

    QMRAudioBuffer<float> target (2);
    // Assigning a view makes the target another view onto b, giving up any storage of its own.
    target = view;
    EXPECT_EQ (target.channels[0], b.channels[2]);
    EXPECT_TRUE (target.storage.empty());

    QMRAudioBuffer<float> owned (4);
    // Assigning an owning buffer copies the samples instead, and the pointers must lead into the
    // new storage and not into that of b.
    owned = b;
    EXPECT_NE (owned.channels[2], b.channels[2]);
    EXPECT_EQ (owned.channels[2][1], 3.0f);
    EXPECT_EQ (owned.channels[2], owned.storage.data() + 2 * owned.channelStride);

    EXPECT_THROW (QMRAudioBuffer<float> (b, { 3, 5 }), std::out_of_range);
}

namespace
{
// Passing the resetter to the base class registers the block, and each reset appends its id to the
// log. The log is held by reference and must outlive the block.
struct Counter : QMRAudioBase
{
    Counter (std::shared_ptr<QMRResetter> r, std::vector<int>& log, int id)
        : QMRAudioBase (QMRAudioParams (64, 48000.0, std::move (r))),
          log (log),
          id (id)
    {
    }
    void reset() override { log.push_back (id); }
    std::vector<int>& log;
    int id;
};
} // namespace

TEST (QMRResetter, ResetsInRegistrationOrderAndForgetsDestroyedBlocks)
{
    auto resetter = std::make_shared<QMRResetter>();
    std::vector<int> log;
    Counter a (resetter, log, 1);
    auto b = std::make_unique<Counter> (resetter, log, 2);
    Counter c (resetter, log, 3);
    resetter->resetAll();
    EXPECT_EQ (log, (std::vector<int> { 1, 2, 3 }));
    // This resets the unique_ptr, not the block: the Counter is destroyed and must leave the
    // resetter, or the next resetAll would call into freed memory.
    b.reset();
    log.clear();
    resetter->resetAll();
    EXPECT_EQ (log, (std::vector<int> { 1, 3 }));
    EXPECT_EQ (a.blockSize, 64u);
    EXPECT_EQ (a.sampleRate, 48000.0);
}

TEST (ScalarHelpers, GreatestCommonDivisor)
{
    EXPECT_EQ (greatestCommonDivisor (32, 4), 4u);
    EXPECT_EQ (greatestCommonDivisor (4, 32), 4u);
    EXPECT_EQ (greatestCommonDivisor (12, 18), 6u);
    EXPECT_EQ (greatestCommonDivisor (7, 5), 1u);
    // Zero is divisible by any number, so the other argument is the result.
    EXPECT_EQ (greatestCommonDivisor (0, 9), 9u);
}
