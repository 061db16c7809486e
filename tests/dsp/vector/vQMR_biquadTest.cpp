// Biquad cascades: pass-through, coefficient changes that keep state, state
// hand-over between cascades, Vectorized (IPP layer) against the kernel
// cascade and a direct-form reference, and set-up failures.

#include "dsp/vector/vQMR_biquad.h"
#include "dsp/vector/vQMR_biquadVectorized.h"
#include "platform/ipp/IppTestSeam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <random>
#include <vector>

using namespace vQMR_biquad;

namespace
{
// Two resonant low-pass sections and a shelf-like one (b0, b1, b2, a1, a2).
const double kDesign[3][5] = {
    { 0.0200833656, 0.0401667312, 0.0200833656, -1.5610180758, 0.6413515381 },
    { 0.0461318, 0.0922636, 0.0461318, -1.3071888, 0.4917160 },
    { 1.2, -1.6, 0.7, -1.4, 0.6 },
};

// Rows are reused in a cycle, five values per section: four sections give 20 values, and the
// fourth section repeats row 0.
std::vector<double> coefficients (uint32_t sections)
{
    std::vector<double> c;
    for (uint32_t s = 0; s < sections; ++s)
        c.insert (c.end(), kDesign[s % 3], kDesign[s % 3] + 5);
    return c;
}

template <typename T>
std::vector<T> noise (size_t n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<T> d (T (-1), T (1));
    std::vector<T> v (n);
    for (T& x : v)
        x = d (rng);
    return v;
}

// Direct form I in long double: the filter the cascade realises.
std::vector<double> directForm (const std::vector<double>& x, const std::vector<double>& c, uint32_t sections)
{
    // Works in long double through all sections and rounds to double once, on return. Each section
    // filters the whole signal before the next starts, which equals running them in series sample
    // by sample because every section begins with zero history.
    std::vector<long double> y (x.begin(), x.end());
    for (uint32_t s = 0; s < sections; ++s)
    {
        const double* k = c.data() + 5 * s;
        long double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (auto& v : y)
        {
            const long double in = v;
            const long double out = k[0] * in + k[1] * x1 + k[2] * x2 - k[3] * y1 - k[4] * y2;
            // The older values must be shifted before the newer ones are overwritten. The comma
            // operator guarantees that left-to-right order; with x1 = in first, x2 would receive
            // the current sample.
            x2 = x1, x1 = in, y2 = y1, y1 = out;
            v = out;
        }
    }
    return std::vector<double> (y.begin(), y.end());
}

// The vector covers the full capacity, two values per section, not just the active sections.
// Filling it with -1 first makes any entry that getState leaves unwritten visible in comparisons
// with zero.
template <typename T>
std::vector<T> state (const Biquad<T>& b)
{
    std::vector<T> s (2 * b.getMaxSections(), T (-1));
    b.getState (s.data());
    return s;
}
} // namespace

TEST (vQMR_biquad, NewCascadePassesThroughWithZeroState)
{
    // No coefficients are set, so no section is active and the samples must come back exactly.
    // Four sections of capacity give the eight state values expected below.
    Biquad<float> b (4);
    auto x = noise<float> (37, 1), y = x;
    b.process (y.data(), 37);
    EXPECT_EQ (x, y);
    EXPECT_EQ (state (b), std::vector<float> (8, 0.0f));
    Vectorized<double> v (4);
    auto xd = noise<double> (37, 1), yd = xd;
    v.process (yd.data(), 37);
    EXPECT_EQ (xd, yd);
    EXPECT_EQ (state (v), std::vector<double> (8, 0.0));
}

TEST (vQMR_biquad, ImpulseResponsesMatchTheDirectForm)
{
    for (uint32_t sections : { 1u, 2u, 3u, 8u })
    {
        const auto c = coefficients (sections);
        // The feedback makes the response depend on all five coefficients of each section, so an
        // impulse exposes a wrong or misplaced one.
        std::vector<double> impulse (512, 0.0);
        impulse[0] = 1.0;
        const auto want = directForm (impulse, c, sections);
        // Capacity stays at 8 while 1 to 8 sections are active, so the idle sections must not
        // colour the output.
        Scalar<double> s (8);
        Vectorized<double> v (8);
        Biquad<float> f (8);
        s.setCoefficients (sections, c.data());
        v.setCoefficients (sections, c.data());
        f.setCoefficients (sections, c.data());
        auto ys = impulse, yv = impulse;
        std::vector<float> yf (impulse.begin(), impulse.end());
        s.process (ys.data(), 512);
        v.process (yv.data(), 512);
        f.process (yf.data(), 512);
        for (size_t i = 0; i < 512; ++i)
        {
            EXPECT_NEAR (ys[i], want[i], 1e-12) << sections << " sections, sample " << i;
            EXPECT_NEAR (yv[i], want[i], 1e-12) << sections << " sections, sample " << i;
            // The float cascade takes the same double coefficients but works in single precision,
            // hence the much wider tolerance.
            EXPECT_NEAR (yf[i], want[i], 2e-5) << sections << " sections, sample " << i;
        }
    }
}

