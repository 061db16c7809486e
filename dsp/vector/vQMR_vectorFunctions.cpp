/*
 * Does element-wise arithmetic, decibel and power conversions, convolution, table lookup and
 * spectrum products on float and double arrays. Much of the work is passed to the shared object
 * behind vQMR_simd, which must be in place before such a call, or to the IPP layer. Compound
 * functions chain these calls: the first step writes out and later steps rework out in place, so
 * no temporary array is needed but the order of steps matters. Small templates in the anonymous
 * namespace hold the loops that the float and double versions share.
 */
#include "dsp/vector/vQMR_vectorFunctions.h"
#include "dsp/vector/vQMR_constants.h"

#include "dsp/vector/QMRScalarMath.h"
#include "dsp/vector/vQMR_simd.h"
#include "platform/ipp/ipps.h"

#include <cassert>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <limits>

namespace
{
// 20 log10 A equals ln A times 20 / ln 10, about 8.68589. The opposite direction uses ln 10 / 20,
// about 0.115129. The two must stay reciprocal, or a trip to decibels and back no longer returns
// its input.
constexpr float kAmpToDbFloat = 8.68588924407959f;
constexpr double kAmpToDbDouble = vQMR_constants::lnToDb;
constexpr float kDbToAmpFloat = 0.115129254758358f;
constexpr double kDbToAmpDouble = vQMR_constants::dbToLn;
constexpr double kTwoOverPi = 0.6366197723675814;
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

// IPP lengths are signed int, so n has to stay at or below 2147483647 for every function that goes
// through here.
int len (uint32_t n)
{
    return int (n);
}

// Truncation toward zero that is defined for every input (INT32_MIN when
// out of range or NaN).
int32_t truncToInt32 (float x)
{
    return _mm_cvttss_si32 (_mm_set_ss (x));
}
int32_t truncToInt32 (double x)
{
    return _mm_cvttsd_si32 (_mm_set_sd (x));
}

// Slides h along x and stores one dot product per output, so x must hold outCount + taps - 1
// values. With a negative hStride, h points at the tap used first and the others lie before it in
// memory. The kernel gets only strides +1 and -1; the plain loop takes the rest, and there zero
// taps give 0.
template <typename T, typename Kernel>
void convolve (const T* x, const T* h, int32_t hStride, T* y, uint32_t outCount, uint32_t taps, Kernel kernel)
{
    if (hStride == 1 || hStride == -1)
    {
        kernel (x, 1, h, hStride, y, 1, outCount, taps);
        return;
    }
    for (uint32_t k = 0; k < outCount; ++k)
    {
        T sum = T (0);
        // The index is computed in 64 bits because uint32_t times a negative int32_t would wrap to
        // a large positive number. With hStride = -2, j = 3 has to reach h[-6].
        for (uint32_t j = 0; j < taps; ++j)
            sum = sum + x[k + j] * h[int64_t (j) * hStride];
        y[k] = sum;
    }
}

// Copies bytes instead of assigning values, so each bit pattern, NaN payloads included, arrives
// unchanged. Widening j before the multiplication keeps large offsets from wrapping at 32 bits. A
// source stride of 0 repeats one value.
template <typename T>
void stridedCopy (const T* src, uint32_t srcStride, T* dst, uint32_t dstStride, uint32_t n)
{
    for (uint32_t j = 0; j < n; ++j)
        std::memcpy (dst + size_t (j) * dstStride, src + size_t (j) * srcStride, sizeof (T));
}

// Indices lose their fraction, so 2.9 reads entry 2 and -0.5 reads entry 0; nothing is
// interpolated. The caller must keep the truncated index inside the table. Each index is read
// before its output slot is written, so out may be the index array.
template <typename T>
void gather (const T* table, const T* index, T* out, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
        std::memcpy (out + i, table + truncToInt32 (index[i]), sizeof (T));
}

// The order of the comparison matters: a NaN in A compares false and so yields s. Writing it as s
// < A[i] ? s : A[i] would let the NaN through instead.
template <typename T>
void minScalar (const T* A, T s, T* out, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
        out[i] = A[i] < s ? A[i] : s;
}
} // namespace

