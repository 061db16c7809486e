/*
 * Multiplies the signal by 1 plus a low-passed, rectified sine at a smoothed level. setLevel turns
 * one control into the level's target and the filter's cutoff. process advances the level and,
 * unless it rests at 0, builds one ripple block in work and applies it to the channels alike. The
 * phase carries on between blocks.
 */
#include "dsp/chain/tubetape/QMR0526SupplyRipple.h"

#include "dsp/blocks/filters/QMRBiquadCoefficients.h"

#include <algorithm>
#include <cmath>

QMR0526SupplyRipple::QMR0526SupplyRipple (uint32_t blockSize, double rate)
    : sampleRate (rate),
      filter (3, blockSize, rate, true, nullptr),
      work (blockSize),
      level (blockSize, rate)
{
    if (auto* w = filter.getCrossfadeWeight())
    {
        w->range = 1.0;
        w->rate = 6.666666666666667 / rate;
    }
    level.range = 1.0;
    level.rate = 6.666666666666667 / rate;
    setLevel (0.0, false);
}

void QMR0526SupplyRipple::setLevel (double d, bool filtered)
{
    double x = 100.0 * d;
    x = 1.636913902115515e-5 * x * x * x * x + 2.426764552749261 * x;
    const double q = x / 0.75;
    // The target is already 1 at x = 0.75, with d about 0.0031; above that only the cutoff rises
    // with d. NaN counts as 0.
    level.setTarget (std::isnan (q) ? 0.0 : std::clamp (q, 0.0, 1.0));
    double fc = std::max (0.75, x);
    const double orderFlag = filtered ? 1.0 : 0.0;
    if (cutoffValid && orderValid && cachedCutoff == fc && cachedOrder == orderFlag)
        return;
    cachedCutoff = fc;
    cutoffValid = true;
    cachedOrder = orderFlag;
    orderValid = true;
    double order = 1.0;
    if (filtered)
    {
        const double r = 120.0 / fc;
        // The sum reduces to r squared, so fc = 30 gives r = 4 and a cutoff of 60.
        fc = fc * std::pow ((1.0 + r * r) - 1.0, 0.25);
        order = 2.0;
    }
    filter.setFilter (fc, 0.0, 0.0, order, butterworthLowPass);
    filter.appendDesign (std::max (960.0, fc), 0.0, 0.0, 2.0, butterworthLowPass, false);
}

void QMR0526SupplyRipple::process (QMRAudioBuffer<double>& x, unsigned n)
{
    level.processBlock (n);
    if (level.output == 0.0 && ! level.isRamping())
    {
        // Cleared once after the fade-out, so that the next fade-in starts without an old tail.
        if (active)
        {
            filter.reset();
            active = false;
        }
        return;
    }
    active = true;
    double* w = work.data();
    const double inc = frequency / sampleRate;
    double p = phase;
    for (unsigned i = 0; i < n; ++i)
    {
        p += inc;
        p -= std::floor (p);
        w[i] = p;
    }
    if (n > 0)
        phase = w[n - 1];
    for (unsigned i = 0; i < n; ++i)
    {
        const double s = std::abs (std::sin (w[i] * 2.0 * M_PI));
        // Runs from -1 at s = 0 to 0.344 at s = 1 and averages 0 over a cycle, so the unfiltered
        // ripple does not shift the mean gain.
        w[i] = 2.4002701415661702 * s - 1.056118862289115 * s * s - 1.0;
    }
    filter.process (w, n);
    level.applyGain (w, n);
    for (unsigned i = 0; i < n; ++i)
        w[i] += 1.0;
    for (uint32_t c = 0; c < x.numChannels; ++c)
        for (unsigned i = 0; i < n; ++i)
            x.channels[c][i] *= w[i];
}

void QMR0526SupplyRipple::resetState()
{
    filter.reset();
    active = false;
    phase = 0.0;
}
