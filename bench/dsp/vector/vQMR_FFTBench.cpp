// Real forward and inverse FFTs, float and double, n = 256 ... 8192, through
// vQMR_FFT and the IPP layer, beside FFTW called directly with the same
// planner flags (FFTW_ESTIMATE). Items per second count transforms.

#include "dsp/vector/vQMR_FFT.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <memory>
#include <random>
#include <vector>

namespace
{
template <typename T>
std::vector<T> noise (size_t n)
{
    // The fixed seed gives the same samples on each run and to each benchmark of one type and
    // length, so timings stay comparable.
    std::mt19937 rng (1);
    std::uniform_real_distribution<T> d (T (-1), T (1));
    std::vector<T> v (n);
    for (T& x : v)
        x = d (rng);
    return v;
}

template <typename T, bool Forward>
void layer (benchmark::State& st)
{
    const auto n = uint32_t (st.range (0));
    // The transform data for size n is built once, ahead of the timed loop, and reused by each
    // pass, so its construction is not counted.
    auto f = std::make_unique<vQMR_FFT::FFTData<0, T>> (n);
    auto x = noise<T> (n);
    std::vector<T> re (n / 2), im (n / 2), y (n);
    // One untimed forward transform fills re and im, so the inverse variant starts from the
    // spectrum of real noise and not from zeros. It also takes any first-call work out of the
    // timing. The split spectrum uses n / 2 values per array, 128 each for n = 256.
    if constexpr (std::is_same_v<T, float>)
        vQMR_FFT::forwardRealFloat (f, x.data(), re.data(), im.data());
    else
        vQMR_FFT::forwardRealDouble (f, x.data(), re.data(), im.data());
    for (auto _ : st)
    {
        if constexpr (Forward)
        {
            if constexpr (std::is_same_v<T, float>)
                vQMR_FFT::forwardRealFloat (f, x.data(), re.data(), im.data());
            else
                vQMR_FFT::forwardRealDouble (f, x.data(), re.data(), im.data());
        }
        else
        {
            if constexpr (std::is_same_v<T, float>)
                vQMR_FFT::inverseRealFloat (f, re.data(), im.data(), y.data());
            else
                vQMR_FFT::inverseRealDouble (f, re.data(), im.data(), y.data());
        }
        // Both outputs are marked as used in either direction, and the clobber makes the compiler
        // treat memory as read, so the transform cannot be dropped as dead code.
        benchmark::DoNotOptimize (re.data());
        benchmark::DoNotOptimize (y.data());
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed (int64_t (st.iterations()));
}

template <bool Forward>
void fftwFloat (benchmark::State& st)
{
    const int n = int (st.range (0));
    float* r = fftwf_alloc_real (size_t (n));
    // A real transform of n points has n / 2 + 1 distinct complex bins, so n = 256 needs 129.
    fftwf_complex* c = fftwf_alloc_complex (size_t (n / 2 + 1));
    // The plan is bound to r and c, so both must stay allocated until the last execute. Planning
    // is done before the timed loop and is not measured.
    fftwf_plan p = Forward ? fftwf_plan_dft_r2c_1d (n, r, c, FFTW_ESTIMATE)
                           : fftwf_plan_dft_c2r_1d (n, c, r, FFTW_ESTIMATE);
    const auto x = noise<float> (size_t (n));
    std::copy (x.begin(), x.end(), r);
    // This is the inverse's input: bins 0 to n / 2 with zero imaginary parts, which meets the rule
    // that the first and last bin of a real signal are real. In the forward case the first execute
    // overwrites it.
    for (int i = 0; i <= n / 2; ++i)
        c[i][0] = x[size_t (i)], c[i][1] = 0;
    for (auto _ : st)
    {
        fftwf_execute (p);
        benchmark::DoNotOptimize (r);
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan (p);
    fftwf_free (r);
    fftwf_free (c);
    st.SetItemsProcessed (int64_t (st.iterations()));
}

// Same steps as fftwFloat with the double-precision FFTW API, whose plans, types and allocator are
// separate from the fftwf_ ones and must not be mixed with them.
template <bool Forward>
void fftwDouble (benchmark::State& st)
{
    const int n = int (st.range (0));
    double* r = fftw_alloc_real (size_t (n));
    fftw_complex* c = fftw_alloc_complex (size_t (n / 2 + 1));
    fftw_plan p = Forward ? fftw_plan_dft_r2c_1d (n, r, c, FFTW_ESTIMATE)
                          : fftw_plan_dft_c2r_1d (n, c, r, FFTW_ESTIMATE);
    const auto x = noise<double> (size_t (n));
    std::copy (x.begin(), x.end(), r);
    for (int i = 0; i <= n / 2; ++i)
        c[i][0] = x[size_t (i)], c[i][1] = 0;
    for (auto _ : st)
    {
        fftw_execute (p);
        benchmark::DoNotOptimize (r);
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan (p);
    fftw_free (r);
    fftw_free (c);
    st.SetItemsProcessed (int64_t (st.iterations()));
}
} // namespace

// Doubling from 256 to 8192 gives six sizes per benchmark. Each layer entry is followed by its
// FFTW counterpart, so the two appear next to each other in the report.
BENCHMARK (layer<float, true>)->Name ("fftForward/float/layer")->RangeMultiplier (2)->Range (256, 8192);
BENCHMARK (fftwFloat<true>)->Name ("fftForward/float/fftw")->RangeMultiplier (2)->Range (256, 8192);
BENCHMARK (layer<float, false>)->Name ("fftInverse/float/layer")->RangeMultiplier (2)->Range (256, 8192);
BENCHMARK (fftwFloat<false>)->Name ("fftInverse/float/fftw")->RangeMultiplier (2)->Range (256, 8192);
BENCHMARK (layer<double, true>)->Name ("fftForward/double/layer")->RangeMultiplier (2)->Range (256, 8192);
BENCHMARK (fftwDouble<true>)->Name ("fftForward/double/fftw")->RangeMultiplier (2)->Range (256, 8192);
BENCHMARK (layer<double, false>)->Name ("fftInverse/double/layer")->RangeMultiplier (2)->Range (256, 8192);
BENCHMARK (fftwDouble<false>)->Name ("fftInverse/double/fftw")->RangeMultiplier (2)->Range (256, 8192);
