/*
 * Compresses a block by computing a gain per channel and sample and multiplying it in near the
 * end. process applies the make-up first, so the detector sees the boosted signal, then reshapes
 * the result in gain by amount, exponent, compensation and mix. The setters move easing targets
 * and write detector times, which the next process call picks up. Linked easings must be processed
 * in dependency order: amount, makeUp, exponent, and slope before drive. applyGain works on what
 * the last process call left in gain or compensation.
 */
#include "dsp/chain/opto/QMROptoCompressor.h"
#include "dsp/vector/vQMR_constants.h"

#include "dsp/vector/vQMR_simd.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr double dbToLn = vQMR_constants::dbToLn;
constexpr double fastExponent = 0.3374625311957465;
constexpr double slowExponentStep = 0.1354564030965169;

using Easing = QMREasingFloat<double>;

// The easing's value at sample i of the last processed block.
inline double at (const Easing& e, bool perSample, unsigned i) noexcept
{
    return perSample ? e.block[i] : e.output;
}

// The easing's block is read only while it ramps. A settled easing has its value in output, and an
// output of 1 skips the work.
void multiplyBy (const Easing& e, double* data, unsigned n)
{
    if (e.isRamping())
        vQMR_simd->multiplyInPlaceDouble (e.block.data(), data, n);
    else if (e.output != 1.0)
        vQMR_simd->multiplyScalarDouble (data, e.output, data, n);
}

void divideBy (const Easing& e, double* data, unsigned n)
{
    if (e.isRamping())
        vQMR_simd->divideDouble (data, e.block.data(), data, n);
    else if (e.output != 1.0)
        vQMR_simd->divideByScalarDouble (data, e.output, data, n);
}
} // namespace

QMROptoCompressor::QMROptoCompressor (const QMRAudioParams& params, bool oversampled, unsigned delay)
    : numChannels (params.numChannels),
      gain (params.numChannels),
      mixGain (params.numChannels),
      work (params.numChannels),
      amount (params),
      makeUp (params),
      exponent (params),
      mix (params),
      drive (params),
      slope (params),
      compensation (std::max (params.blockSize, 1u)),
      delayLength (delay)
{
    const uint32_t blockSize = std::max (params.blockSize, 1u);
    const double fs = params.sampleRate > 0.0 ? params.sampleRate : 44100.0;
    gain.setSize (blockSize);
    mixGain.setSize (blockSize);

    amount.lowerLimit = 0.0;
    amount.upperLimit = 1.0;
    makeUp.lowerLimit = 0.0;
    makeUp.range = 6.943282347242813;
    // The full range takes 0.15 s: 6.9433 / 0.15 = 46.2885 per second, divided by fs for the step
    // per sample. The range is the 18 dB make-up that setCompAmount asks for at x = 2, a gain of
    // 7.9433, minus 1.
    makeUp.rate = 46.28854898161875 / fs;
    makeUp.addBinaryOp (Easing::power, &amount);
    exponent.lowerLimit = 0.0;
    exponent.upperLimit = 1.0;
    exponent.addBinaryOp (Easing::reversePower, &makeUp);
    mix.lowerLimit = 0.0;
    mix.upperLimit = 1.0;
    drive.addBinaryOp (Easing::multiply, &slope);
    drive.addUnaryOp (Easing::dbToGain);

    // Exactly one detector is created and the other pointer stays null, which computeGain and
    // setDetectorTimes rely on. The oversampled detector gets fs times the factor as its rate, so
    // times given in seconds keep their length.
    if (oversampled)
    {
        gainDelay = std::make_unique<QMRDelay<double>>();
        gainDelay->allocate (numChannels, blockSize, delayLength);
        gainDelay->fill (1.0);
        oversampler = std::make_unique<QMR0893DSP::SatOversampling<float>> (blockSize, fs, numChannels, numChannels);
        const uint32_t upSize = std::max (oversampler->getUpsampledBlockSize(), 1u);
        work.setSize (upSize);
        detectorOs = std::make_unique<QMROptoDetector<float>> (fs * oversampler->factor, numChannels, upSize);
        detectorOs->linked = true;
        detectorOs->threshold = 0.98855311f;
        detectorOs->knee = 3.9355009f;
    }
    else
    {
        detector = std::make_unique<QMROptoDetector<double>> (fs, numChannels, blockSize);
        detector->linked = true;
        detector->threshold = 0.9885530946569389;
        detector->knee = 3.9355007545577756;
    }
    vQMR_simd->fillDouble (compensation.data(), 1.0, compensation.size());
    // These calls come last because setMode writes its times into the detector created above.
    setMode (false);
    setCompAmount (1.0);
}

