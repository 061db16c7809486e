/*
 * Eases a bias amount and turns it into an offset added to a signal and a matching make-up gain.
 * Each block needs computeGain first, as it advances the easings that addOffset reads.
 */
#include "dsp/chain/tubetape/QMR0526Bias.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double threeDb = 1.412537544622754; // 10^(3/20)
}

QMR0526Bias::QMR0526Bias (uint32_t blockSize, double sampleRate)
    : amount (blockSize, sampleRate),
      scale (blockSize, sampleRate),
      gainBlock (blockSize),
      work (blockSize)
{
    for (auto* e : { &amount, &scale })
    {
        e->lowerLimit = 0.0;
        e->upperLimit = 1.0;
        e->range = 1.0;
        // Full travel from 0 to 1 takes a quarter of a second.
        e->rate = 4.0 / sampleRate;
    }
    restartScale();
}

// Brings the bias in again from zero, so the offset does not arrive as a step.
void QMR0526Bias::restartScale()
{
    scale.jumpTo (0.0);
    scale.rampLowerBound.reset();
    scale.rampUpperBound.reset();
    scale.setTarget (1.0);
}

void QMR0526Bias::computeGain (const QMREasingFloat<double>& c, unsigned n)
{
    amount.processBlock (n);
    scale.processBlock (n);
    if (! amount.isRamping() && ! c.isRamping() && ! scale.isRamping())
    {
        moving = false;
        const double a = amount.output;
        // Amount 0.5 with c at 1 gives 0.25 x 3 = 0.75 dB. Only entry 0 is written at rest.
        gainBlock[0] = steadyGain (threeDb, a * a * std::min (c.output, 1.0));
        return;
    }
    moving = true;
    const double* a = amount.block.data();
    const double* s = scale.block.data();
    const double* cv = c.block.data();
    const bool cConst = ! c.isRamping();
    for (unsigned i = 0; i < n; ++i)
    {
        const double as = a[i] * s[i];
        gainBlock[i] = std::pow (threeDb, as * as * std::min (cConst ? c.output : cv[i], 1.0));
    }
}

void QMR0526Bias::addOffset (double* data, unsigned n) const
{
    if (! amount.isRamping() && ! scale.isRamping())
    {
        // The amount moves the offset from low to high.
        const double v = (low + (high - low) * amount.output) * scale.output;
        if (v != 0.0)
            for (unsigned i = 0; i < n; ++i)
                data[i] += v;
        return;
    }
    const double* a = amount.block.data();
    const double* s = scale.block.data();
    for (unsigned i = 0; i < n; ++i)
        data[i] += (low + (high - low) * a[i]) * s[i];
}