// ---- forwarders ----------------------------------------------------------------

void vQMR_vAddScalarFloat (const float* A, float s, float* out, uint32_t n)
{
    vQMR_simd->addScalarFloat (A, s, out, n);
}
void vQMR_vAddScalarDouble (const double* A, double s, double* out, uint32_t n)
{
    vQMR_simd->addScalarDouble (A, s, out, n);
}
void vQMR_vMulScalarFloat (const float* A, float s, float* out, uint32_t n)
{
    vQMR_simd->multiplyScalarFloat (A, s, out, n);
}
void vQMR_vMulScalarDouble (const double* A, double s, double* out, uint32_t n)
{
    vQMR_simd->multiplyScalarDouble (A, s, out, n);
}
void vQMR_vScalarMulAddDouble (const double* A, double s, const double* B, double* C, uint32_t n)
{
    vQMR_simd->scalarMultiplyAddDouble (A, s, B, C, n);
}
void vQMR_vWeightedSumFloat (const float* A, float s1, const float* B, float s2, float* out, uint32_t n)
{
    vQMR_simd->weightedSumFloat (A, s1, B, s2, out, n);
}
void vQMR_vWeightedSumDouble (const double* A, double s1, const double* B, double s2, double* out, uint32_t n)
{
    vQMR_simd->weightedSumDouble (A, s1, B, s2, out, n);
}
void vQMR_vCrossfadeScalarFloat (const float* A, const float* B, float s, float* out, uint32_t n)
{
    // The two weights add up to 1, so s = 1 gives A, s = 0 gives B, and s = 0.25 gives 0.25 A +
    // 0.75 B. Values of s outside 0 to 1 are not clamped.
    vQMR_simd->weightedSumFloat (A, s, B, 1.0f - s, out, n);
}
void vQMR_vCrossfadeScalarDouble (const double* A, const double* B, double s, double* out, uint32_t n)
{
    vQMR_simd->weightedSumDouble (A, s, B, 1.0 - s, out, n);
}
void vQMR_vFillFloat (float* out, float value, uint32_t n)
{
    vQMR_simd->fillFloat (out, value, n);
}
void vQMR_vFillDouble (double* out, double value, uint32_t n)
{
    vQMR_simd->fillDouble (out, value, n);
}
void vQMR_vTriangleWaveDouble (const double* A, double a, double b, double* out, uint32_t n)
{
    vQMR_simd->triangleWaveDouble (A, a, b, out, n);
}
void vQMR_vThresholdSignedDouble (const double* A, double t, double c, double* out, uint32_t n)
{
    vQMR_simd->thresholdSignedDouble (A, t, c, out, n);
}
void vQMR_vMinimumMagnitudeDouble (const double* A, double s, double* out, uint32_t n)
{
    vQMR_simd->minimumMagnitudeDouble (A, s, out, n);
}
void vQMR_vScalarDivideDouble (double s, const double* A, double* out, uint32_t n)
{
    vQMR_simd->scalarDivideDouble (s, A, out, n);
}

void vQMR_vConvolveFloat (const float* x, int32_t, const float* h, int32_t hStride, float* y, int32_t,
                          uint32_t outCount, uint32_t taps)
{
    // The lambda wraps the member call so that one template serves both sample types. The two
    // unnamed strides are dropped, since convolve steps through x and y one value at a time.
    convolve (x, h, hStride, y, outCount, taps, [] (auto... a) { vQMR_simd->convolveFloat (a...); });
}

void vQMR_vConvolveDouble (const double* x, int32_t, const double* h, int32_t hStride, double* y, int32_t,
                           uint32_t outCount, uint32_t taps)
{
    convolve (x, h, hStride, y, outCount, taps, [] (auto... a) { vQMR_simd->convolveDouble (a...); });
}

