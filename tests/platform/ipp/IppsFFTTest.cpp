/*
 * Checks power-of-two FFTs, real in float and double and complex in double, against a direct long
 * double DFT, against known results and against each other. A setup object asks for the sizes,
 * allocates the spec memory and the work buffer, initialises the spec, and frees both blocks when
 * it goes out of scope; transforms need all of that done first. Typed tests reach the float or
 * double functions through one traits struct, so the same body runs for both. Other tests cover
 * scaling, alignment, in-place use, refused arguments, heap allocations during a transform and use
 * from several threads.
 */
#include "support/AudioThreadGuard.h"
#include "platform/ipp/QMRFFTSplit.h"
#include "platform/ipp/ipps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace
{
// One real FFT set up the way the DSP code does it, for float or double.
template <typename T>
struct RealFFT;

// Gives the float functions the same names as the double ones, so a typed test can pick either by
// its sample type. The split functions take the same spec and work buffer as the Perm ones.
template <>
struct RealFFT<float>
{
    using Spec = IppsFFTSpec_R_32f;
    static IppStatus getSize (int o, int f, int* s, int* i, int* b)
    {
        return ippsFFTGetSize_R_32f (o, f, ippAlgHintAccurate, s, i, b);
    }
    static IppStatus init (Spec** p, int o, int f, Ipp8u* m)
    {
        // The null last argument is the work memory for initialisation. It can be left out because
        // the size query reports 0 bytes for it, which RealSetup checks before it gets here.
        return ippsFFTInit_R_32f (p, o, f, ippAlgHintAccurate, m, nullptr);
    }
    static IppStatus fwd (const float* s, float* d, const Spec* p, Ipp8u* b)
    {
        return ippsFFTFwd_RToPerm_32f (s, d, p, b);
    }
    static IppStatus inv (const float* s, float* d, const Spec* p, Ipp8u* b)
    {
        return ippsFFTInv_PermToR_32f (s, d, p, b);
    }
    static IppStatus fwdSplit (const float* s, float* re, float* im, const Spec* p, Ipp8u* b)
    {
        return qmrFFTFwd_RToSplit_32f (s, re, im, p, b);
    }
    static IppStatus invSplit (const float* re, const float* im, float* d, const Spec* p, Ipp8u* b)
    {
        return qmrFFTInv_SplitToR_32f (re, im, d, p, b);
    }
    // Base error for values of about unit size. Each test multiplies it by a factor for its own
    // transform length and scaling, so changing it moves several limits at once.
    static constexpr double tolerance = 2e-6;
};

template <>
struct RealFFT<double>
{
    using Spec = IppsFFTSpec_R_64f;
    static IppStatus getSize (int o, int f, int* s, int* i, int* b)
    {
        return ippsFFTGetSize_R_64f (o, f, ippAlgHintAccurate, s, i, b);
    }
    static IppStatus init (Spec** p, int o, int f, Ipp8u* m)
    {
        return ippsFFTInit_R_64f (p, o, f, ippAlgHintAccurate, m, nullptr);
    }
    static IppStatus fwd (const double* s, double* d, const Spec* p, Ipp8u* b)
    {
        return ippsFFTFwd_RToPerm_64f (s, d, p, b);
    }
    static IppStatus inv (const double* s, double* d, const Spec* p, Ipp8u* b)
    {
        return ippsFFTInv_PermToR_64f (s, d, p, b);
    }
    static IppStatus fwdSplit (const double* s, double* re, double* im, const Spec* p, Ipp8u* b)
    {
        return qmrFFTFwd_RToSplit_64f (s, re, im, p, b);
    }
    static IppStatus invSplit (const double* re, const double* im, double* d, const Spec* p, Ipp8u* b)
    {
        return qmrFFTInv_SplitToR_64f (re, im, d, p, b);
    }
    // Tighter than the float limit because double keeps about nine more decimal digits. The
    // reference DFT works in long double, so its own rounding should not dominate on platforms
    // where that type is wider.
    static constexpr double tolerance = 1e-13;
};

// Owns the memory for one real transform of length 2^order. The checks in the constructor are
// EXPECT, since gtest's ASSERT returns from the function and cannot be used in a constructor; a
// failed step is therefore reported but construction goes on. The default flag leaves both
// directions unscaled.
template <typename T>
class RealSetup
{
public:
    RealSetup (int order, int flag = IPP_FFT_NODIV_BY_ANY)
    {
        // initSize starts at -1 so that the check for 0 below also shows that the size query
        // really wrote it.
        int specSize = 0, initSize = -1, bufferSize = 0;
        EXPECT_EQ (RealFFT<T>::getSize (order, flag, &specSize, &initSize, &bufferSize), ippStsNoErr);
        EXPECT_EQ (initSize, 0);
        specMem = static_cast<Ipp8u*> (ippMalloc (specSize));
        buffer = static_cast<Ipp8u*> (ippMalloc (bufferSize));
        // Init builds the spec inside specMem and sets the pointer to it. The order and flag must
        // be the ones given to the size query, because specMem was sized for them.
        EXPECT_EQ (RealFFT<T>::init (&spec, order, flag, specMem), ippStsNoErr);
    }
    ~RealSetup()
    {
        // The spec has no free of its own: it lives in specMem and becomes invalid with it.
        ippFree (specMem);
        ippFree (buffer);
    }
    // A copy would hold the same two pointers, and both destructors would free them.
    RealSetup (const RealSetup&) = delete;
    RealSetup& operator= (const RealSetup&) = delete;

    // The method is const, but the transform still writes to the memory behind buffer. Two threads
    // must not call forward or inverse on one object at the same time; they can share the spec if
    // each brings its own buffer.
    IppStatus forward (const T* in, T* out) const { return RealFFT<T>::fwd (in, out, spec, buffer); }
    IppStatus inverse (const T* in, T* out) const { return RealFFT<T>::inv (in, out, spec, buffer); }

    // The members are public because some tests pass the spec and buffer straight to the library,
    // for the split functions or to replace one of them with null or a foreign spec.
    Ipp8u* specMem = nullptr;
    Ipp8u* buffer = nullptr;
    typename RealFFT<T>::Spec* spec = nullptr;
};

// The same ownership for the complex double transform, whose real and imaginary parts are in
// separate arrays. It has no transform methods, so tests call the library with its spec and
// buffer.
class ComplexSetup
{
public:
    ComplexSetup (int order, int flag = IPP_FFT_NODIV_BY_ANY)
    {
        int specSize = 0, initSize = -1, bufferSize = 0;
        EXPECT_EQ (ippsFFTGetSize_C_64f (order, flag, ippAlgHintAccurate, &specSize, &initSize, &bufferSize),
                   ippStsNoErr);
        specMem = static_cast<Ipp8u*> (ippMalloc (specSize));
        buffer = static_cast<Ipp8u*> (ippMalloc (bufferSize));
        EXPECT_EQ (ippsFFTInit_C_64f (&spec, order, flag, ippAlgHintAccurate, specMem, nullptr), ippStsNoErr);
    }
    ~ComplexSetup()
    {
        ippFree (specMem);
        ippFree (buffer);
    }
    ComplexSetup (const ComplexSetup&) = delete;
    ComplexSetup& operator= (const ComplexSetup&) = delete;

    Ipp8u* specMem = nullptr;
    Ipp8u* buffer = nullptr;
    IppsFFTSpec_C_64f* spec = nullptr;
};

// Uniform values from -1 up to 1. The seed fixes the sequence, so a failure can be repeated, and
// the float and double runs of a typed test start from the same numbers.
std::vector<double> randomValues (std::size_t n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> dist (-1.0, 1.0);
    std::vector<double> v (n);
    for (double& x : v)
        x = dist (rng);
    return v;
}

// Direct DFT in long double; sign -1 forward, +1 inverse, unscaled.
std::vector<std::complex<long double>> dft (const std::vector<std::complex<long double>>& x, int sign)
{
    // This takes n squared steps, about a million for 1024 points, the longest length given to it
    // here. Longer transforms are compared with other transforms instead.
    const std::size_t n = x.size();
    std::vector<std::complex<long double>> X (n);
    const long double pi = 3.141592653589793238462643383279502884L;
    for (std::size_t k = 0; k < n; ++k)
    {
        std::complex<long double> sum = 0;
        for (std::size_t j = 0; j < n; ++j)
        {
            // Taking k * j modulo n first keeps the angle within one turn, where sine and cosine
            // lose less precision. For n = 8, k = 5 and j = 7 the product 35 becomes 3, the same
            // direction as 35 eighths of a turn.
            const long double angle = sign * 2 * pi * static_cast<long double> ((k * j) % n) / n;
            sum += x[j] * std::complex<long double> (std::cos (angle), std::sin (angle));
        }
        X[k] = sum;
    }
    return X;
}

// The Perm layout of a real signal's spectrum.
std::vector<long double> permOf (const std::vector<double>& x)
{
    // For n = 8 the result is Re X0, Re X4, Re X1, Im X1, Re X2, Im X2, Re X3, Im X3. Bins 5 to 7
    // are left out because for a real signal they are the conjugates of bins 3 to 1.
    const std::size_t n = x.size();
    std::vector<std::complex<long double>> cx (x.begin(), x.end());
    const auto X = dft (cx, -1);
    std::vector<long double> perm (n);
    // Bins 0 and n/2 of a real signal have no imaginary part, so the two real values share the
    // first pair of slots. At length 1 there is just bin 0 and no second slot, hence the check on
    // n.
    perm[0] = X[0].real();
    if (n > 1)
        perm[1] = X[n / 2].real();
    for (std::size_t k = 1; k < n / 2; ++k)
    {
        perm[2 * k] = X[k].real();
        perm[2 * k + 1] = X[k].imag();
    }
    return perm;
}
} // namespace

