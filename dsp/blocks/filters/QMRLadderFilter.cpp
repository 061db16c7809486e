/*
 * Runs the ladder in place and, beside it, a resonant state-variable section fed with the same
 * unfiltered input. A steady block reuses the last coefficients, while a block with moving
 * controls calls setParameters for each sample. The section's output is kept apart in svfOutput,
 * so make-up gain and rate correction do not reach it. addStateVariableOutput has to follow
 * process with the same n, before the next block overwrites that output.
 */
#include "dsp/blocks/filters/QMRLadderFilter.h"

#include <algorithm>
#include <cmath>

QMRLadderFilter::QMRLadderFilter (unsigned block, double rate, unsigned channels, bool hp, double bypass,
                                  std::shared_ptr<QMRResetter> r)
    : QMRLadderFilterBase (block, rate, channels, hp, bypass, std::move (r)),
      svfOutput (channels),
      svfSampleRate (rate),
      svfSmoothing (std::pow (0.05, 1.0 / (0.05 * rate))),
      svfWork (block),
      twoPasses (20000.0 / rate >= 0.25),
      low (channels, 0.0),
      band (channels, 0.0)
{
    svfOutput.setSize (block);
}

QMRLadderFilter::~QMRLadderFilter() = default;

void QMRLadderFilter::reset()
{
    QMRLadderFilterBase::reset();
    std::fill (low.begin(), low.end(), 0.0);
    std::fill (band.begin(), band.end(), 0.0);
    inputGain = 0.0;
}

void QMRLadderFilter::setParameters (double freq, double gainDb, double slopeX)
{
    const double g = updateCommon (freq, gainDb, slopeX);

    // Fades the section in from 0 at 18 dB to 1 at 24 dB; 21 dB gives 0.5.
    const double a = std::clamp ((g - 18.0) / 6.0, 0.0, 1.0);
    const double k = twoPasses ? 2.0 : 1.0;
    const double nu = std::min (freq / (k * svfSampleRate), 0.2475);
    const double F = 2.0 * std::sin (M_PI * nu);
    // Damping falls exponentially from 2 to about 0.011 at a = 0.5, and is exactly 0 at full
    // drive. The limit on the next line depends on F and keeps the recursion stable at high
    // cutoffs.
    double q = a == 1.0 ? 0.0 : 2.0 * std::pow (10.0, -4.5 * a);
    q = std::min ({ q, 2.0, 2.0 / F - F / 2.0 });
    svfFrequency = F;
    svfDamping = q;
    svfAmount = a;
    inputGainTarget = a > 0.0 ? 0.06309573444801933 : 0.0;
    // Only switches on. Switching off is left to process, which waits until the input gain has
    // faded to zero.
    if (a > 0.0 || inputGainTarget > 0.0 || inputGain > 0.0)
        svfActive = true;
}

// Updates low before band, since band uses the fresh low value. The output is the sum of two
// passes, or twice the single one, so the level matches in both modes.
double QMRLadderFilter::svfStep (unsigned c, double x) noexcept
{
    double& lo = low[c];
    double& bp = band[c];
    const double F = svfFrequency, q = svfDamping;
    lo = lo + F * bp;
    bp = bp + F * (x - q * bp - lo);
    double out = bp;
    if (twoPasses)
    {
        lo = lo + F * bp;
        bp = bp + F * (x - q * bp - lo);
        out += bp;
    }
    else
    {
        out = 2.0 * bp;
    }
    // Saturates the stored state after the output was taken. It stays within about 1.57 either
    // way, which bounds the ringing even with zero damping.
    bp = (double) std::atan ((float) (bp * 1.000083723939945));
    return out;
}

void QMRLadderFilter::process (QMRAudioBuffer<double>& buffer, unsigned n)
{
    const unsigned channels = std::min (numChannels, buffer.numChannels);
    svfProduced = false;
    const double outScale = 5.623413251903489;

    if (beginBlock (n))
    {
        if (svfActive && svfAmount == 0.0 && inputGainTarget == 0.0 && inputGain == 0.0)
        {
            svfActive = false;
            std::fill (low.begin(), low.end(), 0.0);
            std::fill (band.begin(), band.end(), 0.0);
        }
        if (svfActive)
        {
            double* gains = svfWork.data();
            double gl = inputGain;
            for (unsigned i = 0; i < n; ++i)
            {
                gl = gl == inputGainTarget ? gl : (gl - inputGainTarget) * svfSmoothing + inputGainTarget;
                gains[i] = gl;
            }
            // Snapping to the target lets the exact comparisons with zero above succeed in a later
            // block.
            inputGain = std::fabs (gl - inputGainTarget) < 1e-6 ? inputGainTarget : gl;
            for (unsigned c = 0; c < channels; ++c)
            {
                const double* in = buffer.channels[c];
                double* out = svfOutput.channels[c];
                // Has to run before the loop below, which overwrites the input in place.
                for (unsigned i = 0; i < n; ++i)
                    out[i] = svfStep (c, in[i] * gains[i]) * svfAmount * outScale;
            }
            svfProduced = true;
        }

        const double x = slope.output;
        for (unsigned c = 0; c < channels; ++c)
        {
            double* data = buffer.channels[c];
            runPeakBlock (stages[c], data, n);
            for (unsigned i = 0; i < n; ++i)
                data[i] = runStages (stages[c], data[i], x);
        }
    }
    else
    {
        const double* fb = cutoff.block.data();
        const double* db = drive.block.data();
        const double* sb = slope.block.data();
        for (unsigned i = 0; i < n; ++i)
        {
            setParameters (fb[i], db[i], sb[i]);
            if (svfActive)
                inputGain = (inputGain - inputGainTarget) * svfSmoothing + inputGainTarget;
            for (unsigned c = 0; c < channels; ++c)
            {
                double v = buffer.channels[c][i];
                if (svfActive)
                {
                    svfOutput.channels[c][i] = svfStep (c, v * inputGain) * svfAmount * outScale;
                    svfProduced = true;
                }
                else
                {
                    // The section may switch on partway through the block, so earlier samples must
                    // hold zeros rather than old output.
                    svfOutput.channels[c][i] = 0.0;
                }
                v = runPeakSample (stages[c], v);
                buffer.channels[c][i] = runStages (stages[c], v, sb[i]);
            }
        }
        if (std::fabs (inputGain - inputGainTarget) < 1e-6)
            inputGain = inputGainTarget;
    }
    endBlock (buffer, n);
}

void QMRLadderFilter::addStateVariableOutput (QMRAudioBuffer<double>& buffer, unsigned n)
{
    if (! svfProduced)
        return;
    const unsigned channels = std::min (svfOutput.numChannels, buffer.numChannels);
    for (unsigned c = 0; c < channels; ++c)
        for (unsigned i = 0; i < n; ++i)
            buffer.channels[c][i] += svfOutput.channels[c][i];
}
