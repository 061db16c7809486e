// The biquad cascade of our IPP layer, in place on 512-sample blocks, double,
// one to four sections (the effect chain's filters use one or two).

#include "platform/ipp/ipps.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace
{
void IIR_64f (benchmark::State& state)
{
    const int sections = (int) state.range (0);
    std::vector<Ipp64f> taps (6 * (size_t) sections);
    for (int k = 0; k < sections; ++k)
    {
        const Ipp64f t[6] = { 0.2, 0.4, 0.2, 1.0, -0.5, 0.2 };
        std::copy (t, t + 6, taps.begin() + 6 * k);
    }
    int size = 0;
    ippsIIRGetStateSize_BiQuad_64f (sections, &size);
    std::vector<Ipp8u> memory ((size_t) size + 64);
    IppsIIRState_64f* iir = nullptr;
    ippsIIRInit_BiQuad_64f (&iir, taps.data(), sections, nullptr, memory.data());
    std::vector<Ipp64f> x (512, 0.1);
    size_t k = 0;
    for (auto _ : state)
    {
        x[k++ % x.size()] += 1e-3;
        ippsIIR_64f_I (x.data(), (int) x.size(), iir);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed ((int64_t) state.iterations() * (int64_t) x.size());
}
} // namespace

BENCHMARK (IIR_64f)->Arg (1)->Arg (2)->Arg (4);
