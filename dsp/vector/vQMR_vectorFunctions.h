#pragma once

#include <cstdint>
#include <utility>

// Free vector functions over the process-wide kernel object and the IPP
// layer. Outputs may be the same array as an input unless a function says
// otherwise. Float ranges are (first, second) pairs by value, double ranges
// two-element arrays by reference.

using vQMR_RangeFloat = std::pair<float, float>;
using vQMR_RangeDouble = double[2];

// ---- forwarders to one kernel ------------------------------------------------

void vQMR_vAddScalarFloat (const float* A, float s, float* out, uint32_t n);
void vQMR_vAddScalarDouble (const double* A, double s, double* out, uint32_t n);
void vQMR_vMulScalarFloat (const float* A, float s, float* out, uint32_t n);
void vQMR_vMulScalarDouble (const double* A, double s, double* out, uint32_t n);
// C = A s + B
void vQMR_vScalarMulAddDouble (const double* A, double s, const double* B, double* C, uint32_t n);
void vQMR_vWeightedSumFloat (const float* A, float s1, const float* B, float s2, float* out, uint32_t n);
void vQMR_vWeightedSumDouble (const double* A, double s1, const double* B, double s2, double* out, uint32_t n);
// out = A s + B (1 - s)
void vQMR_vCrossfadeScalarFloat (const float* A, const float* B, float s, float* out, uint32_t n);
void vQMR_vCrossfadeScalarDouble (const double* A, const double* B, double s, double* out, uint32_t n);
void vQMR_vFillFloat (float* out, float value, uint32_t n);
void vQMR_vFillDouble (double* out, double value, uint32_t n);
void vQMR_vTriangleWaveDouble (const double* A, double a, double b, double* out, uint32_t n);
void vQMR_vThresholdSignedDouble (const double* A, double t, double c, double* out, uint32_t n);
void vQMR_vMinimumMagnitudeDouble (const double* A, double s, double* out, uint32_t n);
// out = s / A
void vQMR_vScalarDivideDouble (double s, const double* A, double* out, uint32_t n);
// y[k] = sum_j x[k + j] h[j hStride]; strides +1 and -1 through the kernel,
// others through a plain loop; xStride and yStride are not consulted.
void vQMR_vConvolveFloat (const float* x, int32_t xStride, const float* h, int32_t hStride, float* y, int32_t yStride,
                          uint32_t outCount, uint32_t taps);
void vQMR_vConvolveDouble (const double* x, int32_t xStride, const double* h, int32_t hStride, double* y,
                           int32_t yStride, uint32_t outCount, uint32_t taps);

// ---- compound functions --------------------------------------------------------

// 20 log10 A as ln A times a stored constant.
void vQMR_vAmpToDbFloat (const float* A, float* out, uint32_t n);
void vQMR_vAmpToDbDouble (const double* A, double* out, uint32_t n);
void vQMR_vDbToAmpFloat (const float* A, float* out, uint32_t n);
void vQMR_vDbToAmpDouble (const double* A, double* out, uint32_t n);
// A ^ s as exp(s ln A)
void vQMR_vRaiseToScalarFloat (const float* A, float s, float* out, uint32_t n);
void vQMR_vRaiseToScalarDouble (const double* A, double s, double* out, uint32_t n);
// s ^ A
void vQMR_vScalarToPowerDouble (double s, const double* A, double* out, uint32_t n);
// k atan(A / k), k = x 2/pi
void vQMR_vArctanSaturateDouble (const double* A, double x, double* out, uint32_t n);
// sqrt(sum A^2 / n) into *out and returned; n = 0 gives NaN.
double vQMR_vRmsDouble (const double* A, double* out, uint32_t n);
// sin(pi A) / (pi A), 1 where pi A is 0 or NaN. A is scratch: afterwards it
// holds pi A (1 where that was 0 or NaN). out must not be A.
void vQMR_vSincDouble (double* A, double* out, uint32_t n);
// 1 / sqrt(1 + (a / A)^(2b)); the third argument is not read.
void vQMR_vButterworthHighpassMagnitudeDouble (double a, double b, double unused, const double* A, double* out,
                                               uint32_t n);
void vQMR_vOneMinusFloat (const float* A, float* out, uint32_t n);
void vQMR_vOneMinusDouble (const double* A, double* out, uint32_t n);
// (A - x0) ((y1 - y0) / (x1 - x0)) + y0
void vQMR_vMapRangeFloat (const float* A, vQMR_RangeFloat x, float* out, vQMR_RangeFloat y, uint32_t n);
void vQMR_vMapRangeDouble (const double* A, const vQMR_RangeDouble& x, double* out, const vQMR_RangeDouble& y,
                           uint32_t n);
