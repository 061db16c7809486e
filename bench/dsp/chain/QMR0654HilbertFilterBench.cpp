/*
 * Times a two-channel filter that reads one buffer and writes another, over a grid of kernel
 * lengths, block sizes and both forms. The sine input is made once before the loop, so just the
 * filter call and a compiler memory barrier are measured.
 */
#include "dsp/chain/softclip/QMR0654HilbertFilter.h"
#include "dsp/vector/vQMR_FlushDenormalsGuard.h"

#include <benchmark/benchmark.h>

#include <climits>
#include <cmath>

// The clipper's Hilbert filter, stereo, per kernel length (355, 385, 707,
// 769, 1537: 44.1 to 192 kHz), block size and form (0 direct, 1 FFT);
// items are stereo samples.
namespace
{
void HilbertFilter (benchmark::State& state)
{
    vQMR_FlushDenormalsGuard ftz;
    const auto length = static_cast<unsigned> (state.range (0));
    const auto block = static_cast<unsigned> (state.range (1));
    const bool fft = state.range (2) != 0;
    // The last argument alone separates the two forms: 0 when the fft argument is 1, UINT_MAX when
    // it is 0.
    QMR0654HilbertFilter h (2, block, length, 2.7, fft ? 0u : UINT_MAX);
    QMRAudioBuffer<double> in (2), out (2);
    in.setSize (block);
    out.setSize (block);
    for (unsigned c = 0; c < 2; ++c)
        for (unsigned i = 0; i < block; ++i)
            in.channels[c][i] = std::sin (0.0123 * static_cast<double> (i) + c);
    for (auto _ : state)
    {
        h.process (in, out, block);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (static_cast<int64_t> (state.iterations()) * block);
}
} // namespace

BENCHMARK (HilbertFilter)
    ->ArgsProduct ({ { 355, 385, 707, 769, 1537 }, { 16, 64, 512 }, { 0, 1 } })
    ->ArgNames ({ "length", "block", "fft" });
