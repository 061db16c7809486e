/*
 * Checks the state a DSP chain keeps between host calls: derived rates, parameter slots,
 * transport, latency, child chains and meters. Most tests build a TestDSP, whose processing is
 * empty and whose reset hook counts its calls, from the stereo set-up returned by config(). Slots
 * follow a block cycle: setParameter raises change flags and endBlock clears them, so the order of
 * these calls decides what a test sees. Transport resets are checked after setPlaying and then
 * beginBlock. The last test sends real samples through QMRStandInDSP instead.
 */
#include "dsp/blocks/base/QMRAbstractDSP.h"
#include "dsp/blocks/delays/QMREasingFloat.h"
#include "support/QMRStandInDSP.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace
{
// The defaults are shared by nearly all tests here, so expected sizes and rates further down, such
// as 64 and 48000, depend on them.
QMRAbstractDSP::HostConfig config (int32_t block = 64, double rate = 48000.0)
{
    QMRAbstractDSP::HostConfig c;
    c.blockSize = block;
    c.sampleRate = rate;
    c.numInputs = 2;
    c.numOutputs = 2;
    c.channelTypes = { 1, 2 };
    c.wrapperType = 2;
    return c;
}

// Snapping rounds to whole numbers, while normalisation passes the value through unless a test
// supplies its own function. The checksum test relies on that identity, since it picks its
// defaults as already normalised values.
struct TestDSP : QMRAbstractDSP
{
    TestDSP (const HostConfig& c, unsigned factor, std::vector<float> defaults, ValueFunction norm = nullptr)
        : QMRAbstractDSP (
            c, factor, defaults, 2, 7, [] (unsigned, float v) { return std::round (v); },
            norm ? norm : [] (unsigned, float v) { return v; })
    {
    }
    void process (const QMRAudioBuffer<float>&, QMRAudioBuffer<float>&, const QMRAudioBuffer<float>*, unsigned,
                  bool) override
    {
    }
    void onReset() override { ++resets; }
    int resets = 0;
};
} // namespace

TEST (QMRAbstractDSP, ConfigurationsDifferInAnyField)
{
    const auto a = config();
    auto b = a;
    EXPECT_EQ (a, b);
    b.wrapperType = 5;
    EXPECT_NE (a, b);
    // Restoring the copy before each change keeps exactly one field different, so a failure points
    // at that field.
    b = a;
    b.channelTypes[1] = 3;
    EXPECT_NE (a, b);
    b = a;
    b.channelTypes.push_back (0);
    EXPECT_NE (a, b);
    b = a;
    // A difference of a millionth must count, so the rate is compared without a tolerance.
    b.sampleRate = 48000.000001;
    EXPECT_NE (a, b);
}

TEST (QMRAbstractDSP, RatesAndParams)
{
    TestDSP f0 (config (64, 48000.0), 0, { 0.0f });
    TestDSP f1 (config (64, 48000.0), 1, { 0.0f });
    // A factor of 4 turns 64 samples into 256 and 48000 into 192000, while the base values stay as
    // the host gave them. A factor of 1 keeps the rate yet still counts as oversampled; only 0 in
    // this test does not.
    TestDSP f4 (config (64, 48000.0), 4, { 0.0f });
    EXPECT_EQ (f0.processBlockSize, 64u);
    EXPECT_EQ (f1.processSampleRate, 48000.0);
    EXPECT_FALSE (f0.isOversampled);
    EXPECT_TRUE (f1.isOversampled);
    EXPECT_EQ (f4.processBlockSize, 256u);
    EXPECT_EQ (f4.processSampleRate, 192000.0);
    EXPECT_EQ (f4.baseBlockSize, 64u);
    EXPECT_EQ (f4.baseSampleRate, 48000.0);
    EXPECT_EQ (f4.ioParams.numChannels, 2u);
    EXPECT_EQ (f4.baseParams.blockSize, 64u);
    EXPECT_EQ (f4.stereoParams.resetter, f4.resetter);
    EXPECT_EQ (f4.meterMessaging->getRingDepth(), 46u);
    EXPECT_EQ (f4.hostMeterValues.size(), 2u);
}

