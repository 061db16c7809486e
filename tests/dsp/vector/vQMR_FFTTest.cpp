// FFT set-up and transforms: lengths, a naive DFT at small n, round trips
// up to 8192, the Perm layout, scaling and set-up failures.

#include "dsp/vector/vQMR_FFT.h"
#include "platform/ipp/IppTestSeam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <new>
#include <random>
#include <stdexcept>
#include <vector>

using namespace vQMR_FFT;

namespace
{
// A given n and seed reproduce the same values in [-1, 1), so a failing length can be run again on
// identical input.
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

// if constexpr drops the branch for the other type, so neither instantiation tries to compile a
// call whose pointer types do not match.
template <typename T>
void forward (const std::unique_ptr<FFTData<0, T>>& f, const T* in, T* re, T* im)
{
    if constexpr (std::is_same_v<T, float>)
        forwardRealFloat (f, in, re, im);
    else
        forwardRealDouble (f, in, re, im);
}

template <typename T>
void inverse (const std::unique_ptr<FFTData<0, T>>& f, const T* re, const T* im, T* out)
{
    if constexpr (std::is_same_v<T, float>)
        inverseRealFloat (f, re, im, out);
    else
        inverseRealDouble (f, re, im, out);
}

// Sums x[t] times e^(-2 pi i k t / n) directly and compares each bin. A real signal has n/2 + 1
// distinct bins but only n/2 slots per array; the first and last bins are purely real, so they
// share slot 0. With n = 8, re[0] holds bin 0, im[0] holds bin 4, and slots 1 to 3 hold ordinary
// bins.
template <typename T>
void checkAgainstDft (uint32_t n, double tolerance)
{
    auto f = std::make_unique<FFTData<0, T>> (n);
    const auto x = noise<T> (n, n);
    std::vector<T> re (n / 2), im (n / 2);
    forward (f, x.data(), re.data(), im.data());
    // The bound is inclusive because bin n/2 is stored too, in im[0]. With n = 2 only the two real
    // bins exist and the last branch is not reached.
    for (uint32_t k = 0; k <= n / 2; ++k)
    {
        std::complex<long double> X = 0;
        // The angle is multiplied from left to right starting with a long double, so k * t is
        // never formed as a 32-bit integer product.
        for (uint32_t t = 0; t < n; ++t)
            X += (long double) x[t] * std::polar (1.0L, -2.0L * 3.14159265358979323846L * k * t / n);
        if (k == 0)
            EXPECT_NEAR (re[0], double (X.real()), tolerance);
        else if (k == n / 2)
            EXPECT_NEAR (im[0], double (X.real()), tolerance);
        else
        {
            EXPECT_NEAR (re[k], double (X.real()), tolerance) << "n " << n << " bin " << k;
            EXPECT_NEAR (im[k], double (X.imag()), tolerance) << "n " << n << " bin " << k;
        }
    }
}

// The forward transform is unscaled and the inverse divides by n, so the output should equal the
// input directly and the tolerance need not grow with n.
template <typename T>
void checkRoundTrip (uint32_t n, double tolerance)
{
    auto f = std::make_unique<FFTData<0, T>> (n);
    const auto x = noise<T> (n, n + 1);
    std::vector<T> re (n / 2), im (n / 2), y (n);
    forward (f, x.data(), re.data(), im.data());
    // Deep copies taken before the inverse runs, so a transform that used the caller's spectrum as
    // scratch space would show up below.
    const auto re0 = re, im0 = im;
    inverse (f, re.data(), im.data(), y.data());
    EXPECT_EQ (re, re0); // the spectrum is only read
    EXPECT_EQ (im, im0);
    double worst = 0;
    for (uint32_t i = 0; i < n; ++i)
        worst = std::max (worst, double (std::fabs (y[i] - x[i])));
    EXPECT_LT (worst, tolerance) << "n " << n;
}
} // namespace