// Empty on purpose: it gives the typed tests a fixture to be instantiated from, and each test
// builds its own setup.
template <typename T>
class IppsRealFFT : public ::testing::Test
{
};

using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE (IppsRealFFT, SampleTypes);

TYPED_TEST (IppsRealFFT, ForwardGivesThePermLayoutOfTheSpectrum)
{
    using T = TypeParam;
    for (int order = 0; order <= 10; ++order)
    {
        SCOPED_TRACE (order);
        const std::size_t n = std::size_t { 1 } << order;
        const auto values = randomValues (n, 11u + order);
        std::vector<T> in (values.begin(), values.end());
        // The reference is computed from the samples after rounding to T. Otherwise the float run
        // would count the rounding of its input as an error of the transform.
        std::vector<double> exactIn (in.begin(), in.end());
        const auto expected = permOf (exactIn);

        RealSetup<T> fft (order);
        // The fill value lies far from the expected results at short lengths, so a slot the
        // transform leaves unwritten shows up as a mismatch.
        std::vector<T> out (n, T (-99));
        ASSERT_EQ (fft.forward (in.data(), out.data()), ippStsNoErr);
        // An unscaled spectrum of random samples grows with the square root of n, and the allowed
        // error grows with it. For float at 1024 points the limit is 2e-6 * 32 * 4 = 2.56e-4.
        const double scale = std::sqrt (static_cast<double> (n));
        for (std::size_t i = 0; i < n; ++i)
            EXPECT_NEAR (out[i], static_cast<double> (expected[i]), RealFFT<T>::tolerance * scale * 4) << i;
        // The input is not changed.
        for (std::size_t i = 0; i < n; ++i)
            EXPECT_EQ (in[i], static_cast<T> (values[i]));
    }
}

