#pragma once

// Signal processing in our IPP layer: the vector functions, real and
// complex FFTs (on FFTW3) and the biquad IIR filter the DSP code calls.
//
// Common rules, as in IPP:
// - a null pointer gives ippStsNullPtrErr and a length <= 0 gives
//   ippStsSizeErr; nothing is written then;
// - element-wise functions accept pDst == pSrc (in place); partial overlaps
//   are not supported;
// - negative statuses are errors (output untouched), positive ones warnings.

#include "platform/ipp/ippcore.h"

extern "C"
{
    enum
    {
        IPP_FFT_DIV_FWD_BY_N = 1,
        IPP_FFT_DIV_INV_BY_N = 2,
        IPP_FFT_DIV_BY_SQRTN = 4,
        IPP_FFT_NODIV_BY_ANY = 8
    };

    typedef struct IppsFFTSpec_R_32f IppsFFTSpec_R_32f;
    typedef struct IppsFFTSpec_R_64f IppsFFTSpec_R_64f;
    typedef struct IppsFFTSpec_C_64f IppsFFTSpec_C_64f;
    typedef struct IppsIIRState_32f IppsIIRState_32f;
    typedef struct IppsIIRState_64f IppsIIRState_64f;

    // ---- memory -------------------------------------------------------------

    Ipp8u* ippsMalloc_8u (int len);
    void ippsFree (void* ptr);

    // ---- element-wise maths -------------------------------------------------

    // ln: 0 gives -inf (ippStsLnZeroArg), negative values NaN (ippStsLnNegArg).
    IppStatus ippsLn_32f (const Ipp32f* pSrc, Ipp32f* pDst, int len);
    IppStatus ippsLn_64f (const Ipp64f* pSrc, Ipp64f* pDst, int len);
    // The same within 3.5 ulp (50 correct bits), cheaper.
    IppStatus ippsLn_64f_A50 (const Ipp64f* pSrc, Ipp64f* pDst, int len);
    IppStatus ippsExp_32f (const Ipp32f* pSrc, Ipp32f* pDst, int len);
    IppStatus ippsExp_64f (const Ipp64f* pSrc, Ipp64f* pDst, int len);
    // Negative values give NaN (ippStsSqrtNegArg).
    IppStatus ippsSqrt_32f (const Ipp32f* pSrc, Ipp32f* pDst, int len);
    IppStatus ippsSqrt_64f (const Ipp64f* pSrc, Ipp64f* pDst, int len);
    IppStatus ippsAbs_32f (const Ipp32f* pSrc, Ipp32f* pDst, int len);
    IppStatus ippsAbs_64f (const Ipp64f* pSrc, Ipp64f* pDst, int len);
    // pDst = pSrc1 ^ pSrc2 element by element.
    IppStatus ippsPow_64f (const Ipp64f* pSrc1, const Ipp64f* pSrc2, Ipp64f* pDst, int len);
    // v - trunc(v): keeps the sign of v.
    IppStatus ippsFrac_64f (const Ipp64f* pSrc, Ipp64f* pDst, int len);
    IppStatus ippsAtan_64f_A53 (const Ipp64f* pSrc, Ipp64f* pDst, int len);
    IppStatus ippsSin_64f_A53 (const Ipp64f* pSrc, Ipp64f* pDst, int len);
    IppStatus ippsCos_64f_A53 (const Ipp64f* pSrc, Ipp64f* pDst, int len);
    IppStatus ippsSinCos_64f_A53 (const Ipp64f* pSrc, Ipp64f* pDst1Sin, Ipp64f* pDst2Cos, int len);
    IppStatus ippsInvSqrt_64f_A53 (const Ipp64f* pSrc, Ipp64f* pDst, int len);

    // pDst = pSrc / val; val == 0 is refused (ippStsDivByZeroErr, pDst untouched).
    IppStatus ippsDivC_32f (const Ipp32f* pSrc, Ipp32f val, Ipp32f* pDst, int len);
    IppStatus ippsDivC_64f (const Ipp64f* pSrc, Ipp64f val, Ipp64f* pDst, int len);
    // Note the order: pDst = pSrc2 / pSrc1. A zero divisor gives the IEEE result
    // and the warning ippStsDivByZero.
    IppStatus ippsDiv_64f (const Ipp64f* pSrc1, const Ipp64f* pSrc2, Ipp64f* pDst, int len);
    // pDst = val - pSrc.
    IppStatus ippsSubCRev_64f (const Ipp64f* pSrc, Ipp64f val, Ipp64f* pDst, int len);

    // pDst = offset + slope * i, computed in double.
    IppStatus ippsVectorSlope_32f (Ipp32f* pDst, int len, Ipp64f offset, Ipp64f slope);
    IppStatus ippsVectorSlope_64f (Ipp64f* pDst, int len, Ipp64f offset, Ipp64f slope);

    // pDst = pSrc < level ? level : pSrc (a NaN passes through).
    IppStatus ippsThreshold_LT_32f (const Ipp32f* pSrc, Ipp32f* pDst, int len, Ipp32f level);
    IppStatus ippsThreshold_LT_64f (const Ipp64f* pSrc, Ipp64f* pDst, int len, Ipp64f level);
    // Below levelLT -> valueLT, above levelGT -> valueGT, else unchanged (a NaN
    // passes through). levelLT > levelGT is refused (ippStsThresholdErr).
    IppStatus ippsThreshold_LTValGTVal_32f (const Ipp32f* pSrc, Ipp32f* pDst, int len, Ipp32f levelLT, Ipp32f valueLT,
                                            Ipp32f levelGT, Ipp32f valueGT);
    IppStatus ippsThreshold_LTValGTVal_64f (const Ipp64f* pSrc, Ipp64f* pDst, int len, Ipp64f levelLT, Ipp64f valueLT,
                                            Ipp64f levelGT, Ipp64f valueGT);

    IppStatus ippsMaxEvery_64f (const Ipp64f* pSrc1, const Ipp64f* pSrc2, Ipp64f* pDst, Ipp32u len);
    IppStatus ippsMinEvery_64f (const Ipp64f* pSrc1, const Ipp64f* pSrc2, Ipp64f* pDst, Ipp32u len);
    // sqrt(re^2 + im^2).
    IppStatus ippsMagnitude_64f (const Ipp64f* pSrcRe, const Ipp64f* pSrcIm, Ipp64f* pDst, int len);

    IppStatus ippsConvert_64f32f (const Ipp64f* pSrc, Ipp32f* pDst, int len);
    IppStatus ippsConvert_32f64f (const Ipp32f* pSrc, Ipp64f* pDst, int len);
    // Interleaves re and im; a null pSrcRe or pSrcIm stands for zeros.
    IppStatus ippsRealToCplx_32f (const Ipp32f* pSrcRe, const Ipp32f* pSrcIm, Ipp32fc* pDst, int len);
    IppStatus ippsRealToCplx_64f (const Ipp64f* pSrcRe, const Ipp64f* pSrcIm, Ipp64fc* pDst, int len);
    IppStatus ippsFlip_32f_I (Ipp32f* pSrcDst, int len);
    IppStatus ippsFlip_64f_I (Ipp64f* pSrcDst, int len);

    // ---- reductions ---------------------------------------------------------

    IppStatus ippsDotProd_64f (const Ipp64f* pSrc1, const Ipp64f* pSrc2, int len, Ipp64f* pDp);
    // ippAlgHintFast sums in float, the other hints in double.
    IppStatus ippsSum_32f (const Ipp32f* pSrc, int len, Ipp32f* pSum, IppHintAlgorithm hint);
    IppStatus ippsMean_32f (const Ipp32f* pSrc, int len, Ipp32f* pMean, IppHintAlgorithm hint);
    IppStatus ippsMean_64f (const Ipp64f* pSrc, int len, Ipp64f* pMean);
    IppStatus ippsMin_32f (const Ipp32f* pSrc, int len, Ipp32f* pMin);
    IppStatus ippsMin_64f (const Ipp64f* pSrc, int len, Ipp64f* pMin);
    IppStatus ippsMax_32f (const Ipp32f* pSrc, int len, Ipp32f* pMax);
    IppStatus ippsMaxAbs_32f (const Ipp32f* pSrc, int len, Ipp32f* pMaxAbs);
    IppStatus ippsMaxAbs_64f (const Ipp64f* pSrc, int len, Ipp64f* pMaxAbs);

    // ---- FFT ----------------------------------------------------------------
    //
    // Length n = 2^order, order 0 ... 27. The caller allocates the FFT spec memory
    // (pSpecSize bytes) and the work buffer (pBufferSize bytes) with ippMalloc;
    // the init buffer size is always 0. Init gets the FFTW plans (made once per
    // kind and length, under a process-wide lock, with estimated planning so
    // results do not vary between runs) and is the only call that may allocate;
    // the transforms allocate nothing and take no lock. A spec is read-only after init, so one
    // spec may serve several threads, each with its own work buffer. A null work
    // buffer is refused. Any alignment of the data arrays is accepted.
    //
    // Real spectra use the Perm layout: [R0, R(n/2), R1, I1, R2, I2, ...].
    // Complex transforms work on split real and imaginary arrays.
    // Scaling follows the flag; IPP_FFT_NODIV_BY_ANY scales neither direction.
    // Source and destination may be the same arrays.

    IppStatus ippsFFTGetSize_R_32f (int order, int flag, IppHintAlgorithm hint, int* pSpecSize, int* pSpecBufferSize,
                                    int* pBufferSize);
    IppStatus ippsFFTGetSize_R_64f (int order, int flag, IppHintAlgorithm hint, int* pSpecSize, int* pSpecBufferSize,
                                    int* pBufferSize);
    IppStatus ippsFFTGetSize_C_64f (int order, int flag, IppHintAlgorithm hint, int* pSpecSize, int* pSpecBufferSize,
                                    int* pBufferSize);

    IppStatus ippsFFTInit_R_32f (IppsFFTSpec_R_32f** ppFFTSpec, int order, int flag, IppHintAlgorithm hint,
                                 Ipp8u* pSpec, Ipp8u* pSpecBuffer);
    IppStatus ippsFFTInit_R_64f (IppsFFTSpec_R_64f** ppFFTSpec, int order, int flag, IppHintAlgorithm hint,
                                 Ipp8u* pSpec, Ipp8u* pSpecBuffer);
    IppStatus ippsFFTInit_C_64f (IppsFFTSpec_C_64f** ppFFTSpec, int order, int flag, IppHintAlgorithm hint,
                                 Ipp8u* pSpec, Ipp8u* pSpecBuffer);

    IppStatus ippsFFTFwd_RToPerm_32f (const Ipp32f* pSrc, Ipp32f* pDst, const IppsFFTSpec_R_32f* pFFTSpec,
                                      Ipp8u* pBuffer);
    IppStatus ippsFFTFwd_RToPerm_64f (const Ipp64f* pSrc, Ipp64f* pDst, const IppsFFTSpec_R_64f* pFFTSpec,
                                      Ipp8u* pBuffer);
    IppStatus ippsFFTInv_PermToR_32f (const Ipp32f* pSrc, Ipp32f* pDst, const IppsFFTSpec_R_32f* pFFTSpec,
                                      Ipp8u* pBuffer);
    IppStatus ippsFFTInv_PermToR_64f (const Ipp64f* pSrc, Ipp64f* pDst, const IppsFFTSpec_R_64f* pFFTSpec,
                                      Ipp8u* pBuffer);

    IppStatus ippsFFTFwd_CToC_64f (const Ipp64f* pSrcRe, const Ipp64f* pSrcIm, Ipp64f* pDstRe, Ipp64f* pDstIm,
                                   const IppsFFTSpec_C_64f* pFFTSpec, Ipp8u* pBuffer);
    IppStatus ippsFFTInv_CToC_64f (const Ipp64f* pSrcRe, const Ipp64f* pSrcIm, Ipp64f* pDstRe, Ipp64f* pDstIm,
                                   const IppsFFTSpec_C_64f* pFFTSpec, Ipp8u* pBuffer);

    // ---- biquad IIR ---------------------------------------------------------
    //
    // Taps: 6 per section, b0, b1, b2, a0, a1, a2 (a0 != 0; the taps are divided
    // by a0 unless it is 1). Delay line: 2 values per section, the transposed
    // direct form II memory (s0, s1) in section order, so it can be handed to
    // and from any cascade that uses that form. Each section computes
    //   y = x*b0 + s0;  s0 = (x*b1 + s1) - y*a1;  s1 = x*b2 - y*a2
    // without fused multiply-add.
    //
    // The state works directly on the delay-line array given to init (it is not
    // copied): filtering updates that array, and Get/SetDlyLine copy from and
    // to it. The array must stay alive while the state is used; re-initialise
    // after replacing it. A null delay line at init uses zeroed storage inside
    // the state buffer. Init allocates nothing (all in pBuf), so it may run on
    // the audio thread.

    IppStatus ippsIIRGetStateSize_BiQuad_32f (int numBq, int* pBufferSize);
    IppStatus ippsIIRGetStateSize_BiQuad_64f (int numBq, int* pBufferSize);
    IppStatus ippsIIRInit_BiQuad_32f (IppsIIRState_32f** ppState, const Ipp32f* pTaps, int numBq,
                                      const Ipp32f* pDlyLine, Ipp8u* pBuf);
    IppStatus ippsIIRInit_BiQuad_64f (IppsIIRState_64f** ppState, const Ipp64f* pTaps, int numBq,
                                      const Ipp64f* pDlyLine, Ipp8u* pBuf);
    IppStatus ippsIIR_32f_I (Ipp32f* pSrcDst, int len, IppsIIRState_32f* pState);
    IppStatus ippsIIR_64f_I (Ipp64f* pSrcDst, int len, IppsIIRState_64f* pState);
    IppStatus ippsIIRGetDlyLine_32f (const IppsIIRState_32f* pState, Ipp32f* pDlyLine);
    IppStatus ippsIIRGetDlyLine_64f (const IppsIIRState_64f* pState, Ipp64f* pDlyLine);
    // A null pDlyLine zeroes the delay line.
    IppStatus ippsIIRSetDlyLine_32f (IppsIIRState_32f* pState, const Ipp32f* pDlyLine);
    IppStatus ippsIIRSetDlyLine_64f (IppsIIRState_64f* pState, const Ipp64f* pDlyLine);
}
