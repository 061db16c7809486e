/*
 * Checks the block-wise arithmetic of a level-dependent gain modulator against plain scalar code.
 * One test drives two modulators with the same settings through the same blocks, one by process()
 * and one by referenceProcess(), and demands identical samples and state after each block. The
 * other calls the static curve functions directly and compares them with curve(). The comparison
 * holds only while both objects get the same seed, targets and block lengths, since the random
 * walk, the filters and the smoothed gains carry over from block to block.
 */
#include "dsp/chain/tubetape/QMR0526TapeLevelModulator.h"
#include "dsp/vector/vQMR_constants.h"
#include "platform/ipp/ipps.h"

#include "dsp/chain/TapeTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr uint32_t blockSize = 64;

// The modulator one sample at a time: walk, curve and gain in one loop, on
// the same members as process().
void referenceProcess (QMR0526TapeLevelModulator& m, QMRAudioBuffer<double>& x, unsigned n)
{
    m.depth.processBlock (n);
    // A settled depth of zero leaves x untouched and returns before the walk, so no random numbers
    // are drawn during such a block. An implementation that kept walking would then differ in
    // position.
    if (m.depth.output == 0.0 && ! m.depth.isRamping())
    {
        if (m.active)
            m.resetFilters();
        return;
    }
    m.active = true;
    const uint32_t channels = std::min (x.numChannels, m.level.numChannels);
    // Detection works on a copy, because the filter, absolute value and logarithm below overwrite
    // their buffer while x must still hold the audio for the final multiply.
    for (uint32_t c = 0; c < channels; ++c)
        std::copy (x.channels[c], x.channels[c] + n, m.level.channels[c]);
    m.detectFilter.process (m.level, n);
    for (uint32_t c = 0; c < channels; ++c)
    {
        double* v = m.level.channels[c];
        // The floor keeps the logarithm finite on silence: about 1e-6 corresponds to -120 dB. The
        // later factor 8.685889638065036 is 20 / ln 10 and turns natural logarithms into decibels.
        for (unsigned i = 0; i < n; ++i)
            v[i] = std::max (std::abs (v[i]), 1.0000000000000012e-6);
        ippsLn_64f (v, v, static_cast<int> (n));
        for (unsigned i = 0; i < n; ++i)
            v[i] *= 8.685889638065036;
    }
    for (unsigned i = 0; i < n; ++i)
    {
        // One draw per sample, shared by all channels, so the number of channels does not change
        // the walk. The clamp is applied to each new position before the next step starts from it.
        m.position = std::clamp (m.position + m.random.nextDouble (-m.step, m.step), m.lower, m.upper);
        // With offset 0.2 and range 0.7, a position of 0.5 gives e = 0.35 and t = 0.55, hence g =
        // 1.366375 and a threshold of -31.75 dB.
        const double e = std::clamp (m.position * m.range, 0.0, 1.0);
        const double t = e + m.offset;
        const double g = t * t * t + 1.2;
        const double threshold = 15.0 * t - 40.0;
        double unused = 0.0;
        // Make-up gain is half of what the curve takes away at -20 dB, with the loss first limited
        // to 0 to 12 dB, so it lies between 0 and 6 dB. A curve output of -24 dB there would give
        // 2 dB.
        const double o = std::clamp (-20.0 - QMR0526TapeLevelModulator::curve (-20.0, threshold, g, unused), 0.0, 12.0)
            / 2.0;
        for (uint32_t c = 0; c < channels; ++c)
        {
            const double l = m.level.channels[c][i];
            double knee = 0.0;
            const double y = QMR0526TapeLevelModulator::curve (l, threshold, g, knee);
            m.kneeBlock.channels[c][i] = knee;
            m.gainBlock.channels[c][i] = o + std::max (y - l, -15.0);
        }
    }
    std::vector<double> up (n), down (n);
    for (uint32_t c = 0; c < channels; ++c)
    {
        double* gb = m.gainBlock.channels[c];
        const double* p = m.kneeBlock.channels[c];
        for (unsigned i = 0; i < n; ++i)
            gb[i] *= vQMR_constants::dbToLn;
        ippsExp_64f (gb, gb, static_cast<int> (n));
        // When the knee value is constant over the block, one pair of coefficients serves all
        // samples and is read with a step of 0. This saves exponentials without changing the
        // result.
        const bool resting = std::all_of (p, p + n, [&] (double k) { return k == p[0]; });
        const unsigned count = resting ? 1u : n;
        for (unsigned i = 0; i < count; ++i)
        {
            // The constant is ln 0.02, so the coefficient leaves 2 % of a jump after the given
            // time. Rising gain takes 1 ms at knee 0 and 50 ms at knee 1; falling gain takes 15 ms
            // and 4 ms. At 48 kHz, 1 ms is 48 samples and the coefficient is about 0.922.
            up[i] = -3.912023005428145 / ((0.049 * p[i] + 0.001) * m.sampleRate);
            down[i] = -3.912023005428145 / ((0.015 - 0.011 * p[i]) * m.sampleRate);
        }
        ippsExp_64f (up.data(), up.data(), static_cast<int> (count));
        ippsExp_64f (down.data(), down.data(), static_cast<int> (count));
        const size_t step = resting ? 0u : 1u;
        double s = m.smoothed[c];
        for (unsigned i = 0; i < n; ++i)
        {
            const double b = gb[i];
            // The side is chosen by comparing the previous smoothed gain with the new target:
            // below it the gain is rising and the up coefficient applies.
            s = b + (s - b) * (s < b ? up[i * step] : down[i * step]);
            // The deviation from unity is stored, so the smoothing filter and the depth act on the
            // change alone and a depth of 0 leaves a gain of exactly 1. The running value s keeps
            // the full gain for the next block.
            gb[i] = s - 1.0;
        }
        m.smoothed[c] = s;
    }
    m.smoothFilter.process (m.gainBlock, n);
    const double* d = m.depth.block.data();
    for (uint32_t c = 0; c < channels; ++c)
        for (unsigned i = 0; i < n; ++i)
            x.channels[c][i] *= m.gainBlock.channels[c][i] * d[i] + 1.0;
}

