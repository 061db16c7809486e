#pragma once

// Our own entries beside the IPP FFT layer, for callers that keep spectra
// split: the transforms of ippsFFTFwd_RToPerm and ippsFFTInv_PermToR (the
// same plans, the same values to the bit) with the spectrum as re[0, n/2)
// and im[0, n/2), im[0] holding the Nyquist bin as Perm does, read and
// written without an interleaved copy between. Status rules as in ipps.h.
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
    IppStatus qmrFFTInv_SplitToR_64f (const Ipp64f* pRe, const Ipp64f* pIm, Ipp64f* pDst,
                                      const IppsFFTSpec_R_64f* pFFTSpec, Ipp8u* pBuffer);
}
