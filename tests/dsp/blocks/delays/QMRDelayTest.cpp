/*
 * Tests a ring buffer and the delay line built on it, mostly by comparing them with simple models
 * or hand-worked positions. The ring keeps a second copy of samples behind its end, which lets a
 * reader take a run across the end through one pointer. It works either as a history, where new
 * blocks replace old ones, or as a queue that refuses what does not fit. For the delay, a block is
 * written first and then read, so a delay of 0 returns the block just written.
 */
#include "dsp/blocks/delays/QMRCircularBuffer.h"
#include "dsp/blocks/delays/QMRDelay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <vector>

TEST (QMRCircularBuffer, HistoryKeepsTheLastBlockAndStoresEverySampleTwice)
{
    // The last argument selects history mode. Eighteen samples go through eight places, so the
    // ring wraps twice, yet stored stays at 3 because each block replaces the one before.
    QMRCircularBuffer<float> ring (1, 8, true);
    float next = 1.0f;
    for (int block = 0; block < 6; ++block)
    {
        float data[3] = { next, next + 1, next + 2 };
        next += 3;
        const float* src[] = { data };
        ASSERT_TRUE (ring.write (src, 0, 3));
        EXPECT_EQ (ring.stored, 3u);
        EXPECT_EQ (ring.readIndex, ring.lastWriteStart);
    }
    const float* d = ring.channelData[0].data();
    // Position p and p + 8 must agree for the whole ring, including the places where a block
    // wrapped.
    for (uint32_t p = 0; p < 8; ++p)
        EXPECT_EQ (d[p], d[p + 8]) << p;
}

TEST (QMRCircularBuffer, FifoRefusesWritesThatDoNotFit)
{
    QMRCircularBuffer<double> ring (2, 8, false);
    EXPECT_TRUE (ring.writeValue (1.0, 6));
    // Six stored plus three would be 9 in a ring of 8, so the write is refused as a whole and
    // stored stays at 6. The two written next fill the ring exactly, which is allowed.
    EXPECT_FALSE (ring.writeValue (2.0, 3));
    EXPECT_EQ (ring.stored, 6u);
    EXPECT_TRUE (ring.writeValue (2.0, 2));
    EXPECT_EQ (ring.stored, 8u);
}

TEST (QMRCircularBuffer, ReadingTakesTheOldestSamplesInOneRunAcrossTheEnd)
{
    QMRCircularBuffer<float> ring (1, 8, false);
    for (float v = 0; v < 6; ++v)
        ASSERT_TRUE (ring.writeValue (v, 1));
    ring.advanceRead (4); // 4 and 5 remain at positions 4 and 5
    float data[5] = { 6, 7, 8, 9, 10 };
    const float* src[] = { data };
    ASSERT_TRUE (ring.write (src, 0, 5)); // wraps past the end
    ASSERT_EQ (ring.stored, 7u);
    // The seven samples start at position 4, so the last three lie at 8, 9 and 10, past the end of
    // the ring. Reading them there works because they are copies of positions 0, 1 and 2.
    const float* oldest = ring.readPointer (0);
    for (uint32_t i = 0; i < 7; ++i)
        EXPECT_EQ (oldest[i], 4.0f + float (i)) << i;
    ring.advanceRead (100); // at most what is stored
    EXPECT_EQ (ring.stored, 0u);
    EXPECT_EQ (ring.readIndex, ring.writeIndex);
}