// ---- compound functions --------------------------------------------------------

void vQMR_vAmpToDbFloat (const float* A, float* out, uint32_t n)
{
    // The logarithm goes to out first and is then scaled there, which leaves A intact unless out
    // is A. For A = 10, ln gives 2.302585 and the scaling gives 20 dB.
    ippsLn_32f (A, out, len (n));
    vQMR_simd->multiplyScalarFloat (out, kAmpToDbFloat, out, n);
}

void vQMR_vAmpToDbDouble (const double* A, double* out, uint32_t n)
{
    ippsLn_64f (A, out, len (n));
    vQMR_simd->multiplyScalarDouble (out, kAmpToDbDouble, out, n);
}

void vQMR_vDbToAmpFloat (const float* A, float* out, uint32_t n)
{
    // Scaling has to come before the exponential: 20 dB becomes 2.302585, and exp of that is 10.
    vQMR_simd->multiplyScalarFloat (A, kDbToAmpFloat, out, n);
    ippsExp_32f (out, out, len (n));
}

void vQMR_vDbToAmpDouble (const double* A, double* out, uint32_t n)
{
    vQMR_simd->multiplyScalarDouble (A, kDbToAmpDouble, out, n);
    ippsExp_64f (out, out, len (n));
}

void vQMR_vRaiseToScalarFloat (const float* A, float s, float* out, uint32_t n)
{
    // Going through the logarithm needs positive A; a negative base has no real logarithm, even
    // where s is a whole number. For A = 9 and s = 0.5 the steps give 2.197225, 1.098612 and 3.
    ippsLn_32f (A, out, len (n));
    vQMR_simd->multiplyScalarFloat (out, s, out, n);
    ippsExp_32f (out, out, len (n));
}

void vQMR_vRaiseToScalarDouble (const double* A, double s, double* out, uint32_t n)
{
    ippsLn_64f (A, out, len (n));
    vQMR_simd->multiplyScalarDouble (out, s, out, n);
    ippsExp_64f (out, out, len (n));
}

void vQMR_vScalarToPowerDouble (double s, const double* A, double* out, uint32_t n)
{
    // Since s ^ A = exp(A ln s), the logarithm of the base is taken only once for the whole array,
    // and s must be positive. For s = 2 and A = 3 the product is 2.079442 and the result 8.
    vQMR_simd->multiplyScalarDouble (A, scalarLogDouble (s), out, n);
    ippsExp_64f (out, out, len (n));
}

void vQMR_vArctanSaturateDouble (const double* A, double x, double* out, uint32_t n)
{
    // The arctangent stays within pi/2 either way, so scaling it by x 2/pi bounds the output by x.
    // Dividing the input by the same k keeps the slope at 1 around zero, so small values pass
    // nearly unchanged. With x = 1, an input of 1 gives about 0.639.
    const double k = x * kTwoOverPi;
    assert (k != 0.0 && "vQMR_vArctanSaturateDouble: x = 0 leaves the division refused");
    ippsDivC_64f (A, k, out, len (n));
    ippsAtan_64f_A53 (out, out, len (n));
    vQMR_simd->multiplyScalarDouble (out, k, out, n);
}

double vQMR_vRmsDouble (const double* A, double* out, uint32_t n)
{
    // An empty input has no mean, so it is answered before the division by n.
    if (n == 0)
    {
        *out = std::numeric_limits<double>::quiet_NaN();
        return *out;
    }
    // out receives a single value, not n, and first holds the sum of squares. For {3, 4} that is
    // 25, the mean is 12.5 and the result about 3.5355.
    ippsDotProd_64f (A, A, len (n), out);
    *out = scalarSqrtDouble (*out / double (n));
    return *out;
}

