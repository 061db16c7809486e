#include "dsp/chain/wow/QMR0381DSP.h"
#include "dsp/chain/wow/QMR0381WetDelay.h"
#include "dsp/vector/vQMR_FlushDenormalsGuard.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
// The wet delay as the product sizes it, full of noise, read at a wow-like
// sweep of delays in blocks of 64: per output sample of one channel.
void readDelay (benchmark::State& state, bool shared)
{
    vQMR_FlushDenormalsGuard guard;
    const double fs = static_cast<double> (state.range (1));
    const unsigned n = 64;
    QMR0381WetDelay delay;
    delay.setup (4, 2, 256, QMR0381DSP::maximumModulationDelay (fs, 0), 1);
    if (! delay.useLanes (static_cast<QMR0381WetDelay::Lanes> (state.range (0))))
    {
        state.SkipWithError ("lanes not on this processor");
        return;
    }
    QMRAudioBuffer<double> block (2);
    block.setSize (n);
    std::mt19937 rng (1);
    std::uniform_real_distribution<double> u (-0.5, 0.5);
    for (unsigned c = 0; c < 2; ++c)
        for (unsigned i = 0; i < n; ++i)
            block.channels[c][i] = u (rng);
    for (uint32_t w = 0; w < delay.getCapacity(); w += n)
        delay.write (block, n);

    // A sweep of 1024 blocks, channel 1 a quarter turn behind.
    const unsigned blocks = 1024;
    std::vector<double> delays0 (n * blocks), delays1 (n * blocks), out0 (n), out1 (n);
    for (unsigned i = 0; i < n * blocks; ++i)
    {
        const double phase = 2.0 * M_PI * i / (n * blocks);
        delays0[i] = 300.0 + 250.0 * std::sin (phase);
        delays1[i] = 300.0 + 250.0 * std::cos (phase);
    }
    double* out[] = { out0.data(), out1.data() };
    unsigned b = 0;
    for (auto _ : state)
    {
        delay.write (block, n);
        const double* d0 = delays0.data() + n * b;
        const double* d1 = delays1.data() + n * b;
        b = (b + 1) % blocks;
        if (shared)
            delay.read (d0, out, 2, n);
        else
        {
            delay.read (0, d0, out0.data(), n);
            delay.read (1, d1, out1.data(), n);
        }
        benchmark::DoNotOptimize (out0.data());
        benchmark::DoNotOptimize (out1.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * n * 2);
}
} // namespace

// Arguments: lanes (0 two, 1 four, 2 eight), sample rate.
static void BM_WetDelayReadPerChannel (benchmark::State& state)
{
    readDelay (state, false);
}
BENCHMARK (BM_WetDelayReadPerChannel)->ArgsProduct ({ { 0, 1, 2 }, { 48000, 192000 } });

static void BM_WetDelayReadBothChannelsAtOnce (benchmark::State& state)
{
    readDelay (state, true);
}
BENCHMARK (BM_WetDelayReadBothChannelsAtOnce)->ArgsProduct ({ { 0, 1, 2 }, { 48000, 192000 } });
