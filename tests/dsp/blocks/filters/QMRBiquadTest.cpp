/*
 * Tests the biquad cascade for one channel and its multichannel wrapper by running signals through
 * them and comparing the output with a reference. The reference is either the response computed
 * from the designed coefficients or a second, unsmoothed filter fed the same samples. A design is
 * staged by setFilter or appendSections and taken up when a block is processed, at once or through
 * a crossfade of 150 ms. Because filters keep their state between calls, the crossfade tests
 * depend on exactly which samples each filter has already heard.
 */
#include "dsp/blocks/FilterResponse.h"

#include "dsp/blocks/filters/QMRBiquad.h"
#include "dsp/blocks/filters/QMRBiquadM.h"
#include "dsp/blocks/filters/QMRFilterDesign.h"
#include "dsp/blocks/base/QMRResetter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <limits>
#include <vector>

using namespace filters_test;

namespace
{
// The same seed gives the same signal, so a failure can be repeated.
std::vector<double> noise (size_t n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> d (-1.0, 1.0);
    std::vector<double> x (n);
    for (auto& v : x)
        v = d (rng);
    return x;
}

// Runs x through the filter in blocks of `block` samples.
template <typename T>
std::vector<T> run (QMRBiquad<T>& f, std::vector<T> x, unsigned block)
{
    // The last block may be short: 500 samples in blocks of 64 make seven full blocks and one of
    // 52. x is a copy, so the caller can send the same input through another filter, while f keeps
    // its state for the next call.
    for (size_t i = 0; i < x.size(); i += block)
        f.process (x.data() + i, static_cast<unsigned> (std::min<size_t> (block, x.size() - i)));
    return x;
}

struct Design
{
    double freq, gainDb, Q, order;
    int type;
};
} // namespace

TEST (QMRBiquad, AFreshFilterPassesTheSignalUnchanged)
{
    for (bool smooth : { false, true })
    {
        QMRBiquad<double> f (4, 64, 48000.0, smooth, nullptr);
        const auto x = noise (500, 1);
        // Exact equality is intended: without a design the samples must not even be rounded,
        // whether smoothing is on or off.
        EXPECT_EQ (run (f, x, 64), x);
    }
    QMRBiquad<float> g (QMRAudioParams (64, 48000.0));
    std::vector<float> xf (300, 0.25f);
    EXPECT_EQ (run (g, xf, 64), xf);
}

TEST (QMRBiquad, RunningFilterMatchesTheDesignedResponseAcrossRates)
{
    // A steady sine through the running cascade comes out with the gain and
    // phase of the design formulas.
    const Design designs[] = { { 1000.0, 0.0, 0.7071, 4.0, butterworthLowPass },
                               { 200.0, 0.0, 0.7071, 3.0, butterworthHighPass },
                               { 2500.0, 6.0, 1.4, 0.0, peaking },
                               { 800.0, -5.0, 0.9, 0.0, lowShelf },
                               { 5000.0, 0.0, 2.0, 0.0, lowPass } };
    for (double fs : { 44100.0, 96000.0, 192000.0 })
        for (const auto& d : designs)
            for (double f : { 100.0, 1000.0, 3000.0, 15000.0 })
            {
                QMRBiquad<double> filter (4, 256, fs, false, nullptr);
                filter.setFilter (d.freq, d.gainDb, d.Q, d.order, d.type);
                const size_t n = static_cast<size_t> (fs); // one second: whole periods
                std::vector<double> x (n);
                for (size_t t = 0; t < n; ++t)
                    x[t] = std::sin (2.0 * pi * f * static_cast<double> (t) / fs);
                const auto y = run (filter, x, 256);
                // The first half second lets the transient die away. The half that is measured
                // still holds whole periods, for example 50 of the 100 Hz sine.
                const size_t settle = n / 2;
                const cplx got = measureSine (y, settle, n, f, fs);
                std::vector<QMRBiquadCoefficients> s (4);
                const unsigned count = designFilter (s, fs, d.freq, d.gainDb, d.Q, d.order, d.type, false);
                const cplx want = cascadeResponse (s, count, f, fs);
                // The relative part covers boosts, the absolute part covers deep stop bands, where
                // the wanted gain is close to zero.
                EXPECT_NEAR (std::abs (got), std::abs (want), 1e-6 + 1e-6 * std::abs (want))
                    << "type " << d.type << " f " << f << " fs " << fs;
                // Taking the angle of the quotient avoids a false difference of a full turn when
                // both phases lie near plus or minus pi.
                EXPECT_NEAR (std::arg (got / want), 0.0, 1e-5) << "type " << d.type << " f " << f << " fs " << fs;
            }
}

