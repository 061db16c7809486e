/*
 * Exercises the path of meter data from push to listener, together with a moving average and the
 * feed of a curve meter. A listener registers for a meter and sub-channel, which creates a store;
 * pushes succeed once the hub is enabled, and processMessages hands the queued records to the
 * listeners. The averaging tests compare a running mean with directly summed values. The feed test
 * follows a decimation grid that carries on from block to block.
 */
#include "dsp/blocks/metering/MeterMessaging.h"
#include "dsp/blocks/metering/QMRCurveMeterFeed.h"
#include "dsp/blocks/delays/QMRMovingAverage.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <typeinfo>
#include <vector>

using Point = SharedMeterTypes::DataPoint<float>;

TEST (MeterMessaging, FullRingOverflowsAndTheDrainDeliversOnlyTheNewest)
{
    MeterMessaging hub (7, 46);
    std::vector<float> seen;
    hub.addListener<Point> ({ 1, 0 },
                            [&] (const MeterData& d) { seen.push_back (dynamic_cast<const Point&> (d).value); });
    hub.enable();
    // The hub is built with 46, yet it takes 45 undrained records: values 0 to 44 fit and the next
    // push is refused, which also sets the overflow flag.
    for (int i = 0; i < 45; ++i)
        EXPECT_TRUE (hub.pushValue (1, static_cast<float> (i)));
    EXPECT_FALSE (hub.overflowed.load());
    EXPECT_FALSE (hub.pushValue (1, 99.0f));
    EXPECT_TRUE (hub.overflowed.load());
    // After an overflow the backlog is skipped and just the newest accepted record, 44, arrives.
    // The refused 99 is lost. The drain clears the flag, so the next two values come through
    // complete and in order.
    hub.processMessages();
    EXPECT_EQ (seen, std::vector<float> { 44.0f });
    EXPECT_FALSE (hub.overflowed.load());

    seen.clear();
    hub.pushValue (1, 1.0f);
    hub.pushValue (1, 2.0f);
    hub.processMessages();
    EXPECT_EQ (seen, (std::vector<float> { 1.0f, 2.0f }));
}

TEST (MeterMessaging, PushesWithoutListenerOrWhileDisabledChangeNothing)
{
    MeterMessaging hub (7, 46);
    EXPECT_FALSE (hub.hasStore ({ 2, 0 }));
    EXPECT_FALSE (hub.pushValue (2, 1.0f));
    int calls = 0;
    hub.addListener<Point> ({ 2, 0 }, [&] (const MeterData&) { ++calls; });
    EXPECT_TRUE (hub.hasStore ({ 2, 0 }));
    EXPECT_FALSE (hub.pushValue (2, 1.0f)); // still disabled
    hub.enable();
    // The listener belongs to sub-channel 0, so sub-channel 1 has no store and the push is
    // refused, here with a null array of length 0.
    EXPECT_FALSE (hub.pushArray (2, 1, nullptr, 0)); // sub-channel without listener
    // The hub was built for 7 meters, so the ids run from 0 to 6.
    EXPECT_FALSE (hub.pushValue (7, 1.0f)); // no such meter
    EXPECT_TRUE (hub.pushValue (2, 1.0f));
    // Removing the listeners also drops the record that was accepted just before, so the later
    // drain calls nobody.
    hub.clearListeners();
    EXPECT_FALSE (hub.pushValue (2, 1.0f));
    EXPECT_FALSE (hub.hasListeners.load());
    hub.processMessages();
    EXPECT_EQ (calls, 0);
}

TEST (MeterMessaging, BlocksAndArraysArriveWhole)
{
    MeterMessaging hub (7, 46);
    std::vector<float> got;
    uint32_t gotSamples = 0;
    hub.addListener<SharedMeterTypes::QMRAudioBufferMeter<float>> (
        { 6, 0 },
        [&] (const MeterData& d) {
            // Casting to a reference throws std::bad_cast if the record has another type, so a
            // wrong record cannot pass unnoticed.
            const auto& m = dynamic_cast<const SharedMeterTypes::QMRAudioBufferMeter<float>&> (d);
            gotSamples = m.numSamples;
            got.assign (m.buffer.channels[1], m.buffer.channels[1] + m.numSamples);
        },
        2u, 16u);
    std::vector<float> peaks;
    hub.addListener<SharedMeterTypes::DataArray<float>> (
        { 6, 1 },
        [&] (const MeterData& d) {
            const auto& a = dynamic_cast<const SharedMeterTypes::DataArray<float>&> (d);
            peaks.assign (a.data.begin(), a.data.begin() + a.count);
        },
        2u);
    hub.enable();
    QMRAudioBuffer<float> block (2);
    block.setSize (16);
    for (int i = 0; i < 16; ++i)
        block.channels[1][i] = static_cast<float> (i);
    // Only 5 of the 16 samples are pushed. The record carries that count, and a listener must read
    // no further than numSamples.
    EXPECT_TRUE (hub.pushBlock (6, 0, block, 5));
    const float values[] = { 0.5f, 0.25f };
    EXPECT_TRUE (hub.pushArray (6, 1, values, 2));
    EXPECT_FALSE (hub.pushValue (6, 1.0f)); // (6, 0) holds blocks, not points
    hub.processMessages();
    EXPECT_EQ (gotSamples, 5u);
    EXPECT_EQ (got, (std::vector<float> { 0, 1, 2, 3, 4 }));
    EXPECT_EQ (peaks, (std::vector<float> { 0.5f, 0.25f }));
}

