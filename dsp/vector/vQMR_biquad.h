#pragma once

#include "dsp/vector/QMRArray.h"

#include <cstdint>
#include <type_traits>

namespace vQMR_biquad
{

// A cascade of second-order sections in transposed direct form II with its
// state. Coefficients: 6 per section, b0, b1, b2, a0 (= 1), a1, a2; state:
// 2 per section, s0, s1. process() runs the kernel of the process-wide
// kernel object; processSample() runs the same recurrence unfused.
template <typename T>
class Biquad
{
    static_assert (std::is_same_v<T, float> || std::is_same_v<T, double>, "Biquad holds float or double");

public:
    // maxSections pass-through sections, none active; state zeroed.
    explicit Biquad (uint32_t maxSections);
    Biquad (const Biquad& other);
    Biquad& operator= (const Biquad& other);
    virtual ~Biquad();

    // Zeroes the state.
    virtual void reset();
    // reset(), then the other cascade's state, as much of it as fits here
    // (2 values per section, section order).
    virtual void copyStateFrom (const Biquad& other);
    // 2 x active sections state values, or 2 x max sections zeros when none
    // is active.
    virtual void getState (T* dst) const;
    // Filters data in place through the active sections (none: unchanged).
    virtual void process (T* data, uint32_t n);
    // c: 5 doubles per section, b0, b1, b2, a1, a2. The state of sections
    // that stay active is kept; that of sections no longer active is zeroed.
    // sections above the capacity are clamped to it.
    virtual void setCoefficients (uint32_t sections, const double* c);
    // One sample in place through the active sections.
    virtual void processSample (T* sample);

    uint32_t getMaxSections() const noexcept { return mMaxSections; }
    uint32_t getActiveSections() const noexcept { return mActiveSections; }
    const T* getCoefficients() const noexcept { return mCoefficients.data(); }

protected:
    // Number of state values another cascade of capacity `capacity` takes
    // from this one in a state copy.
    uint32_t stateCountFor (uint32_t capacity) const noexcept;
    const T* stateData() const noexcept { return mState.data(); }

    uint32_t mMaxSections;
    uint32_t mActiveSections;
    QMRArray<T> mCoefficients;
    QMRArray<T> mState;
};

// The double cascade under its own type.
template <typename T>
class Scalar final : public Biquad<T>
{
    static_assert (std::is_same_v<T, double>, "Scalar is a double cascade");

public:
    using Biquad<T>::Biquad;
    Scalar (const Scalar&) = default;
    Scalar& operator= (const Scalar&) = default;
    ~Scalar() override;
};

extern template class Biquad<float>;
extern template class Biquad<double>;
extern template class Scalar<double>;

} // namespace vQMR_biquad
