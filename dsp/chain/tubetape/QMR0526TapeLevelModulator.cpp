/*
 * Multiplies the signal by a level-dependent gain whose curve drifts at random. process filters a
 * copy of the input for detection, walk moves the curve's position, and curveTerms turns the
 * positions into per-sample terms shared by the channels. For each channel curveGains then gives a
 * target gain and a knee position, and the knee position sets the speed of the follower that
 * smooths the gain. The smoothed gains are filtered once more and scaled by depth before they
 * reach the signal. Position, follower values and filter states carry over between blocks.
 */
#include "dsp/chain/tubetape/QMR0526TapeLevelModulator.h"

#include "dsp/vector/vQMR_clones.h"
#include "dsp/vector/vQMR_constants.h"

#include "dsp/blocks/filters/QMRBiquadCoefficients.h"
#include "platform/ipp/ipps.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kneeTop = -12.0;
// 20 / ln 10: ln units to dB.
constexpr double lnToDb = 8.685889638065036;

// The follower's exponents: ln 0.02 over the rise and fall times.
double riseArgument (double knee, double fs) noexcept
{
    // 2 % of a step is left after the rise time, which grows from 1 ms at knee 0 to 50 ms at knee
    // 1.
    return -3.912023005428145 / ((0.049 * knee + 0.001) * fs);
}

double fallArgument (double knee, double fs) noexcept
{
    // The fall time goes the other way, from 15 ms at knee 0 down to 4 ms at knee 1.
    return -3.912023005428145 / ((0.015 - 0.011 * knee) * fs);
}

// std::clamp by value, which vectorises.
inline double clampValue (double v, double lo, double hi) noexcept
{
    return v < lo ? lo : (hi < v ? hi : v);
}

// At t = 0 the threshold is -40 dB, the slope 1.2 and the span 28 dB. The cubic's coefficients add
// up to 1, so it ends at the knee's top, where its slope is 0; c0 equals g, so it leaves the
// threshold at the slope of the line below. t has to stay under 28 / 15, because the span is a
// divisor later and would reach 0.
void termsOfPositions (const double* __restrict position, double offset, double range, double* __restrict th,
                       double* __restrict gs, double* __restrict sp, double* __restrict c2, double* __restrict c1,
                       double* __restrict c0, unsigned n) noexcept
{
    for (unsigned i = 0; i < n; ++i)
    {
        const double e = clampValue (position[i] * range, 0.0, 1.0);
        const double t = e + offset;
        const double g = t * t * t + 1.2;
        const double threshold = 15.0 * t - 40.0;
        const double q = 1.0 - 2.0 * g;
        th[i] = threshold;
        gs[i] = g;
        sp[i] = kneeTop - threshold;
        c2[i] = (-3.0 - q) / 2.0;
        c1[i] = q + 2.0;
        c0[i] = (1.0 - q) / 2.0;
    }
}

// The offset that puts the curve at -20 dB (below the knee's top) back up.
void lowOffsets (const double* __restrict th, const double* __restrict gs, const double* __restrict sp,
                 const double* __restrict c2, const double* __restrict c1, const double* __restrict c0,
                 double* __restrict o, unsigned n) noexcept
{
    for (unsigned i = 0; i < n; ++i)
    {
        constexpr double x = -20.0;
        const double p = (x - th[i]) / sp[i];
        const double inKnee = th[i] + sp[i] * p * ((c2[i] * p + c1[i]) * p + c0[i]);
        const double below = th[i] + gs[i] * (x - th[i]);
        const double y = x < th[i] ? below : inKnee;
        // Half of the drop is given back, 6 dB at most. With t = 1.5 the threshold is -17.5 and
        // the slope 4.575, so y = -28.94 and the offset is 8.94 / 2 = 4.47 dB.
        o[i] = clampValue (-20.0 - y, 0.0, 12.0) / 2.0;
    }
}
} // namespace

QMR0526TapeLevelModulator::CurveTerms::CurveTerms (uint32_t blockSize)
    : threshold (blockSize),
      slope (blockSize),
      span (blockSize),
      c2 (blockSize),
      c1 (blockSize),
      c0 (blockSize),
      offset (blockSize)
{
}

