#include "dsp/chain/product/QMR0712DSP.h"
#include "dsp/vector/vQMR_FlushDenormalsGuard.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <string>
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
    state.counters["realtime_factor"] = benchmark::Counter (static_cast<double> (state.iterations()),
                                                            benchmark::Counter::kIsRate);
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
    const double p999 = times.empty() ? 0.0
                                      : times[static_cast<size_t> (static_cast<double> (times.size() - 1) * 0.999)];
    const double worst = times.empty() ? 0.0 : times.back();
    state.counters["p999_us"] = p999 * 1e6;
    state.counters["max_us"] = worst * 1e6;
    state.counters["p999_of_block"] = p999 / (block / fs);
    state.counters["max_of_block"] = worst / (block / fs);
}

// Per-block and preparation times are this thread's CPU time, so that other
// processes taking the core do not count as our time.
double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + 1e-9 * static_cast<double> (t.tv_nsec);
}

double seconds (double t0)
{
    return threadSeconds() - t0;
}

// Page faults and context switches this thread has taken so far.
struct ThreadEvents
{
    long faults = 0, switches = 0;
    static ThreadEvents now()
    {
        rusage u {};
        getrusage (RUSAGE_THREAD, &u);
        return { u.ru_minflt + u.ru_majflt, u.ru_nvcsw + u.ru_nivcsw };
    }
};

void fillNoise (QMRAudioBuffer<float>& in, unsigned block, std::mt19937& rng)
{
    std::uniform_real_distribution<float> u (-0.5f, 0.5f);
    for (unsigned c = 0; c < 2; ++c)
        for (unsigned i = 0; i < block; ++i)
            in.channels[c][i] = u (rng);
}

double timedBlock (QMR0712DSP& dsp, QMRAudioBuffer<float>& in, QMRAudioBuffer<float>& out, unsigned block)
{
    const double t0 = threadSeconds();
    dsp.beginBlock();
    dsp.process (in, out, nullptr, block, false);
    dsp.processOutput (out, block);
    dsp.endBlock();
    benchmark::DoNotOptimize (out.channels[0][0]);
    return seconds (t0);
}

// The first 64-sample block of a fresh chain, as prepared (moved 0) or with
// Tone and Speed Limit moved after preparation (moved 1: automation from the
// start), thread CPU time of that block alone; the chain's construction is
// not timed. next_max_us and next_max_of_block: the worst of the 15 blocks
// after it (where work owed by the first block goes).
void productChainFirstBlock (benchmark::State& state)
{
    vQMR_FlushDenormalsGuard denormals;
    const double fs = static_cast<double> (state.range (0));
    constexpr unsigned block = 64;
    std::mt19937 rng (1);
    std::vector<double> times;
    double nextWorst = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        Rig rig (fs, block);
        fillNoise (rig.in, block, rng);
        state.ResumeTiming();
        const double t0 = threadSeconds();
        if (state.range (1) != 0)
        {
            rig.dsp->setParameter (QMR0712DSP::toneSlot, 120.0f, true);
            rig.dsp->setParameter (QMR0712DSP::speedLimitSlot, 62.0f, true);
        }
        times.push_back (seconds (t0) + timedBlock (*rig.dsp, rig.in, rig.out, block));
        state.PauseTiming();
        for (int k = 0; k < 15; ++k)
            nextWorst = std::max (nextWorst, timedBlock (*rig.dsp, rig.in, rig.out, block));
        rig.dsp.reset();
        state.ResumeTiming();
    }
    std::sort (times.begin(), times.end());
    state.counters["median_us"] = times[times.size() / 2] * 1e6;
    state.counters["max_us"] = times.back() * 1e6;
    state.counters["median_of_block"] = times[times.size() / 2] / (block / fs);
    state.counters["next_max_us"] = nextWorst * 1e6;
    state.counters["next_max_of_block"] = nextWorst / (block / fs);
}