TYPED_TEST (IppsRealFFT, InverseReadsThePermLayout)
{
    using T = TypeParam;
    for (int order = 0; order <= 10; ++order)
    {
        SCOPED_TRACE (order);
        const std::size_t n = std::size_t { 1 } << order;
        const auto values = randomValues (n, 31u + order);
        // Random numbers can serve directly as a Perm array, since each slot is an independent
        // real value and every such array describes some real signal. The inverse is thus tested
        // without relying on the forward transform.
        const std::vector<T> perm (values.begin(), values.end());

        // The Hermitian spectrum the Perm array stands for.
        std::vector<std::complex<long double>> X (n);
        // The first two slots are the real bins 0 and n/2. They have no mirror partner, so they
        // are set outside the loop.
        X[0] = perm[0];
        if (n > 1)
            X[n / 2] = perm[1];
        for (std::size_t k = 1; k < n / 2; ++k)
        {
            // Each stored bin also fills its conjugate mirror; for n = 8, k = 1 sets bins 1 and 7.
            // Without the mirror the direct inverse would not give a real signal, and comparing
            // the real part alone would be wrong.
            X[k] = { perm[2 * k], perm[2 * k + 1] };
            X[n - k] = std::conj (X[k]);
        }
        const auto expected = dft (X, +1);

        RealSetup<T> fft (order);
        std::vector<T> out (n);
        ASSERT_EQ (fft.inverse (perm.data(), out.data()), ippStsNoErr);
        const double scale = std::sqrt (static_cast<double> (n));
        for (std::size_t i = 0; i < n; ++i)
            EXPECT_NEAR (out[i], static_cast<double> (expected[i].real()), RealFFT<T>::tolerance * scale * 4) << i;
        for (std::size_t i = 0; i < n; ++i)
            EXPECT_EQ (perm[i], static_cast<T> (values[i])); // the input is kept
    }
}

TYPED_TEST (IppsRealFFT, ImpulseOfLengthEight)
{
    using T = TypeParam;
    RealSetup<T> fft (3);
    const T impulse[8] = { 1, 0, 0, 0, 0, 0, 0, 0 };
    T perm[8];
    ASSERT_EQ (fft.forward (impulse, perm), ippStsNoErr);
    // The spectrum of a unit impulse is 1 + 0i in every bin. Slot 1 holds the real bin 4, so it is
    // 1, not a zero imaginary part; after it come the pairs 1, 0 for bins 1 to 3.
    const T expected[8] = { 1, 1, 1, 0, 1, 0, 1, 0 };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (perm[i], expected[i]) << i;

    T back[8];
    ASSERT_EQ (fft.inverse (perm, back), ippStsNoErr);
    // All eight bins are 1, so they add up to 8 at sample 0 and cancel at the other samples.
    EXPECT_NEAR (back[0], 8, 1e-5); // unscaled
    for (int i = 1; i < 8; ++i)
        EXPECT_NEAR (back[i], 0, 1e-6) << i;
}

