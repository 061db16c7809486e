#pragma once

// Our own entries beside the IPP FFT layer, for callers that keep spectra
// split: the transforms of ippsFFTFwd_RToPerm and ippsFFTInv_PermToR (the
// same plans, the same values to the bit) with the spectrum as re[0, n/2)
// and im[0, n/2), im[0] holding the Nyquist bin as Perm does, read and
// written without an interleaved copy between. The pair entries transform
// two real signals at once, as one complex one: the same spectra within
// single-precision rounding, not to the bit. Status rules as in ipps.h.
// Any thread, as the transforms themselves.

#include "platform/ipp/ipps.h"

extern "C"
{
    IppStatus qmrFFTFwd_RToSplit_32f (const Ipp32f* pSrc, Ipp32f* pRe, Ipp32f* pIm, const IppsFFTSpec_R_32f* pFFTSpec,
                                      Ipp8u* pBuffer);
    IppStatus qmrFFTFwd_RToSplit_64f (const Ipp64f* pSrc, Ipp64f* pRe, Ipp64f* pIm, const IppsFFTSpec_R_64f* pFFTSpec,
                                      Ipp8u* pBuffer);
    IppStatus qmrFFTInv_SplitToR_32f (const Ipp32f* pRe, const Ipp32f* pIm, Ipp32f* pDst,
                                      const IppsFFTSpec_R_32f* pFFTSpec, Ipp8u* pBuffer);
    IppStatus qmrFFTFwd_RToSplitPair_32f (const Ipp32f* pSrc0, const Ipp32f* pSrc1, Ipp32f* pRe0, Ipp32f* pIm0,
                                          Ipp32f* pRe1, Ipp32f* pIm1, const IppsFFTSpec_R_32f* pFFTSpec,
                                          Ipp8u* pBuffer);
    IppStatus qmrFFTInv_SplitToRPair_32f (const Ipp32f* pRe0, const Ipp32f* pIm0, const Ipp32f* pRe1,
                                          const Ipp32f* pIm1, Ipp32f* pDst0, Ipp32f* pDst1,
                                          const IppsFFTSpec_R_32f* pFFTSpec, Ipp8u* pBuffer);
    IppStatus qmrFFTInv_SplitToR_64f (const Ipp64f* pRe, const Ipp64f* pIm, Ipp64f* pDst,
                                      const IppsFFTSpec_R_64f* pFFTSpec, Ipp8u* pBuffer);
}
