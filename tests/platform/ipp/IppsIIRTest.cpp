/*
 * Checks the in-place biquad cascade functions for float and double against two reference filters
 * defined here. A traits struct for the sample type forwards to the _32f or _64f functions, so a
 * typed test is written once and runs for both. A test asks for the state size, allocates a
 * buffer, binds taps and a delay line with init, then runs samples and compares output and delay
 * line with the reference, mostly bit for bit. The buffer has to outlive the state, and init has
 * to succeed before run, get or set is given the state.
 */
#include "support/AudioThreadGuard.h"
#include "platform/ipp/ipps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
// Left undefined on purpose of the language rule: a sample type without a specialisation fails to
// compile instead of picking a wrong function.
template <typename T>
struct Iir;

template <>
struct Iir<float>
{
    using State = IppsIIRState_32f;
    static IppStatus size (int n, int* s) { return ippsIIRGetStateSize_BiQuad_32f (n, s); }
    // n counts biquad sections, not taps: t holds 6 * n values and d, when not null, 2 * n.
    static IppStatus init (State** p, const float* t, int n, const float* d, Ipp8u* b)
    {
        return ippsIIRInit_BiQuad_32f (p, t, n, d, b);
    }
    static IppStatus run (float* x, int n, State* s) { return ippsIIR_32f_I (x, n, s); }
    static IppStatus get (const State* s, float* d) { return ippsIIRGetDlyLine_32f (s, d); }
    static IppStatus set (State* s, const float* d) { return ippsIIRSetDlyLine_32f (s, d); }
};

template <>
struct Iir<double>
{
    using State = IppsIIRState_64f;
    static IppStatus size (int n, int* s) { return ippsIIRGetStateSize_BiQuad_64f (n, s); }
    static IppStatus init (State** p, const double* t, int n, const double* d, Ipp8u* b)
    {
        return ippsIIRInit_BiQuad_64f (p, t, n, d, b);
    }
    static IppStatus run (double* x, int n, State* s) { return ippsIIR_64f_I (x, n, s); }
    static IppStatus get (const State* s, double* d) { return ippsIIRGetDlyLine_64f (s, d); }
    static IppStatus set (State* s, const double* d) { return ippsIIRSetDlyLine_64f (s, d); }
};

// Taps of a few stable sections (b0, b1, b2, a0, a1, a2).
template <typename T>
std::vector<T> tapsFor (int sections)
{
    // a0 is 1 in all four rows, so dividing by it changes nothing and the reference filters can
    // leave it out.
    const double table[4][6] = {
        { 0.2, 0.4, 0.2, 1.0, -0.5, 0.25 },
        { 1.1, -1.6, 0.7, 1.0, -1.4, 0.6 },
        { 0.5, 0.0, -0.5, 1.0, 0.1, -0.3 },
        { 0.9, 0.3, 0.05, 1.0, -0.9, 0.45 },
    };
    std::vector<T> taps;
    // Sections past the fourth reuse the rows from the top: 7 sections take rows 0, 1, 2, 3, 0, 1,
    // 2.
    for (int k = 0; k < sections; ++k)
        for (int j = 0; j < 6; ++j)
            taps.push_back (static_cast<T> (table[k % 4][j]));
    return taps;
}

template <typename T>
std::vector<T> signal (std::size_t n, unsigned seed)
{
    // A fixed seed makes a failure repeatable. Values are drawn in double and then narrowed, so
    // for one seed the float input is the rounded double input.
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> dist (-1.0, 1.0);
    std::vector<T> v (n);
    for (T& x : v)
        x = static_cast<T> (dist (rng));
    return v;
}

// Sample-by-sample cascade in transposed direct form II, the form other
// cascades hand their state over in.
template <typename T>
void referenceCascade (std::vector<T>& data, const std::vector<T>& taps, std::vector<T>& state)
{
    const std::size_t sections = taps.size() / 6;
    for (T& sample : data)
    {
        T x = sample;
        for (std::size_t k = 0; k < sections; ++k)
        {
            // Index 3, a0, is not read, so the taps passed in must already be normalised. Per
            // section, state[2 * k] feeds the next output and state[2 * k + 1] the one after.
            const T* b = &taps[6 * k];
            const T y = x * b[0] + state[2 * k];
            // This slot reads the old state[2 * k + 1], so it must be updated before that slot is
            // overwritten. The grouping fixes the rounding order, which the bit-for-bit
            // comparisons depend on. With row 0, x = 1 and zero state: y = 0.2, then 0.4 + 0.2 *
            // 0.5 = 0.5, then 0.2 - 0.2 * 0.25 = 0.15.
            state[2 * k] = (x * b[1] + state[2 * k + 1]) - y * b[4];
            state[2 * k + 1] = x * b[2] - y * b[5];
            x = y;
        }
        sample = x;
    }
}

