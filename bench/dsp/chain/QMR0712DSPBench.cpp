#include "dsp/chain/product/QMR0712DSP.h"
#include "dsp/vector/vQMR_FlushDenormalsGuard.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

// The full product chain, one second of stereo audio per iteration. The
// "realtime_factor" counter is seconds of audio processed per second of CPU
// on one core.
namespace
{
// A stereo chain at fs with its block buffers.
struct Rig
{
    Rig (double fs, unsigned block)
    {
        QMRAbstractDSP::HostConfig config;
        config.blockSize = static_cast<int32_t> (block);
        config.sampleRate = fs;
        config.numInputs = config.numOutputs = 2;
        config.channelTypes = { 1, 2 };
        dsp = std::make_unique<QMR0712DSP> (config, 0);
        dsp->reset();
        in.setSize (block);
        out.setSize (block);
    }
    std::unique_ptr<QMR0712DSP> dsp;
    QMRAudioBuffer<float> in { 2 }, out { 2 };
};

void productChain (benchmark::State& state)
{
    vQMR_FlushDenormalsGuard denormals;
    const double fs = static_cast<double> (state.range (0));
    const auto block = static_cast<unsigned> (state.range (1));
    Rig rig (fs, block);
    auto& dsp = *rig.dsp;
    auto& in = rig.in;
    auto& out = rig.out;
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> u (-0.5f, 0.5f);
    const auto blocksPerSecond = static_cast<unsigned> (std::ceil (fs / block));
    for (auto _ : state)
    {
        for (unsigned k = 0; k < blocksPerSecond; ++k)
        {
            for (unsigned c = 0; c < 2; ++c)
                for (unsigned i = 0; i < block; ++i)
                    in.channels[c][i] = u (rng) * (k % 8 < 4 ? 1.0f : 0.2f);
            dsp.beginBlock();
            dsp.process (in, out, nullptr, block, false);
            dsp.processOutput (out, block);
            dsp.endBlock();
        }
        benchmark::DoNotOptimize (out.channels[0][0]);
    }
    state.counters["realtime_factor"] =
        benchmark::Counter (static_cast<double> (state.iterations()), benchmark::Counter::kIsRate);
}

// Tape and Tone swept without pause (a new value every block), 64-sample
// blocks: every tape-response and tilt redesign of the chain is spread over
// blocks. One iteration is one block; reports the 99.9th percentile and the
// worst block, in microseconds and as a share of the block's duration.
void productChainAutomated (benchmark::State& state)
{
    vQMR_FlushDenormalsGuard denormals;
    const double fs = static_cast<double> (state.range (0));
    constexpr unsigned block = 64;
    Rig rig (fs, block);
    auto& dsp = *rig.dsp;
    auto& in = rig.in;
    auto& out = rig.out;
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> u (-0.5f, 0.5f);
    std::vector<double> times;
    times.reserve (1u << 22);
    uint64_t k = 0;
    for (auto _ : state)
    {
        for (unsigned c = 0; c < 2; ++c)
            for (unsigned i = 0; i < block; ++i)
                in.channels[c][i] = u (rng);
        const double phase = static_cast<double> (k++) * block / fs;
        const auto t0 = std::chrono::steady_clock::now();
        dsp.setParameter (QMR0712DSP::tapeSlot, static_cast<float> (100.0 + 100.0 * std::sin (2.0 * phase)), true);
        dsp.setParameter (QMR0712DSP::toneSlot, static_cast<float> (100.0 + 100.0 * std::sin (1.3 * phase)), true);
        dsp.beginBlock();
        dsp.process (in, out, nullptr, block, false);
        dsp.processOutput (out, block);
        dsp.endBlock();
        benchmark::DoNotOptimize (out.channels[0][0]);
        const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime (seconds);
        if (times.size() < times.capacity())
            times.push_back (seconds);
    }
    std::sort (times.begin(), times.end());
    const double p999 = times.empty() ? 0.0 : times[static_cast<size_t> (static_cast<double> (times.size() - 1) * 0.999)];
    const double worst = times.empty() ? 0.0 : times.back();
    state.counters["p999_us"] = p999 * 1e6;
    state.counters["max_us"] = worst * 1e6;
    state.counters["p999_of_block"] = p999 / (block / fs);
    state.counters["max_of_block"] = worst / (block / fs);
}
} // namespace

BENCHMARK (productChainAutomated)
    ->Arg (48000)
    ->Arg (192000)
    ->UseManualTime()
    ->MinTime (3.0)
    ->Unit (benchmark::kMicrosecond);

BENCHMARK (productChain)
    ->ArgsProduct ({ { 44100, 48000, 96000, 192000 }, { 64, 512 } })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();
