/*
 * Times one DSP stage on stereo noise with Google Benchmark. After an untimed warm-up, each
 * iteration refills one shared buffer and sends it through beginBlock, process64 and endBlock, in
 * that order and in place. The benchmark argument sets a single parameter to 0 or 1 before the
 * warm-up, so the two results differ by that setting alone.
 */
#include "dsp/chain/tubetape/QMR0526DSP.h"
#include "dsp/vector/vQMR_FlushDenormalsGuard.h"
#include "dsp/chain/tubetape/QMR0526Parameters.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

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

// Per stereo sample at 48 kHz in blocks of 512; tube 0 = the product's
// settings (tube stage and compressor off), 1 = the same with the tube on.
void BM_QMR0526DSP (benchmark::State& state)
{
    vQMR_FlushDenormalsGuard ftz;
    constexpr unsigned block = 512;
    QMR0526DSP d (config (48000.0, block), 0);
    d.setParameter (QMR0526Parameters::tpm, 4.0f, true);
    d.setParameter (QMR0526Parameters::tboo, state.range (0) != 0 ? 1.0f : 0.0f, true);
    d.setParameter (QMR0526Parameters::ooo, 0.0f, true);
    d.setParameter (QMR0526Parameters::vumm, 1.0f, true);
    QMRAudioBuffer<double> b (2);
    b.setSize (block);
    std::mt19937 rng (1);
    std::uniform_real_distribution<double> u (-0.5, 0.5);
    auto fill = [&] {
        for (unsigned c = 0; c < 2; ++c)
            for (unsigned i = 0; i < block; ++i)
                b.channels[c][i] = u (rng);
    };
    // Past the construction fades.
    for (int k = 0; k < 200; ++k)
    {
        // 200 blocks of 512 at 48 kHz are about 2.1 s of audio.
        fill();
        d.beginBlock();
        d.process64 (b, b, nullptr, block, false);
        d.endBlock();
    }
    for (auto _ : state)
    {
        // The stage writes its output over b, so new noise keeps the input level the same for each
        // block. Drawing it is part of the measured time.
        fill();
        d.beginBlock();
        d.process64 (b, b, nullptr, block, false);
        d.endBlock();
        benchmark::DoNotOptimize (b.channels[0][0]);
    }
    state.SetItemsProcessed (static_cast<int64_t> (state.iterations()) * block);
}
BENCHMARK (BM_QMR0526DSP)->Arg (0)->Arg (1);
} // namespace