void vQMR_vSincDouble (double* A, double* out, uint32_t n)
{
    // Both arrays are needed at once: out holds the sine while A holds its argument, which is the
    // divisor later.
    assert (A != out);
    vQMR_simd->multiplyScalarDouble (A, kPi, A, n);
    ippsSin_64f_A53 (A, out, len (n));
    // Setting numerator and denominator both to 1 makes the division below yield 1, the limit at
    // zero. This must run after the sine and before the division.
    for (uint32_t i = 0; i < n; ++i)
        if (A[i] == 0.0 || std::isnan (A[i]))
            out[i] = 1.0, A[i] = 1.0;
    // ippsDiv takes the divisor first, so this computes out / A. At an original A of 0.5 that is 1
    // / 1.570796, about 0.6366.
    ippsDiv_64f (A, out, out, len (n));
}

void vQMR_vButterworthHighpassMagnitudeDouble (double a, double b, double, const double* A, double* out, uint32_t n)
{
    // Builds the power as exp(2b ln(a / A)), so a / A must be positive. At A = a the ratio is 1,
    // the power is 1, and the result is 1 / sqrt(2), about 0.7071. For A = 2a and b = 2 the power
    // is 0.0625 and the result about 0.9701.
    vQMR_simd->scalarDivideDouble (a, A, out, n);
    ippsLn_64f (out, out, len (n));
    vQMR_simd->multiplyScalarDouble (out, b + b, out, n);
    ippsExp_64f (out, out, len (n));
    vQMR_simd->addScalarDouble (out, 1.0, out, n);
    ippsInvSqrt_64f_A53 (out, out, len (n));
}

void vQMR_vOneMinusFloat (const float* A, float* out, uint32_t n)
{
    // Negation is exact in floating point, so only the addition rounds and the result matches a
    // direct 1 - A.
    vQMR_simd->multiplyScalarFloat (A, -1.0f, out, n);
    vQMR_simd->addScalarFloat (out, 1.0f, out, n);
}

void vQMR_vOneMinusDouble (const double* A, double* out, uint32_t n)
{
    vQMR_simd->multiplyScalarDouble (A, -1.0, out, n);
    vQMR_simd->addScalarDouble (out, 1.0, out, n);
}

void vQMR_vMapRangeFloat (const float* A, vQMR_RangeFloat x, float* out, vQMR_RangeFloat y, uint32_t n)
{
    // The slope is worked out once, and the ends of x must differ because their distance is the
    // divisor. Mapping 0..10 to 100..200 gives slope 10, so 2.5 becomes 125. Inputs outside x are
    // not clamped and continue along the same line.
    const float slope = (y.second - y.first) / (x.second - x.first);
    vQMR_simd->addScalarFloat (A, -x.first, out, n);
    vQMR_simd->multiplyScalarFloat (out, slope, out, n);
    vQMR_simd->addScalarFloat (out, y.first, out, n);
}

void vQMR_vMapRangeDouble (const double* A, const vQMR_RangeDouble& x, double* out, const vQMR_RangeDouble& y,
                           uint32_t n)
{
    // Subtracting x[0] before scaling makes an input equal to x[0] land on y[0] for any finite
    // slope. Folding the offsets into one constant would round differently.
    const double slope = (y[1] - y[0]) / (x[1] - x[0]);
    vQMR_simd->addScalarDouble (A, -x[0], out, n);
    vQMR_simd->multiplyScalarDouble (out, slope, out, n);
    vQMR_simd->addScalarDouble (out, y[0], out, n);
}

void vQMR_vScaleOffsetDouble (const double* A, double a, double b, double* out, uint32_t n)
{
    // Multiplication and addition stay separate steps; fusing them would drop a rounding and could
    // change the last bit of results.
    vQMR_simd->multiplyScalarDouble (A, a, out, n);
    vQMR_simd->addScalarDouble (out, b, out, n);
}