// Per-block times (thread CPU time) of the chain in 64-sample blocks in one situation:
//   0 steady      4 s of noise at defaults
//   1 first       the first 8 blocks after construction, 12 fresh instances
//   2 order       4 s with an Ordering change every 0.25 s
//   3 automation  4 s with Tone and Speed Limit moved every block
//   4 reset       4 s with a reset every 0.25 s
// Counters: median, 99.9th percentile and worst block in microseconds, and
// the worst as a share of the block's duration, over three runs of the same
// input. Which block was worst, whether a construction, Ordering change or
// reset fell in it (event), and the page faults and context switches it
// took. A block that is slow in one run only was slowed by the machine, not
// by its work: "repeatable" is the worst over blocks of the fastest of the
// three runs of each block, for all blocks and for the event blocks.
// block_faults counts the page faults of all blocks but the first of each
// instance.
void productChainBlocks (benchmark::State& state)
{
    vQMR_FlushDenormalsGuard denormals;
    const double fs = static_cast<double> (state.range (0));
    const auto situation = state.range (1);
    constexpr unsigned block = 64;
    constexpr int runs = 3;
    struct Block
    {
        double seconds = 0.0;
        long faults = 0, switches = 0;
        bool event = false, first = false;
    };
    std::vector<Block> blocks;
    const auto perRun = situation == 1 ? size_t { 12 * 8 } : static_cast<size_t> (4.0 * fs / block);
    blocks.reserve (runs * perRun);
    const auto every = static_cast<uint64_t> (0.25 * fs / block);
    // One block with what the situation does before it; the time and the
    // counts cover both.
    const auto timed = [&] (Rig& rig, bool first, bool event, auto&& before) {
        Block r;
        r.first = first;
        r.event = event || first;
        const auto e0 = ThreadEvents::now();
        const double t0 = threadSeconds();
        before();
        r.seconds = seconds (t0) + timedBlock (*rig.dsp, rig.in, rig.out, block);
        const auto e1 = ThreadEvents::now();
        r.faults = e1.faults - e0.faults;
        r.switches = e1.switches - e0.switches;
        blocks.push_back (r);
    };
    for (auto _ : state)
        for (int run = 0; run < runs; ++run)
        {
            std::mt19937 rng (1);
            if (situation == 1)
            {
                for (int k = 0; k < 12; ++k)
                {
                    Rig rig (fs, block);
                    for (int b = 0; b < 8; ++b)
                    {
                        fillNoise (rig.in, block, rng);
                        timed (rig, b == 0, false, [] {});
                    }
                }
                continue;
            }
            Rig rig (fs, block);
            for (uint64_t b = 0; b < perRun; ++b)
            {
                fillNoise (rig.in, block, rng);
                const double phase = static_cast<double> (b) * block / fs;
                const bool due = b % every == every - 1;
                timed (rig, b == 0, (situation == 2 || situation == 4) && due, [&] {
                    if (situation == 2 && due)
                        rig.dsp->setParameter (QMR0712DSP::orderSlot,
                                               static_cast<float> ((b / every) % QMR0712DSP::numOrders), true);
                    else if (situation == 3)
                    {
                        rig.dsp->setParameter (QMR0712DSP::toneSlot,
                                               static_cast<float> (100.0 + 100.0 * std::sin (2.0 * phase)), true);
                        rig.dsp->setParameter (QMR0712DSP::speedLimitSlot,
                                               static_cast<float> (62.0 + 37.0 * std::sin (1.7 * phase)), true);
                    }
                    else if (situation == 4 && due)
                        rig.dsp->reset();
                });
            }
        }
    if (blocks.empty())
        return;
    const double duration = block / fs;
    const auto worst = std::max_element (blocks.begin(), blocks.end(),
                                         [] (const Block& a, const Block& b) { return a.seconds < b.seconds; });
    const auto worstAt = static_cast<size_t> (worst - blocks.begin());
    double repeatable = 0.0, repeatableEvent = 0.0;
    size_t repeatableAt = 0;
    for (size_t i = 0; i < perRun && i < blocks.size(); ++i)
    {
        double fastest = blocks[i].seconds;
        for (size_t j = i + perRun; j < blocks.size(); j += perRun)
            fastest = std::min (fastest, blocks[j].seconds);
        if (fastest > repeatable)
        {
            repeatable = fastest;
            repeatableAt = i;
        }
        if (blocks[i].event)
            repeatableEvent = std::max (repeatableEvent, fastest);
    }
    long faults = 0;
    for (const auto& b : blocks)
        if (! b.first)
            faults += b.faults;
    state.counters["worst_block_index"] = static_cast<double> (worstAt % perRun);
    state.counters["worst_block_event"] = worst->event ? 1.0 : 0.0;
    state.counters["worst_block_faults"] = static_cast<double> (worst->faults);
    state.counters["worst_block_switches"] = static_cast<double> (worst->switches);
    state.counters["block_faults"] = static_cast<double> (faults);
    state.counters["repeatable_max_of_block"] = repeatable / duration;
    state.counters["repeatable_worst_index"] = static_cast<double> (repeatableAt);
    state.counters["repeatable_event_of_block"] = repeatableEvent / duration;
    std::vector<double> times;
    times.reserve (blocks.size());
    for (const auto& b : blocks)
        times.push_back (b.seconds);
    std::sort (times.begin(), times.end());
    const auto at = [&] (double q) { return times[static_cast<size_t> (static_cast<double> (times.size() - 1) * q)]; };
    state.counters["median_us"] = at (0.5) * 1e6;
    state.counters["p999_us"] = at (0.999) * 1e6;
    state.counters["max_us"] = times.back() * 1e6;
    state.counters["max_of_block"] = times.back() / duration;
}

