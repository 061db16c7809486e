/*
 * Filters float or double data through a cascade of second-order sections whose coefficients and
 * state live in two flat arrays sized for a fixed capacity. setCoefficients() decides how many
 * sections are active, and processing walks only those. Copies fetch the source's state through
 * the virtual getState(), so a derived class that keeps its state elsewhere can still hand it
 * over.
 */
#include "dsp/vector/vQMR_biquad.h"

#include "dsp/vector/vQMR_simd.h"

#include <algorithm>
#include <cassert>

namespace vQMR_biquad
{

namespace
{
template <typename T>
void setPassThrough (QMRArray<T>& coefficients, uint32_t sections)
{
    for (uint32_t k = 0; k < sections; ++k)
    {
        coefficients[6 * k] = T (1);
        coefficients[6 * k + 3] = T (1);
    }
}
} // namespace

template <typename T>
Biquad<T>::Biquad (uint32_t maxSections)
    : mMaxSections (maxSections),
      mActiveSections (0),
      mCoefficients (6 * maxSections),
      mState (2 * maxSections)
{
    setPassThrough (mCoefficients, maxSections);
}

template <typename T>
Biquad<T>::Biquad (const Biquad& other)
    : mMaxSections (other.mMaxSections),
      mActiveSections (other.mActiveSections),
      mCoefficients (other.mCoefficients),
      mState (2 * other.mMaxSections)
{
    other.getState (mState.data());
}

template <typename T>
Biquad<T>& Biquad<T>::operator= (const Biquad& other)
{
    if (this == &other)
        return *this;
    // getState() writes 2 values per section of the source's whole capacity when none is active
    // there, so mState must have the source's size before that call.
    if (other.mMaxSections != mMaxSections)
    {
        mState = QMRArray<T> (2 * other.mMaxSections);
        mMaxSections = other.mMaxSections;
    }
    mActiveSections = other.mActiveSections;
    mCoefficients = other.mCoefficients;
    other.getState (mState.data());
    return *this;
}

template <typename T>
Biquad<T>::~Biquad() = default;

template <typename T>
void Biquad<T>::reset()
{
    std::fill (mState.begin(), mState.end(), T (0));
}

template <typename T>
uint32_t Biquad<T>::stateCountFor (uint32_t capacity) const noexcept
{
    return mActiveSections > 0 ? 2 * std::min (mActiveSections, capacity) : 0;
}

template <typename T>
void Biquad<T>::copyStateFrom (const Biquad& other)
{
    reset();
    if (other.mMaxSections <= mMaxSections)
    {
        other.getState (mState.data());
        return;
    }
    // A larger source: only the sections that fit here.
    const T* src = other.stateData();
    // getState() could write past mState here, so the source array is read directly: 8 active
    // sections into a capacity of 4 copy 2 * min (8, 4) = 8 values.
    std::copy (src, src + other.stateCountFor (mMaxSections), mState.begin());
}

template <typename T>
void Biquad<T>::getState (T* dst) const
{
    if (mActiveSections > 0)
        std::copy (mState.begin(), mState.begin() + 2 * mActiveSections, dst);
    else
        std::fill (dst, dst + 2 * mMaxSections, T (0));
}

template <typename T>
void Biquad<T>::process (T* data, uint32_t n)
{
    if (mActiveSections == 0)
        return;
    if constexpr (std::is_same_v<T, float>)
        vQMR_simd->biquadCascadeFloat (data, n, mCoefficients.data(), mState.data(), mActiveSections);
    else
        vQMR_simd->biquadCascadeDouble (data, n, mCoefficients.data(), mState.data(), mActiveSections);
}

template <typename T>
void Biquad<T>::setCoefficients (uint32_t sections, const double* c)
{
    assert (sections <= mMaxSections);
    sections = std::min (sections, mMaxSections);
    if (sections != mActiveSections)
    {
        mActiveSections = sections;
        // Going from 4 active sections to 2 clears from index 4 on, so sections 2 and 3 do not
        // resume with old state when enabled again.
        std::fill (mState.begin() + 2 * sections, mState.end(), T (0));
    }
    for (uint32_t i = 0; i < sections; ++i)
    {
        T* k = mCoefficients.data() + 6 * i;
        const double* s = c + 5 * i;
        k[0] = T (s[0]), k[1] = T (s[1]), k[2] = T (s[2]), k[3] = T (1), k[4] = T (s[3]), k[5] = T (s[4]);
    }
}

template <typename T>
void Biquad<T>::processSample (T* sample)
{
    T x = *sample;
    const T* k = mCoefficients.data();
    T* s = mState.data();
    for (uint32_t i = 0; i < mActiveSections; ++i, k += 6, s += 2)
    {
        // s[0] must be updated before s[1], as it needs the old s[1]. With b0 = b1 = 0.5, a1 =
        // -0.5, the rest 0 and zero state, input 1 gives y = 0.5 and s[0] = 0.75, which is then
        // the output for a following input of 0.
        const T y = x * k[0] + s[0];
        s[0] = (x * k[1] + s[1]) - y * k[4];
        s[1] = x * k[2] - y * k[5];
        x = y;
    }
    *sample = x;
}

template <typename T>
Scalar<T>::~Scalar() = default;

template class Biquad<float>;
template class Biquad<double>;
template class Scalar<double>;

} // namespace vQMR_biquad