TYPED_TEST (IppsRealFFT, ScalingFollowsTheFlag)
{
    using T = TypeParam;
    struct Case
    {
        int flag;
        double forwardScale;
        double roundTripScale;
    };
    const int order = 6;
    const double n = 64;
    // The round trip is the forward scale times the inverse scale times n. With the square root
    // flag that is 1/8 * 1/8 * 64 = 1, and with no division it is 64.
    const Case cases[] = {
        { IPP_FFT_NODIV_BY_ANY, 1.0, n },
        { IPP_FFT_DIV_FWD_BY_N, 1.0 / n, 1.0 },
        { IPP_FFT_DIV_INV_BY_N, 1.0, 1.0 },
        { IPP_FFT_DIV_BY_SQRTN, 1.0 / 8.0, 1.0 },
    };
    const auto values = randomValues (64, 5);
    const std::vector<T> in (values.begin(), values.end());
    // The unscaled spectrum serves as the base, so the loop checks the factor each flag applies
    // and not the transform itself.
    RealSetup<T> reference (order);
    std::vector<T> unscaled (64);
    ASSERT_EQ (reference.forward (in.data(), unscaled.data()), ippStsNoErr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.flag);
        RealSetup<T> fft (order, c.flag);
        std::vector<T> spectrum (64), back (64);
        ASSERT_EQ (fft.forward (in.data(), spectrum.data()), ippStsNoErr);
        ASSERT_EQ (fft.inverse (spectrum.data(), back.data()), ippStsNoErr);
        for (int i = 0; i < 64; ++i)
        {
            EXPECT_NEAR (spectrum[i], unscaled[i] * c.forwardScale, RealFFT<T>::tolerance * 16);
            // The limit follows the size of the result. For float it is 3.2e-5 where the signal
            // comes back at its own size and about 2e-3 where it comes back 64 times larger.
            EXPECT_NEAR (back[i], in[i] * c.roundTripScale, RealFFT<T>::tolerance * 16 * c.roundTripScale);
        }
    }
}

TYPED_TEST (IppsRealFFT, AnyAlignmentAndInPlaceGiveIdenticalResults)
{
    using T = TypeParam;
    const int order = 9;
    const std::size_t n = 512;
    const auto values = randomValues (n, 3);
    RealSetup<T> fft (order);

    // The 8 spare elements leave room for the largest shift used below, which is 3.
    std::vector<T> storage (n + 8);
    T* aligned = static_cast<T*> (ippMalloc (static_cast<int> (n * sizeof (T))));
    std::copy (values.begin(), values.end(), aligned);
    std::vector<T> reference (n), referenceBack (n);
    // Both reference results come from the aligned input, and the runs below must repeat them
    // exactly. A code path chosen by alignment may therefore not round differently.
    ASSERT_EQ (fft.forward (aligned, reference.data()), ippStsNoErr);
    ASSERT_EQ (fft.inverse (reference.data(), referenceBack.data()), ippStsNoErr);

    // Shifts are counted in samples, so they are 4 and 12 bytes for float and 8 and 24 for double.
    for (std::size_t offset : { 1u, 3u })
    {
        SCOPED_TRACE (offset);
        T* shifted = storage.data() + offset;
        std::copy (values.begin(), values.end(), shifted);
        std::vector<T> outStorage (n + 8);
        T* out = outStorage.data() + offset;
        ASSERT_EQ (fft.forward (shifted, out), ippStsNoErr);
        // Comparing bytes is stricter than comparing values: it also tells -0 from +0.
        EXPECT_EQ (std::memcmp (out, reference.data(), n * sizeof (T)), 0);
        // The inverse writes over the shifted input, which is why the signal is copied in again at
        // the start of each pass.
        ASSERT_EQ (fft.inverse (out, shifted), ippStsNoErr);
        EXPECT_EQ (std::memcmp (shifted, referenceBack.data(), n * sizeof (T)), 0);
    }

    // In place, aligned and shifted.
    for (T* data : { aligned, storage.data() + 1 })
    {
        // The in-place calls replace the signal with its spectrum and then with the unnormalised
        // round trip, so each buffer must be filled afresh.
        std::copy (values.begin(), values.end(), data);
        ASSERT_EQ (fft.forward (data, data), ippStsNoErr);
        EXPECT_EQ (std::memcmp (data, reference.data(), n * sizeof (T)), 0);
        ASSERT_EQ (fft.inverse (data, data), ippStsNoErr);
        EXPECT_EQ (std::memcmp (data, referenceBack.data(), n * sizeof (T)), 0);
    }
    ippFree (aligned);
}