// A a + b with two roundings
void vQMR_vScaleOffsetDouble (const double* A, double a, double b, double* out, uint32_t n);
// 0.5 - 0.5 cos(2 pi A)
void vQMR_vHannDouble (const double* A, double* out, uint32_t n);
// (1 - W) A
void vQMR_vMulOneMinusDouble (const double* A, const double* W, double* out, uint32_t n);
// x frac(A / x): a remainder with the sign of A
void vQMR_vFmodScalarDouble (const double* A, double x, double* out, uint32_t n);
// The table interpolated at z0 + (A - x0)(z1 - z0)/(x1 - x0), extrapolated
// beyond its ends or clamped at them.
void vQMR_vTableInterpolateExtrapolatedFloat (const float* A, vQMR_RangeFloat x, vQMR_RangeFloat z, const float* table,
                                              uint32_t length, float* out, uint32_t n);
void vQMR_vTableInterpolateExtrapolatedDouble (const double* A, const vQMR_RangeDouble& x, const vQMR_RangeDouble& z,
                                               const double* table, uint32_t length, double* out, uint32_t n);
void vQMR_vTableInterpolateClampedFloat (const float* A, vQMR_RangeFloat x, vQMR_RangeFloat z, const float* table,
                                         uint32_t length, float* out, uint32_t n);
void vQMR_vTableInterpolateClampedDouble (const double* A, const vQMR_RangeDouble& x, const vQMR_RangeDouble& z,
                                          const double* table, uint32_t length, double* out, uint32_t n);
// C += A B on packed real-FFT spectra (bin 0: DC in re, Nyquist in im).
void vQMR_vPackedSpectrumMultiplyAccumulateFloat (const float* Are, const float* Aim, const float* Bre,
                                                  const float* Bim, float* Cre, float* Cim, uint32_t n);
void vQMR_vPackedSpectrumMultiplyAccumulateDouble (const double* Are, const double* Aim, const double* Bre,
                                                   const double* Bim, double* Cre, double* Cim, uint32_t n);
// C1 += X S and C2 += Y S, packed layout.
void vQMR_vPackedSpectrumMultiplyAccumulate2Float (const float* Xre, const float* Xim, const float* Yre,
                                                   const float* Yim, const float* Sre, const float* Sim, float* C1re,
                                                   float* C1im, float* C2re, float* C2im, uint32_t n);
void vQMR_vPackedSpectrumMultiplyAccumulate2Double (const double* Xre, const double* Xim, const double* Yre,
                                                    const double* Yim, const double* Sre, const double* Sim,
                                                    double* C1re, double* C1im, double* C2re, double* C2im, uint32_t n);

// ---- plain loops and IPP-only functions ------------------------------------------

// A[i] = A[i - 1] + A[i], in order.
void vQMR_vRunningSumDouble (double* A, uint32_t n);
void vQMR_vStridedCopyFloat (const float* src, uint32_t srcStride, float* dst, uint32_t dstStride, uint32_t n);
void vQMR_vStridedCopyDouble (const double* src, uint32_t srcStride, double* dst, uint32_t dstStride, uint32_t n);
void vQMR_vAddStridedDouble (const double* A, uint32_t aStride, const double* B, uint32_t bStride, double* out,
                             uint32_t outStride, uint32_t n);
// out[0] = sum in[0 .. w-1], then out[i] = (in[i + w - 1] + out[i - 1]) - in[i - 1];
// in holds n + w - 1 values. n = 0 or w = 0 writes nothing.
void vQMR_vSlidingSumFloat (const float* in, float* out, uint32_t n, uint32_t w);
// out = table[trunc(index)], no range check.
void vQMR_vGatherFloat (const float* table, const float* index, float* out, uint32_t n);
void vQMR_vGatherDouble (const double* table, const double* index, double* out, uint32_t n);
// A < s ? A : s (NaN gives s)
void vQMR_vMinScalarFloat (const float* A, float s, float* out, uint32_t n);
void vQMR_vMinScalarDouble (const double* A, double s, double* out, uint32_t n);
// A < t ? t : A (NaN passes through)
void vQMR_vMaxScalarFloat (const float* A, float t, float* out, uint32_t n);
void vQMR_vMaxScalarDouble (const double* A, double t, double* out, uint32_t n);
// Below low -> low, above high -> high, NaN passes; low > high is refused
// (out untouched).
void vQMR_vClipFloat (const float* A, float low, float high, float* out, uint32_t n);
void vQMR_vClipDouble (const double* A, double low, double high, double* out, uint32_t n);
// A / s; s = 0 is refused (out untouched; asserts in debug builds).
void vQMR_vDivScalarFloat (const float* A, float s, float* out, uint32_t n);
void vQMR_vDivScalarDouble (const double* A, double s, double* out, uint32_t n);
// start + i step
void vQMR_vRampFloat (float start, float step, float* out, uint32_t n);
void vQMR_vRampDouble (double start, double step, double* out, uint32_t n);
// n values from range[0] to range[1] inclusive; n = 1 gives range[0].
void vQMR_vLinspaceDouble (double* out, const vQMR_RangeDouble& range, uint32_t n);