TEST (QMRBiquad, UnsmoothedChangeRestartsFromSilence)
{
    const double fs = 48000.0;
    QMRBiquad<double> f (2, 128, fs, false, nullptr);
    f.setFilter (500.0, 0.0, 0.7, 2.0, lowPass);
    auto x = noise (1024, 2);
    run (f, std::vector<double> (x.begin(), x.begin() + 512), 128);

    f.setFilter (3000.0, 0.0, 0.7, 2.0, highPass);
    QMRBiquad<double> fresh (2, 128, fs, false, nullptr);
    fresh.setFilter (3000.0, 0.0, 0.7, 2.0, highPass);
    std::vector<double> tail (x.begin() + 512, x.end());
    // f has already heard 512 samples through the low-pass, so exact equality shows that none of
    // that state reaches the new design.
    EXPECT_EQ (run (f, tail, 128), run (fresh, tail, 128));
}

TEST (QMRBiquad, SmoothedFirstDesignIsImmediateAndLaterChangesCrossfadeOver150ms)
{
    const double fs = 48000.0;
    const unsigned block = 100;
    QMRBiquad<double> f (2, block, fs, true, nullptr);
    f.setFilter (400.0, 0.0, 0.7, 2.0, lowPass);

    QMRBiquad<double> a (2, block, fs, false, nullptr);
    a.setFilter (400.0, 0.0, 0.7, 2.0, lowPass);
    const auto x = noise (20000, 3);
    std::vector<double> first (x.begin(), x.begin() + 2000);
    // There is no fade from pass-through to the first design, so the smoothed filter equals the
    // unsmoothed one from the first sample.
    EXPECT_EQ (run (f, first, block), run (a, first, block));

    // Change: the old design (a) continues, the new one (b) starts from
    // silence; the output glides from a to b over 7200 samples.
    f.setFilter (4000.0, 0.0, 0.7, 2.0, highPass);
    QMRBiquad<double> b (2, block, fs, false, nullptr);
    b.setFilter (4000.0, 0.0, 0.7, 2.0, highPass);
    std::vector<double> rest (x.begin() + 2000, x.end());
    // a has already run over the first 2000 samples and carries its state on, as the old design
    // inside f does. b starts empty here, like the new one.
    const auto y = run (f, rest, block);
    const auto ya = run (a, rest, block);
    const auto yb = run (b, rest, block);

    double sumW = 0.0;
    for (size_t i = 0; i < 7200; ++i)
    {
        // A mix with weights between 0 and 1 cannot leave the range spanned by its two inputs,
        // whatever the shape of the fade.
        const double lo = std::min (ya[i], yb[i]) - 1e-12, hi = std::max (ya[i], yb[i]) + 1e-12;
        EXPECT_GE (y[i], lo) << i;
        EXPECT_LE (y[i], hi) << i;
        // The weight of the new design is recovered by division, so samples where both outputs
        // nearly agree are left out.
        if (std::abs (yb[i] - ya[i]) > 0.05)
            sumW += (y[i] - ya[i]) / (yb[i] - ya[i]);
    }
    EXPECT_GT (std::abs (y[100] - yb[100]), 1e-3); // still mostly the old design early on
    // 150 ms at 48 kHz are 7200 samples. From there on the old design must have no share left.
    for (size_t i = 7200; i < y.size(); ++i)
        ASSERT_NEAR (y[i], yb[i], 1e-12) << i;
    EXPECT_GT (sumW, 0.0);
}

