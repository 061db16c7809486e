#include "platform/ipp/IppVectorMath.h"

#include "platform/ipp/IppVectorMathLevels.h"

namespace
{
enum class Level
{
    sse2,
    avx,
    avx512f
};

Level level() noexcept
{
    static const Level l = __builtin_cpu_supports ("avx512f") ? Level::avx512f
        : __builtin_cpu_supports ("avx")                      ? Level::avx
                                                              : Level::sse2;
    return l;
}
} // namespace

#define QMR_DISPATCH(call)                                      \
    switch (level())                                            \
    {                                                           \
        case Level::avx512f: IppVectorMathAVX512F::call; break; \
        case Level::avx: IppVectorMathAVX::call; break;         \
        case Level::sse2: IppVectorMathSSE2::call; break;       \
    }

namespace IppVectorMath
{
void apply (Function f, const double* src, double* dst, int len)
{
    QMR_DISPATCH (apply (f, src, dst, len))
}
void apply (Function f, const float* src, float* dst, int len)
{
    QMR_DISPATCH (apply (f, src, dst, len))
}
void pow (const double* x, const double* y, double* dst, int len)
{
    QMR_DISPATCH (pow (x, y, dst, len))
}
void pow (const float* x, const float* y, float* dst, int len)
{
    QMR_DISPATCH (pow (x, y, dst, len))
}

int lanesDouble()
{
    switch (level())
    {
        case Level::avx512f: return 8;
        case Level::avx: return 4;
        case Level::sse2: return 2;
    }
    return 2;
}
} // namespace IppVectorMath
