// Element-wise kernels of every kernel class this processor supports, at
// n = 64, 512 and 4096, beside plain loops compiled at the baseline.
// Names: <op><Float|Double>/<class>/<n>; items per second count elements.

#include "ScalarLoops.h"

#include "dsp/vector/QMRArray.h"
#include "dsp/vector/vQMR_simd.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{

// One kernel behind a uniform signature, so that the same registration code can run kernels with
// different argument lists. T is the sample type of the buffers, also for kernels that treat them
// as int32.
template <typename T>
struct KernelOp
{
    const char* name;
    int inputs;
    int outputs;
    // A plain function pointer, which works because the lambdas stored here capture nothing. The
    // kernel class comes in as k, so one table entry serves each instruction set.
    void (*run) (const QMRSIMD& k, T* const* in, T* const* out, uint32_t n);
};

// Builds one KernelOp<T> entry and must be expanded where T is a template parameter: if constexpr
// then drops the call for the other type, which would not compile with these pointers. CALL_F and
// CALL_D are pasted behind "k." and refer to the lambda's own parameter names i, o and n, so
// renaming those breaks the entries of the table.
#define KOP(NAME, IN, OUT, CALL_F, CALL_D)                                           \
    {                                                                                \
        NAME, IN, OUT, [] (const QMRSIMD& k, T* const* i, T* const* o, uint32_t n) { \
            if constexpr (std::is_same_v<T, float>)                                  \
                k.CALL_F;                                                            \
            else                                                                     \
                k.CALL_D;                                                            \
        }                                                                            \
    }