TEST (QMRBiquad, AChangeDuringACrossfadeWaitsForItsEnd)
{
    const double fs = 48000.0;
    const unsigned block = 64;
    QMRBiquad<double> f (2, block, fs, true, nullptr);
    f.setFilter (400.0, 0.0, 0.7, 2.0, lowPass);
    const auto x = noise (40000, 4);
    // 640 and the 1600 below are 10 and 25 whole blocks, so splitting the signal does not shift
    // the block grid on which changes are taken up.
    std::vector<double> warm (x.begin(), x.begin() + 640);
    run (f, warm, block);

    f.setFilter (4000.0, 0.0, 0.7, 2.0, highPass); // B
    std::vector<double> part1 (x.begin() + 640, x.begin() + 640 + 1600);
    run (f, part1, block);
    // Only 1600 of the 7200 samples have passed, so the next design arrives in the middle of the
    // fade.
    ASSERT_TRUE (f.isCrossfading());
    f.setFilter (1000.0, 0.0, 3.0, 2.0, bandPass); // C, staged only

    // B's reference runs from the first change; the crossfade to B ends
    // after 7200 samples (113 blocks of 64, the last one partly).
    QMRBiquad<double> b (2, block, fs, false, nullptr);
    b.setFilter (4000.0, 0.0, 0.7, 2.0, highPass);
    // yb counts from the first change and y from 1600 samples later, hence y[i] is compared with
    // yb[i + 1600].
    std::vector<double> fromB (x.begin() + 640, x.end());
    const auto yb = run (b, fromB, block);

    std::vector<double> rest (x.begin() + 640 + 1600, x.end());
    const auto y = run (f, rest, block);
    // The crossfade to B ends 7200 samples after the first change, inside
    // the block that ends at 7232: C was not heard before, so the rest of
    // that block is pure B; C starts crossfading in with the next block.
    const size_t endFirst = 113 * 64;
    // In y this is the range from 5600 up to 5632, the 32 samples between the end of the fade and
    // the end of its block.
    for (size_t i = 7200 - 1600; i < endFirst - 1600; ++i)
        ASSERT_NEAR (y[i], yb[i + 1600], 1e-12) << i;
    double dev = 0.0;
    // Within the next 3000 samples the output must leave B, which shows that the staged design was
    // kept and not lost.
    for (size_t i = endFirst - 1600; i < endFirst - 1600 + 3000; ++i)
        dev = std::max (dev, std::abs (y[i] - yb[i + 1600]));
    EXPECT_GT (dev, 1e-3);
    // The C crossfade runs its full 150 ms from there.
    QMRBiquad<double> c (2, block, fs, false, nullptr);
    c.setFilter (1000.0, 0.0, 3.0, 2.0, bandPass);
    std::vector<double> fromC (x.begin() + 640 + endFirst, x.end());
    const auto yc = run (c, fromC, block);
    // At sample 7100 of 7200 a trace of B must remain. A fade that had been counted from the
    // moment C was staged would be over by now.
    EXPECT_GT (std::abs (y[endFirst - 1600 + 7100] - yc[7100]), 1e-6);
    for (size_t i = 7200; i < yc.size(); ++i)
        ASSERT_NEAR (y[i + endFirst - 1600], yc[i], 1e-12) << i;
}

TEST (QMRBiquad, ZeroSmoothingTimeAndResetTakeChangesAtOnce)
{
    const double fs = 44100.0;
    const auto x = noise (3000, 5);
    for (int variant = 0; variant < 2; ++variant)
    {
        // This filter has smoothing on and has already played a design, so a further setFilter
        // would normally start a crossfade. Each variant removes that in its own way: a smoothing
        // time of zero, or a reset after which the next design counts as the first.
        QMRBiquad<double> f (2, 128, fs, true, nullptr);
        f.setFilter (300.0, 0.0, 0.7, 2.0, lowPass);
        run (f, std::vector<double> (x.begin(), x.begin() + 1024), 128);
        if (variant == 0)
            f.setSmoothingTime (0.0);
        else
            f.reset();
        f.setFilter (2000.0, 4.0, 1.0, 0.0, peaking);

        QMRBiquad<double> ref (2, 128, fs, false, nullptr);
        ref.setFilter (2000.0, 4.0, 1.0, 0.0, peaking);
        std::vector<double> tail (x.begin() + 1024, x.end());
        const auto y = run (f, tail, 128);
        const auto r = run (ref, tail, 128);
        if (variant == 0)
        {
            // The new cascade starts from silence, the old state is dropped.
            for (size_t i = 0; i < y.size(); ++i)
                ASSERT_NEAR (y[i], r[i], 1e-12) << i;
        }
        else
        {
            for (size_t i = 0; i < y.size(); ++i)
                ASSERT_NEAR (y[i], r[i], 1e-12) << i;
        }
        EXPECT_FALSE (f.isCrossfading());
    }
}

