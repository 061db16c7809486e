/*
 * Runs seeded noise block by block through the smoothed biquad and through the emphasis and
 * de-emphasis pair. Processing is in place, so each comparison needs a copy, or a second filter's
 * output, taken before the buffer is overwritten. The biquad tests look for exact pass-through and
 * for a seamless move from per-sample to block filtering. The emphasis tests check that the second
 * half of the pair cancels the first while settled and nearly cancels it during a glide, that
 * neutral settings end in bypass, and where the downwards shelf is placed.
 */
#include "dsp/blocks/filters/QMRAnalogModel.h"
#include "dsp/blocks/filters/QMRBiquadCoefficients.h"
#include "dsp/blocks/filters/QMRBiquadS.h"
#include "dsp/blocks/filters/QMREmphasisFilters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
constexpr double rate = 48000.0;
constexpr unsigned block = 64;

void fillNoise (QMRAudioBuffer<double>& b, std::mt19937& rng, unsigned n)
{
    std::uniform_real_distribution<double> d (-1.0, 1.0);
    for (unsigned c = 0; c < b.numChannels; ++c)
        for (unsigned i = 0; i < n; ++i)
            b.channels[c][i] = d (rng);
}

TEST (QMRBiquadS, FreshObjectPassesAudioUnchanged)
{
    QMRBiquadS<double> f (2, 2, block, rate, nullptr);
    QMRAudioBuffer<double> b (2), ref (2);
    b.setSize (block);
    ref.setSize (block);
    std::mt19937 rng (1);
    for (int k = 0; k < 4; ++k)
    {
        fillNoise (b, rng, block);
        ref.copyFrom (b, block, 0);
        f.process (b, block);
        for (unsigned c = 0; c < 2; ++c)
            for (unsigned i = 0; i < block; ++i)
                ASSERT_EQ (b.channels[c][i], ref.channels[c][i]);
    }
}

TEST (QMRBiquadS, GlidesThenHandsOverToBlockFiltersWithoutAStep)
{
    // A peak glides from 1 kHz to 4 kHz; per-sample filtering and the block
    // filters afterwards must agree with a reference that never hands over.
    QMRBiquadS<double> a (1, 1, block, rate, nullptr);
    QMRBiquadS<double> b (1, 1, 1, rate, nullptr); // one-sample blocks
    a.setUpdateInterval (0);
    b.setUpdateInterval (0);
    a.setFilter (1000.0, 6.0, 1.0, 0.0, peaking);
    b.setFilter (1000.0, 6.0, 1.0, 0.0, peaking);
    QMRAudioBuffer<double> x (1), y (1);
    x.setSize (block);
    y.setSize (1);
    std::mt19937 rng (2);
    double worst = 0.0;
    for (int k = 0; k < 600; ++k)
    {
        // Both filters get the new target at sample 640 (10 blocks of 64), so their glides start
        // together and can be compared sample by sample.
        if (k == 10)
        {
            a.setFilter (4000.0, 6.0, 1.0, 0.0, peaking);
            b.setFilter (4000.0, 6.0, 1.0, 0.0, peaking);
        }
        fillNoise (x, rng, block);
        double expected[block];
        // The reference has to read x here, before a.process overwrites it with the filtered
        // block.
        for (unsigned i = 0; i < block; ++i)
        {
            y.channels[0][0] = x.channels[0][i];
            b.process (y, 1);
            expected[i] = y.channels[0][0];
        }
        a.process (x, block);
        for (unsigned i = 0; i < block; ++i)
            worst = std::max (worst, std::fabs (x.channels[0][i] - expected[i]));
    }
    // The 590 blocks after the change last about 0.79 s. The glide must have ended by then,
    // otherwise the handover would not have been exercised at all.
    EXPECT_FALSE (a.isModulating());
    EXPECT_LT (worst, 1e-9);
}

struct EmphasisCase
{
    bool downwards;
    double freq, gainDb, amount;
};

class EmphasisRoundTrip : public ::testing::TestWithParam<EmphasisCase>
{
};

