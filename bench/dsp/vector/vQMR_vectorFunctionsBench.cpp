// The main free vector functions at n = 1024 on the process-wide kernel
// object, and the IPP layer's vector maths. Items per second count elements.

#include "dsp/vector/vQMR_vectorFunctions.h"
#include "platform/ipp/ipps.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
constexpr uint32_t kN = 1024;

// Each input gets its own range and seed, so a and b in run() are different sequences yet the same
// on each run.
template <typename T>
std::vector<T> noise (T lo, T hi, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<T> d (lo, hi);
    std::vector<T> v (kN);
    for (T& x : v)
        x = d (rng);
    return v;
}

// Shared harness for the FN benchmarks. Input a lies between 0.01 and 2, strictly positive so that
// logarithms and powers are defined, while b covers both signs between -1 and 1. The outputs start
// at zero and are not cleared between passes.
template <typename T, typename F>
void run (benchmark::State& st, F f)
{
    auto a = noise<T> (T (0.01), T (2), 1), b = noise<T> (T (-1), T (1), 2);
    std::vector<T> out (kN), c (kN), d (kN);
    for (auto _ : st)
    {
        f (a.data(), b.data(), out.data(), c.data(), d.data());
        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed (int64_t (st.iterations()) * kN);
}

// At namespace scope because the lambdas made by FN capture nothing and can reach only their
// parameters, globals and statics.
std::vector<float> gTable (4752);
} // namespace

// Defines one benchmark function and registers it. The call is variadic so that commas inside
// braces, as in { 0, 2 }, survive as part of the body. The void casts silence warnings for
// parameters a given call does not use. BENCHMARK has no semicolon here; the one after each FN
// line completes it.
#define FN(NAME, T, ...)                                        \
    static void NAME (benchmark::State& st)                     \
    {                                                           \
        run<T> (st, [] (T* a, T* b, T* out, T* c, T* d) {       \
            (void) a, (void) b, (void) out, (void) c, (void) d; \
            __VA_ARGS__;                                        \
        });                                                     \
    }                                                           \
    BENCHMARK (NAME)

FN (vMulScalarDouble, double, vQMR_vMulScalarDouble (a, 1.3, out, kN));
FN (vAmpToDbFloat, float, vQMR_vAmpToDbFloat (a, out, kN));
FN (vAmpToDbDouble, double, vQMR_vAmpToDbDouble (a, out, kN));
FN (vDbToAmpFloat, float, vQMR_vDbToAmpFloat (b, out, kN));
FN (vDbToAmpDouble, double, vQMR_vDbToAmpDouble (b, out, kN));
FN (vRaiseToScalarDouble, double, vQMR_vRaiseToScalarDouble (a, 0.7, out, kN));
FN (vArctanSaturateDouble, double, vQMR_vArctanSaturateDouble (b, 0.8, out, kN));
FN (vSincDouble, double, { vQMR_vSincDouble (a, out, kN); });
FN (vHannDouble, double, vQMR_vHannDouble (a, out, kN));
FN (vButterworthHighpassMagnitudeDouble, double, vQMR_vButterworthHighpassMagnitudeDouble (0.3, 2, 0, a, out, kN));
// The source pair 0 to 2 spans the values of a, so no input lies outside it.
FN (vMapRangeDouble, double, {
    const double x[2] = { 0, 2 }, y[2] = { -1, 1 };
    vQMR_vMapRangeDouble (a, x, out, y, kN);
});
// The inputs lie within 0 to 2, and the target range ends at 4751, the last valid index of the
// 4752-entry table.
FN (vTableInterpolateClampedFloat, float,
    vQMR_vTableInterpolateClampedFloat (a, { 0.0f, 2.0f }, { 0.0f, 4751.0f }, gTable.data(), 4752, out, kN));
FN (vPackedSpectrumMultiplyAccumulateFloat, float, vQMR_vPackedSpectrumMultiplyAccumulateFloat (a, b, b, a, c, d, kN));
FN (vPackedSpectrumMultiplyAccumulateDouble, double,
    vQMR_vPackedSpectrumMultiplyAccumulateDouble (a, b, b, a, c, d, kN));
// The buffers are static, so they are built on the first pass only. The filter pointer starts at
// the last of the 256 taps and the stride of -1 walks back to h[0].
FN (vConvolveFloat256Taps, float, {
    static std::vector<float> x (kN + 256), h (256, 0.01f);
    vQMR_vConvolveFloat (x.data(), 1, h.data() + 255, -1, out, 1, 128, 256);
});

// The IPP layer's vector exp, log and atan at the lengths the chain calls
// (64) and longer (512), over the arguments its callers give them.
namespace
{
// Measures one function from x to out. Since x is never written, each pass works on the same
// arguments, and items are counted with the length n of this run.
template <typename F>
void ipps (benchmark::State& st, F f, double lo, double hi)
{
    const auto n = static_cast<int> (st.range (0));
    std::mt19937 rng (4);
    std::uniform_real_distribution<double> d (lo, hi);
    std::vector<double> x (static_cast<size_t> (n)), out (x.size());
    for (double& v : x)
        v = d (rng);
    for (auto _ : st)
    {
        f (x.data(), out.data(), n);
        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed (int64_t (st.iterations()) * n);
}
} // namespace

// Bench is pasted onto the name so the benchmark does not clash with the function it measures. The
// lambda wraps the call so that ipps() can take any of these functions as a callable.
#define IPPS(NAME, LO, HI)                                                           \
    static void NAME##Bench (benchmark::State& st)                                   \
    {                                                                                \
        ipps (                                                                       \
            st, [] (const double* x, double* y, int n) { NAME (x, y, n); }, LO, HI); \
    }                                                                                \
    BENCHMARK (NAME##Bench)->Arg (64)->Arg (512)

IPPS (ippsExp_64f, -20.0, 5.0);
// The lower bound stays above zero, where the logarithm is finite.
IPPS (ippsLn_64f, 1e-6, 20.0);
IPPS (ippsLn_64f_A50, 1e-6, 20.0);
IPPS (ippsAtan_64f_A53, -8.0, 8.0);
