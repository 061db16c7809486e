// The value curves run for every parameter on every block and in every control drag.

#include "product/range/TKVParameterRange.h"

#include <benchmark/benchmark.h>

namespace
{
// Times two conversions for parameter indices 0 to 11, a normalised value mapped to its range and
// back, and a snap to a legal value, sweeping the input so that different parts of each range are
// met.
void curveRoundTrip (benchmark::State& state)
{
    const auto index = (uint32_t) state.range (0);
    float x = 0.0f;
    for (auto _ : state)
    {
        x += 0.001f;
        if (x > 1.0f)
            x = 0.0f;
        benchmark::DoNotOptimize (convertTo0to1 (index, convertFrom0to1 (index, x)));
    }
}

void snap (benchmark::State& state)
{
    const auto index = (uint32_t) state.range (0);
    const float lo = getParameterMinimum (index), hi = getParameterMaximum (index);
    float v = lo;
    for (auto _ : state)
    {
        // A step of 0.0007 of the range crosses it in about 1430 iterations.
        v += (hi - lo) * 0.0007f;
        if (v > hi)
            v = lo;
        benchmark::DoNotOptimize (snapToLegalValue (index, v));
    }
}
} // namespace

BENCHMARK (curveRoundTrip)->DenseRange (0, 11);
BENCHMARK (snap)->DenseRange (0, 11);
