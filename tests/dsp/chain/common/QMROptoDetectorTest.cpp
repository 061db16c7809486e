/*
 * Checks the block-wise detector against a sample-by-sample reference that computes the knee with
 * std::atan. The same random levels go through both, the reference in one pass and the detector in
 * blocks of 64 that carry its state along, and the largest gain difference must stay below 1e-12.
 */
#include "dsp/chain/common/QMROptoDetector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace
{
// The detector's gain computer written out with the scalar arctangent knee.
std::vector<double> referenceGains (const std::vector<double>& levels, double rate, double weight, double knee,
                                    double threshold)
{
    // Only its attack and release constants are read; it never processes anything.
    const QMROptoDetector<double> d (rate, 1, 1);
    std::vector<double> out;
    double g = 1.0;
    for (double x : levels)
    {
        const double l = weight * (knee * std::atan (x / knee)) + (1.0 - weight) * x;
        // A level of 0.6 over a threshold of 0.3 gives a target of 0.5. Silence takes the other
        // branch, so nothing is divided by zero.
        const double t = l > threshold ? threshold / l : 1.0;
        const double diff = t - g;
        // Within 1e-6 of the target the gain holds still, so it stops just short of it.
        if (diff < -1e-6 || diff > 1e-6)
        {
            const double lt = std::log (t);
            // A deeper target shortens the time. A release to unity has lt = 0 and so takes the
            // full releaseBase plus releaseMin.
            const double tau = diff < 0.0 ? d.attackBase / (1.0 + 18.861169701161398 * lt * lt) + d.attackMin
                                          : d.releaseBase / (1.0 + 8.382742089405065 * lt * lt) + d.releaseMin;
            // exp (-3.912) is 0.02, so after tau seconds 2 % of the distance is left.
            g = std::exp (-3.912023005428145 / (tau * rate)) * (g - t) + t;
        }
        out.push_back (g);
    }
    return out;
}
} // namespace

TEST (QMROptoDetector, VectorKneeStaysWithinRoundingOfTheScalarForm)
{
    constexpr unsigned block = 64;
    const double rate = 96000.0;
    std::mt19937 rng (7);
    std::uniform_real_distribution<double> u (0.0, 1.0);
    std::vector<double> levels;
    for (int k = 0; k < 400; ++k)
        for (unsigned i = 0; i < block; ++i)
        {
            // Quiet, loud, silent and very loud stretches.
            const double scale = (k % 4 == 0) ? 0.05 : (k % 4 == 1) ? 2.0 : (k % 4 == 2) ? 0.0 : 1e6;
            levels.push_back (scale * u (rng));
        }
    for (const double weight : { 0.25, 1.0 })
    {
        QMROptoDetector<double> d (rate, 1, block);
        d.weight = weight;
        d.knee = 0.7;
        d.threshold = 0.3;
        const auto expected = referenceGains (levels, rate, weight, d.knee, d.threshold);
        double worst = 0.0;
        for (size_t b = 0; b < levels.size() / block; ++b)
        {
            // The level buffer is both input and output: process replaces the levels with gains.
            std::copy_n (levels.data() + b * block, block, d.level.channels[0]);
            d.process (block);
            for (unsigned i = 0; i < block; ++i)
                worst = std::max (worst, std::fabs (d.level.channels[0][i] - expected[b * block + i]));
        }
        std::printf ("weight %.2f: largest gain difference %.3g\n", weight, worst);
        EXPECT_LT (worst, 1e-12) << weight;
    }
}
