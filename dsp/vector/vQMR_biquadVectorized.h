#pragma once

#include "dsp/vector/vQMR_biquad.h"
#include "platform/ipp/ipps.h"

#include <memory>

namespace vQMR_biquad
{

template <typename T>
struct IppIIRTypes;
template <>
struct IppIIRTypes<float>
{
    using State = IppsIIRState_32f;
};
template <>
struct IppIIRTypes<double>
{
    using State = IppsIIRState_64f;
};

// The IPP biquad state of a Vectorized cascade: the state pointer (null
// until initialised; it points into the buffer) and its buffer.
template <typename T>
struct IppIIRState
{
    IppIIRState() = default;
    IppIIRState (const IppIIRState&) = delete;
    IppIIRState& operator= (const IppIIRState&) = delete;
    ~IppIIRState();

    // Releases the old buffer and allocates one for `sections` sections
    // (none for 0). Throws std::bad_alloc when that fails.
    void allocate (uint32_t sections);

    typename IppIIRTypes<T>::State* state = nullptr;
    Ipp8u* buffer = nullptr;
};

// A cascade filtered by the IPP biquad IIR filter. Its delay line is the
// base state array itself, so state survives coefficient changes and hands
// over unchanged to and from any Biquad. Construction throws std::bad_alloc
// when the IPP state cannot be made.
template <typename T>
class Vectorized : public Biquad<T>
{
public:
    explicit Vectorized (uint32_t maxSections);
    explicit Vectorized (const Biquad<T>& other);
    Vectorized (const Vectorized& other);
    // Refresh from a cascade: takes its capacity, coefficients and state.
    Vectorized& operator= (const Biquad<T>& other);
    Vectorized& operator= (const Vectorized& other);
    ~Vectorized() override;

    void reset() override;
    void copyStateFrom (const Biquad<T>& other) override;
    void getState (T* dst) const override;
    void process (T* data, uint32_t n) override;
    void setCoefficients (uint32_t sections, const double* c) override;

    // Whether the IPP filter is set up (active sections > 0).
    bool hasIppState() const noexcept { return mIpp->state != nullptr; }

    // a over da and b over db at once, in lanes of the vector kernels, with the
    // arithmetic of each one's own process() (the same bits). False, with
    // nothing done, unless T is double and both have IPP state and the same
    // number of active sections (at most maxPairSections).
    static bool processPair (Vectorized& a, T* da, Vectorized& b, T* db, uint32_t n) noexcept;
    static constexpr uint32_t maxPairSections = 8;

private:
    // IPP initialisation over the current taps and state; false on failure.
    bool initIpp() noexcept;
    void refresh (const Biquad<T>& other, bool throwOnFailure);

    std::unique_ptr<IppIIRState<T>> mIpp;
};

extern template struct IppIIRState<float>;
extern template struct IppIIRState<double>;
extern template class Vectorized<float>;
extern template class Vectorized<double>;

} // namespace vQMR_biquad