TEST_P (EmphasisRoundTrip, DeEmphasisUndoesEmphasis)
{
    const auto p = GetParam();
    QMREmphasisFilters e (block, rate, 2, p.downwards, nullptr);
    e.setParameters (p.freq, p.gainDb, p.amount);
    QMRAudioBuffer<double> b (2), ref (2);
    b.setSize (block);
    ref.setSize (block);
    std::mt19937 rng (3);
    double worstSettled = 0.0, worstGliding = 0.0, peakEmphasis = 0.0;
    for (int k = 0; k < 1500; ++k)
    {
        // Halfway to the first settled window's end is not enough: 500 blocks (about 0.67 s) pass
        // before the jump. The first case then goes from 1000 Hz, 12 dB, 0.5 to 1500 Hz, 6 dB,
        // 0.25.
        if (k == 500)
            e.setParameters (p.freq * 1.5, p.gainDb / 2.0, p.amount / 2.0);
        fillNoise (b, rng, block);
        ref.copyFrom (b, block, 0);
        e.processEmphasis (b, block);
        for (unsigned i = 0; i < block; ++i)
            peakEmphasis = std::max (peakEmphasis, std::fabs (b.channels[0][i] - ref.channels[0][i]));
        e.processDeEmphasis (b, block);
        double worst = 0.0;
        for (unsigned c = 0; c < 2; ++c)
            for (unsigned i = 0; i < block; ++i)
                worst = std::max (worst, std::fabs (b.channels[c][i] - ref.channels[c][i]));
        // Blocks 451 to 499 and 1451 to 1499 count as settled, and 500 to 1450 as gliding. Blocks
        // 0 to 450 fall in neither group, so start-up error is not judged.
        if ((k > 450 && k < 500) || k > 1450)
            worstSettled = std::max (worstSettled, worst);
        else if (k >= 500)
            worstGliding = std::max (worstGliding, worst);
    }
    EXPECT_GT (peakEmphasis, 0.1); // the emphasis really shapes the signal
    EXPECT_LT (worstSettled, 1e-9);
    EXPECT_LT (worstGliding, 0.01 * peakEmphasis) << peakEmphasis;
}

// Rows three and four zero the gain or the amount but not both, so some emphasis remains to
// satisfy the 0.1 threshold.
INSTANTIATE_TEST_SUITE_P (Pairs, EmphasisRoundTrip,
                          ::testing::Values (EmphasisCase { true, 1000.0, 12.0, 0.5 },
                                             EmphasisCase { false, 3000.0, -9.0, 1.0 },
                                             EmphasisCase { true, 200.0, 0.0, 0.7 },
                                             EmphasisCase { false, 8000.0, 24.0, 0.0 }));

TEST (QMREmphasisFilters, NeutralSettingBypassesAfterTheGlides)
{
    QMREmphasisFilters e (block, rate, 1, true, nullptr);
    e.setParameters (1000.0, 12.0, 0.5);
    QMRAudioBuffer<double> b (1);
    b.setSize (block);
    std::mt19937 rng (4);
    for (int k = 0; k < 100; ++k)
    {
        fillNoise (b, rng, block);
        e.processEmphasis (b, block);
        e.processDeEmphasis (b, block);
    }
    e.setParameters (1000.0, 0.0, 0.0);
    int blocksToBypass = -1;
    for (int k = 0; k < 1000 && blocksToBypass < 0; ++k)
    {
        fillNoise (b, rng, block);
        e.processEmphasis (b, block);
        e.processDeEmphasis (b, block);
        if (e.isBypassed())
            blocksToBypass = k;
    }
    ASSERT_GE (blocksToBypass, 0);
    // The limit is 26400 samples, so block index 412 (26368) still passes and 413 (26432) fails.
    EXPECT_LE (blocksToBypass * (int) block, (int) (0.55 * rate));
    fillNoise (b, rng, block);
    // Saved before the in-place call; bypass has to return the very same value, hence the exact
    // comparison.
    const double first = b.channels[0][0];
    e.processEmphasis (b, block);
    EXPECT_EQ (b.channels[0][0], first);
}

TEST (QMREmphasisFilters, DownwardsShelfSitsBelowTheControlFrequency)
{
    const double h = analogCornerFactor (0.0);
    EXPECT_NEAR (h, 1.608593516563221, 1e-12);
    EXPECT_NEAR (1000.0 / h * std::sqrt (2.0), 879.2, 0.1);
    QMREmphasisFilters e (block, rate, 1, true, nullptr);
    // With 0 dB gain and amount 0.5, the first pair stays flat while the second carries a 12 dB
    // low shelf.
    e.setParameters (1000.0, 0.0, 0.5);
    auto& shelf = *e.pairs.at (1).first;
    EXPECT_NEAR (shelf.freq, 1000.0 / h * std::sqrt (2.0), 1e-9);
    EXPECT_EQ (shelf.type, lowShelf);
    EXPECT_DOUBLE_EQ (shelf.gainDb, 12.0);
    EXPECT_DOUBLE_EQ (e.pairs.at (0).first->gainDb, 0.0);
}
} // namespace
