/*
 * Holds what the ladder variants share: gliding controls, coefficient design and the per-channel
 * stage processing. The setters only aim the controls; beginBlock advances them and reports
 * whether the block is steady, updateCommon turns their values into coefficients for all channels,
 * and endBlock applies make-up gain and then the optional rate correction. Between these calls a
 * derived class runs the peak and then the stages for each channel, with signal history kept in
 * that channel's StageRecord.
 */
#include "dsp/blocks/filters/QMRLadderFilterBase.h"

#include "dsp/blocks/filters/QMRAnalogModel.h"
#include "dsp/blocks/filters/QMRFilterDesign.h"
#include "dsp/blocks/filters/QMRLadderFilterComp.h"

#include <algorithm>
#include <cmath>

namespace
{
// Crossfade window, 0 at v = 0, 1 at v = 1 and 0 again at v = 2. For v from 0 to 1, bump (v) +
// bump (v + 1) is 1, so neighbouring stage weights add up to 1.
double bump (double v) noexcept
{
    if (v >= 0.0 && v <= 1.0)
        return 1.0 - (1.0 - v) * (1.0 - v);
    if (v > 1.0 && v <= 2.0)
        return (2.0 - v) * (2.0 - v);
    return 0.0;
}

// Order as in updateCommon: three numerator terms, then den1 and den2, with den0 taken as 1.
const double unitySection[5] = { 1.0, 0.0, 0.0, 0.0, 0.0 };
} // namespace

QMRLadderFilterBase::StageRecord::StageRecord() : stageInputs (8), stageOutputs (8), peak (1)
{
    peak.setCoefficients (1, unitySection);
}

QMRLadderFilterBase::QMRLadderFilterBase (unsigned block, double rate, unsigned channels, bool hp, double bypass,
                                          std::shared_ptr<QMRResetter> r)
    : QMRAudioBaseM (QMRAudioParams (channels, block, rate, r)),
      highpass (hp),
      stageWeights (9),
      design (1),
      cutoff (block, rate, r),
      slope (block, rate, r),
      drive (block, rate, r),
      makeUp (block, rate, r),
      stages (channels)
{
    if (bypass > 0.0)
        bypassFrequency = bypass;

    const double cutoffRange = std::log (20000.0) - std::log (20.0);
    cutoff.range = cutoffRange;
    cutoff.rate = 2.0 * cutoffRange / rate;
    cutoff.lowerLimit = 1.0;
    // The cutoff glides as a natural logarithm, matching the log taken in setCutoff, and is turned
    // back into Hz on output.
    cutoff.addUnaryOp (QMREasingFloat<double>::exponential);
    slope.range = 8.0;
    slope.rate = 16.0 / rate;
    slope.lowerLimit = -4.0;
    slope.upperLimit = 8.0;
    drive.range = 24.0;
    drive.rate = 48.0 / rate;
    drive.lowerLimit = -24.0;
    drive.upperLimit = 24.0;
    makeUp.range = 6.0;
    makeUp.rate = 12.0 / rate;
    makeUp.lowerLimit = -12.0;
    makeUp.upperLimit = 0.0;
    makeUp.addUnaryOp (QMREasingFloat<double>::dbToGain);
    // The first settings are taken at once.
    for (auto* e : { &cutoff, &slope, &drive, &makeUp })
        e->snapPending = true;

    design[0] = QMRBiquadCoefficients();
    // Stage weights for slope value 4 (a 24 dB per octave ladder).
    for (unsigned k = 0; k <= 8; ++k)
        stageWeights[k] = bump (4.0 - k + 1.0);
}

QMRLadderFilterBase::~QMRLadderFilterBase() = default;

void QMRLadderFilterBase::reset()
{
    for (auto& s : stages)
    {
        s.peak.reset();
        std::fill (s.stageInputs.begin(), s.stageInputs.end(), 0.0);
        std::fill (s.stageOutputs.begin(), s.stageOutputs.end(), 0.0);
    }
}

void QMRLadderFilterBase::addStateVariableOutput (QMRAudioBuffer<double>&, unsigned)
{
}