TEST (QMRBiquad, AppendingNoSectionsStillMarksAChange)
{
    QMRBiquad<double> f (3, 64, 48000.0, false, nullptr);
    std::vector<QMRBiquadCoefficients> s (3);
    std::vector<double> x (64, 1.0);
    run (f, x, 64);
    // Processing a block takes up whatever is staged and clears the flag, so the change seen below
    // can come only from appendSections.
    EXPECT_FALSE (f.hasChanges());
    f.appendSections (s, 0);
    EXPECT_TRUE (f.hasChanges());
    EXPECT_EQ (f.getActiveSections(), 0);

    // Staged values are normalised by den0.
    s[0] = { 2.0, 4.0, 6.0, 2.0, 1.0, 0.5 };
    // The input holds three numerator values, then three denominator values. Dividing by den0 = 2
    // gives 1, 2, 3 and 0.5, 0.25. den0 itself becomes 1 and is not stored, so a section takes
    // five values and the next one starts at c[5].
    f.appendSections (s, 1);
    const double* c = f.getStagedCoefficients();
    EXPECT_EQ (c[0], 1.0);
    EXPECT_EQ (c[1], 2.0);
    EXPECT_EQ (c[2], 3.0);
    EXPECT_EQ (c[3], 0.5);
    EXPECT_EQ (c[4], 0.25);
    // Sections beyond the active ones stay pass-through.
    EXPECT_EQ (c[5], 1.0);
    EXPECT_EQ (c[6], 0.0);
}

TEST (QMRBiquad, FloatFollowsDouble)
{
    QMRBiquad<float> f (QMRAudioParams (2, 64, 48000.0));
    QMRBiquad<double> d (1, 64, 48000.0, false, nullptr);
    f.setFilter (1500.0, 0.0, 0.8, 2.0, lowPass);
    d.setFilter (1500.0, 0.0, 0.8, 2.0, lowPass);
    const auto x = noise (2000, 6);
    std::vector<float> xf (x.begin(), x.end());
    const auto yf = run (f, xf, 64);
    const auto yd = run (d, x, 64);
    // The float filter gets input already rounded to float, so the two can agree only within a
    // tolerance.
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR (yf[i], yd[i], 1e-5) << i;
}

TEST (QMRBiquadM, EveryChannelGetsChannelZerosDesign)
{
    auto resetter = std::make_shared<QMRResetter>();
    QMRBiquadM<double> m (QMRAudioParams (3, 128, 48000.0, resetter), 4, false);
    // Each of the three channel filters registers itself with the shared resetter.
    EXPECT_EQ (resetter->getMembers().size(), 3u);
    m.setFilters ({ QMRFilterSpec { 1000.0, 0.0, 0.7, 4.0, butterworthLowPass, true },
                    QMRFilterSpec { 3000.0, 3.0, 1.0, 0.0, peaking, false } });
    // addFilter appends to what setFilters staged. Order 4 takes two sections, the peak one and
    // the order 1 high-pass one, which fills the four sections allowed per channel.
    m.addFilter (100.0, 0.0, 0.7, 1.0, butterworthHighPass);
    for (unsigned c = 0; c < 3; ++c)
    {
        ASSERT_EQ (m[c].getActiveSections(), 4);
        // Four sections of five coefficients each.
        for (int k = 0; k < 20; ++k)
            EXPECT_EQ (m[c].getStagedCoefficients()[k], m[0].getStagedCoefficients()[k]);
    }
    // The first request's invert flips the whole cascade.
    std::vector<QMRBiquadCoefficients> s (2);
    designFilter (s, 48000.0, 1000.0, 0.0, 0.7, 4.0, butterworthLowPass, false);
    const cplx h = stagedResponse (m[1].getStagedCoefficients(), 2, 500.0, 48000.0);
    // The sum vanishes only if the staged response is the exact negative of the design. Two
    // sections suffice for this, since the first request already carries the sign.
    EXPECT_NEAR (std::abs (h + cascadeResponse (s, 2, 500.0, 48000.0)), 0.0, 1e-12);

    QMRAudioBuffer<double> buf (3);
    buf.setSize (128);
    for (unsigned c = 0; c < 3; ++c)
        buf.channels[c][0] = 1.0;
    m.process (buf, 128);
    for (unsigned c = 1; c < 3; ++c)
        for (unsigned i = 0; i < 128; ++i)
            EXPECT_EQ (buf.channels[c][i], buf.channels[0][i]);
    EXPECT_LT (buf.channels[0][0], 0.0); // inverted
    // One call must clear the state of all channels. Otherwise the tail of the impulse would still
    // sound in the silent block that follows.
    resetter->resetAll();
    buf.clear (128);
    m.process (buf, 128);
    EXPECT_EQ (buf.channels[2][127], 0.0);
}

