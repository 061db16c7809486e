/*
 * Routes each array call to one of four builds of the same functions, picked by what the processor
 * supports. The public functions go through table(), which reads an atomic pointer and, while that
 * is still null, lets install() build the function table and publish its address. After that a
 * call costs one relaxed load and one indirect call. Arguments are passed on as they come, except
 * that sinCos and expOfScaledLog do nothing when len is zero or negative.
 */
#include "platform/ipp/IppVectorMath.h"

#include "platform/ipp/IppVectorMathLevels.h"

#include <atomic>

namespace
{
// The widest level's functions, chosen on first use.
struct Table
{
    // QMR_LEVEL_TABLE names ns::apply and ns::pow twice each; the parameter types of these members
    // select the double or the float overload.
    int (*applyD) (IppVectorMath::Function, const double*, double*, int);
    int (*applyF) (IppVectorMath::Function, const float*, float*, int);
    void (*powD) (const double*, const double*, double*, int);
    void (*powF) (const float*, const float*, float*, int);
    // From here to sinD the members share one type, so a swap against the initialiser's order
    // would still compile and call the wrong function.
    int (*expD) (const double*, double*, int);
    int (*logD) (const double*, double*, int);
    int (*logA50D) (const double*, double*, int);
    int (*atanD) (const double*, double*, int);
    int (*cosD) (const double*, double*, int);
    int (*sinD) (const double*, double*, int);
    void (*sinCosD) (const double*, double*, double*, int);
    void (*expOfScaledLogD) (const double*, const double*, double, double*, int);
    int lanesDouble;
};

#define QMR_LEVEL_TABLE(ns, lanes)                                                                          \
    Table                                                                                                   \
    {                                                                                                       \
        ns::apply, ns::apply, ns::pow, ns::pow, ns::applyExp, ns::applyLog, ns::applyLogA50, ns::applyAtan, \
            ns::applyCos, ns::applySin, ns::sinCos, ns::expOfScaledLog, lanes                               \
    }

// Constant-initialised, so that a call costs one load, whatever the order
// of static initialisation.
std::atomic<const Table*> active { nullptr };

// Threads that meet here together build the table once, as a local static is initialised under a
// guard, and all store the same address. Kept out of line so that table() stays small where it is
// inlined.
[[gnu::noinline, gnu::cold]] const Table* install() noexcept
{
    // Widest first, as the first match wins. AVX2 without FMA falls through to the AVX build,
    // because the AVX2 build uses fused operations throughout.
    static const Table t = __builtin_cpu_supports ("avx512f")               ? QMR_LEVEL_TABLE (IppVectorMathAVX512F, 8)
        : __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma") ? QMR_LEVEL_TABLE (IppVectorMathAVX2FMA, 4)
        : __builtin_cpu_supports ("avx")                                    ? QMR_LEVEL_TABLE (IppVectorMathAVX, 4)
                                                                            : QMR_LEVEL_TABLE (IppVectorMathSSE2, 2);
    active.store (&t, std::memory_order_relaxed);
    return &t;
}

#undef QMR_LEVEL_TABLE

inline const Table& table() noexcept
{
    const Table* t = active.load (std::memory_order_relaxed);
    if (__builtin_expect (t == nullptr, 0))
        t = install();
    return *t;
}
} // namespace

namespace IppVectorMath
{
int apply (Function f, const double* src, double* dst, int len)
{
    return table().applyD (f, src, dst, len);
}
int apply (Function f, const float* src, float* dst, int len)
{
    return table().applyF (f, src, dst, len);
}
int applyExp (const double* src, double* dst, int len)
{
    return table().expD (src, dst, len);
}
int applyLog (const double* src, double* dst, int len)
{
    return table().logD (src, dst, len);
}
int applyLogA50 (const double* src, double* dst, int len)
{
    return table().logA50D (src, dst, len);
}
int applyAtan (const double* src, double* dst, int len)
{
    return table().atanD (src, dst, len);
}
int applyCos (const double* src, double* dst, int len)
{
    return table().cosD (src, dst, len);
}
int applySin (const double* src, double* dst, int len)
{
    return table().sinD (src, dst, len);
}
void sinCos (const double* src, double* sinDst, double* cosDst, int len)
{
    // With no elements, neither output is touched.
    if (len > 0)
        table().sinCosD (src, sinDst, cosDst, len);
}
void expOfScaledLog (const double* x, const double* y, double scale, double* dst, int len)
{
    if (len > 0)
        table().expOfScaledLogD (x, y, scale, dst, len);
}
void pow (const double* x, const double* y, double* dst, int len)
{
    table().powD (x, y, dst, len);
}
void pow (const float* x, const float* y, float* dst, int len)
{
    table().powF (x, y, dst, len);
}

int lanesDouble()
{
    // May be the first call of all, in which case it installs the table too.
    return table().lanesDouble;
}
} // namespace IppVectorMath