double QMRLadderFilterBase::slopeValueFor (double r) noexcept
{
    // Runs from 8 at r = -1 through 0 to -4 at r = 1, matching the limits of the slope control.
    // The negative side is exponential: r = -0.5 gives (5 - 1) / 3, about 1.33 poles.
    return r <= 0.0 ? (std::pow (25.0, -r) - 1.0) / 3.0 : -4.0 * r;
}

void QMRLadderFilterBase::setCutoff (double hz)
{
    cutoff.setTarget (std::log (hz));

    bool beyond = false;
    if (bypassFrequency.isValid())
    {
        const double b = bypassFrequency.get();
        // A high-pass at or below the bypass frequency, or a low-pass at or above it, counts as
        // open. The low-pass limit is also held to 0.495 of the sample rate, so a bypass frequency
        // beyond that can still be reached.
        beyond = highpass ? hz <= b : hz >= std::min (b, 0.99 * sampleRate / 2.0);
    }
    const double newScale = beyond ? 0.0 : 1.0;
    if (newScale != scale)
    {
        // Bypassing aims drive and slope at 0 instead of switching the filter out, so it glides.
        // The unscaled values are kept and aimed at again when the cutoff returns; controls not
        // yet set are left alone.
        scale = newScale;
        if (driveSet)
            setDrive (driveValue);
        if (slopeSet)
            setSlope (slopeValue);
    }
}

void QMRLadderFilterBase::setDrive (double db)
{
    driveValue = db;
    driveSet = true;
    const double d = db * scale;
    drive.setTarget (d);
    // Above 18 dB the excess is taken off the output level: a drive of 24 dB gives -6 dB of
    // make-up.
    makeUp.setTarget (d > 18.0 ? -(d - 18.0) : 0.0);
}

void QMRLadderFilterBase::setSlope (double r)
{
    slopeValue = r;
    slopeSet = true;
    slope.setTarget (slopeValueFor (r) * scale);
}

void QMRLadderFilterBase::setFilterCompRate (bool off, double rate)
{
    if (off)
    {
        filterComp.reset();
        return;
    }
    if (rate == sampleRate)
        return;
    filterComp = std::make_unique<FilterComp> (QMRAudioParams (numChannels, blockSize, sampleRate), highpass, rate);
}

// Recomputes the coefficients from the current control values. Signal history is left alone, so
// this can be called between samples.
double QMRLadderFilterBase::updateCommon (double freq, double gainDb, double x)
{
    const double g = std::clamp (gainDb, -24.0, 24.0);
    const double a = std::fabs (g);
    const double e = analogCornerWarp (a);
    const double h = analogCornerFactor (a);
    const double t = highpass ? freq / h : freq * h;

    const double sign = g > 0.0 ? 1.0 : (g < 0.0 ? -1.0 : 0.0);
    const double Cp = analogPeakGain (a, freq, t, x, highpass) * sign;

    // One-pole stage at the corner.
    const double tc = std::min (t, 0.99 * sampleRate / 2.0);
    // The same one-pole as an order 1 Butterworth, with the high-pass mirrored around a quarter of
    // the sample rate. With tc at exactly that quarter, u = 1 and d = 0, so the stage is half the
    // sum of two neighbouring samples, or half their difference for a high-pass.
    const double u = highpass ? std::tan (M_PI * (sampleRate / 2.0 - tc) / sampleRate)
                              : std::tan (M_PI * tc / sampleRate);
    const double d = (1.0 - u) / (1.0 + u);
    const double e1 = (1.0 - d) / 2.0;
    stageNum0 = e1;
    stageNum1 = highpass ? -e1 : e1;
    stageDen1 = highpass ? d : -d;

    if (Cp != 0.0)
    {
        designFilter (design, sampleRate, freq, Cp, analogCornerQ (e, g), 1.0, peaking, false);
        const auto& c = design[0];
        // The design is not normalised, so each term is divided by den0.
        const double coeffs[5] = { c.num0 / c.den0, c.num1 / c.den0, c.num2 / c.den0, c.den1 / c.den0,
                                   c.den2 / c.den0 };
        for (auto& s : stages)
        {
            s.peak.setCoefficients (1, coeffs);
            s.peakMode = 0;
        }
    }
    else
    {
        for (auto& s : stages)
        {
            // A flat peak still holds history, so it runs on as a unity section until that has
            // died away. Only mode 0 moves to 1; a peak already skipped stays skipped.
            s.peak.setCoefficients (1, unitySection);
            if (s.peakMode == 0)
                s.peakMode = 1;
        }
    }

    if (x >= 0.0)
    {
        for (unsigned k = 0; k <= 8; ++k)
            stageWeights[k] = bump (x - (double) k + 1.0);
    }
    else
    {
        for (unsigned k = 1; k <= 8; ++k)
            stageWeights[k] = std::max (std::pow (10.0, std::min (-6.0 * x - 6.0 * (k - 1.0), 6.0) / 20.0) - 1.0, 0.0);
    }
    return g;
}