TEST (QMRAbstractDSP, SlotsTrackChangesWithinABlock)
{
    TestDSP d (config(), 0, { 1.0f, 2.0f });
    EXPECT_TRUE (d.slots[0].changed);
    // New slots start out as changed, so one block end is needed before changes made by the test
    // can be told apart.
    d.endBlock();
    EXPECT_FALSE (d.slots[0].changed);
    // Going 1 to 3 to 2 inside one block raises both direction flags, because the second write
    // does not clear what the first one set. The previous value is 3, the one before the last
    // write, and not the 1 the block began with.
    d.setParameter (0, 3.0f, false);
    d.setParameter (0, 2.0f, false);
    EXPECT_EQ (d.slots[0].previous, 3.0f);
    EXPECT_EQ (d.slots[0].value, 2.0f);
    EXPECT_TRUE (d.slots[0].wentUp);
    EXPECT_TRUE (d.slots[0].wentDown);
    d.endBlock();
    EXPECT_FALSE (d.slots[0].wentUp || d.slots[0].wentDown || d.slots[0].changed);
    EXPECT_EQ (d.slots[0].previous, 2.0f);

    d.setParameter (1, 2.4f, true); // snaps to 2: unchanged
    EXPECT_FALSE (d.slots[1].changed);
    // A pending jump makes the next write skip the transition: previous takes the new value 5 at
    // once and no direction is flagged, but the slot still counts as changed. The write uses the
    // jump up, so it applies once.
    d.slots[1].jump = true;
    d.setParameter (1, 5.0f, false);
    EXPECT_EQ (d.slots[1].previous, 5.0f);
    EXPECT_FALSE (d.slots[1].wentUp);
    EXPECT_FALSE (d.slots[1].jump);
    EXPECT_TRUE (d.slots[1].changed);
    d.endBlock();
    EXPECT_FALSE (d.slots[1].changed);

    // Blocks without changes, then a change: the next block end clears it.
    d.endBlock();
    d.endBlock();
    d.setParameter (1, 6.0f, false);
    EXPECT_TRUE (d.slots[1].changed && d.slots[1].wentUp);
    EXPECT_EQ (d.slots[1].previous, 5.0f);
    d.endBlock();
    EXPECT_FALSE (d.slots[1].changed || d.slots[1].wentUp);
    EXPECT_EQ (d.slots[1].previous, 6.0f);

    TestDSP empty (config(), 0, { 0.0f });
    // Calling an empty std::function throws bad_function_call, which shows that a write with the
    // last argument true goes through the snap function.
    empty.snapFunction = nullptr;
    EXPECT_THROW (empty.setParameter (0, 1.0f, true), std::bad_function_call);
}

// Starting playback causes one reset by the first beginBlock. The second beginBlock, with the
// transport still running, must not add another, and with resets disabled the count stays at 0.
TEST (QMRAbstractDSP, TransportStartResetsUnlessDisabled)
{
    for (bool disabled : { false, true })
    {
        TestDSP d (config(), 0, { 0.0f });
        d.setTransportResetDisabled (disabled);
        d.setPlaying (true);
        d.beginBlock();
        EXPECT_EQ (d.resets, disabled ? 0 : 1);
        d.endBlock();
        d.beginBlock();
        EXPECT_EQ (d.resets, disabled ? 0 : 1);
    }
    TestDSP d (config(), 0, { 0.0f });
    d.setPpqPositionAndBpm (1.0, 120.0);
    EXPECT_TRUE (d.tempoChanged);
    d.endBlock();
    // The position moves but the tempo is the same 120, so the flag cleared by endBlock stays
    // down.
    d.setPpqPositionAndBpm (2.0, 120.0);
    EXPECT_FALSE (d.tempoChanged);
}

TEST (QMRAbstractDSP, ChildrenGetHostStateResetsAndAddTheirLatency)
{
    auto parent = std::make_shared<TestDSP> (config(), 0, std::vector<float> { 0.0f });
    auto a = std::make_shared<TestDSP> (config(), 0, std::vector<float> { 0.0f });
    auto b = std::make_shared<TestDSP> (config(), 0, std::vector<float> { 0.0f });
    parent->setOwnLatency (10);
    // The second call has no effect: the total is 10 + 3 + 4 = 17, where 99 would have given 106.
    parent->setOwnLatency (99);
    a->setOwnLatency (3);
    b->setOwnLatency (4);
    parent->addChild (a);
    parent->addChild (b);
    EXPECT_EQ (parent->getLatencySamples(), 17);
    EXPECT_EQ (parent->getMaxLatencySamples(), 17);
    parent->setFrameRate (5);
    parent->setTimeInSeconds (2.5);
    EXPECT_EQ (b->frameRate, 5);
    EXPECT_EQ (a->timeInSeconds, 2.5);

    // The smoother is built from the parent's parameters, which carry its resetter, so the
    // parent's reset reaches it without a direct call.
    QMREasingFloat<double> smoothed (parent->monoParams);
    smoothed.setTarget (1.0);
    parent->reset();
    EXPECT_TRUE (smoothed.snapPending);
    EXPECT_EQ (parent->resets, 1);
    EXPECT_EQ (a->resets, 1);
    EXPECT_EQ (b->resets, 1);
}

TEST (QMRAbstractDSP, DefaultsAndErrors)
{
    TestDSP d (config(), 0, { 0.0f });
    QMRAudioBuffer<double> buf (1);
    try
    {
        d.process64 (buf, buf, nullptr, 0, false);
        FAIL();
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ (e.what(), "Unimplemented 64-bit process function!");
    }
}

