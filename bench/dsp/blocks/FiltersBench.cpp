#include "dsp/blocks/filters/QMRBiquad.h"
#include "dsp/blocks/equaliser/QMRFIRFilter.h"
#include "dsp/blocks/filters/QMRFilterDesign.h"
#include "dsp/blocks/filters/QMRVSButterworth.h"
#include "dsp/blocks/equaliser/QMRPartitionedConvolver.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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

// The product's host blocks (64 samples) at the kernel lengths it uses:
// the tape response at 48 kHz (8192) and 192 kHz (32768), the clipper's
// Hilbert filter at 176.4 kHz (1413) and 192 kHz (1537). Every iteration
// runs 8192 samples (after twice the kernel length) in calls of `block`
// samples and times each call: worst_us is the slowest call seen (preemption included), spike_us the
// slowest call position of the iteration taken at its fastest over all
// iterations (the work the convolver itself puts into that call; for block
// sizes that divide 8192), mean_us the average.
void BM_PartitionedConvolverCalls (benchmark::State& state)
{
    const auto length = static_cast<unsigned> (state.range (0));
    const auto block = static_cast<unsigned> (state.range (1));
    QMRPartitionedConvolver<float> conv (kChannels, length);
    const auto h = kernel<float> (length);
    conv.setKernel (h.data());
    auto in = signal<float> (block), out = signal<float> (block);
    const unsigned calls = 8192 / block;
    // Past the kernel length first, so that every partition takes part.
    for (unsigned k = 0; k < 2 * length / block + 1; ++k)
        conv.process (in, out, block);
    double worst = 0.0, total = 0.0;
    uint64_t count = 0;
    std::vector<double> fastest (calls, 1e300);
    for (auto _ : state)
        for (unsigned k = 0; k < calls; ++k)
        {
            const auto t0 = std::chrono::steady_clock::now();
            conv.process (in, out, block);
            benchmark::DoNotOptimize (out.channels[0][0]);
            const double us = std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - t0).count();
            worst = std::max (worst, us);
            fastest[k] = std::min (fastest[k], us);
            total += us;
            ++count;
        }
    state.counters["worst_us"] = worst;
    state.counters["spike_us"] = *std::max_element (fastest.begin(), fastest.end());
    state.counters["mean_us"] = count > 0 ? total / double (count) : 0.0;
    perSample (state, calls * block);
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
    for (int length : { 384, 1024, 1537, 8192, 32768 })
        for (int block : { 64, 128, 100, 512 })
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
// Two low cuts of fractional order over both channels, as the tape stage
// runs them. args: block size
void BM_VSButterworthPair (benchmark::State& state)
{
    const auto block = static_cast<unsigned> (state.range (0));
    QMRVSButterworth<double> a (kChannels, block, 48000.0, nullptr), b (kChannels, block, 48000.0, nullptr);
    a.setFrequencyAndSlope (40.0, 2.5, 0.0);
    b.setFrequencyAndSlope (40.0, 2.5, 0.0);
    auto x = signal<double> (block), y = signal<double> (block);
    for (auto _ : state)
    {
        for (unsigned c = 0; c < kChannels; ++c)
            QMRVSButterworth<double>::processChannelPair (a, x.channels[c], b, y.channels[c], c, block);
        benchmark::DoNotOptimize (x.channels[0][0]);
        benchmark::DoNotOptimize (y.channels[0][0]);
    }
    perSample (state, block);
}
} // namespace

BENCHMARK (BM_VSButterworthPair)->Arg (64)->Arg (256);
BENCHMARK_TEMPLATE (BM_PartitionedConvolver, float)->Apply (convolverArgs);
BENCHMARK_TEMPLATE (BM_PartitionedConvolver, double)->Apply (convolverArgs);
BENCHMARK (BM_PartitionedConvolverCalls)
    ->Args ({ 8192, 64 })
    ->Args ({ 32768, 64 })
    ->Args ({ 1413, 64 })
    ->Args ({ 1537, 64 })
    ->Args ({ 8192, 37 });
BENCHMARK_TEMPLATE (BM_DirectFIR, float)->Apply (firArgs);
BENCHMARK_TEMPLATE (BM_DirectFIR, double)->Apply (firArgs);
BENCHMARK_TEMPLATE (BM_Biquad, float)->Apply (biquadArgs);
BENCHMARK_TEMPLATE (BM_Biquad, double)->Apply (biquadArgs);