void setUp (QMR0526TapeLevelModulator& m, double offset, double range)
{
    // Both modulators need the same seed, otherwise their random walks part at the first sample.
    m.random.setSeed (1234);
    m.offset = offset;
    m.range = range;
    m.depth.setTarget (0.8);
}

// Stereo noise whose level sweeps from far below the knee to above it, with
// silent and full-scale stretches where the knee rests at its ends.
std::vector<std::vector<double>> sweepingNoise (size_t n)
{
    std::mt19937 engine (99);
    std::uniform_real_distribution<double> u (-1.0, 1.0);
    std::vector<std::vector<double>> x (2, std::vector<double> (n));
    for (size_t i = 0; i < n; ++i)
    {
        const double phase = static_cast<double> (i) / static_cast<double> (n);
        // The level makes three full sweeps between -70 and +5 dB, with its first top at one sixth
        // of the length. The silent stretch mutes both channels, whereas the constant 1.0 stretch
        // replaces channel 1 alone.
        const double db = -70.0 + 75.0 * (0.5 - 0.5 * std::cos (2.0 * M_PI * 3.0 * phase));
        const double a = (phase > 0.40 && phase < 0.45) ? 0.0 : std::pow (10.0, db / 20.0);
        x[0][i] = a * u (engine);
        x[1][i] = (phase > 0.6 && phase < 0.65) ? 1.0 : 0.5 * a * u (engine);
    }
    return x;
}
} // namespace