// The order of the entries matters: registerAll pairs entry number o with the plain loops at the
// same index. An entry added, removed or moved here needs the same change in the scalar loop
// lists, or a kernel is shown beside the wrong loop.
template <typename T>
std::vector<KernelOp<T>> kernelOps()
{
    using I32 = int32_t;
    (void) sizeof (I32);
// Views a sample buffer as int32 for the integer kernels. n elements fit in both cases: a buffer
// of n floats holds n int32 values, one of n doubles holds 2n.
#define I32P(p) reinterpret_cast<I32*> (p)
    // clang-format off
    return {
        KOP("fill", 0, 1, fillFloat(o[0], 1.3f, n), fillDouble(o[0], 1.3, n)),
        KOP("floor", 1, 1, floorFloat(i[0], o[0], n), floorDouble(i[0], o[0], n)),
        KOP("fractionalPart", 1, 1, fractionalPartFloat(i[0], o[0], n), fractionalPartDouble(i[0], o[0], n)),
        KOP("max", 2, 1, maxFloat(i[0], i[1], o[0], n), maxDouble(i[0], i[1], o[0], n)),
        KOP("maxMagnitude", 2, 1, maxMagnitudeFloat(i[0], i[1], o[0], n), maxMagnitudeDouble(i[0], i[1], o[0], n)),
        KOP("midSide", 2, 2, midSideFloat(i[0], i[1], o[0], o[1], n, true), midSideDouble(i[0], i[1], o[0], o[1], n, true)),
        KOP("multiplyInt", 2, 1, multiplyIntFloat(I32P(i[0]), i[1], I32P(o[0]), n), multiplyIntDouble(I32P(i[0]), i[1], I32P(o[0]), n)),
        KOP("multiply", 2, 1, multiplyFloat(i[0], i[1], o[0], n), multiplyDouble(i[0], i[1], o[0], n)),
        KOP("multiplyInPlace", 1, 1, multiplyInPlaceFloat(i[0], o[0], n), multiplyInPlaceDouble(i[0], o[0], n)),
        KOP("multiplyAdd", 3, 1, multiplyAddFloat(i[0], i[1], i[2], o[0], n), multiplyAddDouble(i[0], i[1], i[2], o[0], n)),
        KOP("multiply3", 3, 1, multiply3Float(i[0], i[1], i[2], o[0], n), multiply3Double(i[0], i[1], i[2], o[0], n)),
        KOP("sumOfProducts", 4, 1, sumOfProductsFloat(i[0], i[1], i[2], i[3], o[0], n), sumOfProductsDouble(i[0], i[1], i[2], i[3], o[0], n)),
        KOP("differenceOfProducts", 4, 1, differenceOfProductsFloat(i[0], i[1], i[2], i[3], o[0], n), differenceOfProductsDouble(i[0], i[1], i[2], i[3], o[0], n)),
        KOP("multiplySubtract", 3, 1, multiplySubtractFloat(i[0], i[1], i[2], o[0], n), multiplySubtractDouble(i[0], i[1], i[2], o[0], n)),
        KOP("negate", 1, 1, negateFloat(i[0], o[0], n), negateDouble(i[0], o[0], n)),
        KOP("reciprocal", 1, 1, reciprocalFloat(i[0], o[0], n), reciprocalDouble(i[0], o[0], n)),
        KOP("divideByScalar", 1, 1, divideByScalarFloat(i[0], 1.3f, o[0], n), divideByScalarDouble(i[0], 1.3, o[0], n)),
        KOP("splitSign", 1, 2, splitSignFloat(i[0], o[0], o[1], n, true), splitSignDouble(i[0], o[0], o[1], n, true)),
        KOP("subtract", 2, 1, subtractFloat(i[0], i[1], o[0], n), subtractDouble(i[0], i[1], o[0], n)),
        KOP("addScalarInt", 1, 1, addScalarInt(I32P(i[0]), 12345, I32P(o[0]), n), addScalarInt(I32P(i[0]), 12345, I32P(o[0]), n)),
        KOP("addScalar", 1, 1, addScalarFloat(i[0], 1.3f, o[0], n), addScalarDouble(i[0], 1.3, o[0], n)),
        KOP("multiplyScalarInt", 1, 1, multiplyScalarInt(I32P(i[0]), 12345, I32P(o[0]), n), multiplyScalarInt(I32P(i[0]), 12345, I32P(o[0]), n)),
        KOP("multiplyScalar", 1, 1, multiplyScalarFloat(i[0], 1.3f, o[0], n), multiplyScalarDouble(i[0], 1.3, o[0], n)),
        KOP("scalarMultiplyAdd", 2, 1, scalarMultiplyAddFloat(i[0], 1.3f, i[1], o[0], n), scalarMultiplyAddDouble(i[0], 1.3, i[1], o[0], n)),
        KOP("scaleOffset", 1, 1, scaleOffsetFloat(i[0], 0.7f, -2.9f, o[0], n), scaleOffsetDouble(i[0], 0.7, -2.9, o[0], n)),
        KOP("weightedSum", 2, 1, weightedSumFloat(i[0], 0.7f, i[1], -2.9f, o[0], n), weightedSumDouble(i[0], 0.7, i[1], -2.9, o[0], n)),
        KOP("subtractThenMultiply", 3, 1, subtractThenMultiplyFloat(i[0], i[1], i[2], o[0], n), subtractThenMultiplyDouble(i[0], i[1], i[2], o[0], n)),
        KOP("subtractThenScale", 2, 1, subtractThenScaleFloat(i[0], i[1], 1.3f, o[0], n), subtractThenScaleDouble(i[0], i[1], 1.3, o[0], n)),
    };
    // clang-format on
#undef I32P
}

// Aligned arrays of small values (also valid int32 bit patterns for the
// integer kernels, and products well inside the int32 range).
template <typename T>
struct Arrays
{
    // Makes four inputs and four outputs whatever the kernel uses, which covers the widest entries
    // in the table (four inputs, two outputs). The fixed seed gives the same values for the same T
    // and n, so the kernel classes and the plain loops work on equal data.
    explicit Arrays (uint32_t n)
    {
        std::mt19937 rng (5);
        for (int k = 0; k < 4; ++k)
        {
            in.emplace_back (n);
            out.emplace_back (n);
            // The lower bound of 0.5 keeps zero and denormals out of the inputs, so a reciprocal
            // stays between 0.5 and 2.
            for (uint32_t i = 0; i < n; ++i)
                in.back()[i] = T (std::uniform_real_distribution<double> (0.5, 2.0) (rng));
            // Outputs start as copies of the inputs, so a kernel that also reads its output begins
            // with defined values.
            for (uint32_t i = 0; i < n; ++i)
                out.back()[i] = in.back()[i];
        }
        // Pointers are collected after both vectors are complete, because a growing vector may
        // move its elements.
        for (auto& a : in)
            inPtr.push_back (a.data());
        for (auto& a : out)
            outPtr.push_back (a.data());
    }
    // These arrays own the storage that the pointer lists below refer to, so they must not be
    // resized after construction.
    std::vector<QMRArray<T>> in, out;
    std::vector<T*> inPtr, outPtr;
};

