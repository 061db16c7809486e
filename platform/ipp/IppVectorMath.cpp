#include "platform/ipp/IppVectorMath.h"

#include "platform/ipp/IppVectorMathLevels.h"

namespace
{
// The widest level's functions, chosen once.
struct Table
{
    int (*applyD) (IppVectorMath::Function, const double*, double*, int);
    int (*applyF) (IppVectorMath::Function, const float*, float*, int);
    void (*powD) (const double*, const double*, double*, int);
    void (*powF) (const float*, const float*, float*, int);
    int lanesDouble;
};

#define QMR_LEVEL_TABLE(ns, lanes)                    \
    Table                                             \
    {                                                 \
        ns::apply, ns::apply, ns::pow, ns::pow, lanes \
    }

const Table& table() noexcept
{
    static const Table t = __builtin_cpu_supports ("avx512f")               ? QMR_LEVEL_TABLE (IppVectorMathAVX512F, 8)
        : __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma") ? QMR_LEVEL_TABLE (IppVectorMathAVX2FMA, 4)
        : __builtin_cpu_supports ("avx")                                    ? QMR_LEVEL_TABLE (IppVectorMathAVX, 4)
                                                                            : QMR_LEVEL_TABLE (IppVectorMathSSE2, 2);
    return t;
}

#undef QMR_LEVEL_TABLE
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
    return table().lanesDouble;
}
} // namespace IppVectorMath