void vQMR_vHannDouble (const double* A, double* out, uint32_t n)
{
    // A is a position within the window, counted in whole periods: 0 gives 0, 0.25 gives 0.5, and
    // 0.5 gives the peak of 1.
    vQMR_simd->multiplyScalarDouble (A, kTwoPi, out, n);
    ippsCos_64f_A53 (out, out, len (n));
    vQMR_simd->multiplyScalarDouble (out, -0.5, out, n);
    vQMR_simd->addScalarDouble (out, 0.5, out, n);
}

void vQMR_vMulOneMinusDouble (const double* A, const double* W, double* out, uint32_t n)
{
    // The fast path first stores 1 - W in out, which would destroy A before the multiplication if
    // both were the same array. That case uses the loop below, where each element is read in full
    // before it is overwritten.
    if (out != A)
    {
        ippsSubCRev_64f (W, 1.0, out, len (n));
        vQMR_simd->multiplyInPlaceDouble (A, out, n);
        return;
    }
    for (uint32_t i = 0; i < n; ++i)
        out[i] = (1.0 - W[i]) * A[i];
}

void vQMR_vFmodScalarDouble (const double* A, double x, double* out, uint32_t n)
{
    // The fraction keeps the sign of its input, so with x = 2 the value 7.5 goes 3.75, 0.75, 1.5,
    // and -7.5 gives -1.5. The scaling rounds, so results can differ slightly from std::fmod.
    vQMR_simd->multiplyScalarDouble (A, 1.0 / x, out, n);
    ippsFrac_64f (out, out, len (n));
    vQMR_simd->multiplyScalarDouble (out, x, out, n);
}

void vQMR_vTableInterpolateExtrapolatedFloat (const float* A, vQMR_RangeFloat x, vQMR_RangeFloat z, const float* table,
                                              uint32_t length, float* out, uint32_t n)
{
    // Folds both ranges into one line, position = A s1 + s2, so that the kernel needs just two
    // constants. For x = (-1, 1) and z = (0, 8), s1 and s2 are both 4, and A = 0.5 reads the table
    // at position 6. The ends of x must differ.
    const float s1 = (z.second - z.first) / (x.second - x.first);
    const float s2 = std::fma (-x.first, s1, z.first);
    vQMR_simd->tableLookupExtrapolatedFloat (A, s1, s2, table, length, out, n);
}

void vQMR_vTableInterpolateExtrapolatedDouble (const double* A, const vQMR_RangeDouble& x, const vQMR_RangeDouble& z,
                                               const double* table, uint32_t length, double* out, uint32_t n)
{
    const double s1 = (z[1] - z[0]) / (x[1] - x[0]);
    // The fused form computes z[0] - x[0] s1 with a single rounding.
    const double s2 = std::fma (-x[0], s1, z[0]);
    vQMR_simd->tableLookupExtrapolatedDouble (A, s1, s2, table, length, out, n);
}

void vQMR_vTableInterpolateClampedFloat (const float* A, vQMR_RangeFloat x, vQMR_RangeFloat z, const float* table,
                                         uint32_t length, float* out, uint32_t n)
{
    // The position is formed as in the extrapolating version; only the kernel's handling of
    // positions beyond the table differs.
    const float s1 = (z.second - z.first) / (x.second - x.first);
    const float s2 = std::fma (-x.first, s1, z.first);
    vQMR_simd->tableLookupClampedFloat (A, s1, s2, table, length, out, n);
}

void vQMR_vTableInterpolateClampedDouble (const double* A, const vQMR_RangeDouble& x, const vQMR_RangeDouble& z,
                                          const double* table, uint32_t length, double* out, uint32_t n)
{
    const double s1 = (z[1] - z[0]) / (x[1] - x[0]);
    const double s2 = std::fma (-x[0], s1, z[0]);
    vQMR_simd->tableLookupClampedDouble (A, s1, s2, table, length, out, n);
}