// The split entries are the Perm transforms with the spectrum split: the
// same values to the bit, at every length and scaling, aligned or not.
TYPED_TEST (IppsRealFFT, SplitEntriesGiveThePermTransformsBitForBit)
{
    using T = TypeParam;
    using F = RealFFT<T>;
    for (const int flag : { IPP_FFT_NODIV_BY_ANY, IPP_FFT_DIV_INV_BY_N, IPP_FFT_DIV_FWD_BY_N, IPP_FFT_DIV_BY_SQRTN })
        for (int order = 1; order <= 13; ++order)
        {
            const RealSetup<T> fft (order, flag);
            const auto n = static_cast<std::size_t> (1) << order;
            // The first n values are the signal for the forward direction, and the second n become
            // an unrelated spectrum for the inverse.
            const auto values = randomValues (2 * n, static_cast<unsigned> (order));
            for (const std::size_t offset : { 0u, 1u })
            {
                // Each array that is shifted has one element to spare for the offset of 1. The
                // Perm array stays unshifted.
                std::vector<T> x (n + 1), perm (n), re (n / 2 + 1), im (n / 2 + 1), back (n + 1), splitBack (n + 1);
                for (std::size_t i = 0; i < n; ++i)
                    x[offset + i] = static_cast<T> (values[i]);
                ASSERT_EQ (fft.forward (x.data() + offset, perm.data()), ippStsNoErr);
                ASSERT_EQ (
                    F::fwdSplit (x.data() + offset, re.data() + offset, im.data() + offset, fft.spec, fft.buffer),
                    ippStsNoErr);
                // The split form keeps the Perm packing: at k = 0, re holds bin 0 and im holds the
                // real bin n/2, not an imaginary part. Code that treats im[0] as zero would lose
                // that bin.
                for (std::size_t k = 0; k < n / 2; ++k)
                {
                    ASSERT_EQ (re[offset + k], perm[2 * k]) << n << " bin " << k;
                    ASSERT_EQ (im[offset + k], perm[2 * k + 1]) << n << " bin " << k;
                }
                // Another spectrum back, through both forms.
                for (std::size_t k = 0; k < n / 2; ++k)
                {
                    // Both forms get the same fresh values, so the inverse comparison does not
                    // depend on what the forward transforms produced.
                    re[offset + k] = perm[2 * k] = static_cast<T> (values[n + 2 * k]);
                    im[offset + k] = perm[2 * k + 1] = static_cast<T> (values[n + 2 * k + 1]);
                }
                // Slot 0 of im is the packed bin n/2, the one entry that is not an imaginary part.
                // Its value is kept to show that the inverse does not change it while unpacking.
                const auto im0 = im[offset];
                ASSERT_EQ (fft.inverse (perm.data(), back.data() + offset), ippStsNoErr);
                ASSERT_EQ (F::invSplit (re.data() + offset, im.data() + offset, splitBack.data() + offset, fft.spec,
                                        fft.buffer),
                           ippStsNoErr);
                ASSERT_EQ (im[offset], im0) << "the spectrum is only read";
                for (std::size_t i = 0; i < n; ++i)
                    ASSERT_EQ (splitBack[offset + i], back[offset + i]) << n << " sample " << i;
            }
        }
    // Each call below leaves out one pointer: the input, an output half, the work buffer or an
    // input half. A null must come back as an error code.
    const RealSetup<T> fft (4);
    T a[16] = {}, b[8] = {}, c[8] = {};
    EXPECT_EQ (F::fwdSplit (nullptr, b, c, fft.spec, fft.buffer), ippStsNullPtrErr);
    EXPECT_EQ (F::fwdSplit (a, b, nullptr, fft.spec, fft.buffer), ippStsNullPtrErr);
    EXPECT_EQ (F::invSplit (b, c, a, fft.spec, nullptr), ippStsNullPtrErr);
    EXPECT_EQ (F::invSplit (b, nullptr, a, fft.spec, fft.buffer), ippStsNullPtrErr);
}

// The pair entries against the split ones, both directions, every scaling
// and length, aligned and not: within 2e-6 of the largest value. Measured
// worst relative errors: 2.1e-7 forward, 5.4e-7 inverse (8192 points).
TEST (IppsFFT, PairEntriesMatchTheSplitTransforms)
{
    for (const int flag : { IPP_FFT_NODIV_BY_ANY, IPP_FFT_DIV_INV_BY_N, IPP_FFT_DIV_FWD_BY_N, IPP_FFT_DIV_BY_SQRTN })
        for (int order = 0; order <= 13; ++order)
        {
            const RealSetup<float> fft (order, flag);
            const auto n = static_cast<std::size_t> (1) << order;
            // At length 1, n/2 is 0, yet bin 0 still needs a place in the split arrays, so they
            // get at least one element.
            const std::size_t h = std::max<std::size_t> (n / 2, 1);
            const auto values = randomValues (4 * n, static_cast<unsigned> (order + 20));
            for (const std::size_t offset : { 0u, 1u })
            {
                // In re, im and y, entries 0 and 1 hold the results of the single transforms and
                // entries 2 and 3 those of the pair, so c is compared with c + 2. The two signals
                // in x take alternate random values.
                std::vector<std::vector<float>> x (2, std::vector<float> (n + 1)), re (4, std::vector<float> (h + 1)),
                    im (4, std::vector<float> (h + 1)), y (4, std::vector<float> (n + 1));
                for (std::size_t i = 0; i < n; ++i)
                    for (std::size_t c = 0; c < 2; ++c)
                        x[c][offset + i] = static_cast<float> (values[2 * i + c]);
                auto at = [offset] (std::vector<float>& v) { return v.data() + offset; };
                for (std::size_t c = 0; c < 2; ++c)
                    ASSERT_EQ (qmrFFTFwd_RToSplit_32f (at (x[c]), at (re[c]), at (im[c]), fft.spec, fft.buffer),
                               ippStsNoErr);
                ASSERT_EQ (qmrFFTFwd_RToSplitPair_32f (at (x[0]), at (x[1]), at (re[2]), at (im[2]), at (re[3]),
                                                       at (im[3]), fft.spec, fft.buffer),
                           ippStsNoErr);
                // The largest value is taken over both signals together, so the limit is relative
                // to the stronger of the two. With a largest value of 40 the pair may differ by
                // 8e-5.
                double largest = 0.0, worst = 0.0;
                for (std::size_t c = 0; c < 2; ++c)
                    for (std::size_t k = 0; k < n / 2; ++k)
                    {
                        largest = std::max (
                            { largest, std::abs (double (re[c][offset + k])), std::abs (double (im[c][offset + k])) });
                        worst = std::max ({ worst, std::abs (double (re[c][offset + k]) - re[c + 2][offset + k]),
                                            std::abs (double (im[c][offset + k]) - im[c + 2][offset + k]) });
                    }
                EXPECT_LE (worst, 2e-6 * largest) << n << " forward";
                // The spectra back, one by one and as a pair.
                for (std::size_t c = 0; c < 2; ++c)
                    ASSERT_EQ (qmrFFTInv_SplitToR_32f (at (re[c]), at (im[c]), at (y[c]), fft.spec, fft.buffer),
                               ippStsNoErr);
                // The pair gets the same spectra as the single calls, from entries 0 and 1. Using
                // its own forward results would mix the errors of both directions.
                ASSERT_EQ (qmrFFTInv_SplitToRPair_32f (at (re[0]), at (im[0]), at (re[1]), at (im[1]), at (y[2]),
                                                       at (y[3]), fft.spec, fft.buffer),
                           ippStsNoErr);
                // The inverse results have another size than the spectra, so both figures start
                // again from zero.
                largest = worst = 0.0;
                for (std::size_t c = 0; c < 2; ++c)
                    for (std::size_t i = 0; i < n; ++i)
                    {
                        largest = std::max (largest, std::abs (double (y[c][offset + i])));
                        worst = std::max (worst, std::abs (double (y[c][offset + i]) - y[c + 2][offset + i]));
                    }
                EXPECT_LE (worst, 2e-6 * largest) << n << " inverse";
            }
        }
    const RealSetup<float> fft (4);
    float a[16] = {}, b[8] = {}, c[8] = {};
    EXPECT_EQ (qmrFFTFwd_RToSplitPair_32f (a, nullptr, b, c, b, c, fft.spec, fft.buffer), ippStsNullPtrErr);
    EXPECT_EQ (qmrFFTInv_SplitToRPair_32f (b, c, b, c, a, a, fft.spec, nullptr), ippStsNullPtrErr);
}

