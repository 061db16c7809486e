/*
 * Checks that a usage meter turns the time between beginMeasurement() and endMeasurement() into a
 * percentage of the time the reported samples last at the reported rate. Three tests drive the
 * meter from a counter that moves only inside measure(), so the expected percentages can be worked
 * out by hand. The last one uses the default clock and can only check that a reading exists and is
 * not negative.
 */
#include "core/CPUUsage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace
{
// A meter on a clock that the test moves by hand.
struct MeterOnFakeClock
{
    // Shared with the clock lambda, which copies the pointer, so the meter sees each step that
    // measure() adds. It is declared before the meter because the meter's initialiser reads it.
    std::shared_ptr<std::int64_t> now = std::make_shared<std::int64_t> (0);
    juce::CPUUsage meter { [t = now] { return *t; } };

    void measure (std::int64_t nanoseconds, unsigned samples, double rate)
    {
        meter.beginMeasurement();
        *now += nanoseconds;
        meter.endMeasurement (samples, rate);
    }
};
} // namespace

TEST (CPUUsage, ShareOfRealTime)
{
    struct Case
    {
        std::int64_t ns;
        unsigned samples;
        double rate;
        float percent;
    };
    // The expected share is ns / (samples / rate * 1e9) * 100: 128 samples at 44100 Hz last
    // 2902494 ns, hence 100 % in the last row.
    const Case cases[] = {
        { 1066667, 512, 48000.0, 10.0f }, // 1.0667 ms of a 10.667 ms block
        { 16666667, 1, 60.0, 100.0f }, // a whole 60 Hz frame
        { 0, 256, 44100.0, 0.0f }, // nothing measurable
        { 2902494, 128, 44100.0, 100.0f },
    };
    for (const auto& c : cases)
    {
        MeterOnFakeClock m;
        m.meter.mEnabled = true;
        m.measure (c.ns, c.samples, c.rate);
        const auto u = m.meter.getUsage();
        ASSERT_TRUE (u.isValid());
        EXPECT_NEAR (*u, c.percent, 1e-3f) << c.ns;
    }
}

TEST (CPUUsage, RunningMeanAndRestart)
{
    MeterOnFakeClock m;
    EXPECT_FALSE (m.meter.getUsage().isValid());
    m.meter.mEnabled = true;
    m.measure (1066667, 512, 48000.0);
    EXPECT_NEAR (*m.meter.getUsage(), 10.0f, 1e-3f);
    // 2133333 ns is 20 % of the block, and the mean of 10 and 20 is 15.
    m.measure (2133333, 512, 48000.0);
    EXPECT_NEAR (*m.meter.getUsage(), 15.0f, 1e-3f);

    m.meter.mUsage = -1.0f; // restart
    EXPECT_FALSE (m.meter.getUsage().isValid());
    // 3200000 ns is 30 %; a mean that still held the earlier 10 and 20 would read 20 here.
    m.measure (3200000, 512, 48000.0);
    EXPECT_NEAR (*m.meter.getUsage(), 30.0f, 1e-3f);
}

TEST (CPUUsage, DisabledOrUnbalancedCallsChangeNothing)
{
    MeterOnFakeClock m;
    m.measure (1000000, 512, 48000.0); // disabled
    EXPECT_EQ (m.meter.mUsage.load(), -1.0f);

    m.meter.mEnabled = true;
    m.measure (1066667, 512, 48000.0);
    m.meter.mEnabled = false;
    // If counted, these 9 ms (about 84 %) would pull the mean up to about 47.
    m.measure (9000000, 512, 48000.0);
    EXPECT_NEAR (*m.meter.getUsage(), 10.0f, 1e-3f);

    m.meter.endMeasurement (512, 48000.0); // an end without a begin
    EXPECT_NEAR (*m.meter.getUsage(), 10.0f, 1e-3f);
}

TEST (CPUUsage, SteadyClockByDefault)
{
    juce::CPUUsage meter;
    meter.mEnabled = true;
    meter.beginMeasurement();
    meter.endMeasurement (512, 48000.0);
    const auto u = meter.getUsage();
    ASSERT_TRUE (u.isValid());
    EXPECT_GE (*u, 0.0f);
}
