#include "dsp/blocks/filters/QMRBiquad.h"
#include "dsp/blocks/filters/QMRFilterDesign.h"
#include "dsp/blocks/base/QMRResetter.h"
#include "dsp/blocks/filters/QMRVSButterworth.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
std::vector<double> noise (size_t n)
{
    std::mt19937 rng (11);
    std::uniform_real_distribution<double> u (-1.0, 1.0);
    std::vector<double> x (n);
    for (auto& v : x)
        v = u (rng);
    return x;
}

std::vector<double> butterworth (const std::vector<double>& x, int order, double freq, double fs)
{
    QMRBiquad<double> f (2, 64, fs, false, nullptr);
    f.setFilter (freq, 0.0, 0.0, order, butterworthHighPass);
    std::vector<double> y = x;
    for (size_t i = 0; i < y.size(); i += 64)
        f.process (y.data() + i, 64);
    return y;
}

std::vector<double> runChannels (QMRVSButterworth<double>& v, const std::vector<double>& x)
{
    std::vector<double> y0 = x, y1 = x;
    for (size_t i = 0; i < x.size(); i += 64)
    {
        v.processChannel (y0.data() + i, 0, 64);
        v.processChannel (y1.data() + i, 1, 64);
    }
    EXPECT_EQ (y0, y1);
    return y0;
}
} // namespace

TEST (QMRVSButterworth, FractionalOrderBlendsTheAdjacentOrders)
{
    const double fs = 48000.0, freq = 300.0;
    const auto x = noise (6400);
    struct Case
    {
        double order;
        int low;
        double lowWeight; // weight of order `low`; order low + 1 gets the rest
    };
    for (const Case& c : { Case { 2.0, 2, 1.0 }, Case { 2.25, 2, 0.75 }, Case { 3.5, 3, 0.5 }, Case { 0.5, 0, 0.5 },
                           Case { 1.0, 1, 1.0 }, Case { 4.0, 3, 0.0 }, Case { 6.5, 3, 0.0 } })
    {
        QMRVSButterworth<double> v (2, 64, fs, nullptr);
        v.setFrequencyAndSlope (freq, c.order, 0.0);
        const auto y = runChannels (v, x);
        const auto lo = c.low == 0 ? x : butterworth (x, c.low, freq, fs);
        const auto hi = butterworth (x, c.low + 1, freq, fs);
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_NEAR (y[i], c.lowWeight * lo[i] + (1.0 - c.lowWeight) * hi[i], 1e-12)
                << "order " << c.order << " sample " << i;
    }
}

TEST (QMRVSButterworth, OrderChangesGlideOver150ms)
{
    const double fs = 48000.0;
    QMRVSButterworth<double> v (1, 64, fs, nullptr);
    v.setFrequencyAndSlope (200.0, 2.0, 0.0);
    std::vector<double> block (64, 0.0);
    v.processChannel (block.data(), 0, 64);
    EXPECT_EQ (v.getOrderWeight().output, 1.0);
    v.setFrequencyAndSlope (200.0, 2.5, 0.0);
    EXPECT_EQ (v.getEvenOrder(), 2);
    EXPECT_EQ (v.getOddOrder(), 3);
    int blocks = 0;
    while (v.getOrderWeight().output != 0.5 && blocks < 1000)
    {
        v.processChannel (block.data(), 0, 64);
        ++blocks;
    }
    // 0.5 of the range at 6.67 per second: 75 ms = 3600 samples.
    EXPECT_EQ (blocks, (3600 + 63) / 64);
}

TEST (QMRVSButterworth, ResetReachesBothFilters)
{
    auto resetter = std::make_shared<QMRResetter>();
    QMRVSButterworth<double> v (1, 64, 48000.0, resetter);
    ASSERT_EQ (resetter->getMembers().size(), 1u);
    v.setFrequencyAndSlope (1000.0, 1.5, 0.0);
    std::vector<double> x (64, 1.0);
    v.processChannel (x.data(), 0, 64);
    resetter->resetAll();
    std::vector<double> z (64, 0.0);
    v.processChannel (z.data(), 0, 64);
    for (double s : z)
        EXPECT_EQ (s, 0.0);
}
