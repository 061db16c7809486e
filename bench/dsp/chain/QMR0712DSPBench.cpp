#include "dsp/chain/QMR0712DSP.h"
#include "dsp/vector/vQMR_FlushDenormalsGuard.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

// The full product chain, one second of stereo audio per iteration. The
// "realtime_factor" counter is seconds of audio processed per second of CPU
// on one core.
namespace
{
void productChain (benchmark::State& state)
{
    vQMR_FlushDenormalsGuard denormals;
    const double fs = static_cast<double> (state.range (0));
    const auto block = static_cast<unsigned> (state.range (1));
    QMRAbstractDSP::HostConfig config;
    config.blockSize = static_cast<int32_t> (block);
    config.sampleRate = fs;
    config.numInputs = config.numOutputs = 2;
    config.channelTypes = { 1, 2 };
    QMR0712DSP dsp (config, 0);
    dsp.reset();
    QMRAudioBuffer<float> in (2), out (2);
    in.setSize (block);
    out.setSize (block);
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
} // namespace

BENCHMARK (productChain)
    ->ArgsProduct ({ { 44100, 48000, 96000, 192000 }, { 64, 512 } })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();
