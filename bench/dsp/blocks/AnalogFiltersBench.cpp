#include "dsp/blocks/equaliser/QMRFAMEQ.h"
#include "dsp/blocks/filters/QMRLadderFilter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr unsigned block = 64;

std::vector<double> bell (unsigned bins, unsigned N, double centre, double db)
{
    std::vector<double> c (bins);
    for (unsigned k = 0; k < bins; ++k)
    {
        const double o = std::log2 (std::max (k * rate / N, 1.0) / centre);
        c[k] = db * std::exp (-o * o / 2.0);
    }
    return c;
}

template <typename T>
void fillSine (QMRAudioBuffer<T>& b, unsigned n, uint64_t& phase)
{
    for (unsigned c = 0; c < b.numChannels; ++c)
        for (unsigned i = 0; i < n; ++i)
            b.channels[c][i] = (T) (0.5 * std::sin (0.0131 * (double) (phase + i)));
    phase += n;
}

// One curve change done at once, as before any audio or in a block as long
// as the spread: the design (three real FFTs of N) and loading the idle
// engine (N / 128 forward FFTs of 256).
void FAMEQ_Design (benchmark::State& state)
{
    const unsigned N = (unsigned) state.range (0);
    QMRFAMEQ<float> eq;
    eq.prepare (block, rate, 2, N, false, 1.0);
    const auto a = bell (N / 2, N, 1000.0, 6.0), b = bell (N / 2, N, 3000.0, -4.0);
    bool flip = false;
    for (auto _ : state)
    {
        eq.setMagnitudes ((flip = ! flip) ? a.data() : b.data());
        benchmark::ClobberMemory();
    }
}

// Continuous automation in 64-sample blocks at the rate that uses size N
// (8192 at 48 kHz, 16384 at 96 kHz, 32768 at 192 kHz): a new curve every
// block, so a spread design, its crossfade and the next design follow each
// other without end. Reports the mean block and the worst block, also as a
// share of a 64-sample block at 48 kHz and at the rate itself.
void FAMEQ_AutomatedBlock (benchmark::State& state)
{
    const unsigned N = (unsigned) state.range (0);
    const double fs = rate * N / 8192.0;
    QMRFAMEQ<float> eq;
    eq.prepare (block, fs, 2, N, false, 1.0);
    QMRAudioBuffer<float> buf (2);
    buf.setSize (block);
    uint64_t phase = 0;
    const auto a = bell (N / 2, N, 1000.0, 6.0), b = bell (N / 2, N, 3000.0, -4.0);
    bool flip = false;
    fillSine (buf, block, phase);
    eq.processBlock (buf, block);
    std::vector<double> times;
    times.reserve (1u << 22);
    int64_t designing = 0;
    for (auto _ : state)
    {
        fillSine (buf, block, phase);
        const auto t0 = std::chrono::steady_clock::now();
        eq.setMagnitudes ((flip = ! flip) ? a.data() : b.data());
        eq.processBlock (buf, block);
        benchmark::ClobberMemory();
        const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime (seconds);
        if (times.size() < times.capacity())
            times.push_back (seconds);
        designing += eq.isDesigning() ? 1 : 0;
    }
    // The worst block without the rare ones the scheduler stretches: the
    // 99.9th percentile.
    std::sort (times.begin(), times.end());
    const double worst = times.empty() ? 0.0 : times[(size_t) ((double) (times.size() - 1) * 0.999)];
    state.counters["p999_us"] = worst * 1e6;
    state.counters["max_us"] = times.empty() ? 0.0 : times.back() * 1e6;
    state.counters["worst_of_block_48k"] = worst / (block / rate);
    state.counters["worst_of_block_own_rate"] = worst / (block / fs);
    state.counters["designing_share"] = (double) designing / (double) state.iterations();
}

// Settled: a non-identity kernel, no crossfade, per sample and channel.
void FAMEQ_Settled (benchmark::State& state)
{
    const unsigned N = (unsigned) state.range (0);
    const unsigned n = (unsigned) state.range (1);
    QMRFAMEQ<float> eq;
    eq.prepare (n, rate, 2, N, false, 1.0);
    const auto a = bell (N / 2, N, 1000.0, 6.0);
    eq.setMagnitudes (a.data());
    QMRAudioBuffer<float> buf (2);
    buf.setSize (n);
    uint64_t phase = 0;
    for (int k = 0; k < 2000; ++k) // past the fade-in
    {
        fillSine (buf, n, phase);
        eq.processBlock (buf, n);
    }
    for (auto _ : state)
    {
        fillSine (buf, n, phase);
        eq.processBlock (buf, n);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed ((int64_t) state.iterations() * n * 2);
}

// A ladder whose cutoff, drive and slope never stop moving (a full
// redesign per sample), with or without the correction.
void Ladder_Moving (benchmark::State& state)
{
    const bool corrected = state.range (0) != 0;
    QMRLadderFilter f (block, rate, 2, false, 0.0, nullptr);
    if (corrected)
        f.setFilterCompRate (false, 4.0 * rate);
    QMRAudioBuffer<double> buf (2);
    buf.setSize (block);
    uint64_t phase = 0, blocks = 0;
    f.setCutoff (300.0);
    f.setDrive (6.0);
    f.setSlope (-0.8);
    for (auto _ : state)
    {
        if (blocks % 32 == 0)
        {
            const bool up = (blocks / 32) % 2 == 0;
            f.setCutoff (up ? 5000.0 : 300.0);
            f.setDrive (up ? 20.0 : 6.0);
            f.setSlope (up ? 0.4 : -0.8);
        }
        ++blocks;
        fillSine (buf, block, phase);
        f.process (buf, block);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed ((int64_t) state.iterations() * block * 2);
}

void Ladder_Settled (benchmark::State& state)
{
    QMRLadderFilter f (block, rate, 2, false, 0.0, nullptr);
    QMRAudioBuffer<double> buf (2);
    buf.setSize (block);
    uint64_t phase = 0;
    f.setCutoff (1000.0);
    f.setDrive (6.0);
    f.setSlope (-0.8);
    for (int k = 0; k < 10; ++k)
    {
        fillSine (buf, block, phase);
        f.process (buf, block);
    }
    for (auto _ : state)
    {
        fillSine (buf, block, phase);
        f.process (buf, block);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed ((int64_t) state.iterations() * block * 2);
}
} // namespace

BENCHMARK (FAMEQ_Design)->Arg (8192)->Arg (16384)->Arg (32768)->Unit (benchmark::kMicrosecond);
BENCHMARK (FAMEQ_AutomatedBlock)->Arg (8192)->Arg (16384)->Arg (32768)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (FAMEQ_Settled)->Args ({ 1024, 64 })->Args ({ 8192, 64 })->Args ({ 32768, 64 })->Args ({ 8192, 512 });
BENCHMARK (Ladder_Moving)->Arg (0)->Arg (1);
BENCHMARK (Ladder_Settled);
