/*
 * Corrects the ladder's magnitude response towards that of the same filter at a reference rate.
 * update repeats the peak and stage calculations of the ladder, evaluates both responses at the
 * two rates and hands each pair of magnitudes to its correction filter. Caches of the last
 * requests avoid needless redesigns. process then runs the peak and stage corrections in series.
 */
#include "dsp/blocks/filters/QMRLadderFilterComp.h"
#include "dsp/vector/vQMR_constants.h"

#include "dsp/blocks/filters/FirstOrderCoefs.h"
#include "dsp/blocks/filters/QMRAnalogModel.h"
#include "dsp/blocks/filters/QMRFilterDesign.h"

#include <algorithm>
#include <cmath>
#include <complex>

QMRLadderFilterBase::FilterComp::FilterComp (const QMRAudioParams& params, bool hp, double referenceRate)
    : QMRAudioBaseM (QMRAudioParams (params.numChannels, params.blockSize, params.sampleRate)),
      highpass (hp),
      peakComp (QMRAudioParams (params.numChannels, params.blockSize, params.sampleRate), referenceRate),
      stageComp (QMRAudioParams (params.numChannels, params.blockSize, params.sampleRate), referenceRate)
{
}

QMRLadderFilterBase::FilterComp::~FilterComp() = default;

// Writes the magnitude of the whole stage chain for slope s at each of the response's frequencies.
// Its weights have to follow updateCommon and runStages, otherwise the correction would fit a
// different filter.
void QMRLadderFilterBase::FilterComp::stageMagnitude (MagnitudeResponse& r, double* out, double corner, double s)
{
    // Order 1 gives a single one-pole, for which the gain and Q passed here have no effect. The
    // corner is limited against the response's own rate.
    designFilter (r.design, r.sampleRate, corner, 0.0, vQMR_constants::rootHalf, 1.0,
                  highpass ? butterworthHighPass : butterworthLowPass, false);
    const FirstOrderCoefs h1 (r.design[0]);

    double a[4] = { 0.0, 0.0, 0.0, 0.0 };
    const double w = std::floor (s);
    const double phi = s - w;
    // F and G are the two non-zero stage weights: s = 4.5 gives 0.75 for five poles and 0.25 for
    // four.
    const double F = 1.0 - (1.0 - phi) * (1.0 - phi);
    const double G = 1.0 - F;
    if (s < 0.0)
        for (int k = 0; k < 4; ++k)
            a[k] = std::max (std::pow (10.0, std::min (-6.0 * s - 6.0 * k, 6.0) / 20.0) - 1.0, 0.0);

    for (uint32_t k = 0; k < r.count; ++k)
    {
        const std::complex<double> z1 (r.cosW[k], -r.sinW[k]); // e^-jw
        const std::complex<double> H = (h1.num0 + h1.num1 * z1) / (1.0 + h1.den1 * z1);
        double m = 1.0;
        if (s >= 0.0)
        {
            if (w > 0.0)
                m = std::pow (std::abs (H), w);
            // The whole poles are a plain power of the one-pole magnitude. The blend is summed as
            // complex values first, because its two taps differ in phase.
            m *= std::abs (G + F * H);
        }
        else
        {
            for (int j = 0; j < 4; ++j)
                if (a[j] != 0.0)
                    m *= std::abs (1.0 + a[j] * (1.0 - H));
        }
        out[k] = m;
    }
}

void QMRLadderFilterBase::FilterComp::update (double freq, double gainDb, double slope, unsigned n)
{
    for (auto* comp : { &peakComp, &stageComp })
    {
        auto& wgt = comp->getCrossfadeWeight();
        wgt.range = 1.0;
        // The crossfade rate follows the block length; a block of 0 counts as 1 to avoid dividing
        // by zero.
        wgt.rate = 1.0 / (double) std::max (n, 1u);
    }

    const double g = std::clamp (gainDb, -24.0, 24.0);
    const double a = std::fabs (g);
    const double e = analogCornerWarp (a);
    const double h = analogCornerFactor (a);
    const double t = highpass ? freq / h : freq * h;
    const double Q = analogCornerQ (e, g);
    const double sign = g > 0.0 ? 1.0 : (g < 0.0 ? -1.0 : 0.0);
    const double Cp = analogPeakGain (a, freq, t, slope, highpass) * sign;

    const bool samePeak = peakCache.type == peaking && peakCache.freq == freq && peakCache.gain == Cp
        && peakCache.Q == Q && peakCache.order == 1.0 && ! peakCache.invert;
    // With zero gain both before and now, the peak is flat at both rates, so a change of frequency
    // or Q needs no new design.
    if (! samePeak && ! (Cp == 0.0 && peakCache.gain == 0.0))
    {
        peakComp.getOwnResponse().designAndMagnitude (peakComp.getOwnMagnitude(), freq, Cp, Q, 1, peaking);
        peakComp.getReferenceResponse().designAndMagnitude (peakComp.getReferenceMagnitude(), freq, Cp, Q, 1, peaking);
        peakComp.design (peakComp.getOwnMagnitude(), peakComp.getReferenceMagnitude());
        peakCache = PeakRequest { freq, Cp, Q, 1.0, peaking, false };
        peakValid = true;
    }

    const bool sameStages = stageCache.type != 13 && stageCache.corner == t && stageCache.slope == slope
        && stageCache.highpass == highpass;
    // At zero slope the stage magnitude is 1 whatever the corner, so moving the corner alone
    // changes nothing.
    if (! sameStages && ! (slope == 0.0 && stageCache.slope == 0.0))
    {
        stageMagnitude (stageComp.getOwnResponse(), stageComp.getOwnMagnitude(), t, slope);
        stageMagnitude (stageComp.getReferenceResponse(), stageComp.getReferenceMagnitude(), t, slope);
        stageComp.design (stageComp.getOwnMagnitude(), stageComp.getReferenceMagnitude());
        stageCache = StageRequest { t, slope, highpass, highpass ? butterworthHighPass : butterworthLowPass };
        stagesValid = true;
    }
}

void QMRLadderFilterBase::FilterComp::process (QMRAudioBuffer<double>& buffer, unsigned n)
{
    peakComp.process (buffer, n);
    stageComp.process (buffer, n);
}
