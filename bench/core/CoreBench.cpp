// Per-call costs of what the audio thread does with parameters and rings.
#include "core/base/FunctionQueue.h"
#include "core/TKVAudioParameter.h"

#include <benchmark/benchmark.h>

namespace
{

void BM_GetValue (benchmark::State& state)
{
    const auto& row = getParameterDescription (2);
    juce::TKVAudioParameter p ("2", row.versionHint, row.name, row.defaultValue, row.defaultValue);
    for (auto _ : state)
        benchmark::DoNotOptimize (p.getValue());
}
BENCHMARK (BM_GetValue);

// A value that changes every call: the cache misses and the curve is computed.
void BM_GetValueAfterChange (benchmark::State& state)
{
    const auto& row = getParameterDescription (2);
    juce::TKVAudioParameter p ("2", row.versionHint, row.name, row.defaultValue, row.defaultValue);
    float x = 0.0f;
    for (auto _ : state)
    {
        p.setValue (x);
        benchmark::DoNotOptimize (p.getValue());
        x = x >= 1.0f ? 0.0f : x + 0.001f;
    }
}
BENCHMARK (BM_GetValueAfterChange);

void BM_SetValue (benchmark::State& state)
{
    const auto& row = getParameterDescription (1);
    juce::TKVAudioParameter p ("1", row.versionHint, row.name, row.defaultValue, row.defaultValue);
    float x = 0.0f;
    for (auto _ : state)
    {
        p.setValue (x);
        x = x >= 1.0f ? 0.0f : x + 0.001f;
    }
    benchmark::DoNotOptimize (p.getRealValue());
}
BENCHMARK (BM_SetValue);

struct Target
{
    int sum = 0;
};

// One push and one drain of a small function, as between message and audio thread.
void BM_RingPushDrain (benchmark::State& state)
{
    juce::FunctionQueue<Target> q;
    Target t;
    for (auto _ : state)
    {
        q.push ([] (Target* target) { ++target->sum; });
        q.drain (&t);
    }
    benchmark::DoNotOptimize (t.sum);
}
BENCHMARK (BM_RingPushDrain);

// 64 pushes, then one drain; reported per function.
void BM_RingBatchPushDrain (benchmark::State& state)
{
    juce::FunctionQueue<Target> q;
    Target t;
    for (auto _ : state)
    {
        for (int i = 0; i < 64; ++i)
            q.push ([] (Target* target) { ++target->sum; });
        q.drainCatching (&t);
    }
    state.SetItemsProcessed (state.iterations() * 64);
    benchmark::DoNotOptimize (t.sum);
}
BENCHMARK (BM_RingBatchPushDrain);
} // namespace
