#include "dsp/chain/QMR0712DSP.h"
#include "dsp/vector/vQMR_FlushDenormalsGuard.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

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

double seconds (std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
}

void fillNoise (QMRAudioBuffer<float>& in, unsigned block, std::mt19937& rng)
{
    std::uniform_real_distribution<float> u (-0.5f, 0.5f);
    for (unsigned c = 0; c < 2; ++c)
        for (unsigned i = 0; i < block; ++i)
            in.channels[c][i] = u (rng);
}

double timedBlock (QMR0712DSP& dsp, QMRAudioBuffer<float>& in, QMRAudioBuffer<float>& out, unsigned block)
{
    const auto t0 = std::chrono::steady_clock::now();
    dsp.beginBlock();
    dsp.process (in, out, nullptr, block, false);
    dsp.processOutput (out, block);
    dsp.endBlock();
    benchmark::DoNotOptimize (out.channels[0][0]);
    return seconds (t0);
}

// Per-block times of the chain in 64-sample blocks in one situation:
//   0 steady      4 s of noise at defaults
//   1 first       the first 8 blocks after construction, 12 fresh instances
//   2 order       4 s with an Ordering change every 0.25 s
//   3 automation  4 s with Tone and Speed Limit moved every block
//   4 reset       4 s with a reset every 0.25 s
// Counters: median, 99.9th percentile and worst block in microseconds, and
// the worst as a share of the block's duration.
void productChainBlocks (benchmark::State& state)
{
    vQMR_FlushDenormalsGuard denormals;
    const double fs = static_cast<double> (state.range (0));
    const auto situation = state.range (1);
    constexpr unsigned block = 64;
    std::vector<double> times;
    std::mt19937 rng (1);
    for (auto _ : state)
    {
        times.clear();
        if (situation == 1)
        {
            for (int k = 0; k < 12; ++k)
            {
                Rig rig (fs, block);
                for (int b = 0; b < 8; ++b)
                {
                    fillNoise (rig.in, block, rng);
                    times.push_back (timedBlock (*rig.dsp, rig.in, rig.out, block));
                }
            }
            continue;
        }
        Rig rig (fs, block);
        const auto blocks = static_cast<uint64_t> (4.0 * fs / block);
        const auto every = static_cast<uint64_t> (0.25 * fs / block);
        for (uint64_t b = 0; b < blocks; ++b)
        {
            fillNoise (rig.in, block, rng);
            const double phase = static_cast<double> (b) * block / fs;
            const auto t0 = std::chrono::steady_clock::now();
            if (situation == 2 && b % every == every - 1)
                rig.dsp->setParameter (QMR0712DSP::orderSlot, static_cast<float> ((b / every) % QMR0712DSP::numOrders), true);
            else if (situation == 3)
            {
                rig.dsp->setParameter (QMR0712DSP::toneSlot, static_cast<float> (100.0 + 100.0 * std::sin (2.0 * phase)), true);
                rig.dsp->setParameter (QMR0712DSP::speedLimitSlot, static_cast<float> (62.0 + 37.0 * std::sin (1.7 * phase)),
                                       true);
            }
            else if (situation == 4 && b % every == every - 1)
                rig.dsp->reset();
            const double setUp = seconds (t0);
            times.push_back (setUp + timedBlock (*rig.dsp, rig.in, rig.out, block));
        }
    }
    std::sort (times.begin(), times.end());
    const auto at = [&] (double q) { return times[static_cast<size_t> (static_cast<double> (times.size() - 1) * q)]; };
    state.counters["median_us"] = at (0.5) * 1e6;
    state.counters["p999_us"] = at (0.999) * 1e6;
    state.counters["max_us"] = times.back() * 1e6;
    state.counters["max_of_block"] = times.back() / (block / fs);
}

// Memory a prepared chain holds (malloc'd bytes, touched or not) and the
// time its construction and first reset take.
void productChainPrepare (benchmark::State& state)
{
    const double fs = static_cast<double> (state.range (0));
    double total = 0.0, worst = 0.0;
    double bytes = 0.0;
    for (auto _ : state)
    {
        const auto before = mallinfo2();
        const auto t0 = std::chrono::steady_clock::now();
        Rig rig (fs, 512);
        const double t = seconds (t0);
        const auto after = mallinfo2();
        bytes = static_cast<double> ((after.uordblks + after.hblkhd) - (before.uordblks + before.hblkhd));
        total += t;
        worst = std::max (worst, t);
        benchmark::DoNotOptimize (rig.dsp.get());
    }
    state.counters["prepare_ms"] = 1e3 * total / static_cast<double> (state.iterations());
    state.counters["prepare_max_ms"] = 1e3 * worst;
    state.counters["memory_MB"] = bytes / (1024.0 * 1024.0);
}
} // namespace

BENCHMARK (productChainPrepare)
    ->Arg (44100)
    ->Arg (48000)
    ->Arg (96000)
    ->Arg (192000)
    ->Iterations (5)
    ->Unit (benchmark::kMillisecond);

BENCHMARK (productChainBlocks)
    ->ArgsProduct ({ { 44100, 48000, 96000, 192000 }, { 0, 1, 2, 3, 4 } })
    ->ArgNames ({ "fs", "situation" })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);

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
