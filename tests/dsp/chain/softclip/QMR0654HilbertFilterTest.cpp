#include "dsp/chain/softclip/QMR0654HilbertFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace
{
// Lengths at 44.1, 48, 88.2, 96 and 192 kHz.
constexpr unsigned lengths[] = { 355u, 385u, 707u, 769u, 1537u };

std::vector<double> testSignal (size_t n)
{
    std::vector<double> x (n);
    for (size_t i = 0; i < n; ++i)
        x[i] = 0.8 * std::sin (0.037 * i) + 0.3 * std::cos (0.31 * i * i) + (i % 613 == 0 ? 1.0 : 0.0);
    return x;
}

// Runs x through channel 1 of a stereo filter (channel 0 gets -x) in blocks
// of 1 to blockSize samples, in place.
std::vector<double> run (QMR0654HilbertFilter& h, const std::vector<double>& x, unsigned blockSize)
{
    QMRAudioBuffer<double> in (2);
    in.setSize (blockSize);
    std::vector<double> y;
    for (size_t start = 0, n = 1; start < x.size(); start += n, n = n % blockSize + 29)
    {
        n = std::min ({ n, static_cast<size_t> (blockSize), x.size() - start });
        for (size_t i = 0; i < n; ++i)
        {
            in.channels[0][i] = -x[start + i];
            in.channels[1][i] = x[start + i];
        }
        h.process (in, in, static_cast<unsigned> (n));
        // The FFT form transforms the two channels together in single
        // precision: they agree within its rounding.
        for (size_t i = 0; i < n; ++i)
            if (h.usesFft())
                EXPECT_NEAR (in.channels[0][i], -in.channels[1][i], 2e-6);
            else
                EXPECT_EQ (in.channels[0][i], -in.channels[1][i]);
        y.insert (y.end(), in.channels[1], in.channels[1] + n);
    }
    return y;
}

// The filter in double precision: out[k] = sum_j taps[j] x[k + j - (N - 1)].
std::vector<double> reference (const QMR0654HilbertFilter& h, const std::vector<double>& x)
{
    const auto& taps = h.getTaps();
    const long n = static_cast<long> (h.getLength());
    std::vector<double> y (x.size(), 0.0);
    for (long k = 0; k < static_cast<long> (x.size()); ++k)
        for (long j = std::max (0L, n - 1 - k); j < n; ++j)
            y[static_cast<size_t> (k)] += taps[static_cast<size_t> (j)] * x[static_cast<size_t> (k + j - (n - 1))];
    return y;
}
} // namespace

// Both forms at every rate's length against the double-precision filter,
// across blocks of 1 to 150 samples and after a reset, on a signal peaking
// near 2. Measured worst errors, direct / FFT (channels transformed in
// pairs), 16-lane vectors for the direct form: 4.5e-7 / 3.5e-7 (355 taps),
// 6.4e-7 / 4.9e-7 (385), 8.9e-7 / 5.1e-7 (707), 5.9e-7 / 7.7e-7 (769),
// 1.05e-6 / 6.0e-7 (1537); with 8 lanes (one sum per
// output, not two) the direct form reaches 1.85e-6 at 1537 taps. Most of it
// is the input and taps in single precision, the rest the summing order.
TEST (HilbertFilter, BothFormsMatchTheDoubleFilter)
{
    const auto x = testSignal (5000);
    for (unsigned length : lengths)
        for (bool fft : { false, true })
        {
            QMR0654HilbertFilter h (2, 150, length, 2.7, fft ? 0u : UINT_MAX);
            ASSERT_EQ (h.usesFft(), fft);
            const auto want = reference (h, x);
            for (int pass = 0; pass < 2; ++pass)
            {
                const auto y = run (h, x, 150);
                double worst = 0.0;
                for (size_t k = 0; k < x.size(); ++k)
                    worst = std::max (worst, std::abs (y[k] - want[k]));
                EXPECT_LT (worst, 3e-6) << length << (fft ? " fft" : " direct") << " pass " << pass;
                EXPECT_GT (worst, 0.0);
                h.reset();
            }
        }
}

// The form follows the length.
TEST (HilbertFilter, FftFromTheThresholdLength)
{
    for (unsigned length : lengths)
        EXPECT_EQ (QMR0654HilbertFilter (1, 64, length, 2.7).usesFft(), length >= QMR0654HilbertFilter::fftFromLength);
}