TEST (vQMR_FFT, LengthsThatAreNotPowersOfTwoAreRefused)
{
    // Zero has no bit set, 6 and 1000 are even but have several bits set, and 4097 lies one above
    // a valid length.
    for (uint32_t n : { 0u, 3u, 6u, 1000u, 4097u })
    {
        try
        {
            // A successful construction falls through to ADD_FAILURE. The explicit try block is
            // there so that the message can be checked as well as the type.
            FFTData<0, float> f (n);
            ADD_FAILURE() << n << " accepted";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ (e.what(), "vQMR_FFT: FFT length is not a power of two");
        }
        // The extra parentheses keep the comma between the template arguments from splitting the
        // macro's argument list.
        EXPECT_THROW ((FFTData<1, double> { n }), std::runtime_error);
    }
    // The order is the base-2 logarithm of the length: 4096 = 2^12 gives 12. Length 2 is the
    // smallest one this file builds.
    FFTData<0, double> two (2), big (4096);
    EXPECT_EQ (big.size, 4096);
    EXPECT_EQ (big.order, 12);
}

TEST (vQMR_FFT, NewWorkArraysAreZeroedAndAligned)
{
    FFTData<0, float> f (16);
    ASSERT_EQ (f.workA.size(), 16u);
    ASSERT_EQ (f.workB.size(), 16u);
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_TRUE (f.workA[i] == 0.0f && f.workB[i] == 0.0f);
    // A multiple of 16 bytes means that four floats starting at the first element form one aligned
    // group.
    EXPECT_EQ (reinterpret_cast<uintptr_t> (f.workA.data()) % 16, 0u);
    EXPECT_EQ (reinterpret_cast<uintptr_t> (f.workB.data()) % 16, 0u);
}

TEST (vQMR_FFT, ImpulseGivesAFlatSpectrumInPermLayoutAndComesBack)
{
    auto f = std::make_unique<FFTData<0, float>> (8);
    const float x[8] = { 1, 0, 0, 0, 0, 0, 0, 0 };
    float re[4], im[4], y[8];
    forwardRealFloat (f, x, re, im);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_FLOAT_EQ (re[k], 1.0f);
        // Every bin of a unit impulse is 1 + 0i. The 1 in im[0] is therefore not an imaginary part
        // but the real value of bin 4.
        EXPECT_FLOAT_EQ (im[k], k == 0 ? 1.0f : 0.0f);
    }
    inverseRealFloat (f, re, im, y);
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR (y[i], x[i], 1e-7);
}

TEST (vQMR_FFT, ForwardRealMatchesANaiveDft)
{
    for (uint32_t n : { 2u, 4u, 8u, 16u, 64u })
    {
        // The allowed error grows with the number of summed terms: at n = 64 it is 1.28e-3 for
        // float and 6.4e-11 for double.
        checkAgainstDft<float> (n, 2e-5 * n);
        checkAgainstDft<double> (n, 1e-12 * n);
    }
}

TEST (vQMR_FFT, RoundTripsFrom256To8192)
{
    for (uint32_t n = 256; n <= 8192; n *= 2)
    {
        checkRoundTrip<float> (n, 2e-6);
        checkRoundTrip<double> (n, 1e-14);
    }
}

// The unscaled inverse is n times the scaled one, bit for bit (n a power of
// two), so a caller may carry the 1/n in its spectra.
template <typename T>
void checkUnscaledInverse (uint32_t n)
{
    auto f = std::make_unique<FFTData<0, T>> (n);
    const auto x = noise<T> (n, n + 7);
    std::vector<T> re (n / 2), im (n / 2), scaled (n), unscaled (n);
    forward (f, x.data(), re.data(), im.data());
    inverse (f, re.data(), im.data(), scaled.data());
    if constexpr (std::is_same_v<T, float>)
        inverseRealUnscaledFloat (f, re.data(), im.data(), unscaled.data());
    else
        inverseRealUnscaledDouble (f, re.data(), im.data(), unscaled.data());
    // Dividing by a power of two only changes the exponent, so no rounding blurs the comparison
    // and exact equality can be demanded.
    for (uint32_t i = 0; i < n; ++i)
        ASSERT_EQ (unscaled[i] / T (n), scaled[i]) << "n=" << n << " at " << i;
}

