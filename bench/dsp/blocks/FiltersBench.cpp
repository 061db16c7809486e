#include "dsp/blocks/filters/QMRBiquad.h"
#include "dsp/blocks/equaliser/QMRFIRFilter.h"
#include "dsp/blocks/filters/QMRFilterDesign.h"
#include "dsp/blocks/equaliser/QMRPartitionedConvolver.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr unsigned kChannels = 2;

template <typename T>
std::vector<T> kernel (unsigned length)
{
    std::mt19937 rng (5);
    std::normal_distribution<double> g (0.0, 1.0);
    std::vector<T> h (length);
    for (unsigned i = 0; i < length; ++i)
        h[i] = static_cast<T> (g (rng) * std::exp (-4.0 * i / length));
    return h;
}

template <typename T>
QMRAudioBuffer<T> signal (unsigned n)
{
    QMRAudioBuffer<T> b (kChannels);
    b.setSize (n);
    std::mt19937 rng (6);
    std::uniform_real_distribution<double> u (-1.0, 1.0);
    for (unsigned c = 0; c < kChannels; ++c)
        for (unsigned i = 0; i < n; ++i)
            b.channels[c][i] = static_cast<T> (u (rng));
    return b;
}

void perSample (benchmark::State& state, unsigned samplesPerIteration)
{
    const double samples = double (state.iterations()) * samplesPerIteration * kChannels;
    state.counters["ns/sample"] = benchmark::Counter (samples,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// args: kernel length, block size
template <typename T>
void BM_PartitionedConvolver (benchmark::State& state)
{
    const auto length = static_cast<unsigned> (state.range (0));
    const auto block = static_cast<unsigned> (state.range (1));
    QMRPartitionedConvolver<T> conv (kChannels, length);
    const auto h = kernel<T> (length);
    conv.setKernel (h.data());
    auto in = signal<T> (block), out = signal<T> (block);
    for (auto _ : state)
    {
        conv.process (in, out, block);
        benchmark::DoNotOptimize (out.channels[0][0]);
    }
    perSample (state, block);
}

template <typename T>
void BM_DirectFIR (benchmark::State& state)
{
    const auto length = static_cast<unsigned> (state.range (0));
    const auto block = static_cast<unsigned> (state.range (1));
    QMRFIRFilter<T> fir (kChannels, block, length);
    const auto h = kernel<T> (length);
    fir.getKernel().setTaps (h.data());
    auto in = signal<T> (block), out = signal<T> (block);
    for (auto _ : state)
    {
        fir.process (in, out, block);
        benchmark::DoNotOptimize (out.channels[0][0]);
    }
    perSample (state, block);
}

void convolverArgs (benchmark::internal::Benchmark* b)
{
    for (int length : { 384, 1024, 8192, 32768 })
        for (int block : { 128, 100, 512 })
            b->Args ({ length, block });
}

void firArgs (benchmark::internal::Benchmark* b)
{
    for (int length : { 64, 128, 256, 512, 1024, 8192, 32768 })
        b->Args ({ length, 128 });
}

// args: sections, block size, crossfading (0 settled, 1 crossfading)
template <typename T>
void BM_Biquad (benchmark::State& state)
{
    const auto sections = static_cast<unsigned> (state.range (0));
    const auto block = static_cast<unsigned> (state.range (1));
    const bool crossfading = state.range (2) != 0;
    QMRBiquad<T> f (sections, block, 48000.0, true, nullptr);
    f.setFilter (1000.0, 0.0, 0.7, 2.0 * sections, butterworthLowPass);
    std::vector<T> x (block);
    std::mt19937 rng (7);
    std::uniform_real_distribution<double> u (-1.0, 1.0);
    for (auto& v : x)
        v = static_cast<T> (u (rng));
    f.process (x.data(), block);
    if (crossfading)
    {
        // A crossfade that never ends.
        f.setSmoothingTime (1e7);
        f.setFilter (3000.0, 0.0, 0.7, 2.0 * sections, butterworthHighPass);
    }
    for (auto _ : state)
    {
        f.process (x.data(), block);
        benchmark::DoNotOptimize (x[0]);
    }
    if (crossfading && ! f.isCrossfading())
        state.SkipWithError ("crossfade ended");
    const double samples = double (state.iterations()) * block;
    state.counters["ns/sample"] = benchmark::Counter (samples,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void biquadArgs (benchmark::internal::Benchmark* b)
{
    for (int sections : { 1, 4 })
        for (int block : { 32, 256 })
            for (int fade : { 0, 1 })
                b->Args ({ sections, block, fade });
}
} // namespace

BENCHMARK_TEMPLATE (BM_PartitionedConvolver, float)->Apply (convolverArgs);
BENCHMARK_TEMPLATE (BM_PartitionedConvolver, double)->Apply (convolverArgs);
BENCHMARK_TEMPLATE (BM_DirectFIR, float)->Apply (firArgs);
BENCHMARK_TEMPLATE (BM_DirectFIR, double)->Apply (firArgs);
BENCHMARK_TEMPLATE (BM_Biquad, float)->Apply (biquadArgs);
BENCHMARK_TEMPLATE (BM_Biquad, double)->Apply (biquadArgs);