// A kernel class to try: the CPU level it needs and whether it also needs FMA3, which is checked
// separately.
struct ClassEntry
{
    const char* name;
    int level;
    bool fma;
};

// QMRAVX and QMRAVXFMA share level 7 and differ in the fma flag alone, so a level 7 processor
// without FMA3 runs just the first.
const ClassEntry kClasses[] = {
    { "QMRSSE41", 5, false },  { "QMRAVX", 7, false },    { "QMRAVXFMA", 7, true },
    { "QMRAVX2FMA", 8, true }, { "QMRAVX512F", 9, true },
};

// One array takes from 256 bytes (64 floats) to 32 KiB (4096 doubles).
constexpr uint32_t kSizes[] = { 64, 512, 4096 };

// Registers each kernel as two plain loops and as each supported class, at three sizes. With all
// five classes available that is 7 x 3 = 21 benchmarks per kernel. Both loop lists must have at
// least as many entries as kernelOps, since they are indexed without a check.
template <typename T>
void registerAll (const char* suffix, const std::vector<ScalarLoop<T>>& noVec, const std::vector<ScalarLoop<T>>& vec)
{
    const auto ops = kernelOps<T>();
    for (size_t o = 0; o < ops.size(); ++o)
    {
        // Copied because the lambdas below run after this function has returned and ops is gone.
        const KernelOp<T> op = ops[o];
        const std::string name = op.name;
        // These two make the same int32 call for both sample types. multiplyInt is not among them,
        // since its second input is a T and its float and double forms differ.
        const bool integerOnly = name == "addScalarInt" || name == "multiplyScalarInt";
        if (integerOnly && std::is_same_v<T, double>)
            continue; // one form only, run with the float set
        // Gives names such as "multiplyFloat/QMRAVX/64", but "addScalarInt/QMRAVX/64" without a
        // suffix.
        const std::string base = integerOnly ? name : name + suffix;
        for (const ScalarLoop<T>* loop : { &noVec[o], &vec[o] })
        {
            // The address tells which of the two lists the loop came from.
            const bool vectorised = loop == &vec[o];
            // Takes the function pointer out of the list entry: the lists are temporaries of the
            // caller and no longer exist when the benchmark runs.
            const auto run = loop->run;
            for (uint32_t n : kSizes)
                benchmark::RegisterBenchmark (
                    (base + (vectorised ? "/plainLoopO3" : "/scalarLoop") + "/" + std::to_string (n)).c_str(),
                    [run, n] (benchmark::State& state) {
                        // Allocation and filling happen before the timed loop, anew each time the
                        // benchmark function is called.
                        Arrays<T> a (n);
                        for (auto _ : state)
                        {
                            run (a.inPtr.data(), a.outPtr.data(), n);
                            benchmark::ClobberMemory();
                        }
                        state.SetItemsProcessed (int64_t (state.iterations()) * n);
                    });
        }
        for (const ClassEntry& c : kClasses)
        {
            // Running a class that the processor lacks could stop the program with an illegal
            // instruction, so such classes are not registered at all.
            if (vQMR_getCpuLevel() < c.level || (c.fma && ! vQMR_cpuHasFma3()))
                continue;
            // Each lambda captures its own copy of this shared_ptr, so the kernels live on after
            // the loop ends and the three sizes share one object.
            std::shared_ptr<QMRSIMD> simd (vQMR_createSimd (c.level, c.fma));
            for (uint32_t n : kSizes)
                benchmark::RegisterBenchmark ((base + "/" + c.name + "/" + std::to_string (n)).c_str(),
                                              [simd, op, n] (benchmark::State& state) {
                                                  Arrays<T> a (n);
                                                  for (auto _ : state)
                                                  {
                                                      op.run (*simd, a.inPtr.data(), a.outPtr.data(), n);
                                                      benchmark::ClobberMemory();
                                                  }
                                                  state.SetItemsProcessed (int64_t (state.iterations()) * n);
                                              });
        }
    }
}

// The initialiser of this constant does the registration during static initialisation, before main
// starts the benchmarks. The value itself has no meaning.
const int registered = [] {
    registerAll<float> ("Float", scalarLoopsFloat (false), scalarLoopsFloat (true));
    registerAll<double> ("Double", scalarLoopsDouble (false), scalarLoopsDouble (true));
    return 0;
}();

} // namespace
