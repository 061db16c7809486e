// Real forward and inverse FFTs through our IPP layer against FFTW run
// directly with the same planner flags, float and double, n = 256 ... 8192.

#include "platform/ipp/ipps.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Maps the element type to the matching IPP calls, so layerTransform is written once for float and
// double. Only the two specialisations exist; any other type fails to compile.
template <typename T>
struct Layer;

template <>
struct Layer<float>
{
    using Spec = IppsFFTSpec_R_32f;
    // Takes the order, log2 of the length, and returns three byte counts: for the spec, for its
    // initialisation and for the work buffer. The flags here must equal those in init(), or the
    // sizes would describe another transform.
    static void getSize (int o, int* s, int* i, int* b)
    {
        ippsFFTGetSize_R_32f (o, IPP_FFT_NODIV_BY_ANY, ippAlgHintAccurate, s, i, b);
    }
    static void init (Spec** p, int o, Ipp8u* m)
    {
        // The spec is built inside the caller's memory m and p is set to point at it, so m must
        // outlive each use of the spec.
        ippsFFTInit_R_32f (p, o, IPP_FFT_NODIV_BY_ANY, ippAlgHintAccurate, m, nullptr);
    }
    // The Perm format packs the spectrum of n reals into n reals, with the purely real Nyquist bin
    // stored beside DC, so input and output buffers have equal size.
    static void fwd (const float* s, float* d, const Spec* p, Ipp8u* b) { ippsFFTFwd_RToPerm_32f (s, d, p, b); }
    static void inv (const float* s, float* d, const Spec* p, Ipp8u* b) { ippsFFTInv_PermToR_32f (s, d, p, b); }
};

template <>
struct Layer<double>
{
    using Spec = IppsFFTSpec_R_64f;
    static void getSize (int o, int* s, int* i, int* b)
    {
        ippsFFTGetSize_R_64f (o, IPP_FFT_NODIV_BY_ANY, ippAlgHintAccurate, s, i, b);
    }
    static void init (Spec** p, int o, Ipp8u* m)
    {
        ippsFFTInit_R_64f (p, o, IPP_FFT_NODIV_BY_ANY, ippAlgHintAccurate, m, nullptr);
    }
    static void fwd (const double* s, double* d, const Spec* p, Ipp8u* b) { ippsFFTFwd_RToPerm_64f (s, d, p, b); }
    static void inv (const double* s, double* d, const Spec* p, Ipp8u* b) { ippsFFTInv_PermToR_64f (s, d, p, b); }
};

// The FFTW counterpart of Layer: it selects the fftwf_ or fftw_ functions by type for
// rawTransform.
template <typename T>
struct Raw;

template <>
struct Raw<float>
{
    using Plan = fftwf_plan;
    using Complex = fftwf_complex;
    // FFTW's own allocator aligns memory for SIMD, which lets the planner choose vector code. Such
    // memory must go back through release().
    static void* alloc (std::size_t n) { return fftwf_malloc (n); }
    static void release (void* p) { fftwf_free (p); }
    static Plan r2c (int n, float* i, Complex* o, unsigned f) { return fftwf_plan_dft_r2c_1d (n, i, o, f); }
    static Plan c2r (int n, Complex* i, float* o, unsigned f) { return fftwf_plan_dft_c2r_1d (n, i, o, f); }
    // Executes on the arrays given at planning time, so those must still be allocated and at the
    // same address.
    static void run (Plan p) { fftwf_execute (p); }
    static void destroy (Plan p) { fftwf_destroy_plan (p); }
};

template <>
struct Raw<double>
{
    using Plan = fftw_plan;
    using Complex = fftw_complex;
    static void* alloc (std::size_t n) { return fftw_malloc (n); }
    static void release (void* p) { fftw_free (p); }
    static Plan r2c (int n, double* i, Complex* o, unsigned f) { return fftw_plan_dft_r2c_1d (n, i, o, f); }
    static Plan c2r (int n, Complex* i, double* o, unsigned f) { return fftw_plan_dft_c2r_1d (n, i, o, f); }
    static void run (Plan p) { fftw_execute (p); }
    static void destroy (Plan p) { fftw_destroy_plan (p); }
};

// Denormals would make timings depend on the data; the plug-in runs with
// flush-to-zero too.
void flushDenormals()
{
    // The mask is ORed in, which keeps the other control bits such as the rounding mode. The
    // register belongs to the calling thread, so each benchmark sets it for itself.
    _mm_setcsr (_mm_getcsr() | 0x8040);
}