// Code running on an audio thread must not wait for the heap, so a transform has to work entirely
// in the buffers it is given. The lengths run from 1 to 4096.
TYPED_TEST (IppsRealFFT, TransformsAllocateNothing)
{
    using T = TypeParam;
    for (int order : { 0, 1, 4, 8, 12 })
    {
        const std::size_t n = std::size_t { 1 } << order;
        RealSetup<T> fft (order, IPP_FFT_DIV_INV_BY_N);
        std::vector<T> a (n + 1, T (0.5)), b (n + 1), c (n + 1);
        // The counter starts after the setup and the vectors, which do allocate, so that just the
        // four transforms are counted.
        audioguard::Scope counter;
        fft.forward (a.data(), b.data());
        fft.inverse (b.data(), c.data());
        // The shifted calls cover unaligned data, where an implementation might otherwise reach
        // for a temporary copy. The vectors are one element longer for this.
        fft.forward (a.data() + 1, b.data() + 1);
        fft.inverse (b.data() + 1, c.data() + 1);
        EXPECT_EQ (static_cast<long> (counter.counts().allocations), 0) << order;
    }
}

TEST (IppsFFT, AllocationCounterSeesSetUpAllocations)
{
    QMR_REQUIRE_ALLOCATION_COUNTING();
    // Guards the no-allocation checks: planning a new length allocates.
    audioguard::Scope counter;
    RealSetup<double> fft (13);
    EXPECT_GT (static_cast<long> (counter.counts().allocations), 0);
}