TEST (MeterMessaging, AThrowingListenerIsCaughtAndTheOthersStillDrain)
{
    MeterMessaging hub (7, 46);
    int good = 0;
    // Throws what a failed reference cast in a listener would throw.
    hub.addListener<Point> ({ 1, 0 }, [] (const MeterData&) { throw std::bad_cast(); });
    hub.addListener<Point> ({ 3, 0 }, [&] (const MeterData&) { ++good; });
    hub.enable();
    hub.pushValue (1, 1.0f);
    hub.pushValue (3, 1.0f);
    // The result 1 matches the single listener that threw; the one on meter 3 is still served in
    // the same drain.
    EXPECT_EQ (hub.processMessages(), 1u);
    EXPECT_EQ (good, 1);
    // The record was consumed and the lock released: draining again works.
    EXPECT_EQ (hub.processMessages(), 0u);
    hub.clearListeners();
}

TEST (MeterMessaging, ReplacedStoresAreFreedOnceNoPushCanHoldThem)
{
    MeterMessaging hub (7, 46);
    hub.addListener<Point> ({ 1, 0 }, [] (const MeterData&) {});
    // Registering the same key again replaces the store. No push is running in this single thread,
    // so the old store can be freed at once and none stays retired.
    hub.addListener<Point> ({ 1, 0 }, [] (const MeterData&) {});
    EXPECT_EQ (hub.getNumRetiredStores(), 0u);
}

TEST (QMRMovingAverage, RisesByAFifthPerSampleAndStays)
{
    QMRMovingAverage avg (2, 12, 5);
    QMRAudioBuffer<float> in (2);
    in.setSize (12);
    for (uint32_t c = 0; c < 2; ++c)
        for (int i = 0; i < 12; ++i)
            in.channels[c][i] = 1.0f;
    std::vector<float> out (12);
    avg.process (in, out.data(), 7);
    // With a window of 5 and silence before the start, the mean climbs 0.2, 0.4, up to 1.0. Both
    // channels carry 1 and the single output still settles at 1, not 2.
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR (out[i], 0.2f * (i + 1), 1e-6f);
    EXPECT_NEAR (out[6], 1.0f, 1e-6f);
    // Feeding 50 more blocks would also reveal a running sum that drifts or loses its place when a
    // block of 12 exceeds the window of 5.
    for (int b = 0; b < 50; ++b) // blocks longer than the window
    {
        avg.process (in, out.data(), 12);
        for (float v : out)
            ASSERT_NEAR (v, 1.0f, 1e-6f);
    }
}

TEST (QMRMovingAverage, MatchesADirectMeanForVaryingBlocks)
{
    const uint32_t window = 7;
    QMRMovingAverage avg (1, 64, window);
    QMRAudioBuffer<float> in (1);
    in.setSize (64);
    std::vector<float> all, out (64);
    uint32_t seed = 1;
    for (int b = 0; b < 80; ++b)
    {
        // The lengths run 1, 38, 11 and so on. As 37 shares no factor with 64, the first 64 blocks
        // use each length from 1 to 64 once.
        const uint32_t n = 1 + (b * 37) % 64;
        for (uint32_t i = 0; i < n; ++i)
        {
            // A small integer recurrence with wrapping unsigned arithmetic keeps the input
            // repeatable. Its top 12 bits divided by 4096 give values from 0 up to just below 1.
            seed = seed * 1664525u + 1013904223u;
            in.channels[0][i] = static_cast<float> (seed >> 20) / 4096.0f;
            all.push_back (in.channels[0][i]);
        }
        avg.process (in, out.data(), n);
        for (uint32_t i = 0; i < n; ++i)
        {
            // One past the position of output i in the whole history, so the window covers the
            // newest sample and the six before it.
            const size_t end = all.size() - n + i + 1;
            double sum = 0.0;
            // The guard keeps the unsigned subtraction from wrapping in the first samples. The sum
            // is still divided by the full window, which treats the time before the start as
            // silence.
            for (size_t k = end >= window ? end - window : 0; k < end; ++k)
                sum += all[k];
            ASSERT_NEAR (out[i], sum / window, 1e-4) << b << " " << i;
        }
    }
}

TEST (QMRCurveMeterFeed, DecimationContinuesAcrossBlocks)
{
    QMRCurveMeterFeed feed (12, 1, 48000.0);
    // A block of 12 with a step of 5 can contain up to three points, which is the value of
    // stepsPerBlock.
    EXPECT_EQ (feed.step, 5u);
    EXPECT_EQ (feed.stepsPerBlock, 3u);
    EXPECT_EQ (QMRCurveMeterFeed (512, 2, 96000.0).step, 10u);
    EXPECT_EQ (QMRCurveMeterFeed (512, 2, 44100.0).step, 5u);

    QMRAudioBuffer<float> in (1), out (1);
    in.setSize (12);
    out.setSize (12);
    // Counted over the whole run the points lie at 5, 10, 15, 20, 25, 30 and 35. Taking off the 12
    // samples of each earlier block gives 3 and 8 for the second block, and 1, 6 and 11 for the
    // third.
    const std::vector<std::vector<int>> expected = { { 5, 10 }, { 3, 8 }, { 1, 6, 11 } };
    for (int b = 0; b < 3; ++b)
    {
        for (int i = 0; i < 12; ++i)
        {
            in.channels[0][i] = -0.5f;
            out.channels[0][i] = static_cast<float> (b * 12 + i) * 0.001f;
        }
        feed.measureBlockLevel (in, 12, false);
        feed.measureBlockLevel (out, 12, true);
        ASSERT_EQ (feed.count, expected[b].size());
        // The input is a constant -0.5, so the peak has to be taken from the magnitude.
        EXPECT_EQ (feed.inputPeak, 0.5f);
        for (size_t k = 0; k < expected[b].size(); ++k)
            EXPECT_EQ (feed.points.channels[1][k], feed.levels.channels[1][expected[b][k]]);
    }
    EXPECT_NEAR (feed.outputPeak, 35 * 0.001f, 1e-7f);
}
