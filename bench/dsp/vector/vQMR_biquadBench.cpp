// Biquad cascades of 1, 4 and 8 sections on blocks of 512 samples: the
// kernel of every class this processor supports, the Vectorized cascade
// (IPP layer) and a scalar direct-form-I loop; two cascades at once (the
// pair kernel of every class) of 1, 2, 3 and 4 sections on blocks of 64 and
// 512. Items per second count samples (of one channel).

#include "dsp/vector/vQMR_biquadVectorized.h"
#include "dsp/vector/vQMR_simd.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kBlock = 512;

// One instruction-set class to measure: the label used in benchmark names, the CPU level it needs,
// and whether it also needs FMA3. The last two are also the arguments that create its kernel
// object.
struct Level
{
    const char* name;
    int level;
    bool fma;
};
const Level kLevels[] = { { "QMRSSE41", 5, false },
                          { "QMRAVX", 7, false },
                          { "QMRAVXFMA", 7, true },
                          { "QMRAVX2FMA", 8, true },
                          { "QMRAVX512F", 9, true } };

// Builds the same section repeatedly, six values each in the order b0, b1, b2, a0, a1, a2, with a0
// already 1. The poles are complex with radius sqrt (0.64) = 0.8, so the filter is stable, and the
// gain at DC is 0.08 / (1 - 1.56 + 0.64) = 1, so cascading sections does not scale a constant
// level.
template <typename T>
std::vector<T> coefficients (uint32_t sections)
{
    std::vector<T> c;
    for (uint32_t s = 0; s < sections; ++s)
        c.insert (c.end(), { T (0.02), T (0.04), T (0.02), T (1), T (-1.56), T (0.64) });
    return c;
}

template <typename T>
std::vector<T> noise()
{
    std::mt19937 rng (3);
    std::uniform_real_distribution<T> d (T (-1), T (1));
    std::vector<T> v (kBlock);
    for (T& x : v)
        x = d (rng);
    return v;
}