// Direct form I in long double: the filter's definition.
template <typename T>
std::vector<long double> directForm (const std::vector<T>& in, const std::vector<T>& taps)
{
    std::vector<long double> x (in.begin(), in.end());
    // Runs the whole signal through one section before starting the next. It keeps past inputs and
    // outputs instead of a folded state, so it checks the result independently of the transposed
    // form.
    for (std::size_t k = 0; k < taps.size() / 6; ++k)
    {
        const T* c = &taps[6 * k];
        std::vector<long double> y (x.size());
        for (std::size_t i = 0; i < x.size(); ++i)
        {
            long double v = c[0] * x[i];
            // Samples before the start count as zero, so the first two outputs simply leave out
            // the missing terms.
            if (i >= 1)
                v += c[1] * x[i - 1] - c[4] * y[i - 1];
            if (i >= 2)
                v += c[2] * x[i - 2] - c[5] * y[i - 2];
            y[i] = v;
        }
        x = y;
    }
    return x;
}

// Owns one buffer sized for maxSections and the state pointer that init fills in. Repeated init
// calls reuse the buffer, also with fewer sections. Copying is deleted because two owners would
// free the same buffer.
template <typename T>
class Cascade
{
public:
    explicit Cascade (int maxSections)
    {
        int size = 0;
        // A fatal ASSERT cannot be used in a constructor, as it expands to a return with a value,
        // so a failure is recorded and construction goes on.
        EXPECT_EQ (Iir<T>::size (maxSections, &size), ippStsNoErr);
        buffer = ippsMalloc_8u (size);
    }
    ~Cascade() { ippsFree (buffer); }
    Cascade (const Cascade&) = delete;
    Cascade& operator= (const Cascade&) = delete;

    // The section count comes from the taps and must not exceed the constructor's maxSections. A
    // non-null delayLine needs two values per section and must stay alive while the state is used,
    // since the state keeps working in that array; null selects the state's own delay line.
    IppStatus init (const std::vector<T>& taps, const T* delayLine)
    {
        return Iir<T>::init (&state, taps.data(), static_cast<int> (taps.size() / 6), delayLine, buffer);
    }

    Ipp8u* buffer = nullptr;
    typename Iir<T>::State* state = nullptr;
};
} // namespace

template <typename T>
class IppsIIR : public ::testing::Test
{
};

using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE (IppsIIR, SampleTypes);

TYPED_TEST (IppsIIR, FiltersLikeTheTransposedDirectFormBitForBit)
{
    using T = TypeParam;
    for (int sections : { 1, 2, 3, 4, 7 })
    {
        SCOPED_TRACE (sections);
        const auto taps = tapsFor<T> (sections);
        // The section count also shifts the seed, so the five passes filter different inputs.
        const auto input = signal<T> (300, 1u + sections);
        Cascade<T> cascade (sections);
        std::vector<T> dly (2 * sections, T (0));
        ASSERT_EQ (cascade.init (taps, dly.data()), ippStsNoErr);

        std::vector<T> data = input;
        // Splitting 300 samples into 100 and 200 makes the second call depend on the state left by
        // the first; the reference runs straight through.
        ASSERT_EQ (Iir<T>::run (data.data(), 100, cascade.state), ippStsNoErr);
        ASSERT_EQ (Iir<T>::run (data.data() + 100, 200, cascade.state), ippStsNoErr);

        std::vector<T> expected = input;
        std::vector<T> expectedState (2 * sections, T (0));
        referenceCascade (expected, taps, expectedState);
        EXPECT_EQ (data, expected);
        EXPECT_EQ (dly, expectedState); // the bound array carries the state

        const auto exact = directForm (input, taps);
        // The bound is absolute near zero and relative for large values: an exact value of 0
        // allows tol, one of 3 allows 4 * tol.
        const double tol = sizeof (T) == 4 ? 1e-4 : 1e-12;
        for (std::size_t i = 0; i < input.size(); ++i)
            EXPECT_NEAR (data[i], static_cast<double> (exact[i]), tol * (1 + std::fabs (static_cast<double> (exact[i]))))
                << i;
    }
}