TEST (QMRCircularBuffer, AWriteAcrossTheEndLandsInBothHalves)
{
    QMRCircularBuffer<float> ring (1, 8, false);
    ASSERT_TRUE (ring.writeValue (0.0f, 6));
    // Empties the queue by hand at position 6, which places the next write across the end without
    // reading anything.
    ring.readIndex = 6;
    ring.stored = 0;
    float data[5] = { 10, 11, 12, 13, 14 };
    const float* src[] = { data };
    ASSERT_TRUE (ring.write (src, 0, 5));
    const float* d = ring.channelData[0].data();
    EXPECT_EQ (d[6], 10);
    EXPECT_EQ (d[7], 11);
    EXPECT_EQ (d[14], 10);
    EXPECT_EQ (d[15], 11);
    // The last three samples wrap to the front and need their copies at 8 to 10, just as 10 and 11
    // have theirs at 14 and 15. The next write position is (6 + 5) % 8 = 3.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (d[i], 12 + i);
        EXPECT_EQ (d[8 + i], 12 + i);
    }
    EXPECT_EQ (ring.writeIndex, 3u);
    EXPECT_EQ (ring.lastWriteStart, 6u);
}

namespace
{
// A delay line that keeps every input sample.
struct ReferenceDelay
{
    std::vector<float> history;
    // An index past the recorded samples gives silence instead of reading out of bounds.
    float at (size_t index) const { return index < history.size() ? history[index] : 0.0f; }
};
} // namespace

TEST (QMRDelay, MatchesAReferenceDelayForManyBlockPatterns)
{
    struct Case
    {
        uint32_t blockSize, maxDelay, delay;
        bool variableBlocks;
    };
    // The cases cover a delay of zero, a delay equal to the maximum, and delays both shorter and
    // longer than a block, since these decide whether a read crosses blocks or the end of the
    // ring.
    const Case cases[] = {
        { 64, 100, 100, false },  { 64, 100, 0, false },    { 64, 100, 3, true }, { 1024, 388, 388, false },
        { 1024, 388, 388, true }, { 1024, 388, 17, true },  { 512, 5, 5, true },  { 16, 200, 150, true },
        { 7, 1, 0, true },        { 100, 1000, 999, true }, { 256, 4, 4, false }, { 33, 33, 1, true },
    };
    // A fixed seed gives the same block lengths in each run, so a failure can be repeated.
    std::mt19937 random (7);
    for (const auto& k : cases)
    {
        QMRDelay<float> delay;
        delay.allocate (2, k.blockSize, k.maxDelay);
        delay.clear();
        ReferenceDelay ref;
        std::vector<float> in0 (k.blockSize), in1 (k.blockSize), out0 (k.blockSize), out1 (k.blockSize);
        QMRAudioBuffer<float> inBuf (2), outBuf (2);
        // The buffers borrow the vectors' memory, so the vectors must not be resized while the
        // loop runs.
        inBuf.channels = { in0.data(), in1.data() };
        outBuf.channels = { out0.data(), out1.data() };
        for (int block = 0; block < 60; ++block)
        {
            const uint32_t n = k.variableBlocks ? 1 + random() % k.blockSize : k.blockSize;
            const size_t first = ref.history.size();
            for (uint32_t i = 0; i < n; ++i)
            {
                // Counting starts at 1, so a zero in the output can only mean a time before the
                // first sample. Channel 1 carries the negative, which exposes swapped channels.
                // The largest value, 61440, is still exact in a float.
                in0[i] = static_cast<float> (first + i + 1);
                in1[i] = -in0[i];
                ref.history.push_back (in0[i]);
            }
            delay.write (inBuf, n);
            delay.read (k.delay, outBuf, n);
            // A view sees the run that read copied.
            QMRAudioBuffer<float> view (2);
            delay.view (k.delay, view);
            for (uint32_t i = 0; i < n; ++i)
            {
                // The subtraction is signed because a delay can reach back before the start: with
                // first 0 and delay 3, sample 0 asks for position -3 and expects silence.
                const auto pos = static_cast<long> (first + i) - static_cast<long> (k.delay);
                const float expected = pos < 0 ? 0.0f : ref.at (static_cast<size_t> (pos));
                ASSERT_EQ (out0[i], expected) << k.blockSize << "/" << k.delay << " block " << block << " i " << i;
                ASSERT_EQ (out1[i], -expected);
                ASSERT_EQ (view.channels[0][i], expected);
                ASSERT_EQ (view.channels[1][i], -expected);
            }
        }
    }
}