// Up to 1, x scales the gain reduction and the make-up stays at unity. Above 1 the reduction stays
// full and the make-up grows by 18 dB per unit: x = 1.5 asks for 9 dB, a gain of about 2.82.
void QMROptoCompressor::setCompAmount (double x)
{
    compAmount = x;
    if (x > 1.0)
    {
        amount.setTarget (1.0);
        makeUp.setTarget (std::exp ((x - 1.0) * 18.0 * dbToLn));
    }
    else
    {
        amount.setTarget (x);
        makeUp.setTarget (1.0);
    }
}

void QMROptoCompressor::setDetectorTimes (double w, double aBase, double aMin, double rBase, double rMin)
{
    if (detector != nullptr)
    {
        detector->weight = w;
        detector->attackBase = aBase;
        detector->attackMin = aMin;
        detector->releaseBase = rBase;
        detector->releaseMin = rMin;
    }
    if (detectorOs != nullptr)
    {
        detectorOs->weight = static_cast<float> (w);
        detectorOs->attackBase = static_cast<float> (aBase);
        detectorOs->attackMin = static_cast<float> (aMin);
        detectorOs->releaseBase = static_cast<float> (rBase);
        detectorOs->releaseMin = static_cast<float> (rMin);
    }
}

void QMROptoCompressor::setMode (bool slow)
{
    if (slow)
    {
        slowness = 1.0;
        setDetectorTimes (1.0, 0.065, 0.005, 0.59, 0.005);
        exponent.setTarget (0.4729189342922634);
    }
    else
    {
        slowness = 0.0;
        setDetectorTimes (0.0, 0.013, 0.00025, 0.295, 0.0025);
        exponent.setTarget (fastExponent);
    }
}

// Moves linearly between the two settings of setMode. At u = 1 the attack becomes 0.013 * 5 =
// 0.065 and 0.00025 * 20 = 0.005, and the exponent 0.4729, which are the slow values; u = 0 gives
// the fast ones. Keep the constants of both methods in agreement.
void QMROptoCompressor::setSlowness (double u)
{
    slowness = u;
    setDetectorTimes (u, 0.013 * (4.0 * u + 1.0), 0.00025 * (19.0 * u + 1.0), 0.295 * (u + 1.0), 0.0025 * (u + 1.0));
    exponent.setTarget (slowExponentStep * u + fastExponent);
}

void QMROptoCompressor::setMix (double q)
{
    mix.setTarget (q);
}

// Returns the base that is later raised to max (compAmount, 1). For a drive of 0 dB or less it is
// 1 while compAmount is at most 1, so no compensation arises; rangeDb is read only in that case
// and must not be 0. For positive drive at slowness 0 it is 0.2613 at compAmount 1 and 0.2140 at
// 2.
double QMROptoCompressor::driveCurve (double driveDb, double rangeDb) const
{
    const double o = std::max (compAmount, 1.0) - 1.0;
    if (driveDb > 0.0)
    {
        const double p = 0.22122696042060846 * slowness + 0.2613073289394379;
        const double q = 0.6514621824026108 * slowness + 0.213961735367775;
        return o * (q - p) + p;
    }
    return o * (18.0 / rangeDb - 1.0) + 1.0;
}

// Predicts in dB where the compensation settles, using targets instead of running values. With 6
// dB of drive, slowness 0 and compAmount, amount and mix at 1: y = 0.2613, e = 10^(-4.43 / 20) =
// 0.600, and sqrt (1 / 0.600) is about +2.2 dB.
double QMROptoCompressor::driveGainEstimate (double driveDb, double rangeDb) const
{
    const double y = std::pow (driveCurve (driveDb, rangeDb), std::max (compAmount, 1.0));
    const double e = std::pow (10.0, (y - 1.0) * driveDb / 20.0);
    return 20.0 * std::log10 (std::sqrt (1.0 / (1.0 + (e - 1.0) * amount.target * mix.target)));
}

// The slope is computed from compAmount and slowness as they are now, so a later change to either
// needs another call here to take effect.
void QMROptoCompressor::setDriveTracking (double driveDb, double rangeDb, double rampMs)
{
    const double fs = drive.sampleRate > 0.0 ? drive.sampleRate : 44100.0;
    const auto retarget = [&] (Easing& e, double value) {
        if (value != e.current)
        {
            // The ramp lasts rampMs whatever the distance: 6 dB in 10 ms at 48 kHz gives 100 * 6 /
            // 48000 = 0.0125 per sample, which is 480 samples.
            e.range = std::abs (value - e.current);
            e.rate = rampMs == 0.0 ? std::numeric_limits<double>::infinity() : 1000.0 / rampMs * e.range / fs;
        }
        e.setTarget (value);
    };
    retarget (drive, driveDb);
    const double y = std::pow (driveCurve (driveDb, rangeDb), std::max (compAmount, 1.0));
    retarget (slope, y - 1.0);
}

