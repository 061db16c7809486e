#include "dsp/blocks/metering/MeterMessaging.h"
#include "dsp/blocks/delays/QMREasingFloat.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr unsigned blockSize = 512;

// A smoothed dB gain applied to a stereo block, restarting its ramp so that
// every block ramps.
void smoothedGainRamping (benchmark::State& state)
{
    QMREasingFloat<float> gain (blockSize, 48000.0);
    gain.range = 12.0f;
    gain.rate = 240.0f / 48000.0f;
    gain.addUnaryOp (QMREasingFloat<float>::dbToGain);
    QMRAudioBuffer<float> buffer (2);
    buffer.setSize (blockSize);
    float target = -6.0f;
    for (auto _ : state)
    {
        if (! gain.ramping || gain.rampPosition >= gain.rampLength)
        {
            target = -target;
            gain.setTarget (target);
        }
        gain.processAndApplyGain (buffer, blockSize);
        benchmark::DoNotOptimize (buffer.channels[0][0]);
    }
    state.SetItemsProcessed (static_cast<int64_t> (state.iterations()) * blockSize);
}

void smoothedGainSettled (benchmark::State& state)
{
    QMREasingFloat<float> gain (blockSize, 48000.0);
    gain.addUnaryOp (QMREasingFloat<float>::dbToGain);
    gain.reset();
    gain.setTarget (-6.0f);
    QMRAudioBuffer<float> buffer (2);
    buffer.setSize (blockSize);
    for (auto _ : state)
    {
        gain.processAndApplyGain (buffer, blockSize);
        benchmark::DoNotOptimize (buffer.channels[0][0]);
    }
    state.SetItemsProcessed (static_cast<int64_t> (state.iterations()) * blockSize);
}

// The fixed cost of a held chain in 64-sample blocks: a dB gain scaled by
// two linked values, one of them linked in turn, all settled.
void linkedValuesSettled (benchmark::State& state)
{
    constexpr unsigned n = 64;
    QMREasingFloat<double> trim (n, 48000.0), depth (n, 48000.0), gain (n, 48000.0);
    gain.addUnaryOp (QMREasingFloat<double>::dbToGain);
    depth.addBinaryOp (QMREasingFloat<double>::multiply, &trim);
    gain.addBinaryOp (QMREasingFloat<double>::multiply, &depth);
    gain.addBinaryOp (QMREasingFloat<double>::multiply, &trim);
    for (auto* e : { &trim, &depth, &gain })
        e->reset();
    trim.setTarget (0.5);
    depth.setTarget (0.8);
    gain.setTarget (-6.0);
    QMRAudioBuffer<double> buffer (2);
    buffer.setSize (n);
    for (auto _ : state)
    {
        trim.processBlock (n);
        depth.processBlock (n);
        gain.processAndApplyGain (buffer, n);
        benchmark::DoNotOptimize (buffer.channels[0][0]);
    }
    state.SetItemsProcessed (static_cast<int64_t> (state.iterations()) * n);
}

// The meter traffic of one block: a stereo block, three gain values and the
// soft-clip points pushed, then drained.
void meterPushAndDrain (benchmark::State& state)
{
    MeterMessaging hub (7, 46);
    float sink = 0.0f;
    auto listener = [&] (const MeterData&) { sink += 1.0f; };
    hub.addListener<SharedMeterTypes::QMRAudioBufferMeter<double>> ({ 0, 0 }, listener, 2u, blockSize);
    for (int id = 1; id <= 3; ++id)
        hub.addListener<SharedMeterTypes::DataPoint<float>> ({ id, 0 }, listener);
    hub.addListener<SharedMeterTypes::QMRAudioBufferMeter<float>> ({ 6, 0 }, listener, 2u, blockSize);
    hub.enable();
    QMRAudioBuffer<double> block (2);
    block.setSize (blockSize);
    QMRAudioBuffer<float> points (2);
    points.setSize (blockSize);
    for (auto _ : state)
    {
        hub.pushBlock (0, 0, block, blockSize);
        for (int id = 1; id <= 3; ++id)
            hub.pushValue (id, 0.5f);
        hub.pushBlock (6, 0, points, blockSize / 5);
        hub.processMessages();
    }
    benchmark::DoNotOptimize (sink);
}
} // namespace

BENCHMARK (smoothedGainRamping);
BENCHMARK (smoothedGainSettled);
BENCHMARK (linkedValuesSettled);
BENCHMARK (meterPushAndDrain);