TYPED_TEST (IppsIIR, CoefficientChangeKeepsTheState)
{
    using T = TypeParam;
    const auto taps = tapsFor<T> (3);
    const auto input = signal<T> (256, 42);
    // The whole signal in a single run is the yardstick for the block-wise run below.
    std::vector<T> uninterrupted = input;
    {
        Cascade<T> c (3);
        std::vector<T> dly (6, T (0));
        ASSERT_EQ (c.init (taps, dly.data()), ippStsNoErr);
        ASSERT_EQ (Iir<T>::run (uninterrupted.data(), 256, c.state), ippStsNoErr);
    }

    // Block by block, re-initialising with the same taps and the delay line
    // read back each time, as a cascade does on a coefficient update.
    Cascade<T> c (3);
    std::vector<T> dly (6, T (0));
    std::vector<T> data = input;
    for (int block = 0; block < 8; ++block)
    {
        // There is no state to read before the first init, so block 0 starts from the zeros in
        // dly.
        if (block > 0)
        {
            // The destination is the very array the state is bound to, so get has to cope with
            // source and destination being the same.
            ASSERT_EQ (Iir<T>::get (c.state, dly.data()), ippStsNoErr);
        }
        ASSERT_EQ (c.init (taps, dly.data()), ippStsNoErr);
        ASSERT_EQ (Iir<T>::run (data.data() + 32 * block, 32, c.state), ippStsNoErr);
    }
    // Exact equality over 8 * 32 = 256 samples: any state lost or rounded at one of the seven
    // re-initialisations would show up here.
    EXPECT_EQ (data, uninterrupted);
}

TYPED_TEST (IppsIIR, StateHandsOverToAndFromAPerSampleCascade)
{
    using T = TypeParam;
    const auto taps = tapsFor<T> (2);
    const auto input = signal<T> (200, 7);
    std::vector<T> expected = input;
    std::vector<T> refState (4, T (0));
    referenceCascade (expected, taps, refState);

    // First half here, second half per sample from the handed-over state.
    Cascade<T> c (2);
    std::vector<T> dly (4, T (0));
    ASSERT_EQ (c.init (taps, dly.data()), ippStsNoErr);
    std::vector<T> data = input;
    ASSERT_EQ (Iir<T>::run (data.data(), 100, c.state), ippStsNoErr);
    // Two values per section, in the layout referenceCascade uses, so they can be passed on
    // without conversion.
    std::vector<T> handed (4);
    ASSERT_EQ (Iir<T>::get (c.state, handed.data()), ippStsNoErr);
    std::vector<T> tail (data.begin() + 100, data.end());
    referenceCascade (tail, taps, handed);
    std::copy (tail.begin(), tail.end(), data.begin() + 100);
    EXPECT_EQ (data, expected);

    // The other way round: the per-sample state loaded with SetDlyLine into a
    // state bound to a different array.
    std::vector<T> again = input;
    std::vector<T> perSample (4, T (0));
    std::vector<T> head (again.begin(), again.begin() + 100);
    referenceCascade (head, taps, perSample);
    // Filled with nonzero values, so the comparison below fails unless set really overwrites the
    // bound array.
    std::vector<T> other (4, T (9));
    Cascade<T> d (2);
    ASSERT_EQ (d.init (taps, other.data()), ippStsNoErr);
    ASSERT_EQ (Iir<T>::set (d.state, perSample.data()), ippStsNoErr);
    // Has to come before the run, which moves the state in the bound array on.
    EXPECT_EQ (other, perSample);
    ASSERT_EQ (Iir<T>::run (again.data() + 100, 100, d.state), ippStsNoErr);
    // Starts at 100 because the first half of again is never filtered; head was a separate copy.
    for (std::size_t i = 100; i < 200; ++i)
        EXPECT_EQ (again[i], expected[i]) << i;
}

