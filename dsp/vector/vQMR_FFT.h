#pragma once

#include "dsp/vector/QMRArray.h"
#include "platform/ipp/ipps.h"

#include <cstdint>
#include <memory>

namespace vQMR_FFT
{

// Set-up of an FFT of a fixed power-of-two length through the IPP layer.
// Construction allocates everything (and throws std::bad_alloc when an
// allocation or the set-up fails); the transforms allocate nothing.
template <typename T>
class FFTDataBase
{
public:
    // Throws std::runtime_error "vQMR_FFT: FFT length is not a power of two"
    // for a length that is not a power of two, 0 included.
    explicit FFTDataBase (uint32_t n);
    FFTDataBase (const FFTDataBase&) = delete;
    FFTDataBase& operator= (const FFTDataBase&) = delete;
    virtual ~FFTDataBase();

    virtual IppStatus getSize (int order, int flag, IppHintAlgorithm hint, int* specSize, int* initSize,
                               int* workSize) = 0;
    virtual IppStatus init (int order, int flag, IppHintAlgorithm hint, Ipp8u* specMemory, Ipp8u* initBuffer) = 0;

    Ipp8u* workBuffer = nullptr;
    int32_t order = 0; // log2 of the length, for information
    int32_t workBufferSize = 0;
    int32_t size = 0; // the length n

protected:
    // The common set-up steps: sizes, spec memory, work buffer, init.
    void setUp();

    Ipp8u* mSpecMemory = nullptr;
};

template <int Kind, typename T>
class FFTData;

template <typename T>
struct RealSpec;
template <>
struct RealSpec<float>
{
    using Type = IppsFFTSpec_R_32f;
};
template <>
struct RealSpec<double>
{
    using Type = IppsFFTSpec_R_64f;
};

// Real FFT, its spectrum split into re and im (im[0] the Nyquist bin, as in
// the Perm layout), with its two zeroed work arrays of n values: A, for the
// packed input of the inverse, and B, for the packed output of the forward
// transform. The transforms go through the layer's split entries, which
// give the same values in one pass, and leave A and B as they are.
template <typename T>
class FFTData<0, T> final : public FFTDataBase<T>
{
public:
    explicit FFTData (uint32_t n);
    ~FFTData() override;

    IppStatus getSize (int order, int flag, IppHintAlgorithm hint, int* specSize, int* initSize,
                       int* workSize) override;
    IppStatus init (int order, int flag, IppHintAlgorithm hint, Ipp8u* specMemory, Ipp8u* initBuffer) override;

    typename RealSpec<T>::Type* spec = nullptr;
    QMRArray<T> workA;
    QMRArray<T> workB;
};

// Complex FFT of doubles on split arrays.
template <>
class FFTData<1, double> final : public FFTDataBase<double>
{
public:
    explicit FFTData (uint32_t n);
    ~FFTData() override;

    IppStatus getSize (int order, int flag, IppHintAlgorithm hint, int* specSize, int* initSize,
                       int* workSize) override;
    IppStatus init (int order, int flag, IppHintAlgorithm hint, Ipp8u* specMemory, Ipp8u* initBuffer) override;

    IppsFFTSpec_C_64f* spec = nullptr;
};

extern template class FFTDataBase<float>;
extern template class FFTDataBase<double>;
extern template class FFTData<0, float>;
extern template class FFTData<0, double>;

// Unscaled forward real transform: in (n samples) to the split Perm
// spectrum re, im (n/2 values each: re[0] DC, im[0] Nyquist), through work
// array B.
void forwardRealFloat (const std::unique_ptr<FFTData<0, float>>& fft, const float* in, float* re, float* im);
void forwardRealDouble (const std::unique_ptr<FFTData<0, double>>& fft, const double* in, double* re, double* im);

// Inverse real transform of the split Perm spectrum re, im (n/2 values each,
// only read) into out (n values), scaled by 1/n; uses work array A.
void inverseRealFloat (const std::unique_ptr<FFTData<0, float>>& fft, const float* re, const float* im, float* out);
void inverseRealDouble (const std::unique_ptr<FFTData<0, double>>& fft, const double* re, const double* im,
                        double* out);

// inverseReal without the 1/n: n times the inverse, for spectra that carry
// the scale already.
void inverseRealUnscaledFloat (const std::unique_ptr<FFTData<0, float>>& fft, const float* re, const float* im,
                               float* out);
void inverseRealUnscaledDouble (const std::unique_ptr<FFTData<0, double>>& fft, const double* re, const double* im,
                                double* out);

// forwardRealFloat and inverseRealUnscaledFloat of two signals at once, in
// one complex transform: the same spectra and outputs within rounding.
void forwardRealPairFloat (const std::unique_ptr<FFTData<0, float>>& fft, const float* in0, const float* in1,
                           float* re0, float* im0, float* re1, float* im1);
void inverseRealUnscaledPairFloat (const std::unique_ptr<FFTData<0, float>>& fft, const float* re0, const float* im0,
                                   const float* re1, const float* im1, float* out0, float* out1);

// Unscaled forward and 1/n-scaled inverse complex transforms on split arrays
// of n values.
void forwardComplexDouble (const std::unique_ptr<FFTData<1, double>>& fft, const double* srcRe, const double* srcIm,
                           double* dstRe, double* dstIm);
void inverseComplexDouble (const std::unique_ptr<FFTData<1, double>>& fft, const double* srcRe, const double* srcIm,
                           double* dstRe, double* dstIm);

} // namespace vQMR_FFT
