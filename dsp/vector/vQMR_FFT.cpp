/*
 * Sets up power-of-two FFTs through the IPP layer and runs them on split real and imaginary
 * arrays. Constructing an FFTData checks the length, asks the layer for its buffer sizes,
 * allocates and initialises; the free functions then pass the resulting spec and work buffer to
 * the transforms. The layer is told not to scale, so the scaled inverses multiply by 1/n
 * themselves through vQMR_simd, which has to be set before they are called. All transforms on one
 * object share its work buffer, so they must not run at the same time.
 */
#include "dsp/vector/vQMR_FFT.h"

#include "dsp/vector/vQMR_simd.h"
#include "platform/ipp/QMRFFTSplit.h"

#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>
#include <type_traits>

namespace vQMR_FFT
{

namespace
{
// No division in either direction: a forward transform followed by an unscaled inverse gives n
// times the input.
constexpr int kFlag = IPP_FFT_NODIV_BY_ANY;
constexpr IppHintAlgorithm kHint = ippAlgHintAccurate;

uint32_t nextPowerOfTwo (uint32_t n)
{
    // Subtracting 1 first lets a power of two map to itself. The shifts then copy the highest set
    // bit into all lower ones: 6 gives 5, then 7, then 8, while 8 gives 7 and again 8.
    uint32_t v = n - 1;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return v + 1;
}
} // namespace

template <typename T>
FFTDataBase<T>::FFTDataBase (uint32_t n)
{
    // Zero needs its own test: in nextPowerOfTwo it wraps to all ones and back to 0, which would
    // pass as equal to n.
    if (n == 0 || nextPowerOfTwo (n) != n)
        throw std::runtime_error ("vQMR_FFT: FFT length is not a power of two");
    order = int32_t (std::log2 (double (n)));
    size = int32_t (n);
}

template <typename T>
FFTDataBase<T>::~FFTDataBase()
{
    ippFree (mSpecMemory);
    // workBufferSize is set only once the buffer has been allocated, so it also tells whether
    // there is one to free.
    if (workBufferSize > 0)
        ippFree (workBuffer);
}

template <typename T>
void FFTDataBase<T>::setUp()
{
    int setUpOrder = 0;
    // Counts the halvings down to 1, so a size of 8 gives order 3 and a size of 1 gives order 0.
    for (int32_t s = size; s > 1; s /= 2)
        ++setUpOrder;
    int specSize = 0, initSize = 0, workSize = 0;
    if (getSize (setUpOrder, kFlag, kHint, &specSize, &initSize, &workSize) < 0)
        throw std::bad_alloc();
    mSpecMemory = static_cast<Ipp8u*> (ippMalloc (specSize));
    // Throwing from here on loses no member buffer: the base part is already constructed when a
    // derived constructor calls setUp, so its destructor runs and frees them.
    if (mSpecMemory == nullptr)
        throw std::bad_alloc();
    Ipp8u* initBuffer = nullptr;
    // The layer may need no init buffer; the pointer then stays null and is passed on as such.
    if (initSize > 0 && (initBuffer = static_cast<Ipp8u*> (ippMalloc (initSize))) == nullptr)
        throw std::bad_alloc();
    if (workSize > 0)
    {
        workBuffer = static_cast<Ipp8u*> (ippMalloc (workSize));
        if (workBuffer == nullptr)
        {
            ippFree (initBuffer);
            throw std::bad_alloc();
        }
        // Written here, so that the first transform in a block takes no page faults.
        std::memset (workBuffer, 0, static_cast<size_t> (workSize));
        workBufferSize = workSize;
    }
    const IppStatus status = init (setUpOrder, kFlag, kHint, mSpecMemory, initBuffer);
    // The init buffer is needed only during init. Freeing it before the status is looked at covers
    // the failing path as well.
    ippFree (initBuffer);
    if (status < 0)
        throw std::bad_alloc();
}

template <typename T>
FFTData<0, T>::FFTData (uint32_t n) : FFTDataBase<T> (n)
{
    // Called here and not in the base constructor, because setUp uses the virtual getSize and
    // init, which are still pure while the base is being constructed.
    this->setUp();
    workB = QMRArray<T> (n);
    workA = QMRArray<T> (n);
}

template <typename T>
FFTData<0, T>::~FFTData() = default;

template <typename T>
IppStatus FFTData<0, T>::getSize (int o, int flag, IppHintAlgorithm hint, int* s, int* i, int* w)
{
    if constexpr (std::is_same_v<T, float>)
        return ippsFFTGetSize_R_32f (o, flag, hint, s, i, w);
    else
        return ippsFFTGetSize_R_64f (o, flag, hint, s, i, w);
}

template <typename T>
IppStatus FFTData<0, T>::init (int o, int flag, IppHintAlgorithm hint, Ipp8u* mem, Ipp8u* buf)
{
    // The branch has to be chosen at compile time: spec has a different type for each T, so the
    // other call would not compile.
    if constexpr (std::is_same_v<T, float>)
        return ippsFFTInit_R_32f (&spec, o, flag, hint, mem, buf);
    else
        return ippsFFTInit_R_64f (&spec, o, flag, hint, mem, buf);
}

FFTData<1, double>::FFTData (uint32_t n) : FFTDataBase<double> (n)
{
    setUp();
}

FFTData<1, double>::~FFTData() = default;

IppStatus FFTData<1, double>::getSize (int o, int flag, IppHintAlgorithm hint, int* s, int* i, int* w)
{
    return ippsFFTGetSize_C_64f (o, flag, hint, s, i, w);
}

IppStatus FFTData<1, double>::init (int o, int flag, IppHintAlgorithm hint, Ipp8u* mem, Ipp8u* buf)
{
    return ippsFFTInit_C_64f (&spec, o, flag, hint, mem, buf);
}

// The template bodies are visible only in this unit, and the header declares these instantiations
// extern. Another element type needs a line in both places. FFTData<1, double> is a full
// specialisation and needs none.
template class FFTDataBase<float>;
template class FFTDataBase<double>;
template class FFTData<0, float>;
template class FFTData<0, double>;

void forwardRealFloat (const std::unique_ptr<FFTData<0, float>>& fft, const float* in, float* re, float* im)
{
    qmrFFTFwd_RToSplit_32f (in, re, im, fft->spec, fft->workBuffer);
}

void forwardRealDouble (const std::unique_ptr<FFTData<0, double>>& fft, const double* in, double* re, double* im)
{
    qmrFFTFwd_RToSplit_64f (in, re, im, fft->spec, fft->workBuffer);
}

void inverseRealUnscaledFloat (const std::unique_ptr<FFTData<0, float>>& fft, const float* re, const float* im,
                               float* out)
{
    qmrFFTInv_SplitToR_32f (re, im, out, fft->spec, fft->workBuffer);
}

void inverseRealUnscaledDouble (const std::unique_ptr<FFTData<0, double>>& fft, const double* re, const double* im,
                                double* out)
{
    qmrFFTInv_SplitToR_64f (re, im, out, fft->spec, fft->workBuffer);
}

void forwardRealPairFloat (const std::unique_ptr<FFTData<0, float>>& fft, const float* in0, const float* in1,
                           float* re0, float* im0, float* re1, float* im1)
{
    qmrFFTFwd_RToSplitPair_32f (in0, in1, re0, im0, re1, im1, fft->spec, fft->workBuffer);
}

void inverseRealUnscaledPairFloat (const std::unique_ptr<FFTData<0, float>>& fft, const float* re0, const float* im0,
                                   const float* re1, const float* im1, float* out0, float* out1)
{
    qmrFFTInv_SplitToRPair_32f (re0, im0, re1, im1, out0, out1, fft->spec, fft->workBuffer);
}

void inverseRealFloat (const std::unique_ptr<FFTData<0, float>>& fft, const float* re, const float* im, float* out)
{
    const uint32_t n = uint32_t (fft->size);
    inverseRealUnscaledFloat (fft, re, im, out);
    // Scales in place, after the transform has filled out. For n = 8 the factor is 0.125.
    vQMR_simd->multiplyScalarFloat (out, 1.0f / float (n), out, n);
}

void inverseRealDouble (const std::unique_ptr<FFTData<0, double>>& fft, const double* re, const double* im, double* out)
{
    const uint32_t n = uint32_t (fft->size);
    inverseRealUnscaledDouble (fft, re, im, out);
    vQMR_simd->multiplyScalarDouble (out, 1.0 / double (n), out, n);
}

void forwardComplexDouble (const std::unique_ptr<FFTData<1, double>>& fft, const double* srcRe, const double* srcIm,
                           double* dstRe, double* dstIm)
{
    ippsFFTFwd_CToC_64f (srcRe, srcIm, dstRe, dstIm, fft->spec, fft->workBuffer);
}

void inverseComplexDouble (const std::unique_ptr<FFTData<1, double>>& fft, const double* srcRe, const double* srcIm,
                           double* dstRe, double* dstIm)
{
    const uint32_t n = uint32_t (fft->size);
    ippsFFTInv_CToC_64f (srcRe, srcIm, dstRe, dstIm, fft->spec, fft->workBuffer);
    // Both halves take the same factor; scaling only one would change the phase of the values, not
    // just their size.
    const double s = 1.0 / double (n);
    vQMR_simd->multiplyScalarDouble (dstRe, s, dstRe, n);
    vQMR_simd->multiplyScalarDouble (dstIm, s, dstIm, n);
}

} // namespace vQMR_FFT