// coefficientBlock has one region of coefficientStride for each channel of a pair, with room for a
// rise and a fall value per sample. Its size is computed from coefficientStride, which therefore
// has to be declared before it.
QMR0526TapeLevelModulator::QMR0526TapeLevelModulator (uint32_t blockSize, double fs, uint32_t numChannels)
    : sampleRate (fs),
      step (100.0 / fs),
      gainBlock (numChannels),
      kneeBlock (numChannels),
      smoothed (numChannels, 0.0),
      level (numChannels),
      detectFilter (numChannels, 1, blockSize, fs, false),
      smoothFilter (numChannels, 1, blockSize, fs, false),
      depth (blockSize, fs),
      coefficientStride (2 * std::max (blockSize, 1u)),
      coefficientBlock (2 * coefficientStride),
      positionBlock (blockSize),
      terms (blockSize)
{
    gainBlock.setSize (blockSize);
    kneeBlock.setSize (blockSize);
    level.setSize (blockSize);
    // Acts on the detection copy alone, so low frequencies count less towards the gain but stay in
    // the signal.
    detectFilter.addFilter (160.0, 0.0, 0.0, 1.0, butterworthHighPass);
    smoothFilter.addFilter (1000.0, 0.0, 0.0, 2.0, butterworthLowPass);
    depth.lowerLimit = 0.0;
    depth.upperLimit = 1.0;
    depth.range = 1.0;
    depth.rate = 13.333333333333334 / fs;
    depth.reset();
}

// The walk's position and the follower values in smoothed are left as they are.
void QMR0526TapeLevelModulator::resetFilters()
{
    detectFilter.reset();
    smoothFilter.reset();
    active = false;
}

// Maps a level x to an output level, both in dB: a line of slope g below the threshold t, a cubic
// knee up to -12 dB and a constant -12 above it. knee reports how far x is into the knee, from 0
// to 1.
double QMR0526TapeLevelModulator::curve (double x, double t, double g, double& knee) noexcept
{
    constexpr double k = kneeTop;
    if (x > k)
    {
        knee = 1.0;
        return k;
    }
    if (x < t)
    {
        knee = 0.0;
        return t + g * (x - t);
    }
    // With t = -40, g = 1.2 and x = -26, p is 0.5 and the result -40 + 28 * 0.5 * 1.3 = -21.8 dB.
    const double p = (x - t) / (k - t);
    const double q = 1.0 - 2.0 * g;
    knee = p;
    return t + (k - t) * p * (((-3.0 - q) / 2.0 * p + (q + 2.0)) * p + (1.0 - q) / 2.0);
}

// The same operations as curve(), with both sides of each branch taken and
// one chosen, so that the loops vectorise.
vQMR_CLONES void QMR0526TapeLevelModulator::curveTerms (const double* position, double offset, double range,
                                                        CurveTerms& terms, unsigned n) noexcept
{
    termsOfPositions (position, offset, range, terms.threshold.data(), terms.slope.data(), terms.span.data(),
                      terms.c2.data(), terms.c1.data(), terms.c0.data(), n);
    lowOffsets (terms.threshold.data(), terms.slope.data(), terms.span.data(), terms.c2.data(), terms.c1.data(),
                terms.c0.data(), terms.offset.data(), n);
}

vQMR_CLONES void QMR0526TapeLevelModulator::curveGains (const double* lnLevel, const CurveTerms& terms,
                                                        double* __restrict knee, double* __restrict lnGain,
                                                        unsigned n) noexcept
{
    const double* th = terms.threshold.data();
    const double* gs = terms.slope.data();
    const double* sp = terms.span.data();
    const double* c2 = terms.c2.data();
    const double* c1 = terms.c1.data();
    const double* c0 = terms.c0.data();
    const double* o = terms.offset.data();
    for (unsigned i = 0; i < n; ++i)
    {
        const double l = lnLevel[i] * lnToDb;
        const double p = (l - th[i]) / sp[i];
        const double inKnee = th[i] + sp[i] * p * ((c2[i] * p + c1[i]) * p + c0[i]);
        const double below = th[i] + gs[i] * (l - th[i]);
        const bool over = l > kneeTop;
        const bool under = l < th[i];
        const double y = over ? kneeTop : (under ? below : inKnee);
        knee[i] = over ? 1.0 : (under ? 0.0 : p);
        // The curve may cut by at most 15 dB before the offset is added. The result is a natural
        // logarithm, so process needs just one exponential to get the gain.
        lnGain[i] = (o[i] + std::max (y - l, -15.0)) * vQMR_constants::dbToLn;
    }
}

void QMR0526TapeLevelModulator::walk (unsigned n)
{
    // The block first holds the random increments and is then overwritten in place with the
    // positions. A step is at most 100 / fs, about 0.002 at 48 kHz.
    double* w = positionBlock.data();
    random.fillUniform (w, n, -step, step);
    // The bounds in registers (the stores to w could alias the members), and
    // clampValue as one max and one min, the same for lower <= upper.
    const double lo = lower, hi = upper;
    double p = position;
    for (unsigned i = 0; i < n; ++i)
    {
        const double v = p + w[i];
        const double t = lo > v ? lo : v;
        p = hi < t ? hi : t;
        w[i] = p;
    }
    position = p;
}