// A host reset and an Ordering change on their own, then the block after
// each, at a rate: the worst of 40 of each, in microseconds, and the medians
// of the reset and of the block after it (the worst is often the machine's).
void productChainResetCost (benchmark::State& state)
{
    vQMR_FlushDenormalsGuard denormals;
    const double fs = static_cast<double> (state.range (0));
    constexpr unsigned block = 64;
    Rig rig (fs, block);
    std::mt19937 rng (1);
    double resetWorst = 0.0, afterResetWorst = 0.0, afterOrderWorst = 0.0, steadyWorst = 0.0;
    std::vector<double> resets, afterResets;
    for (auto _ : state)
    {
        for (int k = 0; k < 40; ++k)
        {
            for (int b = 0; b < 200; ++b)
            {
                fillNoise (rig.in, block, rng);
                steadyWorst = std::max (steadyWorst, timedBlock (*rig.dsp, rig.in, rig.out, block));
            }
            const double t0 = threadSeconds();
            rig.dsp->reset();
            resets.push_back (seconds (t0));
            afterResets.push_back (timedBlock (*rig.dsp, rig.in, rig.out, block));
            resetWorst = std::max (resetWorst, resets.back());
            afterResetWorst = std::max (afterResetWorst, afterResets.back());
            for (int b = 0; b < 200; ++b)
                timedBlock (*rig.dsp, rig.in, rig.out, block);
            rig.dsp->setParameter (QMR0712DSP::orderSlot, static_cast<float> (k % QMR0712DSP::numOrders), true);
            double worst = 0.0;
            // The switch fades out, resets the stages and fades in: 0.15 s.
            for (int b = 0; b < static_cast<int> (0.2 * fs / block); ++b)
                worst = std::max (worst, timedBlock (*rig.dsp, rig.in, rig.out, block));
            afterOrderWorst = std::max (afterOrderWorst, worst);
        }
    }
    state.counters["reset_us"] = resetWorst * 1e6;
    state.counters["after_reset_us"] = afterResetWorst * 1e6;
    state.counters["order_change_us"] = afterOrderWorst * 1e6;
    state.counters["steady_us"] = steadyWorst * 1e6;
    state.counters["block_us"] = 1e6 * block / fs;
    const auto median = [] (std::vector<double> v) {
        if (v.empty())
            return 0.0;
        std::nth_element (v.begin(), v.begin() + static_cast<std::ptrdiff_t> (v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    state.counters["reset_median_us"] = median (resets) * 1e6;
    state.counters["after_reset_median_us"] = median (afterResets) * 1e6;
}

// The chain's stages on their own in 64-sample blocks of noise at a rate,
// as the chain sets them up (defaults): the worst and the median block of
// each in microseconds (thread CPU time), over 4 s.
void productChainStageBlocks (benchmark::State& state)
{
    vQMR_FlushDenormalsGuard denormals;
    const double fs = static_cast<double> (state.range (0));
    constexpr unsigned block = 64;
    Rig rig (fs, block);
    auto& dsp = *rig.dsp;
    QMRAudioBuffer<double> x { 2 };
    x.setSize (block);
    std::mt19937 rng (1);
    std::uniform_real_distribution<double> u (-0.5, 0.5);
    // The first block applies the chain's settings to its children.
    timedBlock (dsp, rig.in, rig.out, block);
    const char* names[] = { "tape", "clip", "output_clipper" };
    std::vector<double> times[3];
    for (auto _ : state)
        for (uint64_t b = 0; b < static_cast<uint64_t> (4.0 * fs / block); ++b)
            for (int stage = 0; stage < 3; ++stage)
            {
                for (unsigned c = 0; c < 2; ++c)
                    for (unsigned i = 0; i < block; ++i)
                        x.channels[c][i] = u (rng);
                const double t0 = threadSeconds();
                if (stage == 0)
                {
                    dsp.tape->beginBlock();
                    dsp.tape->process64 (x, x, nullptr, block, false);
                    dsp.tape->endBlock();
                }
                else if (stage == 1)
                {
                    dsp.clip->beginBlock();
                    dsp.clip->process64 (x, x, nullptr, block, false);
                    dsp.clip->endBlock();
                }
                else
                    dsp.outputClipper.process (x, block);
                times[stage].push_back (seconds (t0));
                benchmark::DoNotOptimize (x.channels[0][0]);
            }
    for (int stage = 0; stage < 3; ++stage)
    {
        auto& t = times[stage];
        std::sort (t.begin(), t.end());
        if (t.empty())
            continue;
        state.counters[std::string (names[stage]) + "_median_us"] = t[t.size() / 2] * 1e6;
        state.counters[std::string (names[stage]) + "_max_us"] = t.back() * 1e6;
    }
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
        const double t0 = threadSeconds();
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

BENCHMARK (productChainResetCost)->Arg (48000)->Arg (192000)->Iterations (1)->Unit (benchmark::kMillisecond);

BENCHMARK (productChainStageBlocks)->Arg (48000)->Arg (192000)->Iterations (1)->Unit (benchmark::kMillisecond);

BENCHMARK (productChainBlocks)
    ->ArgsProduct ({ { 44100, 48000, 96000, 192000 }, { 0, 1, 2, 3, 4 } })
    ->ArgNames ({ "fs", "situation" })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);

BENCHMARK (productChainFirstBlock)
    ->ArgsProduct ({ { 48000, 96000, 192000 }, { 0, 1 } })
    ->ArgNames ({ "fs", "moved" })
    ->Iterations (20)
    ->Unit (benchmark::kMicrosecond);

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