TEST (IppsFFT, SetUpRefusesBadArguments)
{
    int s = 0, i = 0, b = 0;
    // Orders below and above the supported range are refused by the size query, before a caller
    // could allocate anything from its results.
    EXPECT_EQ (ippsFFTGetSize_R_32f (-1, IPP_FFT_NODIV_BY_ANY, ippAlgHintAccurate, &s, &i, &b), ippStsFftOrderErr);
    EXPECT_EQ (ippsFFTGetSize_R_64f (28, IPP_FFT_NODIV_BY_ANY, ippAlgHintAccurate, &s, &i, &b), ippStsFftOrderErr);
    // Neither 3 nor 0 is accepted as a scaling flag, so the flag has no silent default.
    EXPECT_EQ (ippsFFTGetSize_C_64f (4, 3, ippAlgHintAccurate, &s, &i, &b), ippStsFftFlagErr);
    EXPECT_EQ (ippsFFTGetSize_C_64f (4, 0, ippAlgHintAccurate, &s, &i, &b), ippStsFftFlagErr);
    EXPECT_EQ (ippsFFTGetSize_R_32f (4, IPP_FFT_NODIV_BY_ANY, ippAlgHintAccurate, nullptr, &i, &b), ippStsNullPtrErr);

    // A valid query has to follow the refused ones, because s sizes the memory used for the Init
    // calls below.
    ASSERT_EQ (ippsFFTGetSize_R_64f (4, IPP_FFT_NODIV_BY_ANY, ippAlgHintAccurate, &s, &i, &b), ippStsNoErr);
    auto* mem = static_cast<Ipp8u*> (ippMalloc (s));
    IppsFFTSpec_R_64f* spec = nullptr;
    EXPECT_EQ (ippsFFTInit_R_64f (&spec, 4, IPP_FFT_NODIV_BY_ANY, ippAlgHintAccurate, nullptr, nullptr),
               ippStsNullPtrErr);
    EXPECT_EQ (ippsFFTInit_R_64f (nullptr, 4, IPP_FFT_NODIV_BY_ANY, ippAlgHintAccurate, mem, nullptr),
               ippStsNullPtrErr);
    // Init checks the order itself and does not rely on an earlier size query having refused it.
    EXPECT_EQ (ippsFFTInit_R_64f (&spec, 30, IPP_FFT_NODIV_BY_ANY, ippAlgHintAccurate, mem, nullptr),
               ippStsFftOrderErr);
    EXPECT_EQ (ippsFFTInit_R_64f (&spec, 4, 16, ippAlgHintAccurate, mem, nullptr), ippStsFftFlagErr);
    // The refused Init calls must leave the caller's pointer as it was, so a null spec still means
    // that nothing was set up.
    EXPECT_EQ (spec, nullptr);
    ippFree (mem);
}

// A spec made for another transform must be recognised by its content, since the casts hide the
// type mismatch from the compiler. Both setups use order 4, so they differ in kind and not in
// length.
TEST (IppsFFT, TransformsRefuseMissingBuffersAndForeignSpecs)
{
    RealSetup<double> real (4);
    ComplexSetup complexFft (4);
    // The outputs start at -5 so that the loop at the end can show that no refused call wrote to
    // them.
    std::vector<double> in (16, 1.0), out (16, -5.0), im (16, 0.0), outIm (16, -5.0);

    EXPECT_EQ (ippsFFTFwd_RToPerm_64f (in.data(), out.data(), real.spec, nullptr), ippStsNullPtrErr);
    EXPECT_EQ (ippsFFTInv_PermToR_64f (in.data(), out.data(), nullptr, real.buffer), ippStsNullPtrErr);
    EXPECT_EQ (ippsFFTFwd_CToC_64f (in.data(), im.data(), out.data(), outIm.data(), complexFft.spec, nullptr),
               ippStsNullPtrErr);
    EXPECT_EQ (ippsFFTFwd_RToPerm_64f (in.data(), out.data(),
                                       reinterpret_cast<const IppsFFTSpec_R_64f*> (complexFft.spec), real.buffer),
               ippStsContextMatchErr);
    EXPECT_EQ (ippsFFTInv_CToC_64f (in.data(), im.data(), out.data(), outIm.data(),
                                    reinterpret_cast<const IppsFFTSpec_C_64f*> (real.spec), complexFft.buffer),
               ippStsContextMatchErr);
    // The precision must match too: a double spec passed to the float function is refused. The
    // casts on the sample pointers just make the call compile, as the refusal has to come before
    // any sample is used.
    EXPECT_EQ (ippsFFTFwd_RToPerm_32f (reinterpret_cast<const float*> (in.data()),
                                       reinterpret_cast<float*> (out.data()),
                                       reinterpret_cast<const IppsFFTSpec_R_32f*> (real.spec), real.buffer),
               ippStsContextMatchErr);
    for (std::size_t i = 0; i < 16; ++i)
    {
        EXPECT_EQ (out[i], -5.0);
        EXPECT_EQ (outIm[i], -5.0);
    }
}

TEST (IppsFFT, ComplexSplitTransformsMatchTheDft)
{
    for (int order : { 0, 1, 3, 7 })
    {
        SCOPED_TRACE (order);
        const std::size_t n = std::size_t { 1 } << order;
        const auto re = randomValues (n, 100u + order);
        const auto im = randomValues (n, 200u + order);
        std::vector<std::complex<long double>> x (n);
        for (std::size_t i = 0; i < n; ++i)
            x[i] = { re[i], im[i] };

        // The default flag divides in neither direction, which matches the unscaled sums of the
        // reference DFT for both signs.
        ComplexSetup fft (order);
        for (int sign : { -1, +1 })
        {
            const auto expected = dft (x, sign);
            std::vector<double> outRe (n), outIm (n);
            const IppStatus st = sign < 0
                ? ippsFFTFwd_CToC_64f (re.data(), im.data(), outRe.data(), outIm.data(), fft.spec, fft.buffer)
                : ippsFFTInv_CToC_64f (re.data(), im.data(), outRe.data(), outIm.data(), fft.spec, fft.buffer);
            ASSERT_EQ (st, ippStsNoErr);
            for (std::size_t k = 0; k < n; ++k)
            {
                EXPECT_NEAR (outRe[k], static_cast<double> (expected[k].real()), 1e-12) << k;
                EXPECT_NEAR (outIm[k], static_cast<double> (expected[k].imag()), 1e-12) << k;
            }
            // In place gives the same bits.
            std::vector<double> r = re, i = im;
            ASSERT_EQ (sign < 0 ? ippsFFTFwd_CToC_64f (r.data(), i.data(), r.data(), i.data(), fft.spec, fft.buffer)
                                : ippsFFTInv_CToC_64f (r.data(), i.data(), r.data(), i.data(), fft.spec, fft.buffer),
                       ippStsNoErr);
            EXPECT_EQ (r, outRe);
            EXPECT_EQ (i, outIm);
        }
    }
}