// The block-wise form (walk first, then the curve and gain over the block)
// gives exactly the per-sample form, for every rate and odd block lengths,
// with one channel, a pair, and a pair and one more.
TEST (QMR0526TapeLevelModulator, BlockFormEqualsThePerSampleForm)
{
    // The lengths add up to 300 and repeat, none above the capacity of 64. At 44.1 kHz the input
    // has 11025 samples, so the last block is trimmed from 63 to 57.
    const unsigned lengths[] = { 64, 1, 37, 64, 2, 63, 64, 5 };
    for (const uint32_t channels : { 2u, 1u, 3u })
        for (const double fs : { 44100.0, 48000.0, 96000.0, 192000.0 })
        {
            QMR0526TapeLevelModulator fast (blockSize, fs, channels), ref (blockSize, fs, channels);
            setUp (fast, 0.2, 0.7);
            setUp (ref, 0.2, 0.7);
            auto input = sweepingNoise (static_cast<size_t> (fs / 4));
            // One channel drops the second signal; three channels append a copy of channel 0,
            // which is then scaled to a quarter so that its level differs from the original.
            input.resize (channels, input[0]);
            if (channels > 2)
                for (double& v : input[2])
                    v *= 0.25;
            auto a = tape_test::makeBuffer (channels, blockSize);
            auto b = tape_test::makeBuffer (channels, blockSize);
            size_t pos = 0, block = 0, compared = 0;
            while (pos < input[0].size())
            {
                const unsigned n = static_cast<unsigned> (
                    std::min<size_t> (lengths[block++ % std::size (lengths)], input[0].size() - pos));
                if (pos > input[0].size() / 2 && pos - n <= input[0].size() / 2)
                {
                    fast.depth.setTarget (0.0);
                    ref.depth.setTarget (0.0);
                }
                if (pos > 3 * input[0].size() / 4 && pos - n <= 3 * input[0].size() / 4)
                {
                    fast.depth.setTarget (1.0);
                    ref.depth.setTarget (1.0);
                }
                for (uint32_t c = 0; c < channels; ++c)
                {
                    std::copy_n (input[c].begin() + static_cast<std::ptrdiff_t> (pos), n, a.channels[c]);
                    std::copy_n (input[c].begin() + static_cast<std::ptrdiff_t> (pos), n, b.channels[c]);
                }
                fast.process (a, n);
                referenceProcess (ref, b, n);
                for (uint32_t c = 0; c < channels; ++c)
                    for (unsigned i = 0; i < n; ++i)
                    {
                        ASSERT_EQ (a.channels[c][i], b.channels[c][i])
                            << channels << " channels, fs " << fs << " channel " << c << " sample " << pos + i;
                        // Counts samples that the modulator altered. Without this, two objects
                        // that both passed the input through would agree and the test would prove
                        // nothing.
                        compared += a.channels[c][i] != input[c][pos + i] ? 1u : 0u;
                    }
                // Comparing the walk position and the active flag catches state that has drifted
                // apart before it becomes audible in the output.
                ASSERT_EQ (fast.position, ref.position);
                ASSERT_EQ (fast.active, ref.active);
                pos += n;
            }
            EXPECT_GT (compared, input[0].size() / 2) << "the modulation changed the signal";
        }
}

// The curve's block form against curve() itself, over levels across every
// branch: below the threshold, in the knee, above its top, and NaN.
TEST (QMR0526TapeLevelModulator, CurveGainsMatchTheScalarCurve)
{
    const unsigned n = 64;
    std::vector<double> position (n);
    // Positions run from -0.1 to 1.1. Scaled by 0.8 they reach the lower clamp at 0 and rise to
    // 0.88, which puts the threshold between -37.75 and -24.55 dB.
    for (unsigned i = 0; i < n; ++i)
        position[i] = static_cast<double> (i) / (n - 1) * 1.2 - 0.1;
    QMR0526TapeLevelModulator::CurveTerms terms (n);
    QMR0526TapeLevelModulator::curveTerms (position.data(), 0.15, 0.8, terms, n);
    std::vector<double> lnLevel (n), knee (n), gain (n);
    for (const double db : { -80.0, -45.0, -33.0, -27.5, -20.0, -12.5, -12.0, -11.9, 0.0, 6.0, std::nan ("") })
    {
        // Each level is spread upward by up to 0.63 dB over the block, so -12.5 dB also crosses
        // -12 dB within one call. The input is divided by 20 / ln 10 because curveGains() takes
        // natural logarithms.
        for (unsigned i = 0; i < n; ++i)
            lnLevel[i] = (db + 0.01 * i) / 8.685889638065036;
        QMR0526TapeLevelModulator::curveGains (lnLevel.data(), terms, knee.data(), gain.data(), n);
        for (unsigned i = 0; i < n; ++i)
        {
            const double e = std::clamp (position[i] * 0.8, 0.0, 1.0);
            const double t = e + 0.15;
            const double g = t * t * t + 1.2;
            const double threshold = 15.0 * t - 40.0;
            double unused = 0.0;
            const double o = std::clamp (-20.0 - QMR0526TapeLevelModulator::curve (-20.0, threshold, g, unused), 0.0,
                                         12.0)
                / 2.0;
            // The level is converted back from the stored logarithm instead of being taken from
            // db, so the reference starts from the same rounded value as the block form.
            const double l = lnLevel[i] * 8.685889638065036;
            double k = 0.0;
            const double y = QMR0526TapeLevelModulator::curve (l, threshold, g, k);
            const double expected = (o + std::max (y - l, -15.0)) * vQMR_constants::dbToLn;
            // NaN never equals itself, so it is tested by kind, and the exact comparisons below
            // are skipped.
            if (std::isnan (db))
            {
                EXPECT_TRUE (std::isnan (knee[i]) && std::isnan (gain[i]));
                continue;
            }
            EXPECT_EQ (knee[i], k) << db << " dB, sample " << i;
            EXPECT_EQ (gain[i], expected) << db << " dB, sample " << i;
        }
    }
}