TYPED_TEST (IppsIIR, DroppedSectionRestartsFromZeroState)
{
    using T = TypeParam;
    // A cascade's sequence: 2 sections, then 1 (its state for section 1
    // zeroed, the delay line read back into the same array), then 2 again.
    const auto two = tapsFor<T> (2);
    const std::vector<T> one (two.begin(), two.begin() + 6);
    const auto input = signal<T> (96, 3);

    Cascade<T> c (2);
    std::vector<T> state (4, T (0));
    std::vector<T> data = input;
    ASSERT_EQ (c.init (two, state.data()), ippStsNoErr);
    ASSERT_EQ (Iir<T>::run (data.data(), 32, c.state), ippStsNoErr);

    // Zeroed before get, although get writes to this same array. This works because the bound
    // array is itself the delay line; a state with a private copy would put the old section 1
    // values back.
    state[2] = state[3] = T (0);
    ASSERT_EQ (Iir<T>::get (c.state, state.data()), ippStsNoErr);
    // The one-section taps bind the first two values of the array. The checks after the run
    // confirm that the values of the dropped section stay zero.
    ASSERT_EQ (c.init (one, state.data()), ippStsNoErr);
    ASSERT_EQ (Iir<T>::run (data.data() + 32, 32, c.state), ippStsNoErr);
    EXPECT_EQ (state[2], T (0));
    EXPECT_EQ (state[3], T (0));

    ASSERT_EQ (Iir<T>::get (c.state, state.data()), ippStsNoErr);
    ASSERT_EQ (c.init (two, state.data()), ippStsNoErr);
    ASSERT_EQ (Iir<T>::run (data.data() + 64, 32, c.state), ippStsNoErr);

    // Expected: section 0 continues, section 1 starts from silence.
    std::vector<T> firstPart (input.begin(), input.begin() + 32);
    std::vector<T> st2 (4, T (0));
    referenceCascade (firstPart, two, st2);
    // Section 0 carries its two values through all three parts, while section 1 gets fresh zeros
    // when it returns in st3.
    std::vector<T> st1 = { st2[0], st2[1] };
    std::vector<T> secondPart (input.begin() + 32, input.begin() + 64);
    referenceCascade (secondPart, one, st1);
    std::vector<T> st3 = { st1[0], st1[1], T (0), T (0) };
    std::vector<T> thirdPart (input.begin() + 64, input.end());
    referenceCascade (thirdPart, two, st3);
    for (std::size_t i = 0; i < 32; ++i)
        EXPECT_EQ (data[64 + i], thirdPart[i]) << i;
    EXPECT_EQ (state, st3);
}

TYPED_TEST (IppsIIR, TapsAreDividedByA0)
{
    using T = TypeParam;
    auto taps = tapsFor<T> (2);
    auto scaled = taps;
    for (T& v : scaled)
        v *= T (2); // a0 = 2: exact halving restores the original taps
    const auto input = signal<T> (64, 5);
    std::vector<T> a = input, b = input;
    Cascade<T> c1 (2), c2 (2);
    ASSERT_EQ (c1.init (taps, nullptr), ippStsNoErr);
    // A null delay line gives both cascades the same zero start, so a difference in output can
    // come only from the taps.
    ASSERT_EQ (c2.init (scaled, nullptr), ippStsNoErr);
    ASSERT_EQ (Iir<T>::run (a.data(), 64, c1.state), ippStsNoErr);
    ASSERT_EQ (Iir<T>::run (b.data(), 64, c2.state), ippStsNoErr);
    EXPECT_EQ (a, b);

    // Index 6 * 1 + 3 = 9. The fault sits in the second section, so checking the first a0 alone
    // would not catch it.
    scaled[9] = T (0); // a0 of section 1
    typename Iir<T>::State* untouched = nullptr;
    // Passes c2's buffer again, so c2.state is not used after this call. The refused init must
    // leave the caller's pointer null.
    EXPECT_EQ (Iir<T>::init (&untouched, scaled.data(), 2, nullptr, c2.buffer), ippStsDivByZeroErr);
    EXPECT_EQ (untouched, nullptr);
}