void vQMR_vPackedSpectrumMultiplyAccumulateFloat (const float* Are, const float* Aim, const float* Bre,
                                                  const float* Bim, float* Cre, float* Cim, uint32_t n)
{
    // Bin 0 is read and written outside the kernel, so an empty spectrum has to leave here.
    if (n == 0)
        return;
    // Bin 0 holds two independent real values, but the kernel treats it as one complex number. The
    // product of the imaginary parts and the old Cim[0] are saved now because the kernel
    // overwrites Cim[0].
    const float p = Aim[0] * Bim[0], c = Cim[0];
    vQMR_simd->splitComplexMultiplyAccumulateFloat (Are, Aim, Bre, Bim, Cre, Cim, n);
    // Adding p back cancels the kernel's subtraction in the real part, and the imaginary part is
    // rebuilt from its old value. With A = (2, 3), B = (5, 7) and C = 0, the kernel leaves (-11,
    // 29); the repair turns this into (10, 21), which is 2 x 5 and 3 x 7.
    Cre[0] = Cre[0] + p;
    Cim[0] = c + p;
}

void vQMR_vPackedSpectrumMultiplyAccumulateDouble (const double* Are, const double* Aim, const double* Bre,
                                                   const double* Bim, double* Cre, double* Cim, uint32_t n)
{
    if (n == 0)
        return;
    const double p = Aim[0] * Bim[0], c = Cim[0];
    vQMR_simd->splitComplexMultiplyAccumulateDouble (Are, Aim, Bre, Bim, Cre, Cim, n);
    Cre[0] = Cre[0] + p;
    Cim[0] = c + p;
}

void vQMR_vPackedSpectrumMultiplyAccumulate2Float (const float* Xre, const float* Xim, const float* Yre,
                                                   const float* Yim, const float* Sre, const float* Sim, float* C1re,
                                                   float* C1im, float* C2re, float* C2im, uint32_t n)
{
    if (n == 0)
        return;
    // S is shared by both products, so each accumulator needs its own saved product and old
    // imaginary value, all taken before the kernel runs.
    const float p1 = Xim[0] * Sim[0], p2 = Yim[0] * Sim[0], c1 = C1im[0], c2 = C2im[0];
    vQMR_simd->splitComplexMultiplyAccumulate2Float (Xre, Xim, Yre, Yim, Sre, Sim, C1re, C1im, C2re, C2im, n);
    C1re[0] = C1re[0] + p1;
    C1im[0] = c1 + p1;
    C2re[0] = C2re[0] + p2;
    C2im[0] = c2 + p2;
}

void vQMR_vPackedSpectrumMultiplyAccumulate2Double (const double* Xre, const double* Xim, const double* Yre,
                                                    const double* Yim, const double* Sre, const double* Sim,
                                                    double* C1re, double* C1im, double* C2re, double* C2im, uint32_t n)
{
    if (n == 0)
        return;
    const double p1 = Xim[0] * Sim[0], p2 = Yim[0] * Sim[0], c1 = C1im[0], c2 = C2im[0];
    vQMR_simd->splitComplexMultiplyAccumulate2Double (Xre, Xim, Yre, Yim, Sre, Sim, C1re, C1im, C2re, C2im, n);
    C1re[0] = C1re[0] + p1;
    C1im[0] = c1 + p1;
    C2re[0] = C2re[0] + p2;
    C2im[0] = c2 + p2;
}

// ---- plain loops and IPP-only functions ------------------------------------------

void vQMR_vRunningSumDouble (double* A, uint32_t n)
{
    // Each element needs the finished one before it, so the loop can't be reordered without
    // changing the rounding. {1, 2, 3} becomes {1, 3, 6}; with n of 0 or 1 nothing changes.
    for (uint32_t i = 1; i < n; ++i)
        A[i] = A[i - 1] + A[i];
}

void vQMR_vStridedCopyFloat (const float* src, uint32_t srcStride, float* dst, uint32_t dstStride, uint32_t n)
{
    stridedCopy (src, srcStride, dst, dstStride, n);
}