void QMROptoCompressor::holdValues()
{
    // One sample is enough to refresh an easing at rest; one that is still ramping is not
    // advanced. The list keeps the dependency order, so slope stands before drive.
    for (Easing* e : { &amount, &makeUp, &exponent, &mix, &slope, &drive })
    {
        if (! e->ramping)
            e->processBlock (1);
        e->snapPending = false;
    }
}

// Signal history goes to zero and gain history to unity: the up path carries audio, the down path
// carries the gain. The dry delay is left alone, because process calls this on going idle while
// audio still runs through it. Clearing active keeps process from resetting again on each further
// idle block.
void QMROptoCompressor::reset()
{
    if (oversampler != nullptr)
    {
        gainDelay->fill (1.0);
        oversampler->oversampler.up.reset (0.0);
        oversampler->oversampler.down.reset (1.0);
    }
    if (detector != nullptr)
        detector->resetState();
    if (detectorOs != nullptr)
        detectorOs->resetState();
    active = false;
}

void QMROptoCompressor::computeGain (QMRAudioBuffer<double>& x, unsigned n)
{
    const uint32_t channels = std::min (numChannels, x.numChannels);
    if (detector != nullptr)
    {
        for (uint32_t c = 0; c < channels; ++c)
            vQMR_simd->absDouble (x.channels[c], detector->level.channels[c], n);
        // Channels that x lacks count as silence, so levels from an earlier block cannot win the
        // linked maximum.
        for (uint32_t c = channels; c < numChannels; ++c)
            vQMR_simd->clearDouble (detector->level.channels[c], n);
        detector->process (n);
        for (uint32_t c = 0; c < numChannels; ++c)
            std::copy_n (detector->level.channels[c], n, gain.channels[c]);
        return;
    }

    for (uint32_t c = 0; c < numChannels; ++c)
        for (unsigned i = 0; i < n; ++i)
            work.channels[c][i] = c < channels ? static_cast<float> (x.channels[c][i]) : 0.0f;
    auto& up = oversampler->oversampler.up;
    auto& down = oversampler->oversampler.down;
    uint32_t m = n;
    if (up.mSetupSuccess && n <= up.maxSourceLength)
        up.processSrc (work, n, work, &m);
    m = std::min (m, detectorOs->level.channelStride);
    // Rectifying waits until after the upsampling, so peaks between the original samples count
    // too. From here m counts samples at the detector's side, not the caller's n.
    for (uint32_t c = 0; c < numChannels; ++c)
        vQMR_simd->absFloat (work.channels[c], detectorOs->level.channels[c], m);
    detectorOs->process (m);
    for (uint32_t c = 0; c < numChannels; ++c)
        std::copy_n (detectorOs->level.channels[c], m, work.channels[c]);
    uint32_t produced = m;
    if (down.mSetupSuccess && m <= down.maxSourceLength)
        down.processSrc (work, m, work, &produced);
    // The gain has passed through the up and down filters, so x is replaced by its delayed copy to
    // line up with it.
    oversampler->dryDelay.write (x, n);
    oversampler->dryDelay.read (0u, x, n);
    // Samples the downsampler did not produce get unity gain.
    for (uint32_t c = 0; c < numChannels; ++c)
        for (unsigned i = 0; i < n; ++i)
            gain.channels[c][i] = i < produced ? static_cast<double> (work.channels[c][i]) : 1.0;
}

