/*
 * Runs a biquad cascade through IPP's IIR filter, with the base class's kernel as the fallback.
 * The base class holds coefficients and state; initIpp() builds the IPP state from them in a
 * buffer sized for the full capacity, so a coefficient change reuses that buffer. A non-null state
 * pointer marks IPP as ready, and the operations that use the delay line test it first. A change
 * of capacity, coefficients or active count therefore has to be followed by initIpp() or by
 * clearing the pointer.
 */
#include "dsp/vector/vQMR_biquadVectorized.h"

#include "dsp/vector/vQMR_simd.h"

#include <algorithm>
#include <new>

namespace vQMR_biquad
{

namespace
{
// These overloads let the templates pick the 32f or 64f IPP call by argument type. stateSize() has
// no data to work on, so its unnamed pointer serves only to select.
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
} // namespace

template <typename T>
IppIIRState<T>::~IppIIRState()
{
    ippsFree (buffer);
}

template <typename T>
void IppIIRState<T>::allocate (uint32_t sections)
{
    // Both pointers are cleared before anything can throw, so a failed allocation leaves no
    // dangling state and the destructor does not free the old buffer again.
    ippsFree (buffer);
    buffer = nullptr;
    state = nullptr;
    if (sections == 0)
        return;
    int size = 0;
    // Negative IPP statuses are errors and positive ones warnings, so a warning alone does not
    // fail the allocation.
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
    // mIpp is already constructed at this point, so its destructor frees the buffer when this
    // throws.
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
    // initIpp() stands before throwOnFailure so that it runs whether or not failure is tolerated.
    // A throw here comes after the base assignment: the object then holds the new coefficients
    // with a null IPP pointer, and process() uses the kernel.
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
    // The base version calls the virtual reset(), which lands in this class, and only then fills
    // mState, so the delay line has to be set once more afterwards.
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
        // Both lanes run through one section loop, hence the equal counts. The same object passed
        // twice is refused because both lanes would load and save one state.
        if (sections == 0 || sections != b.mActiveSections || sections > maxPairSections || ! a.hasIppState()
            || ! b.hasIppState() || &a == &b)
            return false;
        // The IPP filter divides by a0 unless it is 1, as it always is here.
        for (uint32_t k = 0; k < sections; ++k)
            if (a.mCoefficients[6 * k + 3] != 1.0 || b.mCoefficients[6 * k + 3] != 1.0)
                return false;
        // An empty block counts as done only after the checks, so the answer for a given pair does
        // not depend on n.
        if (n == 0)
            return true;
        vQMR_simd->biquadPairDouble (da, db, n, a.mCoefficients.data(), b.mCoefficients.data(), a.mState.data(),
                                     b.mState.data(), sections);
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
    // The base call comes first because initIpp() reads the coefficients and the clamped count it
    // stores: with capacity 4, a request for 6 sections initialises 4. A failed initIpp() is not
    // reported; it leaves the pointer null and process() falls back to the kernel.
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