TEST (vQMR_FFT, UnscaledInverseIsNTimesTheInverse)
{
    for (uint32_t n : { 2u, 128u, 1024u, 8192u })
    {
        checkUnscaledInverse<float> (n);
        checkUnscaledInverse<double> (n);
    }
}

TEST (vQMR_FFT, ComplexTransformsOnSplitArrays)
{
    auto f = std::make_unique<FFTData<1, double>> (16);
    std::vector<double> re (16, 0.0), im (16, 0.0), ore (16), oim (16);
    // A spectrum with only bin 0 set becomes a constant, and the scaled inverse makes it 1/16.
    // Complex transforms use n slots in each array, with no packing of bin 0.
    re[0] = 1;
    inverseComplexDouble (f, re.data(), im.data(), ore.data(), oim.data());
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_DOUBLE_EQ (ore[size_t (i)], 1.0 / 16);
        EXPECT_DOUBLE_EQ (oim[size_t (i)], 0.0);
    }
    for (uint32_t n : { 8u, 1024u })
    {
        auto g = std::make_unique<FFTData<1, double>> (n);
        const auto xr = noise<double> (n, 1), xi = noise<double> (n, 2);
        std::vector<double> sr (n), si (n), yr (n), yi (n);
        forwardComplexDouble (g, xr.data(), xi.data(), sr.data(), si.data());
        // The quadratic reference sum is run at the small length only; 1024 is covered by the
        // round trip below.
        if (n == 8)
        {
            for (uint32_t k = 0; k < n; ++k)
            {
                std::complex<double> X = 0;
                for (uint32_t t = 0; t < n; ++t)
                    X += std::complex<double> (xr[t], xi[t]) * std::polar (1.0, -2.0 * M_PI * k * t / n);
                EXPECT_NEAR (sr[k], X.real(), 1e-13);
                EXPECT_NEAR (si[k], X.imag(), 1e-13);
            }
        }
        inverseComplexDouble (g, sr.data(), si.data(), yr.data(), yi.data());
        for (uint32_t i = 0; i < n; ++i)
        {
            EXPECT_NEAR (yr[i], xr[i], 1e-14);
            EXPECT_NEAR (yi[i], xi[i], 1e-14);
        }
    }
}

class FFTSetUpFailure : public testing::Test
{
protected:
    // Runs after a failed test as well, so an armed failure cannot leak into the tests that
    // follow.
    void TearDown() override { IppTestSeam::reset(); }
};

TEST_F (FFTSetUpFailure, ThrowsBadAllocInsteadOfLeavingANullState)
{
    for (int after : { 0, 1 })
    {
        IppTestSeam::failAllocationsAfter (after);
        // Both types are built under one arming, so the injected failure has to stay in force
        // after the first throw.
        EXPECT_THROW ((FFTData<0, float> { 256 }), std::bad_alloc) << after;
        EXPECT_THROW ((FFTData<1, double> { 256 }), std::bad_alloc) << after;
        IppTestSeam::reset();
    }
    // Two failures are armed, one for each of the constructions below.
    IppTestSeam::failNextInits (2);
    EXPECT_THROW ((FFTData<0, double> { 256 }), std::bad_alloc);
    EXPECT_THROW ((FFTData<1, double> { 256 }), std::bad_alloc);
    IppTestSeam::reset();
    // The same length succeeds once the seam is reset, which ties the earlier throws to the
    // injected failures and not to the length.
    EXPECT_NO_THROW ((FFTData<0, double> { 256 }));
}
