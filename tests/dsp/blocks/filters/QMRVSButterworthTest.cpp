/*
 * Checks a high-pass filter of fractional order, which blends the outputs of an even-order and an
 * odd-order Butterworth filter by a single weight. The blend is compared with separately run
 * whole-order filters, the weight is timed while it glides, and a reset must clear the state of
 * both filters. The last test runs two filter objects as pairs and compares them with a scalar
 * cascade built from their own coefficients and the weights recorded block by block. Signals are
 * handled in blocks of 64 samples.
 */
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

// Filters a copy of x in place with one whole-order high-pass. The length of x must be a multiple
// of 64, since each call processes a full block and a shorter tail would be overrun.
std::vector<double> butterworth (const std::vector<double>& x, int order, double freq, double fs)
{
    QMRBiquad<double> f (2, 64, fs, false, nullptr);
    f.setFilter (freq, 0.0, 0.0, order, butterworthHighPass);
    std::vector<double> y = x;
    for (size_t i = 0; i < y.size(); i += 64)
        f.process (y.data() + i, 64);
    return y;
}

// Sends the same input through channels 0 and 1 of one object, so a state shared by mistake
// between the channels shows up as a difference. The length must again be a multiple of 64.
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
    // Order 2.25 means 0.75 of order 2 plus 0.25 of order 3. Order 0.5 blends the dry input with
    // order 1, as order 0 stands for no filtering. Orders 4.0 and 6.5 both expect pure order 4:
    // weight 0 on order 3 leaves all of it to order 4, which is the upper limit.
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
    // The weight moves from 1.0 to 0.5, as order 2.5 takes half of order 2 and half of order 3.
    // The limit of 1000 blocks ends the loop if the weight never lands exactly on 0.5.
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
    // Order 1.5 gives orders 1 and 2 a share each, so leftover state in either filter would reach
    // the output. After the reset, silence has to come out as exact zeros.
    v.setFrequencyAndSlope (1000.0, 1.5, 0.0);
    std::vector<double> x (64, 1.0);
    v.processChannel (x.data(), 0, 64);
    resetter->resetAll();
    std::vector<double> z (64, 0.0);
    v.processChannel (z.data(), 0, 64);
    for (double s : z)
        EXPECT_EQ (s, 0.0);
}

namespace
{
// The unfused transposed direct form II, one sample at a time.
struct ScalarCascade
{
    // c holds five coefficients per section, three feedforward and then two feedback; s holds two
    // state values per section, starting at zero.
    std::vector<double> c, s;

    explicit ScalarCascade (const QMRBiquad<double>& f)
        : c (f.getStagedCoefficients(), f.getStagedCoefficients() + 5 * f.getActiveSections()),
          s (2 * static_cast<size_t> (f.getActiveSections()), 0.0)
    {
    }

    double step (double x)
    {
        for (size_t k = 0; k < s.size() / 2; ++k)
        {
            const double* q = c.data() + 5 * k;
            const double y = x * q[0] + s[2 * k];
            // The grouping matters: adding the state before subtracting the feedback term fixes
            // the rounding, and another order could change the last bit and break the exact
            // comparison.
            s[2 * k] = (x * q[1] + s[2 * k + 1]) - y * q[3];
            s[2 * k + 1] = x * q[2] - y * q[4];
            x = y;
        }
        return x;
    }
};
} // namespace

TEST (QMRVSButterworth, ChannelPairMatchesAScalarReferenceBitForBit)
{
    const double fs = 48000.0;
    const auto x = noise (64 * 120);
    QMRVSButterworth<double> a (2, 64, fs, nullptr), b (2, 64, fs, nullptr);
    a.setFrequencyAndSlope (300.0, 2.25, 0.0);
    b.setFrequencyAndSlope (120.0, 3.5, 0.0);
    std::vector<double> ya[2] = { x, x }, yb[2] = { x, x };
    std::vector<double> wa (x.size()), wb (x.size());
    for (size_t i = 0; i < x.size(); i += 64)
    {
        if (i == 64 * 40)
            a.setFrequencyAndSlope (300.0, 2.75, 0.0); // a glide of the weight
        const auto& A = a.getOrderWeight();
        const auto& B = b.getOrderWeight();
        // Whether the block ramps is decided before the pair calls, because processing moves the
        // ramp on. The weights themselves are read afterwards through the same references, from
        // the block while ramping and from the settled output otherwise.
        const bool rampA = A.ramping && A.rampPosition < A.rampLength;
        const bool rampB = B.ramping && B.rampPosition < B.rampLength;
        for (unsigned c = 0; c < 2; ++c)
            QMRVSButterworth<double>::processChannelPair (a, ya[c].data() + i, b, yb[c].data() + i, c, 64);
        for (size_t j = 0; j < 64; ++j)
        {
            wa[i + j] = rampA ? A.block[j] : A.output;
            wb[i + j] = rampB ? B.block[j] : B.output;
        }
    }
    for (auto* v : { &a, &b })
    {
        // An order without active sections would turn the reference cascade into a plain copy and
        // leave nothing to compare.
        ASSERT_GT (v->getEvenFilter()[0].getActiveSections(), 0);
        ASSERT_GT (v->getOddFilter()[0].getActiveSections(), 0);
    }
    const auto reference = [&x] (const QMRVSButterworth<double>& v, const std::vector<double>& w) {
        // The reference uses the coefficients as they stand after the run. That works because the
        // change from 2.25 to 2.75 keeps the frequency and the orders 2 and 3, and moves just the
        // weight.
        ScalarCascade even (v.getEvenFilter()[0]), odd (v.getOddFilter()[0]);
        std::vector<double> y (x.size());
        for (size_t i = 0; i < x.size(); ++i)
        {
            const double e = even.step (x[i]), o = odd.step (x[i]);
            // At full weight the even output is taken as it is, since o + (e - o) can round to a
            // value slightly different from e.
            y[i] = w[i] == 1.0 ? e : o + w[i] * (e - o);
        }
        return y;
    };
    const auto ra = reference (a, wa), rb = reference (b, wb);
    for (unsigned c = 0; c < 2; ++c)
    {
        EXPECT_EQ (ya[c], ra) << "channel " << c;
        EXPECT_EQ (yb[c], rb) << "channel " << c;
    }
}
