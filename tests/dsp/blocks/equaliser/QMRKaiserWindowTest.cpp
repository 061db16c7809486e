#include "dsp/blocks/equaliser/QMRKaiserWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST (QMRKaiserWindow, BesselSeriesMatchesTheLibraryFunction)
{
    for (double x : { 0.0, 0.5, 1.0, 3.0, 6.0, 10.0, 14.0 })
        EXPECT_NEAR (kaiserBesselI0 (x), std::cyl_bessel_i (0.0, x), 1e-12 * std::cyl_bessel_i (0.0, x)) << x;
}

TEST (QMRKaiserWindow, TheSeriesHoldsItsValuesAtTheShapesInUse)
{
    // The 33-term sum itself, not I0: at the equaliser's beta of 60 (1024
    // points) it lies about 23 % below the library's Bessel function.
    const struct
    {
        double x, sum;
    } cases[] = {
        { 60.0, 4.5091638529828028e+24 }, // equaliser, 1024 points (and the clipper's tilt)
        { 30.0, 781672290948.51526 }, // inside that window
        { 15.0, 339649.37329791387 }, // 4096 points
        { 7.5, 268.16131151518937 }, // 8192 points
        { 3.75, 9.1189458608445673 }, // 16384 points
        { 1.875, 2.0919578787351449 }, // 32768 points
        { 10.0, 2815.7166284662544 }, // analogue-matched correction
        { 10.06126, 2984.2185776558968 }, // resampler, 100 dB
        { 2.7, 3.8416509765959344 }, // Hilbert kernel
    };
    for (const auto& c : cases)
        EXPECT_NEAR (kaiserBesselI0 (c.x), c.sum, 1e-13 * c.sum) << c.x;
    EXPECT_NEAR (kaiserBesselI0 (60.0) / std::cyl_bessel_i (0.0, 60.0), 0.765, 0.002);

    // The equaliser's window falls to 1 / sum at its last tap.
    std::vector<double> w (1024);
    kaiserWindow (w.data(), 1024, 60.0, true);
    EXPECT_NEAR (w[1023] * 4.5091638529828028e+24, 1.0, 1e-12);
}

TEST (QMRKaiserWindow, FullWindowIsTheSymmetricKaiserWindow)
{
    for (unsigned N : { 2u, 7u, 64u, 255u })
        for (double beta : { 0.0, 2.5, 8.6 })
        {
            std::vector<double> w (N);
            kaiserWindow (w.data(), N, beta, false);
            const double norm = std::cyl_bessel_i (0.0, beta);
            for (unsigned i = 0; i < N; ++i)
            {
                const double r = 2.0 * i / (N - 1.0) - 1.0;
                const double want = std::cyl_bessel_i (0.0, beta * std::sqrt (std::max (0.0, 1.0 - r * r))) / norm;
                EXPECT_NEAR (w[i], want, 1e-12) << N << " " << beta << " " << i;
                EXPECT_NEAR (w[i], w[N - 1 - i], 1e-12);
            }
            if (N % 2 == 1)
            {
                EXPECT_NEAR (w[N / 2], 1.0, 1e-15);
            }
        }
}

TEST (QMRKaiserWindow, HalfWindowRunsFromThePeakToTheEdge)
{
    const unsigned N = 64;
    const double beta = 7.0;
    std::vector<double> half (N), full (N);
    kaiserWindow (half.data(), N, beta, true);
    EXPECT_DOUBLE_EQ (half[0], 1.0);
    for (unsigned i = 1; i < N; ++i)
        EXPECT_LT (half[i], half[i - 1]) << i;
    EXPECT_NEAR (half[N - 1], 1.0 / std::cyl_bessel_i (0.0, beta), 1e-12);
    // Sample i/2 of the window of N points is out[N - 1 - i].
    kaiserWindow (full.data(), N, beta, false);
    for (unsigned i = 0; i < N; i += 2)
        EXPECT_NEAR (half[N - 1 - i], full[i / 2], 1e-12);
}