bool QMRLadderFilterBase::beginBlock (unsigned n)
{
    cutoff.processBlock (n);
    slope.processBlock (n);
    drive.processBlock (n);
    // The updated flags catch a change that leaves no ramp running. They are cleared once seen, so
    // the next block can count as steady.
    const bool moving = cutoff.isRamping() || slope.isRamping() || drive.isRamping() || cutoff.updated || slope.updated
        || drive.updated;
    if (moving)
    {
        cutoff.updated = slope.updated = drive.updated = false;
        updateFilterComp (n);
    }
    return ! moving;
}

void QMRLadderFilterBase::updateFilterComp (unsigned n)
{
    if (filterComp != nullptr && n > 0)
        filterComp->update (cutoff.output, drive.output, slope.output, n);
}

void QMRLadderFilterBase::runPeakBlock (StageRecord& s, double* data, unsigned n)
{
    if (s.peakMode == 2)
        return;
    s.peak.process (data, n);
    if (s.peakMode == 1)
    {
        double st[2] = { 0.0, 0.0 };
        s.peak.getState (st);
        // Once the remaining state is negligible, the peak is skipped until updateCommon sets a
        // non-zero gain again.
        if (std::fabs (st[0]) + std::fabs (st[1]) < 1e-9)
            s.peakMode = 2;
    }
}

double QMRLadderFilterBase::runPeakSample (StageRecord& s, double x)
{
    if (s.peakMode == 2)
        return x;
    s.peak.processSample (&x);
    if (s.peakMode == 1)
    {
        double st[2] = { 0.0, 0.0 };
        s.peak.getState (st);
        if (std::fabs (st[0]) + std::fabs (st[1]) < 1e-9)
            s.peakMode = 2;
    }
    return x;
}

// Filters one sample of one channel. Positive slopes mix the taps of the chain, negative slopes
// chain shelving steps, and zero returns the input unchanged.
double QMRLadderFilterBase::runStages (StageRecord& s, double x, double slopeX) noexcept
{
    double* xin = s.stageInputs.data();
    double* yout = s.stageOutputs.data();
    const double* w = stageWeights.data();

    if (slopeX > 0.0)
    {
        s.stagesActive = true;
        double m = x;
        double out = w[0] * m;
        for (unsigned k = 0; k < 8; ++k)
        {
            const double y = stageNum0 * m + stageNum1 * xin[k] - stageDen1 * yout[k];
            xin[k] = m;
            yout[k] = y;
            m = y;
            out += w[k + 1] * y;
        }
        return out;
    }
    if (slopeX < 0.0)
    {
        s.stagesActive = true;
        double m = x;
        for (unsigned k = 0; k < 8; ++k)
        {
            const double y = stageNum0 * m + stageNum1 * xin[k] - stageDen1 * yout[k];
            xin[k] = m;
            yout[k] = y;
            // m - y is what the stage removes, so its weight boosts that part: a weight near 1
            // doubles it. A zero weight passes m on but still keeps the stage's history current.
            m = m + w[k + 1] * (m - y);
        }
        return m;
    }
    if (s.stagesActive)
    {
        // Cleared once on reaching zero slope, so old history cannot sound when the slope leaves
        // zero again.
        std::fill (xin, xin + 8, 0.0);
        std::fill (yout, yout + 8, 0.0);
        s.stagesActive = false;
    }
    return x;
}

void QMRLadderFilterBase::endBlock (QMRAudioBuffer<double>& buffer, unsigned n)
{
    makeUp.processBlock (n);
    makeUp.applyGain (buffer, n);
    if (filterComp != nullptr)
        filterComp->process (buffer, n);
}