TEST (QMRAbstractDSP, ChecksumSaturatesAtTheEndsOfTheRange)
{
    // Values scale by 2^32 and are held in the unsigned range. The 1.0 would be 2^32 and becomes
    // 0xffffffff, 0.5 gives 0x80000000, and the tiny negative number and the NaN add nothing. The
    // sum then wraps in 32 bits, which the expected expression does too.
    TestDSP d (config(), 0, { 1.0f, -3.1e-8f, 0.5f, std::numeric_limits<float>::quiet_NaN() });
    EXPECT_EQ (d.parameterChecksum(), 0xffffffffu + 0x80000000u);
    TestDSP q (config(), 0, { 0.25f, 0.25f, 0.25f, 0.25f });
    EXPECT_EQ (q.parameterChecksum(), 0u); // 4 * 2^30 wraps to 0
}

TEST (QMRAbstractDSP, ChannelRoleGroups)
{
    const auto g = QMRAbstractDSP::getChannelRoleGroups ({ 1, 2, 5, 6 });
    ASSERT_EQ (g.size(), 4u);
    EXPECT_EQ (g[0].roles, std::vector<int> { 2 });
    EXPECT_EQ (g[1].roles, std::vector<int> { 3 });
    // The outer parentheses keep the preprocessor from splitting the macro arguments at the comma
    // inside the braces.
    EXPECT_EQ (g[2].roles, (std::vector<int> { 2, 4 }));
    EXPECT_EQ (g[3].roles, (std::vector<int> { 3, 4 }));
    for (const auto& r : g)
        EXPECT_EQ (r.index, 0);
    // A repeated type gets a rising index, so the second 3 has index 1. The 29 also has index 1
    // although it occurs once in the list.
    const auto c = QMRAbstractDSP::getChannelRoleGroups ({ 3, 3, 0, 29 });
    EXPECT_EQ (c[0].index, 0);
    EXPECT_EQ (c[1].index, 1);
    EXPECT_EQ (c[2].roles, std::vector<int> { 5 });
    EXPECT_EQ (c[3].index, 1);
}

TEST (QMRAbstractDSP, MinimumGainAndMetersActive)
{
    TestDSP d (config(), 0, { 0.0f });
    auto& hub = *d.meterMessaging;
    std::vector<float> seen;
    hub.addListener<SharedMeterTypes::DataPoint<float>> ({ 1, 0 }, [&] (const MeterData& m) {
        seen.push_back (dynamic_cast<const SharedMeterTypes::DataPoint<float>&> (m).value);
    });
    hub.enable();
    // Enabling the hub shows up in metersActive after the next block boundary, so the test passes
    // one before it looks.
    d.endBlock();
    d.beginBlock();
    EXPECT_TRUE (d.metersActive.value);
    EXPECT_TRUE (d.metersActive.wentUp);

    QMRAudioBuffer<float> gains (2);
    gains.setSize (2);
    gains.channels[0][0] = 0.5f;
    gains.channels[0][1] = 0.8f;
    gains.channels[1][0] = 0.9f;
    gains.channels[1][1] = 0.7f;
    // One value is sent per call, the smallest across both channels and both samples: 0.5 out of
    // 0.5, 0.8, 0.9 and 0.7. A buffer without channels reports 1.0, meaning no reduction.
    d.pushMinimumGain (gains, 2, 1);
    QMRAudioBuffer<float> none (0);
    d.pushMinimumGain (none, 2, 1);
    hub.processMessages();
    EXPECT_EQ (seen, (std::vector<float> { 0.5f, 1.0f }));
}

TEST (QMRStandInDSP, DelaysByItsLatencyAndAppliesItsGain)
{
    // The latency of 40 is longer than the block of 32, so the impulse must survive a block
    // boundary and leave at index 8 of the second block, scaled to 0.5.
    QMRStandInDSP chain (config (32), 0, 40, 0.5f);
    chain.reset();
    EXPECT_EQ (chain.getLatencySamples(), 40);
    EXPECT_EQ (chain.slots.size(), 12u);
    QMRAudioBuffer<float> in (2), out (2);
    in.setSize (32);
    out.setSize (32);
    std::vector<float> result;
    for (int b = 0; b < 4; ++b)
    {
        for (int i = 0; i < 32; ++i)
            in.channels[0][i] = in.channels[1][i] = (b == 0 && i == 0) ? 1.0f : 0.0f;
        chain.process (in, out, nullptr, 32, false);
        result.insert (result.end(), out.channels[1], out.channels[1] + 32);
    }
    for (size_t i = 0; i < result.size(); ++i)
        EXPECT_EQ (result[i], i == 40 ? 0.5f : 0.0f) << i;
}