TEST (IppsFFT, ComplexInverseScaledByNOfBinZeroIsConstant)
{
    ComplexSetup fft (5, IPP_FFT_DIV_INV_BY_N);
    std::vector<double> re (32, 0.0), im (32, 0.0), outRe (32), outIm (32);
    re[0] = 1.0;
    ASSERT_EQ (ippsFFTInv_CToC_64f (re.data(), im.data(), outRe.data(), outIm.data(), fft.spec, fft.buffer),
               ippStsNoErr);
    for (int i = 0; i < 32; ++i)
    {
        // Bin 0 alone gives the same value at every sample, here 1 divided by 32. That is a power
        // of two and exact in double, so the test can ask for equality.
        EXPECT_EQ (outRe[i], 1.0 / 32);
        EXPECT_EQ (outIm[i], 0.0);
    }
    // Counting starts after the setup, so the count covers one complex transform in each
    // direction.
    audioguard::Scope counter;
    ippsFFTFwd_CToC_64f (re.data(), im.data(), outRe.data(), outIm.data(), fft.spec, fft.buffer);
    ippsFFTInv_CToC_64f (re.data(), im.data(), outRe.data(), outIm.data(), fft.spec, fft.buffer);
    EXPECT_EQ (static_cast<long> (counter.counts().allocations), 0);
}

TEST (IppsFFT, ConcurrentSetUpAndTransformsAgree)
{
    const int order = 10;
    const std::size_t n = 1024;
    const auto values = randomValues (n, 77);
    // The reference is computed on one thread, and its setup is gone before the others start, so
    // each thread must build its own and still get the same bits.
    std::vector<double> reference (n);
    {
        RealSetup<double> fft (order);
        ASSERT_EQ (fft.forward (values.data(), reference.data()), ippStsNoErr);
    }

    constexpr int kThreads = 6;
    // Each thread writes to its own element, so no lock is needed, and the main thread reads them
    // after the joins.
    std::vector<int> mismatches (kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back ([&, t] {
            // The extra float setup has order 3 + (round + t) % 11, from 3 to 13. In round 10,
            // thread 2 gets 12 % 11 = 1 and so order 4, and the six threads have six different
            // lengths in any one round.
            for (int round = 0; round < 20; ++round)
            {
                // A fresh length per round makes the threads plan at the same time.
                RealSetup<float> other (3 + (round + t) % 11);
                // This length is the same for all threads, so setups for equal lengths overlap as
                // well as those for different ones.
                RealSetup<double> fft (order);
                std::vector<double> out (n);
                fft.forward (values.data(), out.data());
                if (std::memcmp (out.data(), reference.data(), n * sizeof (double)) != 0)
                    ++mismatches[t];
            }
        });
    }
    // Joining comes before the results are read and before the captured locals go out of scope.
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ (mismatches[t], 0) << t;
}

TEST (IppsFFT, OneSpecServesThreadsWithTheirOwnBuffers)
{
    const int order = 11;
    const std::size_t n = 2048;
    RealSetup<float> fft (order);
    int specSize = 0, initSize = 0, bufferSize = 0;
    // The setup object does not keep its buffer size, so it is asked for again. The order and flag
    // must match those of fft, or the threads' buffers could have the wrong size for the shared
    // spec.
    ASSERT_EQ (
        ippsFFTGetSize_R_32f (order, IPP_FFT_NODIV_BY_ANY, ippAlgHintAccurate, &specSize, &initSize, &bufferSize),
        ippStsNoErr);
    const auto values = randomValues (n, 9);
    const std::vector<float> in (values.begin(), values.end());
    std::vector<float> reference (n);
    ASSERT_EQ (fft.forward (in.data(), reference.data()), ippStsNoErr);

    std::vector<int> mismatches (4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back ([&, t] {
            // The work buffer is scratch memory written by each transform, so every thread needs
            // its own; one is enough for all its rounds, as they run one after another.
            auto* buffer = static_cast<Ipp8u*> (ippMalloc (bufferSize));
            std::vector<float> out (n);
            for (int round = 0; round < 200; ++round)
            {
                // The library is called directly because fft.forward would use the single buffer
                // inside fft. The spec is passed as const and shared by all four threads.
                ippsFFTFwd_RToPerm_32f (in.data(), out.data(), fft.spec, buffer);
                if (out != reference)
                    ++mismatches[t];
            }
            ippFree (buffer);
        });
    }
    for (auto& th : threads)
        th.join();
    for (int m : mismatches)
        EXPECT_EQ (m, 0);
}