void QMROptoCompressor::process (QMRAudioBuffer<double>& x, QMRGainMeterBuffer* meterA, QMRGainMeterBuffer* meterB,
                                 unsigned n, bool keepGain)
{
    n = std::min<unsigned> (n, gain.channelStride);
    if (n == 0)
        return;
    const uint32_t channels = std::min (numChannels, x.numChannels);

    // 1. Idle: hold every value and keep the signal's delay.
    const bool engaged = amount.current != 0.0 && mix.current != 0.0;
    // slope and drive need no check here: their compensation is scaled by amount * mix, and with
    // either at 0 it is sqrt (1 / 1) = 1.
    if (! engaged && ! amount.isRamping() && ! makeUp.isRamping() && ! exponent.isRamping() && ! mix.isRamping())
    {
        holdValues();
        if (active)
            reset();
        if (oversampler != nullptr)
        {
            oversampler->dryDelay.write (x, n);
            oversampler->dryDelay.read (0u, x, n);
        }
        return;
    }

    // 2.-4. Amount, mix and make-up; the make-up drives the detector.
    active = true;
    amount.processBlock (n);
    mix.processBlock (n);
    const bool mixing = mix.output != 1.0 || mix.isRamping();
    makeUp.processBlock (n);
    for (uint32_t c = 0; c < channels; ++c)
        multiplyBy (makeUp, x.channels[c], n);

    // 5. The detector gain.
    computeGain (x, n);

    // 6. Amount, and the mixed gain.
    const bool amountRamps = amount.isRamping();
    const bool mixRamps = mix.isRamping();
    for (uint32_t c = 0; c < numChannels; ++c)
    {
        double* g = gain.channels[c];
        // The amount scales the distance from unity: a detector gain of 0.5 at amount 0.5 becomes
        // 0.75.
        for (unsigned i = 0; i < n; ++i)
            g[i] = 1.0 + (g[i] - 1.0) * at (amount, amountRamps, i);
        if (mixing)
        {
            double* mg = mixGain.channels[c];
            for (unsigned i = 0; i < n; ++i)
                mg[i] = 1.0 + (g[i] - 1.0) * at (mix, mixRamps, i);
        }
    }

    // 7. Meters.
    const QMRAudioBuffer<double>& meterGain = mixing ? mixGain : gain;
    // The gain is metered before the exponent and the compensation enter it, so the meters show
    // the reduction alone.
    if (meterA != nullptr && meterA->enabled && ! keepGain)
        meterA->multiplyBy (meterGain, n);
    if (meterB != nullptr && meterB->enabled)
        meterB->multiplyBy (meterGain, n);

    // 8. Take the share of the make-up back.
    exponent.processBlock (n);
    for (uint32_t c = 0; c < numChannels; ++c)
        divideBy (exponent, gain.channels[c], n);

    // 9.-10. Drive compensation.
    slope.processBlock (n);
    drive.processBlock (n);
    double* comp = compensation.data();
    const bool driveRamps = drive.isRamping();
    // A settled block needs a single square root. A drive gain of 2 at full amount and mix gives
    // sqrt (1 / 2) = 0.707.
    if (! driveRamps && ! amountRamps && ! mixRamps)
        vQMR_simd->fillDouble (comp, std::sqrt (1.0 / (1.0 + (drive.output - 1.0) * amount.output * mix.output)), n);
    else
        for (unsigned i = 0; i < n; ++i)
            comp[i] = std::sqrt (
                1.0 / ((at (drive, driveRamps, i) - 1.0) * at (amount, amountRamps, i) * at (mix, mixRamps, i) + 1.0));
    for (uint32_t c = 0; c < numChannels; ++c)
        vQMR_simd->multiplyInPlaceDouble (comp, gain.channels[c], n);

    // 11. Mix against the unity-gain dry share.
    if (mixing)
    {
        const bool makeUpRamps = makeUp.isRamping();
        for (uint32_t c = 0; c < numChannels; ++c)
        {
            double* g = gain.channels[c];
            for (unsigned i = 0; i < n; ++i)
            {
                const double b = at (makeUp, makeUpRamps, i);
                const double d = at (mix, mixRamps, i);
                // x already carries the make-up b, so the wanted total g * b * d + (1 - d) is
                // divided by b. With g = 0.25, b = 2 and d = 0.75 the total is 0.625 and g becomes
                // 0.3125.
                g[i] = (g[i] * b * d - d + 1.0) / b;
            }
        }
    }

    // 12. Apply.
    for (uint32_t c = 0; c < channels; ++c)
        vQMR_simd->multiplyInPlaceDouble (gain.channels[c], x.channels[c], n);

    // 13. Keep the whole stage gain for a later undo.
    if (keepGain)
    {
        // The make-up went into x separately, so gain has to take it in before it stands for the
        // whole stage.
        for (uint32_t c = 0; c < numChannels; ++c)
            multiplyBy (makeUp, gain.channels[c], n);
        if (gainDelay != nullptr)
        {
            // The stored gain is delayed for an undo that sits delayLength samples later in the
            // signal path.
            gainDelay->write (gain, n);
            gainDelay->read (delayLength, gain, n);
        }
    }
}

// Dividing undoes the stage and needs a preceding process call with keepGain set, since gain lacks
// the make-up otherwise. After an idle block both buffers are left over from an earlier one, hence
// the early return.
void QMROptoCompressor::applyGain (QMRAudioBuffer<double>& x, unsigned n, bool divide)
{
    if (! active)
        return;
    n = std::min<unsigned> (n, gain.channelStride);
    const uint32_t channels = std::min (numChannels, x.numChannels);
    for (uint32_t c = 0; c < channels; ++c)
    {
        if (divide)
            vQMR_simd->divideDouble (x.channels[c], gain.channels[c], x.channels[c], n);
        else
            vQMR_simd->multiplyInPlaceDouble (compensation.data(), x.channels[c], n);
    }
}