vQMR_CLONES unsigned QMR0526TapeLevelModulator::followerCoefficients (const double* knee, unsigned n, double* up)
{
    // One pair for the block while the knee rests (mostly at 0 or 1).
    const bool resting = std::all_of (knee, knee + n, [&] (double k) { return k == knee[0]; });
    const unsigned m = resting ? 1u : n;
    // The falls follow the rises without a gap, so the one exponential call over 2 * m values
    // covers both.
    double* down = up + m;
    const double fs = sampleRate;
    for (unsigned i = 0; i < m; ++i)
    {
        up[i] = riseArgument (knee[i], fs);
        down[i] = fallArgument (knee[i], fs);
    }
    ippsExp_64f (up, up, static_cast<int> (2 * m));
    return m;
}

vQMR_CLONES void QMR0526TapeLevelModulator::process (QMRAudioBuffer<double>& x, unsigned n)
{
    depth.processBlock (n);
    // With depth settled at 0 the signal passes untouched, and the filters are cleared once on the
    // way out.
    if (depth.output == 0.0 && ! depth.isRamping())
    {
        if (active)
            resetFilters();
        return;
    }
    active = true;
    // Channels beyond those set up at construction pass unprocessed.
    const uint32_t channels = std::min (x.numChannels, level.numChannels);
    for (uint32_t c = 0; c < channels; ++c)
        std::copy (x.channels[c], x.channels[c] + n, level.channels[c]);
    detectFilter.process (level, n);

    // The walk is the only recursion across samples; the curve follows it
    // a block at a time.
    walk (n);
    curveTerms (positionBlock.data(), offset, range, terms, n);

    const double* d = depth.block.data();
    // The targets do not depend on the follower: their gains and the
    // follower's coefficients of both channels of a pair first, in
    // whole-block passes.
    unsigned counts[2] = { 1u, 1u }; // coefficients per channel of the pair
    for (uint32_t c = 0; c < channels; ++c)
    {
        double* v = level.channels[c];
        // The floor of about -120 dB keeps the logarithm finite on silence.
        for (unsigned i = 0; i < n; ++i)
            v[i] = std::max (std::abs (v[i]), 1.0000000000000012e-6);
        ippsLn_64f (v, v, static_cast<int> (n));
        double* gb = gainBlock.channels[c];
        double* p = kneeBlock.channels[c];
        curveGains (v, terms, p, gb, n);
        ippsExp_64f (gb, gb, static_cast<int> (n));
        // Even and odd channels use separate regions, so the second channel of a pair does not
        // overwrite coefficients the first still needs.
        const unsigned m = followerCoefficients (p, n, coefficientBlock.data() + (c % 2) * coefficientStride);
        counts[c % 2] = m;
        // Two channels' followers side by side: two independent chains of
        // dependent steps, which the processor overlaps.
        if (c % 2 == 0 && c + 1 < channels)
            continue;
        // With three channels, 0 is held back until 1 is ready and both run together, while 2 has
        // no partner and runs alone.
        const uint32_t first = c - c % 2;
        Follower f[2];
        for (uint32_t k = first; k <= c; ++k)
        {
            const unsigned r = counts[k % 2];
            const double* up = coefficientBlock.data() + (k % 2) * coefficientStride;
            // A count of 1 gets stride 0, so the single pair serves the whole block; otherwise the
            // stride of 1 moves to a new pair with each sample.
            f[k - first] = { smoothed[k], up, up + r, r == 1 ? 0u : 1u, gainBlock.channels[k] };
        }
        if (c > first)
            for (unsigned i = 0; i < n; ++i)
            {
                f[0].step (i);
                f[1].step (i);
            }
        else
            for (unsigned i = 0; i < n; ++i)
                f[0].step (i);
        // The followers run on local copies, so their end values have to be stored for the next
        // block.
        for (uint32_t k = first; k <= c; ++k)
            smoothed[k] = f[k - first].s;
    }
    smoothFilter.process (gainBlock, n);
    for (uint32_t c = 0; c < channels; ++c)
    {
        const double* gb = gainBlock.channels[c];
        double* xc = x.channels[c];
        // The block is taken as a deviation from unity gain: with d = 0 the sample passes
        // unchanged, and -0.5 at d = 1 halves it.
        for (unsigned i = 0; i < n; ++i)
            xc[i] *= gb[i] * d[i] + 1.0;
    }
}