// Two fixed tones, computed in double and then narrowed, so float and double runs get the same
// signal. Its magnitude never exceeds 1.25.
template <typename T>
std::vector<T> testSignal (std::size_t n)
{
    std::vector<T> v (n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<T> (std::sin (0.37 * static_cast<double> (i))
                               + 0.25 * std::cos (1.9 * static_cast<double> (i)));
    return v;
}

template <typename T, bool Forward>
void layerTransform (benchmark::State& state)
{
    flushDenormals();
    const int n = static_cast<int> (state.range (0));
    // Rounding guards against a logarithm that lands just below a whole number, which a plain cast
    // would cut down by one. 256 gives 8 and 8192 gives 13.
    const int order = static_cast<int> (std::lround (std::log2 (n)));
    int specSize = 0, initSize = 0, bufferSize = 0;
    Layer<T>::getSize (order, &specSize, &initSize, &bufferSize);
    auto* specMem = static_cast<Ipp8u*> (ippMalloc (specSize));
    auto* buffer = static_cast<Ipp8u*> (ippMalloc (bufferSize));
    typename Layer<T>::Spec* spec = nullptr;
    Layer<T>::init (&spec, order, specMem);

    auto* in = static_cast<T*> (ippMalloc (n * static_cast<int> (sizeof (T))));
    auto* out = static_cast<T*> (ippMalloc (n * static_cast<int> (sizeof (T))));
    const auto signal = testSignal<T> (n);
    std::copy (signal.begin(), signal.end(), in);
    if (! Forward)
    {
        // The inverse needs a spectrum in Perm format, so the forward result replaces the copied
        // signal in in.
        Layer<T>::fwd (signal.data(), in, spec, buffer);
        // Neither direction scales, so forward followed by inverse multiplies by n. Dividing here
        // makes the timed inverse return the original signal level.
        for (int i = 0; i < n; ++i)
            in[i] /= static_cast<T> (n);
    }
    for (auto _ : state)
    {
        if (Forward)
            Layer<T>::fwd (in, out, spec, buffer);
        else
            Layer<T>::inv (in, out, spec, buffer);
        benchmark::DoNotOptimize (out);
        benchmark::ClobberMemory();
    }
    ippFree (in);
    ippFree (out);
    ippFree (buffer);
    ippFree (specMem);
}

template <typename T, bool Forward, unsigned Flags>
void rawTransform (benchmark::State& state)
{
    using R = Raw<T>;
    flushDenormals();
    const int n = static_cast<int> (state.range (0));
    auto* real = static_cast<T*> (R::alloc (sizeof (T) * n));
    auto* bins = static_cast<typename R::Complex*> (R::alloc (sizeof (typename R::Complex) * (n / 2 + 1)));
    // The plan is made before the buffers are filled because planning with FFTW_MEASURE overwrites
    // them. Flags sets only the planning effort, and that time is outside the measured loop.
    auto plan = Forward ? R::r2c (n, real, bins, Flags) : R::c2r (n, bins, real, Flags);
    const auto signal = testSignal<T> (n);
    std::copy (signal.begin(), signal.end(), real);
    if (! Forward)
    {
        // Prepares a true spectrum for the inverse with a temporary forward plan on the same two
        // arrays. The signal is copied again after planning, so the input does not depend on what
        // the planner leaves in real.
        auto fwd = R::r2c (n, real, bins, FFTW_ESTIMATE);
        std::copy (signal.begin(), signal.end(), real);
        R::run (fwd);
        R::destroy (fwd);
    }
    for (auto _ : state)
    {
        // The inverse overwrites its input (FFTW's default for c2r); timing
        // does not depend on the values with denormals flushed.
        R::run (plan);
        benchmark::DoNotOptimize (real);
        benchmark::ClobberMemory();
    }
    R::destroy (plan);
    R::release (real);
    R::release (bins);
}

// On a shared machine the fastest repetition is the one least disturbed.
void sizes (benchmark::internal::Benchmark* b)
{
    // Yields the six lengths 256, 512, 1024, 2048, 4096 and 8192, all powers of two as the order
    // computation in layerTransform requires.
    b->RangeMultiplier (2)->Range (256, 8192);
    // The extra statistic is taken over repetitions, so it shows up only when the benchmark is run
    // with more than one.
    b->ComputeStatistics ("min", [] (const std::vector<double>& v) { return *std::min_element (v.begin(), v.end()); });
}
} // namespace

BENCHMARK_TEMPLATE (layerTransform, float, true)->Name ("Forward/float/layer")->Apply (sizes);
BENCHMARK_TEMPLATE (rawTransform, float, true, FFTW_ESTIMATE)->Name ("Forward/float/fftw")->Apply (sizes);
BENCHMARK_TEMPLATE (layerTransform, double, true)->Name ("Forward/double/layer")->Apply (sizes);
BENCHMARK_TEMPLATE (rawTransform, double, true, FFTW_ESTIMATE)->Name ("Forward/double/fftw")->Apply (sizes);
BENCHMARK_TEMPLATE (layerTransform, float, false)->Name ("Inverse/float/layer")->Apply (sizes);
BENCHMARK_TEMPLATE (rawTransform, float, false, FFTW_ESTIMATE)->Name ("Inverse/float/fftw")->Apply (sizes);
BENCHMARK_TEMPLATE (layerTransform, double, false)->Name ("Inverse/double/layer")->Apply (sizes);
BENCHMARK_TEMPLATE (rawTransform, double, false, FFTW_ESTIMATE)->Name ("Inverse/double/fftw")->Apply (sizes);

// For reference: what measured planning would give (not used by the layer).
BENCHMARK_TEMPLATE (rawTransform, float, true, FFTW_MEASURE)->Name ("Forward/float/fftw-measure")->Apply (sizes);
// In the default order the measured plans run last. FFTW remembers what measuring finds and may
// use it for later plans of the same size, so running these first could change the FFTW_ESTIMATE
// results.
BENCHMARK_TEMPLATE (rawTransform, double, true, FFTW_MEASURE)->Name ("Forward/double/fftw-measure")->Apply (sizes);