TYPED_TEST (IppsIIR, OwnDelayLineStartsAtZeroAndCanBeSetAndCleared)
{
    using T = TypeParam;
    const auto taps = tapsFor<T> (2);
    Cascade<T> c (2);
    ASSERT_EQ (c.init (taps, nullptr), ippStsNoErr);
    // Prefilled with -1 so that the zeros found afterwards must have been written by get.
    std::vector<T> dly (4, T (-1));
    ASSERT_EQ (Iir<T>::get (c.state, dly.data()), ippStsNoErr);
    EXPECT_EQ (dly, std::vector<T> (4, T (0)));

    std::vector<T> impulse (16, T (0));
    // A unit impulse exposes the combined taps directly: the first output is 0.2 * 1.1, about
    // 0.22.
    impulse[0] = T (1);
    std::vector<T> expected = impulse;
    std::vector<T> refState (4, T (0));
    referenceCascade (expected, taps, refState);
    std::vector<T> data = impulse;
    ASSERT_EQ (Iir<T>::run (data.data(), 16, c.state), ippStsNoErr);
    EXPECT_EQ (data, expected);

    // A null source clears the delay line. The run before it left the state nonzero, so the zeros
    // read back come from this call.
    ASSERT_EQ (Iir<T>::set (c.state, nullptr), ippStsNoErr);
    ASSERT_EQ (Iir<T>::get (c.state, dly.data()), ippStsNoErr);
    EXPECT_EQ (dly, std::vector<T> (4, T (0)));
    // Four different values, so swapped sections or swapped slots would be noticed.
    const std::vector<T> loaded = { T (1), T (2), T (3), T (4) };
    ASSERT_EQ (Iir<T>::set (c.state, loaded.data()), ippStsNoErr);
    ASSERT_EQ (Iir<T>::get (c.state, dly.data()), ippStsNoErr);
    EXPECT_EQ (dly, loaded);
}

TYPED_TEST (IppsIIR, RefusesBadArgumentsAndAllocatesNothing)
{
    using T = TypeParam;
    int size = 0;
    EXPECT_EQ (Iir<T>::size (0, &size), ippStsIIROrderErr);
    EXPECT_EQ (Iir<T>::size (-3, &size), ippStsIIROrderErr);
    EXPECT_EQ (Iir<T>::size (2, nullptr), ippStsNullPtrErr);

    const auto taps = tapsFor<T> (2);
    Cascade<T> c (2);
    // Shared by the three refused calls below; it must still be null after all of them.
    typename Iir<T>::State* st = nullptr;
    EXPECT_EQ (Iir<T>::init (&st, taps.data(), 0, nullptr, c.buffer), ippStsIIROrderErr);
    EXPECT_EQ (Iir<T>::init (&st, nullptr, 2, nullptr, c.buffer), ippStsNullPtrErr);
    EXPECT_EQ (Iir<T>::init (&st, taps.data(), 2, nullptr, nullptr), ippStsNullPtrErr);
    EXPECT_EQ (st, nullptr);

    std::vector<T> dly (4, T (0));
    std::vector<T> data = signal<T> (64, 8);
    const auto before = data;
    {
        // Counts allocations while it is in scope, so the vectors and the buffer are created
        // before it. Init, run, get and set must all work in memory the caller already supplied.
        audioguard::Scope counter;
        EXPECT_EQ (c.init (taps, dly.data()), ippStsNoErr);
        // A length of zero is reported as an error and must leave the samples as they were.
        EXPECT_EQ (Iir<T>::run (data.data(), 0, c.state), ippStsSizeErr);
        EXPECT_EQ (data, before);
        EXPECT_EQ (Iir<T>::run (data.data(), 64, c.state), ippStsNoErr);
        EXPECT_EQ (Iir<T>::get (c.state, dly.data()), ippStsNoErr);
        EXPECT_EQ (Iir<T>::set (c.state, dly.data()), ippStsNoErr);
        EXPECT_EQ (static_cast<long> (counter.counts().allocations), 0);
    }
    EXPECT_EQ (Iir<T>::run (nullptr, 64, c.state), ippStsNullPtrErr);
    EXPECT_EQ (Iir<T>::run (data.data(), 64, nullptr), ippStsNullPtrErr);
}

TEST (IppsIIR, ForeignStateIsRefused)
{
    Cascade<double> c (1);
    ASSERT_EQ (c.init (tapsFor<double> (1), nullptr), ippStsNoErr);
    float data[4] = { 1, 2, 3, 4 };
    // The cast merely satisfies the compiler. The function has to recognise at run time that the
    // state belongs to the double version, and refuse before touching the samples.
    EXPECT_EQ (ippsIIR_32f_I (data, 4, reinterpret_cast<IppsIIRState_32f*> (c.state)), ippStsContextMatchErr);
    EXPECT_EQ (data[0], 1.0f);
}
