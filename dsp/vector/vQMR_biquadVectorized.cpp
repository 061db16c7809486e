#include "dsp/vector/vQMR_biquadVectorized.h"

#include <emmintrin.h>

#include <algorithm>
#include <new>

namespace vQMR_biquad
{

namespace
{
IppStatus stateSize (float*, int sections, int* size)
{
    return ippsIIRGetStateSize_BiQuad_32f (sections, size);
}
IppStatus stateSize (double*, int sections, int* size)
{
    return ippsIIRGetStateSize_BiQuad_64f (sections, size);
}
IppStatus initState (IppsIIRState_32f** s, const float* taps, int sections, const float* dly, Ipp8u* buf)
{
    return ippsIIRInit_BiQuad_32f (s, taps, sections, dly, buf);
}
IppStatus initState (IppsIIRState_64f** s, const double* taps, int sections, const double* dly, Ipp8u* buf)
{
    return ippsIIRInit_BiQuad_64f (s, taps, sections, dly, buf);
}
IppStatus filter (float* data, int n, IppsIIRState_32f* s)
{
    return ippsIIR_32f_I (data, n, s);
}
IppStatus filter (double* data, int n, IppsIIRState_64f* s)
{
    return ippsIIR_64f_I (data, n, s);
}
IppStatus getDelayLine (const IppsIIRState_32f* s, float* dst)
{
    return ippsIIRGetDlyLine_32f (s, dst);
}
IppStatus getDelayLine (const IppsIIRState_64f* s, double* dst)
{
    return ippsIIRGetDlyLine_64f (s, dst);
}
IppStatus setDelayLine (IppsIIRState_32f* s, const float* src)
{
    return ippsIIRSetDlyLine_32f (s, src);
}
IppStatus setDelayLine (IppsIIRState_64f* s, const double* src)
{
    return ippsIIRSetDlyLine_64f (s, src);
}

// Sections of two cascades (6 coefficients and 2 state values each) over
// two arrays, lane 0 the first: the IPP filter's recurrence, unfused.
template <uint32_t fixedSections>
void filterPair (const double* ca, double* sa, double* da, const double* cb, double* sb, double* db, uint32_t sections,
                 uint32_t n) noexcept
{
    constexpr uint32_t maxSections = Vectorized<double>::maxPairSections;
    const uint32_t count = fixedSections > 0 ? fixedSections : sections;
    __m128d c0[maxSections], c1[maxSections], c2[maxSections], c3[maxSections], c4[maxSections];
    __m128d z0[maxSections], z1[maxSections];
    for (uint32_t k = 0; k < count; ++k)
    {
        const double* a = ca + 6 * k;
        const double* b = cb + 6 * k;
        c0[k] = _mm_set_pd (b[0], a[0]);
        c1[k] = _mm_set_pd (b[1], a[1]);
        c2[k] = _mm_set_pd (b[2], a[2]);
        c3[k] = _mm_set_pd (b[4], a[4]);
        c4[k] = _mm_set_pd (b[5], a[5]);
        z0[k] = _mm_set_pd (sb[2 * k], sa[2 * k]);
        z1[k] = _mm_set_pd (sb[2 * k + 1], sa[2 * k + 1]);
    }
    for (uint32_t i = 0; i < n; ++i)
    {
        __m128d x = _mm_set_pd (db[i], da[i]);
        for (uint32_t k = 0; k < count; ++k)
        {
            const __m128d y = _mm_add_pd (_mm_mul_pd (x, c0[k]), z0[k]);
            z0[k] = _mm_sub_pd (_mm_add_pd (_mm_mul_pd (x, c1[k]), z1[k]), _mm_mul_pd (y, c3[k]));
            z1[k] = _mm_sub_pd (_mm_mul_pd (x, c2[k]), _mm_mul_pd (y, c4[k]));
            x = y;
        }
        _mm_storel_pd (da + i, x);
        _mm_storeh_pd (db + i, x);
    }
    for (uint32_t k = 0; k < count; ++k)
    {
        _mm_storel_pd (sa + 2 * k, z0[k]);
        _mm_storeh_pd (sb + 2 * k, z0[k]);
        _mm_storel_pd (sa + 2 * k + 1, z1[k]);
        _mm_storeh_pd (sb + 2 * k + 1, z1[k]);
    }
}
} // namespace

template <typename T>
IppIIRState<T>::~IppIIRState()
{
    ippsFree (buffer);
}

template <typename T>
void IppIIRState<T>::allocate (uint32_t sections)
{
    ippsFree (buffer);
    buffer = nullptr;
    state = nullptr;
    if (sections == 0)
        return;
    int size = 0;
    if (stateSize (static_cast<T*> (nullptr), int (sections), &size) < 0 || size <= 0)
        throw std::bad_alloc();
    buffer = ippsMalloc_8u (size);
    if (buffer == nullptr)
        throw std::bad_alloc();
}

template <typename T>
Vectorized<T>::Vectorized (uint32_t maxSections) : Biquad<T> (maxSections),
                                                   mIpp (std::make_unique<IppIIRState<T>>())
{
    mIpp->allocate (this->mMaxSections);
}

template <typename T>
Vectorized<T>::Vectorized (const Biquad<T>& other) : Biquad<T> (other),
                                                     mIpp (std::make_unique<IppIIRState<T>>())
{
    mIpp->allocate (this->mMaxSections);
    if (this->mActiveSections > 0 && ! initIpp())
        throw std::bad_alloc();
}

template <typename T>
Vectorized<T>::Vectorized (const Vectorized& other) : Vectorized (static_cast<const Biquad<T>&> (other))
{
}

template <typename T>
Vectorized<T>& Vectorized<T>::operator= (const Biquad<T>& other)
{
    refresh (other, true);
    return *this;
}

template <typename T>
Vectorized<T>& Vectorized<T>::operator= (const Vectorized& other)
{
    refresh (other, true);
    return *this;
}

template <typename T>
Vectorized<T>::~Vectorized() = default;

template <typename T>
void Vectorized<T>::refresh (const Biquad<T>& other, bool throwOnFailure)
{
    if (this == &other)
        return;
    const uint32_t oldMax = this->mMaxSections;
    Biquad<T>::operator= (other);
    if (this->mMaxSections != oldMax)
        mIpp->allocate (this->mMaxSections);
    mIpp->state = nullptr;
    if (this->mActiveSections > 0 && ! initIpp() && throwOnFailure)
        throw std::bad_alloc();
}

template <typename T>
bool Vectorized<T>::initIpp() noexcept
{
    mIpp->state = nullptr;
    if (mIpp->buffer == nullptr)
        return false;
    typename IppIIRTypes<T>::State* s = nullptr;
    if (initState (&s, this->mCoefficients.data(), int (this->mActiveSections), this->mState.data(), mIpp->buffer) < 0)
        return false;
    mIpp->state = s;
    return true;
}

template <typename T>
void Vectorized<T>::reset()
{
    std::fill (this->mState.begin(), this->mState.end(), T (0));
    if (mIpp->state != nullptr)
        setDelayLine (mIpp->state, this->mState.data());
}

template <typename T>
void Vectorized<T>::copyStateFrom (const Biquad<T>& other)
{
    Biquad<T>::copyStateFrom (other);
    if (mIpp->state != nullptr)
        setDelayLine (mIpp->state, this->mState.data());
}

template <typename T>
void Vectorized<T>::getState (T* dst) const
{
    if (this->mActiveSections == 0)
        std::fill (dst, dst + 2 * this->mMaxSections, T (0));
    else if (mIpp->state != nullptr)
        getDelayLine (mIpp->state, dst);
    else
        Biquad<T>::getState (dst);
}

template <typename T>
void Vectorized<T>::process (T* data, uint32_t n)
{
    if (this->mActiveSections == 0 || n == 0)
        return;
    if (mIpp->state != nullptr)
        filter (data, int (n), mIpp->state);
    else
        Biquad<T>::process (data, n); // the IPP set-up failed: filter through the kernel
}

template <typename T>
bool Vectorized<T>::processPair (Vectorized& a, T* da, Vectorized& b, T* db, uint32_t n) noexcept
{
    if constexpr (std::is_same_v<T, double>)
    {
        const uint32_t sections = a.mActiveSections;
        if (sections == 0 || sections != b.mActiveSections || sections > maxPairSections || ! a.hasIppState()
            || ! b.hasIppState() || &a == &b)
            return false;
        // The IPP filter divides by a0 unless it is 1, as it always is here.
        for (uint32_t k = 0; k < sections; ++k)
            if (a.mCoefficients[6 * k + 3] != 1.0 || b.mCoefficients[6 * k + 3] != 1.0)
                return false;
        if (n == 0)
            return true;
        const double* ca = a.mCoefficients.data();
        const double* cb = b.mCoefficients.data();
        double* sa = a.mState.data();
        double* sb = b.mState.data();
        if (sections == 1)
            filterPair<1> (ca, sa, da, cb, sb, db, 1, n);
        else if (sections == 2)
            filterPair<2> (ca, sa, da, cb, sb, db, 2, n);
        else
            filterPair<0> (ca, sa, da, cb, sb, db, sections, n);
        return true;
    }
    else
    {
        (void) a, (void) da, (void) b, (void) db, (void) n;
        return false;
    }
}

template <typename T>
void Vectorized<T>::setCoefficients (uint32_t sections, const double* c)
{
    Biquad<T>::setCoefficients (sections, c);
    // The delay line is the state array, so the current state carries over.
    if (this->mActiveSections > 0)
        initIpp();
    else
        mIpp->state = nullptr;
}

template struct IppIIRState<float>;
template struct IppIIRState<double>;
template class Vectorized<float>;
template class Vectorized<double>;

} // namespace vQMR_biquad
