/*
 * Times the parts of a tape simulation separately: the wow processor with and without a reset, the
 * tape stage with a wow processor attached, the level modulator, and the transfer table read. One
 * helper supplies repeatable noise and another builds the wow processor with the same settings for
 * each test that uses it. The processors work in place; the tape stage and modulator tests restore
 * their input before each timed call, while the wow tests feed the last output back in. Zeroing a
 * plain array sized from the maximum delay gives the reset cost something to be compared with.
 */
#include "dsp/chain/wow/QMR0381DSP.h"
#include "dsp/vector/vQMR_FlushDenormalsGuard.h"
#include "dsp/chain/wow/QMR0381Parameters.h"
#include "dsp/chain/tubetape/QMR0526AnalogTape.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace
{
QMRAbstractDSP::HostConfig config (double fs, int block)
{
    QMRAbstractDSP::HostConfig c;
    c.blockSize = block;
    c.sampleRate = fs;
    c.numInputs = 2;
    c.numOutputs = 2;
    return c;
}

// The fixed seed makes two calls with the same n return identical noise, so runs can be compared.
// The channels differ because they take successive draws from one generator.
QMRAudioBuffer<double> noiseBuffer (unsigned n)
{
    QMRAudioBuffer<double> b (2);
    b.setSize (n);
    std::mt19937 rng (1);
    std::uniform_real_distribution<double> u (-0.5, 0.5);
    for (unsigned c = 0; c < 2; ++c)
        for (unsigned i = 0; i < n; ++i)
            b.channels[c][i] = u (rng);
    return b;
}

void runWow (QMR0381DSP& dsp, QMRAudioBuffer<double>& b, unsigned n)
{
    dsp.beginBlock();
    dsp.process64 (b, b, nullptr, n, false);
    dsp.endBlock();
}

// Product settings: wow 15 %, flutter 50 %, speed 8.55 Hz, shape 28.
std::unique_ptr<QMR0381DSP> productWow (double fs, int block)
{
    auto dsp = std::make_unique<QMR0381DSP> (config (fs, block), 0);
    dsp->setParameter (QMR0381Parameters::freeSpeed, 8.55f, true);
    dsp->setParameter (QMR0381Parameters::shape, 28.0f, true);
    return dsp;
}
} // namespace

// Time per stereo sample: items are sample frames.
static void BM_WowProcess (benchmark::State& state)
{
    vQMR_FlushDenormalsGuard guard;
    const unsigned n = 512;
    auto dsp = productWow (48000.0, n);
    auto b = noiseBuffer (n);
    for (auto _ : state)
    {
        runWow (*dsp, b, n);
        benchmark::DoNotOptimize (b.channels[0][0]);
    }
    state.SetItemsProcessed (state.iterations() * n);
}
BENCHMARK (BM_WowProcess);

// A reset followed by the next block, with the ring full of old signal.
static void BM_WowResetAndNextBlock (benchmark::State& state)
{
    vQMR_FlushDenormalsGuard guard;
    const double fs = static_cast<double> (state.range (0));
    const unsigned n = 512;
    auto dsp = productWow (fs, n);
    auto b = noiseBuffer (n);
    // At 48 kHz this is 93 blocks (48000 / 512 = 93.75, cut off), at 192 kHz exactly 375.
    for (int i = 0; i < static_cast<int> (fs / n); ++i) // one second of audio
        runWow (*dsp, b, n);
    for (auto _ : state)
    {
        // The reset and the block are timed together, so work that a reset leaves to the next
        // block is counted too.
        dsp->reset();
        runWow (*dsp, b, n);
        benchmark::DoNotOptimize (b.channels[0][0]);
    }
    // Two channels of doubles, in millions of bytes: a capacity of 50000 would read 0.8.
    state.counters["ringMB"] = 2.0 * dsp->wetDelay.getCapacity() * sizeof (double) / 1e6;
}
BENCHMARK (BM_WowResetAndNextBlock)->Arg (48000)->Arg (192000)->Unit (benchmark::kMicrosecond);

// For comparison: one block without a reset, and zeroing the whole ring.
static void BM_WowBlockOnly (benchmark::State& state)
{
    vQMR_FlushDenormalsGuard guard;
    const double fs = static_cast<double> (state.range (0));
    const unsigned n = 512;
    auto dsp = productWow (fs, n);
    auto b = noiseBuffer (n);
    for (auto _ : state)
    {
        runWow (*dsp, b, n);
        benchmark::DoNotOptimize (b.channels[0][0]);
    }
}
BENCHMARK (BM_WowBlockOnly)->Arg (48000)->Arg (192000)->Unit (benchmark::kMicrosecond);

