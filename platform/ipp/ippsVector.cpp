#include "platform/ipp/ipps.h"

#include "platform/ipp/IppVectorMath.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

namespace
{
template <typename T, typename F>
IppStatus map1 (const T* src, T* dst, int len, F f)
{
    if (src == nullptr || dst == nullptr)
        return ippStsNullPtrErr;
    if (len <= 0)
        return ippStsSizeErr;
    for (int i = 0; i < len; ++i)
        dst[i] = f (src[i]);
    return ippStsNoErr;
}

template <typename T, typename F>
IppStatus map2 (const T* a, const T* b, T* dst, long long len, F f)
{
    if (a == nullptr || b == nullptr || dst == nullptr)
        return ippStsNullPtrErr;
    if (len <= 0)
        return ippStsSizeErr;
    for (long long i = 0; i < len; ++i)
        dst[i] = f (a[i], b[i]);
    return ippStsNoErr;
}

IppStatus lnStatus (int flags)
{
    return (flags & IppVectorMath::negativeArgument) != 0 ? ippStsLnNegArg
        : (flags & IppVectorMath::zeroArgument) != 0      ? ippStsLnZeroArg
                                                          : ippStsNoErr;
}

template <typename T>
IppStatus lnImpl (const T* src, T* dst, int len, IppVectorMath::Function f = IppVectorMath::Function::log)
{
    if (src == nullptr || dst == nullptr)
        return ippStsNullPtrErr;
    if (len <= 0)
        return ippStsSizeErr;
    return lnStatus (IppVectorMath::apply (f, src, dst, len));
}

// The double functions through their own entries (no dispatch on f).
template <int (*apply) (const double*, double*, int), bool isLog>
IppStatus vectorMathD (const double* src, double* dst, int len)
{
    if (src == nullptr || dst == nullptr)
        return ippStsNullPtrErr;
    if (len <= 0)
        return ippStsSizeErr;
    const int flags = apply (src, dst, len);
    return isLog ? lnStatus (flags) : ippStsNoErr;
}

template <typename T>
IppStatus vectorMath (IppVectorMath::Function f, const T* src, T* dst, int len)
{
    if (src == nullptr || dst == nullptr)
        return ippStsNullPtrErr;
    if (len <= 0)
        return ippStsSizeErr;
    IppVectorMath::apply (f, src, dst, len);
    return ippStsNoErr;
}

template <typename T>
IppStatus sqrtImpl (const T* src, T* dst, int len)
{
    if (src == nullptr || dst == nullptr)
        return ippStsNullPtrErr;
    if (len <= 0)
        return ippStsSizeErr;
    bool negative = false;
    for (int i = 0; i < len; ++i)
    {
        const T v = src[i];
        negative = negative || v < T (0);
        dst[i] = std::sqrt (v);
    }
    return negative ? ippStsSqrtNegArg : ippStsNoErr;
}

template <typename T>
IppStatus divCImpl (const T* src, T val, T* dst, int len)
{
    if (src == nullptr || dst == nullptr)
        return ippStsNullPtrErr;
    if (len <= 0)
        return ippStsSizeErr;
    if (val == T (0))
        return ippStsDivByZeroErr;
    for (int i = 0; i < len; ++i)
        dst[i] = src[i] / val;
    return ippStsNoErr;
}

template <typename T>
IppStatus slopeImpl (T* dst, int len, double offset, double slope)
{
    if (dst == nullptr)
        return ippStsNullPtrErr;
    if (len <= 0)
        return ippStsSizeErr;
    for (int i = 0; i < len; ++i)
        dst[i] = static_cast<T> (offset + slope * static_cast<double> (i));
    return ippStsNoErr;
}

template <typename T>
IppStatus thresholdLTImpl (const T* src, T* dst, int len, T level)
{
    return map1 (src, dst, len, [level] (T v) { return v < level ? level : v; });
}

template <typename T>
IppStatus thresholdLTGTImpl (const T* src, T* dst, int len, T levelLT, T valueLT, T levelGT, T valueGT)
{
    if (src == nullptr || dst == nullptr)
        return ippStsNullPtrErr;
    if (len <= 0)
        return ippStsSizeErr;
    if (levelLT > levelGT)
        return ippStsThresholdErr;
    for (int i = 0; i < len; ++i)
    {
        const T v = src[i];
        dst[i] = v < levelLT ? valueLT : (v > levelGT ? valueGT : v);
    }
    return ippStsNoErr;
}

// The conversions eight at a time on processors with AVX2: the same
// rounding as one by one (both follow MXCSR), so the same values.
const bool convertWide = __builtin_cpu_supports ("avx2");

__attribute__ ((target ("avx2"))) inline void convert4 (const double* src, float* dst) noexcept
{
    _mm_storeu_ps (dst, _mm256_cvtpd_ps (_mm256_loadu_pd (src)));
}

__attribute__ ((target ("avx2"))) inline void convert4 (const float* src, double* dst) noexcept
{
    _mm256_storeu_pd (dst, _mm256_cvtps_pd (_mm_loadu_ps (src)));
}

// The values before the returned index, eight at a time.
template <typename From, typename To>
__attribute__ ((target ("avx2"))) int convertWideRun (const From* src, To* dst, int len) noexcept
{
    int i = 0;
    for (; i + 8 <= len; i += 8)
    {
        convert4 (src + i, dst + i);
        convert4 (src + i + 4, dst + i + 4);
    }
    return i;
}

template <typename From, typename To>
IppStatus convertImpl (const From* src, To* dst, int len)
{
    if (src == nullptr || dst == nullptr)
        return ippStsNullPtrErr;
    if (len <= 0)
        return ippStsSizeErr;
    const int wide = convertWide ? convertWideRun (src, dst, len) : 0;
    for (int i = wide; i < len; ++i)
        dst[i] = static_cast<To> (src[i]);
    return ippStsNoErr;
}

template <typename T, typename C>
IppStatus realToCplxImpl (const T* re, const T* im, C* dst, int len)
{
    if ((re == nullptr && im == nullptr) || dst == nullptr)
        return ippStsNullPtrErr;
    if (len <= 0)
        return ippStsSizeErr;
    for (int i = 0; i < len; ++i)
    {
        dst[i].re = re != nullptr ? re[i] : T (0);
        dst[i].im = im != nullptr ? im[i] : T (0);
    }
    return ippStsNoErr;
}

template <typename T>
IppStatus flipImpl (T* data, int len)
{
    if (data == nullptr)
        return ippStsNullPtrErr;
    if (len <= 0)
        return ippStsSizeErr;
    std::reverse (data, data + len);
    return ippStsNoErr;
}

template <typename Acc, typename T>
Acc sumOf (const T* src, int len)
{
    Acc sum = 0;
    for (int i = 0; i < len; ++i)
        sum += static_cast<Acc> (src[i]);
    return sum;
}

template <typename T, typename Better>
IppStatus pickImpl (const T* src, int len, T* out, Better better)
{
    if (src == nullptr || out == nullptr)
        return ippStsNullPtrErr;
    if (len <= 0)
        return ippStsSizeErr;
    T best = src[0];
    for (int i = 1; i < len; ++i)
        if (better (src[i], best))
            best = src[i];
    *out = best;
    return ippStsNoErr;
}

template <typename T>
IppStatus maxAbsImpl (const T* src, int len, T* out)
{
    if (src == nullptr || out == nullptr)
        return ippStsNullPtrErr;
    if (len <= 0)
        return ippStsSizeErr;
    T best = std::fabs (src[0]);
    for (int i = 1; i < len; ++i)
    {
        const T v = std::fabs (src[i]);
        if (v > best)
            best = v;
    }
    *out = best;
    return ippStsNoErr;
}
} // namespace