TEST (QMRBiquadM, BufferWithFewerChannelsThanFiltersIsSafe)
{
    QMRBiquadM<float> m (4, 64, 48000.0);
    m[0].setFilter (1000.0, 0.0, 0.7, 2.0, lowPass);
    // Filter 2 gets a design on purpose: if it ran although the view has only two channels, it
    // would alter samples behind the view.
    m[2].setFilter (1000.0, 0.0, 0.7, 2.0, highPass);
    QMRBiquad<float> alone (4, 64, 48000.0, false, nullptr);
    alone.setFilter (1000.0, 0.0, 0.7, 2.0, lowPass);

    // Two channels of a four-channel buffer: the filters beyond them must
    // touch nothing, not even the channels right after the view.
    QMRAudioBuffer<float> whole (4);
    whole.setSize (64);
    std::vector<float> original[4];
    for (unsigned c = 0; c < 4; ++c)
    {
        // The phase differs per channel, so output written to the wrong channel would not go
        // unnoticed.
        for (unsigned i = 0; i < 64; ++i)
            whole.channels[c][i] = std::sin (0.3f * static_cast<float> (i + 7 * c));
        original[c].assign (whole.channels[c], whole.channels[c] + 64);
    }
    QMRAudioBuffer<float> view (whole, { 0u, 2u });
    m.process (view, 64);

    auto expected = original[0];
    alone.process (expected.data(), 64);
    for (unsigned i = 0; i < 64; ++i)
    {
        ASSERT_TRUE (std::isfinite (whole.channels[0][i]));
        EXPECT_EQ (whole.channels[0][i], expected[i]) << i; // filtered
        EXPECT_EQ (whole.channels[1][i], original[1][i]) << i; // no sections: unchanged
        EXPECT_EQ (whole.channels[2][i], original[2][i]) << i; // outside the view
        EXPECT_EQ (whole.channels[3][i], original[3][i]) << i;
    }
    // Guards the comparison above: if the low-pass did nothing, matching expected would prove
    // nothing.
    EXPECT_NE (expected, original[0]);
}

TEST (QMRBiquad, ANonFiniteStateStartsAfreshInsteadOfLastingForGood)
{
    for (bool smooth : { false, true })
    {
        QMRBiquad<double> f (2, 64, 48000.0, smooth, nullptr);
        f.setFilter (1000.0, 0.0, 0.7, 2.0, lowPass);
        QMRBiquad<double> fresh (2, 64, 48000.0, smooth, nullptr);
        fresh.setFilter (1000.0, 0.0, 0.7, 2.0, lowPass);

        auto x = noise (64, 3);
        // In a recursive filter a single NaN enters the state and would turn all later output into
        // NaN.
        x[10] = std::numeric_limits<double>::quiet_NaN();
        run (f, x, 64);
        // The next blocks are those of a filter that starts from silence.
        const auto y = noise (640, 4);
        // The bad block itself is not judged, only what follows it. NaN never equals itself, so
        // this exact comparison also shows that none is left.
        EXPECT_EQ (run (f, y, 64), run (fresh, y, 64)) << (smooth ? "smoothed" : "plain");
    }
}