// The ring mirrors only a block's length: reads of a block stay one run,
// and longer reads (up to the capacity) still come out right across the end.
TEST (QMRDelay, ReadsLongerThanABlockAcrossTheEnd)
{
    QMRDelay<float> delay;
    // A block of 8 and a maximum delay of 29 add up to 37, which is the bound used for the reads
    // below.
    delay.allocate (1, 8, 29);
    ASSERT_EQ (delay.ring->mirrorLength, 8u);
    ReferenceDelay ref;
    std::vector<float> in (8), out (37);
    QMRAudioBuffer<float> inBuf (1);
    inBuf.channels = { in.data() };
    std::mt19937 random (3);
    for (int block = 0; block < 200; ++block)
    {
        const uint32_t n = 1 + random() % 8;
        const size_t first = ref.history.size();
        for (uint32_t i = 0; i < n; ++i)
        {
            in[i] = static_cast<float> (first + i + 1);
            ref.history.push_back (in[i]);
        }
        delay.write (inBuf, n);
        // Within the ring and no later than the last write.
        const uint32_t d = random() % (37 - n + 1);
        // From the start of the read to the end of the last write there are d + n samples, so a
        // longer read would run into data that has not been written yet. With d = 10 and n = 5 at
        // most 15 can be read.
        const uint32_t length = 1 + random() % std::min (d + n, 37u);
        delay.read (d, out.data(), length);
        for (uint32_t i = 0; i < length; ++i)
        {
            const auto pos = static_cast<long> (first + i) - static_cast<long> (d);
            const float expected = pos < 0 ? 0.0f : ref.at (static_cast<size_t> (pos));
            ASSERT_EQ (out[i], expected) << "block " << block << " delay " << d << " length " << length << " i " << i;
        }
    }
}

TEST (QMRDelay, ReadsZerosAfterClearAndTheFillValueAfterFill)
{
    QMRDelay<double> delay;
    delay.allocate (1, 64, 100);
    std::vector<double> out (64);
    QMRArray<double> in (64);
    for (uint32_t i = 0; i < 64; ++i)
        in[i] = 1.0 + i;
    delay.write (in, 64);
    // A delay of 100 starts 100 samples before the block, and its 64 samples end before the block
    // begins. The read therefore touches places that were not written since allocation.
    delay.read (100u, out.data(), 64);
    for (double v : out)
        EXPECT_EQ (v, 0.0);
    // Filling replaces the block written before as well, so a delay of 0 must also return 1.0.
    delay.fill (1.0);
    for (uint32_t d : { 0u, 5u, 100u })
    {
        delay.read (d, out.data(), 64);
        for (double v : out)
            EXPECT_EQ (v, 1.0);
    }
}

TEST (QMRDelay, PerChannelDelaysAndPositions)
{
    QMRDelay<double> delay;
    delay.allocate (2, 8, 8);
    QMRAudioBuffer<double> in (2);
    in.setSize (8);
    for (int block = 0; block < 3; ++block)
    {
        for (uint32_t i = 0; i < 8; ++i)
            in.channels[0][i] = in.channels[1][i] = block * 8 + i;
        delay.write (in, 8);
    }
    QMRAudioBuffer<double> out (2);
    out.setSize (8);
    const uint32_t delays[] = { 0, 3 };
    // The newest block holds 16 to 23. Channel 0 with delay 0 starts at 16, and channel 1 with
    // delay 3 starts at 13, inside the previous block.
    delay.read (delays, out, 8);
    EXPECT_EQ (out.channels[0][0], 16.0);
    EXPECT_EQ (out.channels[1][0], 13.0);

    std::vector<double> per (8, 2.0), result (8);
    // Here the caller passes the raw ring data and the position of the newest block, along with
    // one delay per sample. A delay of 2 throughout gives 16 - 2 = 14 for the first sample and
    // rises by one from there.
    delay.readAtPositions (delay.ring->channelData[0].data(), static_cast<double> (delay.ring->lastWriteStart),
                           per.data(), result.data(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (result[i], 14.0 + i);
}