extern "C"
{
    IppStatus ippsLn_32f (const Ipp32f* pSrc, Ipp32f* pDst, int len)
    {
        return lnImpl (pSrc, pDst, len);
    }
    IppStatus ippsLn_64f (const Ipp64f* pSrc, Ipp64f* pDst, int len)
    {
        return vectorMathD<IppVectorMath::applyLog, true> (pSrc, pDst, len);
    }
    IppStatus ippsLn_64f_A50 (const Ipp64f* pSrc, Ipp64f* pDst, int len)
    {
        return vectorMathD<IppVectorMath::applyLogA50, true> (pSrc, pDst, len);
    }

    IppStatus ippsExp_32f (const Ipp32f* pSrc, Ipp32f* pDst, int len)
    {
        return vectorMath (IppVectorMath::Function::exp, pSrc, pDst, len);
    }

    IppStatus ippsExp_64f (const Ipp64f* pSrc, Ipp64f* pDst, int len)
    {
        return vectorMathD<IppVectorMath::applyExp, false> (pSrc, pDst, len);
    }

    IppStatus ippsSqrt_32f (const Ipp32f* pSrc, Ipp32f* pDst, int len)
    {
        return sqrtImpl (pSrc, pDst, len);
    }
    IppStatus ippsSqrt_64f (const Ipp64f* pSrc, Ipp64f* pDst, int len)
    {
        return sqrtImpl (pSrc, pDst, len);
    }

    IppStatus ippsAbs_32f (const Ipp32f* pSrc, Ipp32f* pDst, int len)
    {
        return map1 (pSrc, pDst, len, [] (Ipp32f v) { return std::fabs (v); });
    }

    IppStatus ippsAbs_64f (const Ipp64f* pSrc, Ipp64f* pDst, int len)
    {
        return map1 (pSrc, pDst, len, [] (Ipp64f v) { return std::fabs (v); });
    }

    IppStatus ippsPow_64f (const Ipp64f* pSrc1, const Ipp64f* pSrc2, Ipp64f* pDst, int len)
    {
        if (pSrc1 == nullptr || pSrc2 == nullptr || pDst == nullptr)
            return ippStsNullPtrErr;
        if (len <= 0)
            return ippStsSizeErr;
        IppVectorMath::pow (pSrc1, pSrc2, pDst, len);
        return ippStsNoErr;
    }

    IppStatus ippsFrac_64f (const Ipp64f* pSrc, Ipp64f* pDst, int len)
    {
        return map1 (pSrc, pDst, len, [] (Ipp64f v) { return v - std::trunc (v); });
    }

    IppStatus ippsAtan_64f_A53 (const Ipp64f* pSrc, Ipp64f* pDst, int len)
    {
        return vectorMathD<IppVectorMath::applyAtan, false> (pSrc, pDst, len);
    }

    IppStatus ippsSin_64f_A53 (const Ipp64f* pSrc, Ipp64f* pDst, int len)
    {
        return vectorMathD<IppVectorMath::applySin, false> (pSrc, pDst, len);
    }

    IppStatus ippsCos_64f_A53 (const Ipp64f* pSrc, Ipp64f* pDst, int len)
    {
        return vectorMathD<IppVectorMath::applyCos, false> (pSrc, pDst, len);
    }

    IppStatus ippsSinCos_64f_A53 (const Ipp64f* pSrc, Ipp64f* pDst1Sin, Ipp64f* pDst2Cos, int len)
    {
        if (pSrc == nullptr || pDst1Sin == nullptr || pDst2Cos == nullptr)
            return ippStsNullPtrErr;
        if (len <= 0)
            return ippStsSizeErr;
        IppVectorMath::sinCos (pSrc, pDst1Sin, pDst2Cos, len);
        return ippStsNoErr;
    }

    IppStatus ippsInvSqrt_64f_A53 (const Ipp64f* pSrc, Ipp64f* pDst, int len)
    {
        return map1 (pSrc, pDst, len, [] (Ipp64f v) { return 1.0 / std::sqrt (v); });
    }

    IppStatus ippsDivC_32f (const Ipp32f* pSrc, Ipp32f val, Ipp32f* pDst, int len)
    {
        return divCImpl (pSrc, val, pDst, len);
    }
    IppStatus ippsDivC_64f (const Ipp64f* pSrc, Ipp64f val, Ipp64f* pDst, int len)
    {
        return divCImpl (pSrc, val, pDst, len);
    }

    IppStatus ippsDiv_64f (const Ipp64f* pSrc1, const Ipp64f* pSrc2, Ipp64f* pDst, int len)
    {
        if (pSrc1 == nullptr || pSrc2 == nullptr || pDst == nullptr)
            return ippStsNullPtrErr;
        if (len <= 0)
            return ippStsSizeErr;
        bool zero = false;
        for (int i = 0; i < len; ++i)
        {
            const Ipp64f divisor = pSrc1[i];
            zero = zero || divisor == 0.0;
            pDst[i] = pSrc2[i] / divisor;
        }
        return zero ? ippStsDivByZero : ippStsNoErr;
    }

    IppStatus ippsSubCRev_64f (const Ipp64f* pSrc, Ipp64f val, Ipp64f* pDst, int len)
    {
        return map1 (pSrc, pDst, len, [val] (Ipp64f v) { return val - v; });
    }

    IppStatus ippsVectorSlope_32f (Ipp32f* pDst, int len, Ipp64f offset, Ipp64f slope)
    {
        return slopeImpl (pDst, len, offset, slope);
    }

    IppStatus ippsVectorSlope_64f (Ipp64f* pDst, int len, Ipp64f offset, Ipp64f slope)
    {
        return slopeImpl (pDst, len, offset, slope);
    }

    IppStatus ippsThreshold_LT_32f (const Ipp32f* pSrc, Ipp32f* pDst, int len, Ipp32f level)
    {
        return thresholdLTImpl (pSrc, pDst, len, level);
    }

    IppStatus ippsThreshold_LT_64f (const Ipp64f* pSrc, Ipp64f* pDst, int len, Ipp64f level)
    {
        return thresholdLTImpl (pSrc, pDst, len, level);
    }

    IppStatus ippsThreshold_LTValGTVal_32f (const Ipp32f* pSrc, Ipp32f* pDst, int len, Ipp32f levelLT, Ipp32f valueLT,
                                            Ipp32f levelGT, Ipp32f valueGT)
    {
        return thresholdLTGTImpl (pSrc, pDst, len, levelLT, valueLT, levelGT, valueGT);
    }

    IppStatus ippsThreshold_LTValGTVal_64f (const Ipp64f* pSrc, Ipp64f* pDst, int len, Ipp64f levelLT, Ipp64f valueLT,
                                            Ipp64f levelGT, Ipp64f valueGT)
    {
        return thresholdLTGTImpl (pSrc, pDst, len, levelLT, valueLT, levelGT, valueGT);
    }

    IppStatus ippsMaxEvery_64f (const Ipp64f* pSrc1, const Ipp64f* pSrc2, Ipp64f* pDst, Ipp32u len)
    {
        return map2 (pSrc1, pSrc2, pDst, static_cast<long long> (len),
                     [] (Ipp64f a, Ipp64f b) { return a < b ? b : a; });
    }

    IppStatus ippsMinEvery_64f (const Ipp64f* pSrc1, const Ipp64f* pSrc2, Ipp64f* pDst, Ipp32u len)
    {
        return map2 (pSrc1, pSrc2, pDst, static_cast<long long> (len),
                     [] (Ipp64f a, Ipp64f b) { return b < a ? b : a; });
    }

    IppStatus ippsMagnitude_64f (const Ipp64f* pSrcRe, const Ipp64f* pSrcIm, Ipp64f* pDst, int len)
    {
        return map2 (pSrcRe, pSrcIm, pDst, len, [] (Ipp64f re, Ipp64f im) { return std::sqrt (re * re + im * im); });
    }

    IppStatus ippsConvert_64f32f (const Ipp64f* pSrc, Ipp32f* pDst, int len)
    {
        return convertImpl (pSrc, pDst, len);
    }
    IppStatus ippsConvert_32f64f (const Ipp32f* pSrc, Ipp64f* pDst, int len)
    {
        return convertImpl (pSrc, pDst, len);
    }

    IppStatus ippsRealToCplx_32f (const Ipp32f* pSrcRe, const Ipp32f* pSrcIm, Ipp32fc* pDst, int len)
    {
        return realToCplxImpl (pSrcRe, pSrcIm, pDst, len);
    }

    IppStatus ippsRealToCplx_64f (const Ipp64f* pSrcRe, const Ipp64f* pSrcIm, Ipp64fc* pDst, int len)
    {
        return realToCplxImpl (pSrcRe, pSrcIm, pDst, len);
    }

    IppStatus ippsFlip_32f_I (Ipp32f* pSrcDst, int len)
    {
        return flipImpl (pSrcDst, len);
    }
    IppStatus ippsFlip_64f_I (Ipp64f* pSrcDst, int len)
    {
        return flipImpl (pSrcDst, len);
    }

    IppStatus ippsDotProd_64f (const Ipp64f* pSrc1, const Ipp64f* pSrc2, int len, Ipp64f* pDp)
    {
        if (pSrc1 == nullptr || pSrc2 == nullptr || pDp == nullptr)
            return ippStsNullPtrErr;
        if (len <= 0)
            return ippStsSizeErr;
        Ipp64f sum = 0.0;
        for (int i = 0; i < len; ++i)
            sum += pSrc1[i] * pSrc2[i];
        *pDp = sum;
        return ippStsNoErr;
    }

    IppStatus ippsSum_32f (const Ipp32f* pSrc, int len, Ipp32f* pSum, IppHintAlgorithm hint)
    {
        if (pSrc == nullptr || pSum == nullptr)
            return ippStsNullPtrErr;
        if (len <= 0)
            return ippStsSizeErr;
        *pSum = hint == ippAlgHintFast ? sumOf<float> (pSrc, len) : static_cast<float> (sumOf<double> (pSrc, len));
        return ippStsNoErr;
    }

    IppStatus ippsMean_32f (const Ipp32f* pSrc, int len, Ipp32f* pMean, IppHintAlgorithm hint)
    {
        if (pSrc == nullptr || pMean == nullptr)
            return ippStsNullPtrErr;
        if (len <= 0)
            return ippStsSizeErr;
        *pMean = hint == ippAlgHintFast ? sumOf<float> (pSrc, len) / static_cast<float> (len)
                                        : static_cast<float> (sumOf<double> (pSrc, len) / len);
        return ippStsNoErr;
    }

    IppStatus ippsMean_64f (const Ipp64f* pSrc, int len, Ipp64f* pMean)
    {
        if (pSrc == nullptr || pMean == nullptr)
            return ippStsNullPtrErr;
        if (len <= 0)
            return ippStsSizeErr;
        *pMean = sumOf<double> (pSrc, len) / len;
        return ippStsNoErr;
    }

    IppStatus ippsMin_32f (const Ipp32f* pSrc, int len, Ipp32f* pMin)
    {
        return pickImpl (pSrc, len, pMin, [] (Ipp32f a, Ipp32f b) { return a < b; });
    }

    IppStatus ippsMin_64f (const Ipp64f* pSrc, int len, Ipp64f* pMin)
    {
        return pickImpl (pSrc, len, pMin, [] (Ipp64f a, Ipp64f b) { return a < b; });
    }

    IppStatus ippsMax_32f (const Ipp32f* pSrc, int len, Ipp32f* pMax)
    {
        return pickImpl (pSrc, len, pMax, [] (Ipp32f a, Ipp32f b) { return a > b; });
    }

    IppStatus ippsMaxAbs_32f (const Ipp32f* pSrc, int len, Ipp32f* pMaxAbs)
    {
        return maxAbsImpl (pSrc, len, pMaxAbs);
    }
    IppStatus ippsMaxAbs_64f (const Ipp64f* pSrc, int len, Ipp64f* pMaxAbs)
    {
        return maxAbsImpl (pSrc, len, pMaxAbs);
    }
}
