// fillUniform per value, on the wide and the baseline kernels, against the
// same values drawn through std::mt19937 one nextDouble at a time.
#include "core/base/QMRRandom.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

void fill (benchmark::State& state, bool wide)
{
    if (! QMRRandom::useWideKernels (wide))
    {
        state.SkipWithError ("no AVX2");
        return;
    }
    const auto n = static_cast<unsigned> (state.range (0));
    QMRRandom r;
    r.setSeed (33333);
    std::vector<double> out (n);
    for (auto _ : state)
    {
        r.fillUniform (out.data(), n, -100.0 / 48000.0, 100.0 / 48000.0);
        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * n);
    QMRRandom::useWideKernels (true);
}

void BM_FillUniformWide (benchmark::State& state)
{
    fill (state, true);
}
BENCHMARK (BM_FillUniformWide)->Arg (64)->Arg (512);

void BM_FillUniformBaseline (benchmark::State& state)
{
    fill (state, false);
}
BENCHMARK (BM_FillUniformBaseline)->Arg (64)->Arg (512);

// The former form: two std::mt19937 draws per value.
void BM_FillUniformStdEngine (benchmark::State& state)
{
    const auto n = static_cast<unsigned> (state.range (0));
    std::mt19937 e (33333u);
    std::vector<double> out (n);
    const double min = -100.0 / 48000.0, max = 100.0 / 48000.0;
    for (auto _ : state)
    {
        for (unsigned i = 0; i < n; ++i)
        {
            const auto a = static_cast<std::uint32_t> (e());
            const auto b = static_cast<std::uint32_t> (e());
            const double v = QMRRandom::toUnitInterval (a, b) * (max - min) + min;
            out[i] = v >= max ? std::nextafter (max, min) : v;
        }
        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * n);
}
BENCHMARK (BM_FillUniformStdEngine)->Arg (64)->Arg (512);

} // namespace