static void BM_WholeRingZeroing (benchmark::State& state)
{
    const double fs = static_cast<double> (state.range (0));
    // The cast cuts the length to whole samples before doubling, so both channels get the same
    // count.
    const size_t samples = 2 * static_cast<size_t> (QMR0381DSP::maximumModulationDelay (fs) + 520);
    // Filling with 1.0 writes to the whole array before timing starts, so the first memset does
    // not pay for mapping its pages.
    std::vector<double> ring (samples, 1.0);
    for (auto _ : state)
    {
        std::memset (ring.data(), 0, samples * sizeof (double));
        benchmark::DoNotOptimize (ring.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_WholeRingZeroing)->Arg (48000)->Arg (192000)->Unit (benchmark::kMicrosecond);

// The tape stage in the product's set-up (mode 4, amount 1, mix 1) with its
// wow processor, per stereo sample at 48 kHz.
static void BM_TapeStageProcess (benchmark::State& state)
{
    vQMR_FlushDenormalsGuard guard;
    const unsigned n = 512;
    const double fs = 48000.0;
    QMR0526AnalogTape tape (n, fs, 2, std::make_shared<QMRResetter>(), 77, false, nullptr);
    // The unique_ptr gives up its processor to the shared_ptr, which the tape stage then holds.
    tape.wow = std::shared_ptr<QMR0381DSP> (productWow (fs, n));
    tape.setParameter (QMR0526AnalogTape::modeKey, 4.0f);
    tape.setParameter (QMR0526AnalogTape::noiseKey, -30.0f);
    tape.setParameter (QMR0526AnalogTape::wowAmountKey, 0.15f);
    // Benchmark arguments are integers, so the speed comes in hundredths: 100 gives 1.0 and 50
    // gives 0.5.
    tape.setParameter (QMR0526AnalogTape::speedKey, static_cast<float> (state.range (0)) / 100.0f);
    auto b = noiseBuffer (n);
    auto in = noiseBuffer (n);
    // 50 blocks are 25600 frames, about 0.53 s of audio, run before timing starts.
    for (int i = 0; i < 50; ++i)
        tape.process (b, nullptr, n);
    for (auto _ : state)
    {
        // process overwrites b, so without this copy each pass would run on the previous output.
        // The copy is inside the timed loop and adds to the result.
        for (unsigned c = 0; c < 2; ++c)
            std::memcpy (b.channels[c], in.channels[c], n * sizeof (double));
        tape.process (b, nullptr, n);
        benchmark::DoNotOptimize (b.channels[0][0]);
    }
    state.SetItemsProcessed (state.iterations() * n);
}
BENCHMARK (BM_TapeStageProcess)->Arg (100)->Arg (50);

// The tape level modulator alone (the product's mode 4 depth, offset and
// range), 64-sample blocks, per stereo sample.
static void BM_TapeLevelModulator (benchmark::State& state)
{
    vQMR_FlushDenormalsGuard guard;
    const unsigned n = 64;
    const double fs = static_cast<double> (state.range (0));
    const auto& voicing = QMR0526AnalogTape::getVoicing (4);
    QMR0526TapeLevelModulator modulator (n, fs, 2);
    modulator.random.setSeed (77);
    modulator.offset = voicing.modulationOffset;
    // Keeps offset + range from going above 1: an offset of 0.4 with a range of 0.8 would have the
    // range cut to 0.6.
    modulator.range = std::min (voicing.modulationRange, 1.0 - voicing.modulationOffset);
    modulator.depth.setTarget (std::min (voicing.modulationDepth, 1.0));
    auto b = noiseBuffer (n);
    auto in = noiseBuffer (n);
    for (auto _ : state)
    {
        for (unsigned c = 0; c < 2; ++c)
            std::memcpy (b.channels[c], in.channels[c], n * sizeof (double));
        modulator.process (b, n);
        benchmark::DoNotOptimize (b.channels[0][0]);
    }
    state.SetItemsProcessed (state.iterations() * n);
}
BENCHMARK (BM_TapeLevelModulator)->Arg (48000)->Arg (192000);

// The transfer table read over a block of levels across the table.
static void BM_TapeTransferRead (benchmark::State& state)
{
    const unsigned n = 64;
    auto in = noiseBuffer (n);
    std::vector<double> out (n);
    const double* table = QMR0526AnalogTape::getVoicing (4).transferTable;
    for (auto _ : state)
    {
        // Reads channel 0 alone, so an item here is one single-channel sample, not a stereo frame.
        // The output goes to a separate vector, which leaves the input unchanged between
        // iterations.
        QMR0526AnalogTape::applyTransfer (table, in.channels[0], out.data(), n);
        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * n);
}
BENCHMARK (BM_TapeTransferRead);
