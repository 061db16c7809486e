#include "dsp/chain/tubetape/QMR0526TapeLevelModulator.h"
#include "dsp/vector/vQMR_constants.h"

#include "dsp/blocks/filters/QMRBiquadCoefficients.h"
#include "platform/ipp/ipps.h"

#include <algorithm>
#include <cmath>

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
      upBlock (std::max (blockSize, 1u)),
      downBlock (std::max (blockSize, 1u))
{
    gainBlock.setSize (blockSize);
    kneeBlock.setSize (blockSize);
    level.setSize (blockSize);
    detectFilter.addFilter (160.0, 0.0, 0.0, 1.0, butterworthHighPass);
    smoothFilter.addFilter (1000.0, 0.0, 0.0, 2.0, butterworthLowPass);
    depth.lowerLimit = 0.0;
    depth.upperLimit = 1.0;
    depth.range = 1.0;
    depth.rate = 13.333333333333334 / fs;
    depth.reset();
}

void QMR0526TapeLevelModulator::resetFilters()
{
    detectFilter.reset();
    smoothFilter.reset();
    active = false;
}

double QMR0526TapeLevelModulator::curve (double x, double t, double g, double& knee) noexcept
{
    constexpr double k = -12.0;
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
    const double p = (x - t) / (k - t);
    const double q = 1.0 - 2.0 * g;
    knee = p;
    return t + (k - t) * p * (((-3.0 - q) / 2.0 * p + (q + 2.0)) * p + (1.0 - q) / 2.0);
}

void QMR0526TapeLevelModulator::process (QMRAudioBuffer<double>& x, unsigned n)
{
    depth.processBlock (n);
    if (depth.output == 0.0 && ! depth.isRamping())
    {
        if (active)
            resetFilters();
        return;
    }
    active = true;
    const uint32_t channels = std::min (x.numChannels, level.numChannels);
    for (uint32_t c = 0; c < channels; ++c)
        std::copy (x.channels[c], x.channels[c] + n, level.channels[c]);
    detectFilter.process (level, n);
    // Levels in dB: 20 log10 v as ln v times 20 / ln 10, a block at a time.
    for (uint32_t c = 0; c < channels; ++c)
    {
        double* v = level.channels[c];
        for (unsigned i = 0; i < n; ++i)
            v[i] = std::max (std::abs (v[i]), 1.0000000000000012e-6);
        ippsLn_64f (v, v, static_cast<int> (n));
        for (unsigned i = 0; i < n; ++i)
            v[i] *= 8.685889638065036;
    }

    for (unsigned i = 0; i < n; ++i)
    {
        position = std::clamp (position + random.nextDouble (-step, step), lower, upper);
        const double e = std::clamp (position * range, 0.0, 1.0);
        const double t = e + offset;
        const double g = t * t * t + 1.2;
        const double threshold = 15.0 * t - 40.0;
        double unused = 0.0;
        const double o = std::clamp (-20.0 - curve (-20.0, threshold, g, unused), 0.0, 12.0) / 2.0;
        for (uint32_t c = 0; c < channels; ++c)
        {
            const double l = level.channels[c][i];
            double knee = 0.0;
            const double y = curve (l, threshold, g, knee);
            kneeBlock.channels[c][i] = knee;
            gainBlock.channels[c][i] = o + std::max (y - l, -15.0);
        }
    }

    const double* d = depth.block.data();
    for (uint32_t c = 0; c < channels; ++c)
    {
        double* gb = gainBlock.channels[c];
        const double* p = kneeBlock.channels[c];
        // The targets do not depend on the follower: their gains first, in one pass.
        for (unsigned i = 0; i < n; ++i)
            gb[i] *= vQMR_constants::dbToLn;
        ippsExp_64f (gb, gb, static_cast<int> (n));
        // The follower's coefficients from the knee, one per sample, or one
        // pair for the block while the knee rests (mostly at 0 or 1).
        const bool resting = std::all_of (p, p + n, [&] (double k) { return k == p[0]; });
        const unsigned m = resting ? 1u : n;
        double* up = upBlock.data();
        double* down = downBlock.data();
        for (unsigned i = 0; i < m; ++i)
        {
            up[i] = -3.912023005428145 / ((0.049 * p[i] + 0.001) * sampleRate);
            down[i] = -3.912023005428145 / ((0.015 - 0.011 * p[i]) * sampleRate);
        }
        ippsExp_64f (up, up, static_cast<int> (m));
        ippsExp_64f (down, down, static_cast<int> (m));
        const size_t step = resting ? 0u : 1u;
        double s = smoothed[c];
        for (unsigned i = 0; i < n; ++i)
        {
            const double b = gb[i];
            s = b + (s - b) * (s < b ? up[i * step] : down[i * step]);
            gb[i] = s - 1.0;
        }
        smoothed[c] = s;
    }
    smoothFilter.process (gainBlock, n);
    for (uint32_t c = 0; c < channels; ++c)
    {
        const double* gb = gainBlock.channels[c];
        double* xc = x.channels[c];
        for (unsigned i = 0; i < n; ++i)
            xc[i] *= gb[i] * d[i] + 1.0;
    }
}