TEST (vQMR_biquad, ProcessSampleAgreesWithProcess)
{
    const auto c = coefficients (3);
    Biquad<double> a (3), b (3);
    a.setCoefficients (3, c.data());
    b.setCoefficients (3, c.data());
    auto x = noise<double> (200, 3), y = x;
    a.process (x.data(), 200);
    // processSample filters one value in place and advances the state by one step, so 200 calls
    // must end where one block of 200 ends.
    for (double& v : y)
        b.processSample (&v);
    for (size_t i = 0; i < x.size(); ++i)
        EXPECT_NEAR (x[i], y[i], 1e-13);
    // Matching output alone would not show a state that differs at the end of the block, and the
    // next block would start from it.
    const auto sa = state (a), sb = state (b);
    for (size_t i = 0; i < sa.size(); ++i)
        EXPECT_NEAR (sa[i], sb[i], 1e-13);
}

TEST (vQMR_biquad, SectionCountChangesKeepAndZeroState)
{
    const auto c = coefficients (4);
    Biquad<double> b (4);
    b.setCoefficients (4, c.data());
    auto x = noise<double> (64, 4);
    b.process (x.data(), 64);
    const auto before = state (b);
    // Reducing the count from 4 to 2 must leave the first two sections' memory alone, which is
    // entries 0 to 3 of the state.
    b.setCoefficients (2, c.data());
    auto s = state (b);
    ASSERT_EQ (s.size(), 8u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (s[size_t (i)], before[size_t (i)]);
    // Section 1 is dropped and then brought back. Its old memory belongs to an earlier stretch of
    // signal, so it must not be revived, while section 0 stays active throughout and keeps its
    // values.
    b.setCoefficients (1, c.data());
    b.setCoefficients (2, c.data()); // section 1 restarts from zero
    s = state (b);
    EXPECT_EQ (s[0], before[0]);
    EXPECT_EQ (s[2], 0.0);
    EXPECT_EQ (s[3], 0.0);
}

TEST (vQMR_biquad, CoefficientChangesKeepTheFilterMemory)
{
    // Same coefficients in the middle of a signal: no change to the output.
    const auto c = coefficients (2);
    // Kind 0 runs the plain cascade and kind 1 the Vectorized one, both through a Biquad
    // reference.
    for (int kind = 0; kind < 2; ++kind)
    {
        Vectorized<double> v (2);
        Biquad<double> b (2);
        Biquad<double>& f = kind ? static_cast<Biquad<double>&> (v) : b;
        Biquad<double> straight (2);
        f.setCoefficients (2, c.data());
        straight.setCoefficients (2, c.data());
        auto x = noise<double> (256, 5), y = x;
        f.process (x.data(), 128);
        // Reloading at sample 128 must not clear the delay line. If it did, the second half would
        // restart from silence and drift away from the cascade that ran all 256 samples in one
        // call.
        f.setCoefficients (2, c.data());
        f.process (x.data() + 128, 128);
        straight.process (y.data(), 256);
        for (size_t i = 0; i < 256; ++i)
            EXPECT_NEAR (x[i], y[i], 1e-14) << kind << " " << i;
    }
}

TEST (vQMR_biquad, CopiesContinueWhereTheSourceStands)
{
    const auto c = coefficients (3);
    Vectorized<double> v (3);
    v.setCoefficients (3, c.data());
    // Running a warm-up block first fills the delay line with non-zero values. Without it, a copy
    // that lost the state would still match.
    auto warm = noise<double> (100, 6);
    v.process (warm.data(), 100);
    Scalar<double> s (1);
    // Replaces the one-section cascade with a three-section one before the assignment below.
    s = Scalar<double> (3);
    // The cast selects assignment at the Biquad level, since the two derived types differ. The
    // coefficients must come across too, because s is never given any itself.
    static_cast<Biquad<double>&> (s) = v; // assignment takes the delay line
    Biquad<double> copy (v);
    // Goes from Vectorized to plain Biquad and back, so the state has to survive both conversions.
    Vectorized<double> back (copy);
    // All four cascades get identical input, so any later difference comes from their coefficients
    // or state.
    auto a = noise<double> (100, 7), b = a, d = a, e = a;
    v.process (a.data(), 100);
    s.process (b.data(), 100);
    copy.process (d.data(), 100);
    back.process (e.data(), 100);
    for (size_t i = 0; i < 100; ++i)
    {
        EXPECT_NEAR (a[i], b[i], 1e-13);
        EXPECT_NEAR (a[i], d[i], 1e-13);
        EXPECT_NEAR (a[i], e[i], 1e-13);
    }
}

TEST (vQMR_biquad, StateHandsOverBetweenCascadesUnchanged)
{
    const auto c = coefficients (2);
    Vectorized<double> v (2);
    Scalar<double> s (2);
    v.setCoefficients (2, c.data());
    s.setCoefficients (2, c.data());
    auto x = noise<double> (80, 8);
    v.process (x.data(), 80);
    // The state is compared exactly, while the filtered output further down gets a tolerance: the
    // hand-over is a plain copy, but the two cascades may round differently while filtering.
    s.copyStateFrom (v);
    EXPECT_EQ (state (s), state (v));
    auto more = noise<double> (80, 9);
    s.process (more.data(), 80);
    // The return direction is tested after s has moved on by another block, so v holds outdated
    // state that must be replaced.
    v.copyStateFrom (s);
    EXPECT_EQ (state (v), state (s));
    auto p = noise<double> (50, 10), q = p;
    v.process (p.data(), 50);
    s.process (q.data(), 50);
    for (size_t i = 0; i < 50; ++i)
        EXPECT_NEAR (p[i], q[i], 1e-14);
    Vectorized<double> none (2);
    v.copyStateFrom (none); // a source with no active section hands over zeros
    EXPECT_EQ (state (v), std::vector<double> (4, 0.0));
}

TEST (vQMR_biquad, StateCopyBetweenCapacitiesCopiesWhatFits)
{
    const auto c = coefficients (8);
    // Eight sections hold 16 state values and two hold 4, so each direction of copying meets a
    // size mismatch.
    Biquad<float> big (8), small (2);
    big.setCoefficients (8, c.data());
    small.setCoefficients (2, c.data());
    auto x = noise<float> (64, 11);
    big.process (x.data(), 64);
    small.copyStateFrom (big); // would overrun a 2-section state otherwise
    const auto sb = state (big), ss = state (small);
    ASSERT_EQ (ss.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (ss[i], sb[i]);
    Vectorized<float> vsmall (2);
    vsmall.setCoefficients (2, c.data());
    vsmall.copyStateFrom (big);
    // The Vectorized cascade must cut the larger source down to the same four values as the plain
    // one.
    EXPECT_EQ (state (vsmall), ss);
    Biquad<float> wide (8);
    wide.setCoefficients (8, c.data());
    wide.copyStateFrom (small); // a smaller source fills its sections, the rest is zero
    const auto sw = state (wide);
    // Entries 0 to 3 come from the two-section source; entries 4 to 15 must read as zero although
    // sections 2 to 7 are active.
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ (sw[i], i < 4 ? ss[i] : 0.0f);
}

TEST (vQMR_biquad, FloatVectorizedMatchesTheFloatReference)
{
    const auto c = coefficients (2);
    Vectorized<float> v (2);
    v.setCoefficients (2, c.data());
    Biquad<float> b (2);
    b.setCoefficients (2, c.data());
    auto x = noise<float> (64, 12), y = x;
    v.process (x.data(), 64);
    for (float& s : y)
        b.processSample (&s); // the unfused recurrence, as the IPP layer computes it
    // Exact equality holds only while both sides round after the multiply and again after the add.
    // A fused step on either side would change low bits.
    EXPECT_EQ (x, y);
    v.reset();
    EXPECT_EQ (state (v), std::vector<float> (4, 0.0f));
}

// Two cascades side by side give the bits each gives alone, state included,
// at every length the pair takes (sections in pairs and one alone), over
// blocks that carry the state on; other pairs are refused untouched.
TEST (vQMR_biquad, PairsMatchEachCascadeAloneToTheBit)
{
    for (uint32_t sections : { 1u, 2u, 3u, 4u, 5u, Vectorized<double>::maxPairSections })
    {
        auto ca = coefficients (sections);
        auto cb = coefficients (sections + 1);
        // Dropping the first row shifts the designs by one, so the two cascades differ: with two
        // sections, a uses rows 0 and 1 and b uses rows 1 and 2. Identical filters would hide a
        // mix-up between the two sides.
        cb.erase (cb.begin(), cb.begin() + 5);
        Vectorized<double> a (sections), b (sections), soloA (sections), soloB (sections);
        a.setCoefficients (sections, ca.data());
        soloA.setCoefficients (sections, ca.data());
        b.setCoefficients (sections, cb.data());
        soloB.setCoefficients (sections, cb.data());
        auto xa = noise<double> (300, 1u + sections), xb = noise<double> (300, 7u + sections);
        auto ya = xa, yb = xb;
        // Block lengths run 1, 3, 7, 15, 31, 63, 127, which adds up to 247, and the next one, 255,
        // is cut to the remaining 53. The odd sizes exercise short and leftover runs, and each
        // block starts from the state of the one before.
        for (uint32_t at = 0, n = 1; at < xa.size(); at += n, n = n * 2 + 1)
        {
            n = std::min<uint32_t> (n, static_cast<uint32_t> (xa.size()) - at);
            ASSERT_TRUE (Vectorized<double>::processPair (a, xa.data() + at, b, xb.data() + at, n));
            soloA.process (ya.data() + at, n);
            soloB.process (yb.data() + at, n);
        }
        for (size_t i = 0; i < xa.size(); ++i)
        {
            // Comparing bytes is stricter than ==, which treats 0.0 and -0.0 as equal.
            ASSERT_EQ (std::memcmp (&xa[i], &ya[i], sizeof (double)), 0) << sections << " sections, sample " << i;
            ASSERT_EQ (std::memcmp (&xb[i], &yb[i], sizeof (double)), 0) << sections << " sections, sample " << i;
        }
        EXPECT_EQ (state (a), state (soloA));
        EXPECT_EQ (state (b), state (soloB));
    }

    const auto c2 = coefficients (2);
    const auto c9 = coefficients (9);
    Vectorized<double> one (2), two (2), none (2), nine (9), nineToo (9);
    one.setCoefficients (1, c2.data());
    two.setCoefficients (2, c2.data());
    nine.setCoefficients (9, c9.data());
    nineToo.setCoefficients (9, c9.data());
    auto x = noise<double> (16, 3u), y = noise<double> (16, 4u);
    const auto x0 = x, y0 = y;
    // The three refusals are unequal section counts (1 against 2), no active section, and nine
    // sections on both sides, which is above the pair limit.
    EXPECT_FALSE (Vectorized<double>::processPair (one, x.data(), two, y.data(), 16));
    EXPECT_FALSE (Vectorized<double>::processPair (none, x.data(), none, y.data(), 16));
    EXPECT_FALSE (Vectorized<double>::processPair (nine, x.data(), nineToo, y.data(), 16));
    // A refused call must leave the samples as they were, so that the caller can still run each
    // cascade by itself on the same buffers.
    EXPECT_EQ (x, x0);
    EXPECT_EQ (y, y0);
    Vectorized<float> f (1), g (1);
    f.setCoefficients (1, c2.data());
    g.setCoefficients (1, c2.data());
    std::vector<float> u (4, 0.5f), v (4, 0.5f);
    // Float pairs are refused even when the section counts match, so callers must check the result
    // for this type too.
    EXPECT_FALSE (Vectorized<float>::processPair (f, u.data(), g, v.data(), 4));
}

class BiquadSetUpFailure : public testing::Test
{
protected:
    // Disarms the seam even when an assertion fails, so later tests do not inherit a pending
    // failure.
    void TearDown() override { IppTestSeam::reset(); }
};

TEST_F (BiquadSetUpFailure, ThrowsBadAllocInsteadOfPassingAudioThrough)
{
    IppTestSeam::failAllocationsAfter (0);
    EXPECT_THROW (Vectorized<double> (2), std::bad_alloc);
    IppTestSeam::reset();
    // The source is given its coefficients before the failure is armed, so the injected failure
    // meets the construction from an active cascade.
    Biquad<double> active (2);
    const auto c = coefficients (2);
    active.setCoefficients (2, c.data());
    IppTestSeam::failNextInits (1);
    EXPECT_THROW (Vectorized<double> { active }, std::bad_alloc);
    // A set-up failing later still filters (through the kernel), never passes through.
    Vectorized<double> v (2);
    // Armed after v has been built, so the failure strikes inside setCoefficients, which must not
    // throw but fall back.
    IppTestSeam::failNextInits (1);
    v.setCoefficients (2, c.data());
    EXPECT_FALSE (v.hasIppState());
    auto x = noise<double> (64, 13), y = x;
    v.process (x.data(), 64);
    // This cascade has the same coefficients and has filtered nothing yet, so it serves as the
    // reference for the fallback.
    active.process (y.data(), 64);
    for (size_t i = 0; i < 64; ++i)
        EXPECT_NEAR (x[i], y[i], 1e-14);
}