template <typename T>
void kernel (benchmark::State& st, const QMRSIMD* k, uint32_t sections)
{
    const auto c = coefficients<T> (sections);
    // Two state values per section, carried from block to block because they are set to zero only
    // here.
    std::vector<T> s (2 * sections, T (0));
    // The block is filtered in place, so each pass takes the previous pass's output as its input.
    auto x = noise<T>();
    for (auto _ : st)
    {
        if constexpr (std::is_same_v<T, float>)
            k->biquadCascadeFloat (x.data(), kBlock, c.data(), s.data(), sections);
        else
            k->biquadCascadeDouble (x.data(), kBlock, c.data(), s.data(), sections);
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed (int64_t (st.iterations()) * kBlock);
}

template <typename T>
void vectorized (benchmark::State& st, uint32_t sections)
{
    // This class takes five coefficients per section, without the a0 of coefficients(), and takes
    // them as double even when T is float. The values are otherwise the same, so all variants run
    // the same filter.
    std::vector<double> c;
    for (uint32_t s = 0; s < sections; ++s)
        c.insert (c.end(), { 0.02, 0.04, 0.02, -1.56, 0.64 });
    vQMR_biquad::Vectorized<T> v (sections);
    v.setCoefficients (sections, c.data());
    auto x = noise<T>();
    for (auto _ : st)
    {
        v.process (x.data(), kBlock);
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed (int64_t (st.iterations()) * kBlock);
}

// The baseline for the kernels: sample by sample, each section's output becomes the next section's
// input. It keeps four history values per section, the last two inputs in m[0] and m[1] and the
// last two outputs in m[2] and m[3].
template <typename T>
void directForm (benchmark::State& st, uint32_t sections)
{
    const auto c = coefficients<T> (sections);
    std::vector<T> z (4 * sections, T (0));
    auto x = noise<T>();
    for (auto _ : st)
    {
        for (uint32_t i = 0; i < kBlock; ++i)
        {
            T v = x[i];
            for (uint32_t k = 0; k < sections; ++k)
            {
                const T* q = c.data() + 6 * k;
                T* m = z.data() + 4 * k;
                // q[3] is skipped because it is a0 = 1. From zero state, an input of 1 then 0
                // gives 0.02, then 0.04 * 1 + 1.56 * 0.02 = 0.0712.
                const T y = q[0] * v + q[1] * m[0] + q[2] * m[1] - q[4] * m[2] - q[5] * m[3];
                // The older value must be moved before the newer one is stored; the other way
                // round, both history slots would hold the same sample.
                m[1] = m[0], m[0] = v, m[3] = m[2], m[2] = y;
                v = y;
            }
            x[i] = v;
        }
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed (int64_t (st.iterations()) * kBlock);
}

// Runs two cascades in one call with shared coefficients but separate state. The buffers hold
// kBlock samples, so block must not exceed 512.
void pair (benchmark::State& st, const QMRSIMD* k, uint32_t sections, uint32_t block)
{
    const auto c = coefficients<double> (sections);
    std::vector<double> sa (2 * sections, 0.0), sb (sa);
    auto a = noise<double>(), b = noise<double>();
    for (auto _ : st)
    {
        k->biquadPairDouble (a.data(), b.data(), block, c.data(), c.data(), sa.data(), sb.data(), sections);
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed (int64_t (st.iterations()) * block);
}

// Owns the kernel objects for the whole run, since the registered lambdas keep raw pointers to
// them. Growing the vector moves only the unique_ptrs, so those pointers stay valid. It must be
// defined before registered, whose initialiser fills it.
std::vector<std::unique_ptr<QMRSIMD>> gKernels;

// Registration happens during static initialisation, because which kernels exist is known only
// once the processor has been queried. The int is there just to run the lambda.
const int registered = [] {
    for (const Level& l : kLevels)
    {
        // FMA is tested apart from the level: a level 7 processor without FMA3 gets QMRSSE41 and
        // QMRAVX but not QMRAVXFMA.
        if (vQMR_getCpuLevel() < l.level || (l.fma && ! vQMR_cpuHasFma3()))
            continue;
        gKernels.push_back (vQMR_createSimd (l.level, l.fma));
        const QMRSIMD* k = gKernels.back().get();
        for (uint32_t s : { 1u, 4u, 8u })
        {
            const std::string tail = std::string ("/") + l.name + "/" + std::to_string (s);
            // The lambda captures by value because it runs long after these loop variables are
            // gone. A name comes out as biquad/float/QMRAVX/4.
            benchmark::RegisterBenchmark (("biquad/float" + tail).c_str(),
                                          [k, s] (benchmark::State& st) { kernel<float> (st, k, s); });
            benchmark::RegisterBenchmark (("biquad/double" + tail).c_str(),
                                          [k, s] (benchmark::State& st) { kernel<double> (st, k, s); });
        }
        for (uint32_t s : { 1u, 2u, 3u, 4u })
            for (uint32_t block : { 64u, kBlock })
                benchmark::RegisterBenchmark (
                    ("biquad/pair/" + std::string (l.name) + "/" + std::to_string (s) + "/" + std::to_string (block))
                        .c_str(),
                    [k, s, block] (benchmark::State& st) { pair (st, k, s, block); });
    }
    for (uint32_t s : { 1u, 4u, 8u })
    {
        const std::string tail = "/" + std::to_string (s);
        benchmark::RegisterBenchmark (("biquad/float/Vectorized" + tail).c_str(),
                                      [s] (benchmark::State& st) { vectorized<float> (st, s); });
        benchmark::RegisterBenchmark (("biquad/double/Vectorized" + tail).c_str(),
                                      [s] (benchmark::State& st) { vectorized<double> (st, s); });
        benchmark::RegisterBenchmark (("biquad/float/directForm" + tail).c_str(),
                                      [s] (benchmark::State& st) { directForm<float> (st, s); });
        benchmark::RegisterBenchmark (("biquad/double/directForm" + tail).c_str(),
                                      [s] (benchmark::State& st) { directForm<double> (st, s); });
    }
    return 0;
}();
} // namespace