void vQMR_vStridedCopyDouble (const double* src, uint32_t srcStride, double* dst, uint32_t dstStride, uint32_t n)
{
    stridedCopy (src, srcStride, dst, dstStride, n);
}

void vQMR_vAddStridedDouble (const double* A, uint32_t aStride, const double* B, uint32_t bStride, double* out,
                             uint32_t outStride, uint32_t n)
{
    for (uint32_t j = 0; j < n; ++j)
        out[size_t (j) * outStride] = A[size_t (j) * aStride] + B[size_t (j) * bStride];
}

void vQMR_vSlidingSumFloat (const float* in, float* out, uint32_t n, uint32_t w)
{
    if (n == 0 || w == 0)
        return;
    // Only the first window is summed in full; each later one costs an addition and a subtraction,
    // whatever w is.
    ippsSum_32f (in, len (w), out, ippAlgHintFast);
    // For in = {1, 2, 3, 4} and w = 2 the outputs are 3, 5 and 7. Each result builds on the last,
    // so rounding errors carry forward and a NaN stays in the sums even after it has left the
    // window.
    for (uint32_t i = 1; i < n; ++i)
        out[i] = (in[i + w - 1] + out[i - 1]) - in[i - 1];
}

void vQMR_vGatherFloat (const float* table, const float* index, float* out, uint32_t n)
{
    gather (table, index, out, n);
}
void vQMR_vGatherDouble (const double* table, const double* index, double* out, uint32_t n)
{
    gather (table, index, out, n);
}
void vQMR_vMinScalarFloat (const float* A, float s, float* out, uint32_t n)
{
    minScalar (A, s, out, n);
}
void vQMR_vMinScalarDouble (const double* A, double s, double* out, uint32_t n)
{
    minScalar (A, s, out, n);
}
void vQMR_vMaxScalarFloat (const float* A, float t, float* out, uint32_t n)
{
    ippsThreshold_LT_32f (A, out, len (n), t);
}
void vQMR_vMaxScalarDouble (const double* A, double t, double* out, uint32_t n)
{
    ippsThreshold_LT_64f (A, out, len (n), t);
}

void vQMR_vClipFloat (const float* A, float low, float high, float* out, uint32_t n)
{
    // The arguments after the length are pairs of limit and replacement, which is why low and high
    // each appear twice.
    ippsThreshold_LTValGTVal_32f (A, out, len (n), low, low, high, high);
}

void vQMR_vClipDouble (const double* A, double low, double high, double* out, uint32_t n)
{
    ippsThreshold_LTValGTVal_64f (A, out, len (n), low, low, high, high);
}

void vQMR_vDivScalarFloat (const float* A, float s, float* out, uint32_t n)
{
    assert (s != 0.0f && "vQMR_vDivScalarFloat: division by zero is refused");
    ippsDivC_32f (A, s, out, len (n));
}

void vQMR_vDivScalarDouble (const double* A, double s, double* out, uint32_t n)
{
    assert (s != 0.0 && "vQMR_vDivScalarDouble: division by zero is refused");
    ippsDivC_64f (A, s, out, len (n));
}

void vQMR_vRampFloat (float start, float step, float* out, uint32_t n)
{
    ippsVectorSlope_32f (out, len (n), start, step);
}
void vQMR_vRampDouble (double start, double step, double* out, uint32_t n)
{
    ippsVectorSlope_64f (out, len (n), start, step);
}

void vQMR_vLinspaceDouble (double* out, const vQMR_RangeDouble& range, uint32_t n)
{
    // One value has no spacing, and n - 1 would be a zero divisor below.
    if (n == 1)
        out[0] = range[0];
    if (n < 2)
        return;
    // There are n - 1 steps between n values, so 0 to 1 with n = 5 steps by 0.25. The last value
    // is computed rather than assigned and equals range[1] up to rounding.
    ippsVectorSlope_64f (out, len (n), range[0], (range[1] - range[0]) / double (n - 1));
}
