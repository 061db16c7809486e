/*
 * Processes audio blocks in double precision as a tape stage: a shaped wet share, level-limited
 * against the dry signal, is mixed back onto it, then an optional wow stage and filtered hiss
 * follow. Parameter changes become smoother targets and filter designs at the start of a block.
 * The stages then run in a fixed order over shared buffers, because later ones read the gain
 * blocks, noise and shaped offset that earlier ones left behind. Voicing swaps wait until a fade
 * has silenced the output. With an oversampler present, the curve runs on float copies at the
 * raised rate and the dry signal is delayed.
 */
#include "dsp/chain/tubetape/QMR0526AnalogTape.h"

#include "dsp/blocks/filters/QMRBiquadCoefficients.h"
#include "dsp/chain/tubetape/QMR0526Tables.h"
#include "dsp/chain/wow/QMR0381Parameters.h"
#include "dsp/vector/vQMR_clones.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Doubles the size for each started octave above 48 kHz, so bins are never wider than 48000 /
// 8192, about 5.86 Hz. 44100 and 48000 give 8192; 88200 is 0.88 octaves up, rounds to 1 and gives
// 16384.
uint32_t responseFftSize (double fs)
{
    const double octaves = std::ceil (std::max (0.0, std::log2 (fs / 48000.0)));
    return 8192u << static_cast<uint32_t> (octaves);
}

// The smoothers count in samples, so a rate per second is divided by the sample rate; the range is
// stored unscaled.
void setUp (QMREasingFloat<double>& e, double range, double ratePerSecond, double fs)
{
    e.range = range;
    e.rate = ratePerSecond / fs;
}

bool steady (const QMREasingFloat<double>& e)
{
    return ! e.isRamping();
}

// Above an amount of 1 the drive rises along this line, and the make-up gain
// in dB follows it with this slope.
double overdrive (double amount)
{
    // The line passes through 1 at an amount of 1, so it joins the plain amount used below that
    // without a step. An amount of 2 gives about 2.703.
    return 1.7034609349399998 * amount - 0.7034609349399998;
}
constexpr double makeUpSlope = 1.6645330220413117;
} // namespace

QMR0526AnalogTape::QMR0526AnalogTape (uint32_t blockSize, double fs, uint32_t channels,
                                      std::shared_ptr<QMRResetter> resetter, int32_t seedValue, bool oversampled,
                                      std::shared_ptr<QMREasingFloat<double>> comp)
    : sampleRate (fs),
      seed (seedValue),
      transferTable (getVoicing (0).transferTable),
      modeFade (blockSize, fs),
      powerBlock (blockSize),
      exponentBlock (blockSize),
      gainA (blockSize, fs),
      gainB (blockSize, fs),
      gainC (blockSize, fs),
      mixSmoother (blockSize, fs),
      inputTrim (blockSize, fs),
      wet (channels),
      shaped (channels),
      meterWet (channels),
      voicingEq (channels, 4, blockSize, fs, false),
      lowCutWet (channels, blockSize, fs, resetter),
      lowCutDry (channels, blockSize, fs, resetter),
      compensation (std::move (comp)),
      noise (channels),
      modulationNoiseLevel (blockSize, fs),
      hissLevel (blockSize, fs),
      noiseSource (blockSize),
      hissFilter (channels, 3, blockSize, fs, true),
      signalCopy (channels),
      modulationNoise (channels),
      signalFilter (channels, 1, blockSize, fs, true),
      noiseFilter (channels, 1, blockSize, fs, true),
      bias (blockSize, fs),
      offsetBlock (blockSize),
      shapedOffsetBlock (blockSize),
      limiter (fs, channels, blockSize),
      levelModulator (blockSize, fs, channels),
      numChannels (channels)
{
    // All six voicings exist before any audio runs.
    (void) Voicing::all();

    // These buffers were constructed with a channel count only, so they need their length before
    // the first block.
    for (auto* b : { &wet, &shaped, &meterWet, &noise, &signalCopy, &modulationNoise })
        b->setSize (blockSize);

    const float initial[8] = { 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f };
    for (int k = 0; k < 8; ++k)
        params.create (k, initial[k]);

    modeFade.gain.range = 1.0;
    modeFade.gain.rate = 20.0 / fs;
    modeFade.gain.addUnaryOp (QMREasingFloat<double>::squareRoot);

    const uint32_t fftSize = responseFftSize (fs);
    responseEq.prepare (blockSize, fs, channels, fftSize, false, 1.0);
    halfFftSize = fftSize / 2;
    binFrequencies = QMRArray<double> (halfFftSize);
    responseEq.getBinFrequencies (binFrequencies.data());
    // The curve keeps a bare pointer into binFrequencies, so that array must not be resized or
    // replaced while responseCurve is in use.
    responseCurve.binFrequencies = binFrequencies.data();

    // The range is the gain updateGains asks for at an amount of 2: 10^(11.8355 / 20) is about
    // 3.906. The rate is 6.667 times the range per second, the same proportion as for the three
    // below.
    setUp (gainA, 3.9063697561391932, 26.042465040927954, fs);
    setUp (gainB, 1.0, 6.666666666666667, fs);
    setUp (gainC, 1.0, 6.666666666666667, fs);
    setUp (inputTrim, 1.0, 6.666666666666667, fs);
    // The first targets are taken at once.
    for (auto* e : { &gainA, &gainB, &gainC, &mixSmoother, &inputTrim, &modulationNoiseLevel, &hissLevel })
        e->reset();

    setUp (modulationNoiseLevel, 15.848931924611133, 31.697863849222266, fs);
    setUp (hissLevel, 15.848931924611133, 31.697863849222266, fs);
    // hissLevel holds only a bare pointer to the divisor; the shared pointer kept in compensation
    // is what keeps it alive.
    if (compensation != nullptr)
        hissLevel.addBinaryOp (QMREasingFloat<double>::divide, compensation.get());

    limiter.threshold = 1.659586907437561;

    if (oversampled)
    {
        oversampler = std::make_unique<QMR0893DSP::SatOversampling<float>> (blockSize, fs, channels, channels);
        // At least the host block size, because samples pass through these buffers at the host
        // rate whenever the up stage cannot run.
        const uint32_t upSize = std::max (oversampler->getUpsampledBlockSize(), blockSize);
        oversampledIn = QMRAudioBuffer<float> (channels);
        oversampledOut = QMRAudioBuffer<float> (channels);
        oversampledIn.setSize (upSize);
        oversampledOut.setSize (upSize);
        transferTableFloat = QMRArray<float> (QMR0526Tables::transferTableLength);
        copyTransferTableToFloat();
    }
}

// The float table gets its size only when an oversampler exists. Without one the sizes differ and
// this does nothing, so callers need not check first. It must follow each change of transferTable,
// or the oversampled path keeps the old curve.
void QMR0526AnalogTape::copyTransferTableToFloat() noexcept
{
    if (transferTableFloat.size() == QMR0526Tables::transferTableLength)
        for (uint32_t i = 0; i < QMR0526Tables::transferTableLength; ++i)
            transferTableFloat[i] = static_cast<float> (transferTable[i]);
}

void QMR0526AnalogTape::delayDryPath (QMRAudioBuffer<double>& x, unsigned n)
{
    if (oversampler == nullptr)
        return;
    // Writing comes before reading, as x is both source and destination.
    oversampler->dryDelay.write (x, n);
    oversampler->dryDelay.read (0u, x, n);
}

// Reads wet and leaves the result in shaped; x is only delayed. wet stays untouched because the
// meter compares against it afterwards.
void QMR0526AnalogTape::shapeOversampled (QMRAudioBuffer<double>& x, unsigned channels, unsigned n)
{
    auto& up = oversampler->oversampler.up;
    auto& down = oversampler->oversampler.down;
    // Channels the caller did not supply are filled with silence, so the resampler does not run on
    // stale samples there.
    for (uint32_t c = 0; c < oversampledIn.numChannels; ++c)
        for (unsigned i = 0; i < n; ++i)
            oversampledIn.channels[c][i] = c < channels ? static_cast<float> (wet.channels[c][i]) : 0.0f;
    // m is the length the curve has to cover. If the up stage is not set up or the block is too
    // long for it, m stays n and the curve is applied at the host rate.
    uint32_t m = n;
    if (up.mSetupSuccess && n <= up.maxSourceLength)
        up.processSrc (oversampledIn, n, oversampledIn, &m);
    m = std::min (m, oversampledOut.channelStride);
    for (uint32_t c = 0; c < oversampledIn.numChannels; ++c)
        applyTransfer (transferTableFloat.data(), oversampledIn.channels[c], oversampledOut.channels[c], m);
    uint32_t produced = m;
    if (down.mSetupSuccess && m <= down.maxSourceLength)
        down.processSrc (oversampledOut, m, oversampledOut, &produced);
    // If the down stage yields fewer than n samples, the rest of the block is zero rather than
    // left over from an earlier one.
    for (uint32_t c = 0; c < channels; ++c)
        for (unsigned i = 0; i < n; ++i)
            shaped.channels[c][i] = i < produced ? static_cast<double> (oversampledOut.channels[c][i]) : 0.0;
    delayDryPath (x, n);
}

QMR0526AnalogTape::~QMR0526AnalogTape() = default;

// Turns the current parameter values into a repeatable seed: each normalised value is scaled by
// 2^32, the terms are summed, and the low 32 bits are read as a signed number. A single slot at
// 0.25 gives 1073741824 and one at 0.5 gives -2147483648. A slot at 1.0 adds exactly 2^32, which
// wraps away, so it counts like 0.
int32_t QMR0526AnalogTape::seedFromParameters (const QMRAbstractDSP& dsp)
{
    uint64_t sum = 0;
    for (unsigned i = 0; i < dsp.slots.size(); ++i)
    {
        const double norm = dsp.toNormalisedFunction ? dsp.toNormalisedFunction (i, dsp.slots[i].value) : 0.0;
        // Each term in [0, 2^32]; NaN and negative values count as 0.
        const double term = std::trunc (std::clamp (std::isnan (norm) ? 0.0 : norm * 4294967296.0, 0.0, 4294967296.0));
        sum += static_cast<uint64_t> (term);
    }
    const auto wrapped = static_cast<uint32_t> (sum & 0xffffffffu);
    return static_cast<int32_t> (wrapped >= 0x80000000u ? static_cast<int64_t> (wrapped) - 4294967296LL
                                                        : static_cast<int64_t> (wrapped));
}

vQMR_CLONES void QMR0526AnalogTape::applyTransfer (const double* table, const double* in, double* out,
                                                   unsigned n) noexcept
{
    // The segment index: floor of the position held to the table, which for
    // positions in [0, last - 1] is their truncation. Beyond the ends (and at
    // infinity) the end segments extrapolate; NaN takes segment 0 and stays NaN.
    constexpr double lastSegment = QMR0526Tables::transferTableLength - 2;
    for (unsigned i = 0; i < n; ++i)
    {
        // The table starts at an input of -2 and has 1024 steps per unit. Input 0 lands on entry
        // 2048; input 0.0005 gives 2048.512, which is 51.2 % of the way from entry 2048 to 2049.
        const double p = (in[i] + 2.0) * 1024.0;
        const double held = p > 0.0 ? (p < lastSegment ? p : lastSegment) : 0.0;
        const auto k = static_cast<int32_t> (held);
        const double a = table[k];
        // The fraction is taken from p and not from held, which is what continues the end segments
        // in a straight line beyond the table.
        out[i] = a + (p - static_cast<double> (k)) * (table[k + 1] - a);
    }
}

vQMR_CLONES void QMR0526AnalogTape::applyTransfer (const float* table, const float* in, float* out, unsigned n) noexcept
{
    // As for double, except that infinity and NaN take segment 0.
    constexpr float lastSegment = QMR0526Tables::transferTableLength - 2;
    for (unsigned i = 0; i < n; ++i)
    {
        const float p = (in[i] + 2.0f) * 1024.0f;
        const float held = p > 0.0f && p <= std::numeric_limits<float>::max() ? std::min (p, lastSegment) : 0.0f;
        const auto k = static_cast<int32_t> (held);
        const float a = table[k];
        out[i] = a + (p - static_cast<float> (k)) * (table[k + 1] - a);
    }
}

// Reorders a block with the even positions first and the odd ones after: six samples become 0, 2,
// 4, 1, 3, 5. With an odd length the last index is held inside the block, so five become 0, 2, 1,
// 3, 4 and each sample is still used once. The two arrays must not overlap.
void QMR0526AnalogTape::splitEvenOdd (const double* in, double* out, unsigned n) noexcept
{
    const unsigned half = n / 2;
    for (unsigned i = 0; i < half; ++i)
        out[i] = in[2 * i];
    for (unsigned i = half; i < n; ++i)
        out[i] = in[std::min (2 * (i - half) + 1, n - 1)];
}

// Speed mode 1 keeps the response and low cuts at normal speed, so the speed then moves only the
// wow. Mode 2 is the reverse, handled in process(); other modes let the speed act on both.
double QMR0526AnalogTape::speedFactorForResponse() const noexcept
{
    return params.value (speedModeKey) == 1.0f ? 1.0 : static_cast<double> (params.value (speedKey));
}

// Clears the bias scale, limiter, resamplers and response equaliser, but not the gain smoothers,
// voicing filters or noise. Clearing active keeps processResting() from repeating this on each
// resting block.
void QMR0526AnalogTape::reset()
{
    bias.restartScale();
    limiter.resetState();
    if (oversampler != nullptr)
    {
        oversampler->oversampler.up.reset (0.0);
        oversampler->oversampler.down.reset (0.0);
    }
    responseEq.reset();
    active = false;
}

void QMR0526AnalogTape::prepareFirstDesign()
{
    // The change flags stay set, so the first block calls updateVoicing() again. It then finds the
    // same inputs and can leave the finished design alone.
    if (params.anyChanged ({ amountKey, modeKey, mixKey, speedKey, speedModeKey }))
        updateVoicing (params.value (amountKey), params.value (mixKey), speedFactorForResponse());
    // Off the audio thread: the whole kernel now, not in the first blocks.
    responseEq.completeKernelLoad();
}

void QMR0526AnalogTape::process (QMRAudioBuffer<double>& x, QMRGainMeterBuffer* gainMeterA, unsigned n)
{
    // Reseeding is requested by a flag and carried out here, before the block draws any random
    // values, so the whole block belongs to the new sequence.
    if (reseedNoise)
    {
        noiseSource.seed (static_cast<unsigned> (seed));
        reseedNoise = false;
    }
    if (reseedRandom)
    {
        levelModulator.random.setSeed (seed);
        levelModulator.position = 0.0;
        reseedRandom = false;
    }

    // This has to come before the hiss below: it sets the hiss target and fills noise, which the
    // hiss then filters in place.
    core (x, gainMeterA, n);

    if (wow != nullptr)
    {
        const auto& voicing = getVoicing (static_cast<int> (params.value (modeKey)));
        const float f = params.value (speedModeKey) == 2.0f ? 1.0f : params.value (speedKey);
        wow->setParameter (QMR0381Parameters::freeSpeed, f * voicing.wowSpeed, true);
        // The amount is capped at 1 here, so overdriving the tape adds no further wow. A wow
        // amount of 1 with amount 2 and mix 0.5 gives 50.
        wow->setParameter (QMR0381Parameters::amount,
                           params.value (wowAmountKey) * std::min (params.value (amountKey), 1.0f) * 100.0f
                               * params.value (mixKey),
                           true);
        wow->process64 (x, x, nullptr, n, false);
    }

    // Added after the wow, so the hiss itself is not modulated by it. The smoother advances in
    // each block, even when the result is silent.
    hissLevel.processBlock (n);
    if (hissLevel.output != 0.0 || hissLevel.isRamping())
    {
        hissFilter.process (noise, n);
        hissLevel.applyGain (noise, n);
        for (uint32_t c = 0; c < std::min (x.numChannels, numChannels); ++c)
            for (unsigned i = 0; i < n; ++i)
                x.channels[c][i] += 0.0010000000000000009 * noise.channels[c][i];
        hissActive = true;
    }
    else if (hissActive)
    {
        // Done once when the hiss falls silent, so that its return does not start from old filter
        // memory.
        hissFilter.reset();
        hissActive = false;
    }

    // Must stay last: the steps inside core() test these flags, and clearing them sooner would
    // lose updates.
    params.clearChanges();
}

// Swaps a voicing only while its fade is fully down. A change from mode 0 to 3 first starts the
// fade, and the first block that finds it down installs mode 3 and releases it. Requests made
// during the fade just replace pendingMode, so the latest one wins.
void QMR0526AnalogTape::modeChangeStep (unsigned n)
{
    if (params.changed (modeKey))
    {
        // Compared with the pending mode, so a request back to the current
        // mode during a fade is kept.
        const int request = static_cast<int> (params.value (modeKey));
        if (request != pendingMode)
        {
            pendingMode = request;
            if (! modeFade.isFadedOut())
                modeFade.fadeOut();
        }
    }
    if (modeFade.isFadedOut())
    {
        currentMode = pendingMode;
        const auto& v = getVoicing (currentMode);
        // Old sections and filter memory go before the new filters arrive; otherwise the tail of
        // one voicing would ring through the next.
        voicingEq.clearSections();
        voicingEq.reset();
        lowCutWet.reset();
        voicingEq.setFilters (v.voicingEq);
        outputBase = std::pow (10.0, v.outputDb / 20.0);
        exponentBase = v.levelExponent;
        signalSpecs[0] = v.signalFilter;
        noiseSpecs[0] = v.noiseFilter;
        std::copy (v.hissFilter.begin(), v.hissFilter.end(), hissSpecs.begin());
        signalFilter.setFilters (signalSpecs);
        noiseFilter.setFilters (noiseSpecs);
        hissFilter.setFilters (hissSpecs);
        transferTable = v.transferTable;
        copyTransferTableToFloat();
        // The same bias gives a different value through the new table, so the shaped offset has to
        // be followed again even if the bias rests.
        offsetChanging = true;
        modeFade.release();
    }
    modeFade.advance (n);
}

void QMR0526AnalogTape::modulationNoiseStep (QMRAudioBuffer<double>& x, unsigned n)
{
    if (params.anyChanged ({ noiseKey, amountKey, modeKey, mixKey }))
    {
        const auto& v = getVoicing (static_cast<int> (params.value (modeKey)));
        // Flat noise spreads its power up to half the sample rate, so its level must grow with the
        // square root of the rate to keep the same power per hertz. The factor is 0.707 at 48 kHz
        // and 1 at 96 kHz.
        const double c = std::sqrt (sampleRate / 96000.0);
        const double g = params.value (noiseKey);
        const double u = std::min (params.value (amountKey), 1.0f) * params.value (mixKey);
        // A zero share or a level of minus infinity sets both targets to exactly 0, which lets the
        // two noise paths come to rest.
        if (u != 0.0 && g != -std::numeric_limits<double>::infinity())
        {
            hissLevel.setTarget (std::pow (10.0, (g + v.hissDb) / 20.0) * c * u);
            // Only the modulation noise holds the level between -96 and 0 dB. At +6 dB the hiss
            // rises by 6 while this part stays at its 0 dB setting.
            modulationNoiseLevel.setTarget (
                std::pow (10.0, (std::min (std::max (g, -96.0), 0.0) + v.modulationNoiseDb) / 20.0) * c * u);
        }
        else
        {
            hissLevel.setTarget (0.0);
            modulationNoiseLevel.setTarget (0.0);
        }
    }
    // The hiss uses the noise too, so it is drawn even when this step rests.
    if (! noiseHeldOff)
        noiseSource.process (noise, n);
    modulationNoiseLevel.processBlock (n);
    if (modulationNoiseLevel.output == 0.0 && ! modulationNoiseLevel.isRamping())
    {
        // Adding the signal times 0 changes nothing; the filters start afresh
        // when the level leaves 0 (it ramps up from there).
        modulationNoiseResting = true;
        return;
    }
    if (modulationNoiseResting)
    {
        signalFilter.reset();
        noiseFilter.reset();
        modulationNoiseResting = false;
    }
    const uint32_t channels = std::min (x.numChannels, numChannels);
    for (uint32_t c = 0; c < channels; ++c)
        std::copy (x.channels[c], x.channels[c] + n, signalCopy.channels[c]);
    signalFilter.process (signalCopy, n);
    // Works on a reordered copy, since the hiss later needs noise in its drawn order and not yet
    // filtered.
    for (uint32_t c = 0; c < numChannels; ++c)
        splitEvenOdd (noise.channels[c], modulationNoise.channels[c], n);
    noiseFilter.process (modulationNoise, n);
    modulationNoiseLevel.applyGain (modulationNoise, n);
    // The noise is multiplied by the filtered signal before it is added, so it swells and fades
    // with the signal and vanishes when that is silent.
    for (uint32_t c = 0; c < channels; ++c)
        for (unsigned i = 0; i < n; ++i)
            x.channels[c][i] += signalCopy.channels[c][i] * modulationNoise.channels[c][i];
}

void QMR0526AnalogTape::core (QMRAudioBuffer<double>& x, QMRGainMeterBuffer* gainMeterA, unsigned n)
{
    const double a = params.value (amountKey);
    const double w = params.value (mixKey);
    const uint32_t channels = std::min (x.numChannels, numChannels);

    modeChangeStep (n);

    if (params.anyChanged ({ amountKey, modeKey, mixKey, speedKey, speedModeKey }))
        updateVoicing (a, w, speedFactorForResponse());
    if (params.anyChanged ({ amountKey, mixKey }))
        updateGains (a, w);
    if (params.changed (biasKey))
        bias.setAmount (params.value (biasKey));

    // Advances the gain smoothers for this block; the compensation, the bias gain and the resting
    // test below all read their results.
    prepareWet (x, channels, n);

    double constantO = 1.0;
    const bool compensationConstant = prepareCompensation (n, constantO);

    bias.computeGain (gainC, n);

    // Both conditions are needed. With mix 0 and amount 2, gainC is 0 but the signal already
    // carries gainA of about 3.906, which only the full path divides out again.
    if (steady (gainC) && gainC.output == 0.0 && steady (gainA) && gainA.output == 1.0)
    {
        processResting (x, channels, n);
        return;
    }
    active = true;

    trackShapedOffset (n);
    shapeWet (x, gainMeterA, channels, n);
    limitSum (x, channels, n);
    mixIntoOutput (x, channels, n, compensationConstant, constantO);

    // The finished output is faded here; the fade in prepareWet() acts on what enters the voicing
    // filters and the curve.
    modeFade.gain.applyGain (x, n);
}

// Without a voicing the curve is flat at 0 dB.
void QMR0526AnalogTape::ResponseCurve::fillCurve (double* dB, uint32_t numBins) const noexcept
{
    if (voicing != nullptr)
        voicing->scaledResponses (binFrequencies, numBins, speedFactor, mix, drive, dB);
    else
        std::fill (dB, dB + numBins, 0.0);
}

// Reduces the curve to its voicing, speed and the product of mix and drive. Mix 0.5 with drive 1
// is therefore described the same as mix 1 with drive 0.5.
bool QMR0526AnalogTape::ResponseCurve::describe (Shape& shape) const noexcept
{
    if (voicing == nullptr)
        return false;
    shape.what = voicing;
    shape.parameter = speedFactor;
    shape.scale = mix * drive;
    return true;
}

// Response, low cuts and level modulation follow key 2's voicing.
void QMR0526AnalogTape::updateVoicing (double a, double w, double v)
{
    // Not capped: above an amount of 1 the product can exceed 1, hence the limits applied to the
    // low-cut order and modulation depth below.
    const double d = a * w;
    const int mode = static_cast<int> (params.value (modeKey));
    const auto& voicing = getVoicing (mode);
    // The same inputs give the same curve, which is still in place.
    const std::array<double, 4> inputs { a, w, v, static_cast<double> (mode) };
    const bool sameInputs = curveInputsValid && inputs == curveInputs;
    if (! sameInputs)
    {
        responseCurve.voicing = d > 0.0 ? &voicing : nullptr;
        responseCurve.speedFactor = v;
        responseCurve.mix = w;
        responseCurve.drive = a <= 1.0 ? a : overdrive (a);
        curveInputs = inputs;
        curveInputsValid = true;
    }
    // Before any audio, the curve designed last is still this one: the
    // equaliser would find it equal and design nothing.
    if (! (sameInputs && responseEq.holdsItsLastCurveBeforeAnyBlock()))
        responseEq.setMagnitudesFrom (responseCurve);
    if (d != 0.0)
    {
        // Dry and wet get identical low cuts, so the two parts keep the same phase and still add
        // up as before. The corner moves with speed and the order grows with d: an order of 2 at d
        // = 0.5 becomes 1.
        lowCutDry.setFrequencyAndSlope (v * voicing.lowCutHz, std::min (d, 1.0) * voicing.lowCutOrder, 0.0);
        lowCutWet.setFrequencyAndSlope (v * voicing.lowCutHz, std::min (d, 1.0) * voicing.lowCutOrder, 0.0);
    }
    else
    {
        lowCutDry.setFrequencyAndSlope (0.0, 0.0, 0.0);
        lowCutWet.setFrequencyAndSlope (0.0, 0.0, 0.0);
    }
    levelModulator.depth.setTarget (std::min (d * voicing.modulationDepth, 1.0));
    levelModulator.offset = voicing.modulationOffset;
    // Keeps offset plus range at or below 1: an offset of 0.7 reduces a range of 0.5 to 0.3.
    levelModulator.range = std::min (voicing.modulationRange, 1.0 - voicing.modulationOffset);
}

void QMR0526AnalogTape::updateGains (double a, double w)
{
    // Both branches agree at an amount of 1 (gainA, gainB and inputTrim 1, gainC equal to the
    // mix), so crossing it makes no jump.
    if (a >= 1.0)
    {
        gainA.setTarget (std::pow (10.0, (a - 1.0) * 11.835466977964996 / 20.0));
        // The make-up in dB is 0 at an amount of 1. At 2 it is about 2.835 dB, so inputTrim
        // becomes 0.722 before the curve and gainB 1.386 after it. The two are reciprocal, so they
        // change how hard the curve is driven, not the level of small signals in proportion to its
        // slope.
        const double m = overdrive (a) * makeUpSlope - makeUpSlope;
        inputTrim.setTarget (std::pow (10.0, -m / 20.0));
        gainB.setTarget (std::pow (10.0, m / 20.0));
        gainC.setTarget (w);
        mixSmoother.setTarget (w);
    }
    else
    {
        gainA.setTarget (1.0);
        // gainB and gainC both carry the amount, so before limiting the wet share follows its
        // square: amount 0.5 and mix 0.5 give 0.5 * 0.25 = 0.125.
        gainB.setTarget (a);
        gainC.setTarget (w * a);
        inputTrim.setTarget (1.0);
        mixSmoother.setTarget (w);
    }
}

// The dry signal through the level modulation, response and noise; the wet
// copy through the voicing.
void QMR0526AnalogTape::prepareWet (QMRAudioBuffer<double>& x, uint32_t channels, unsigned n)
{
    levelModulator.process (x, n);
    responseEq.process (x, n);
    modulationNoiseStep (x, n);

    // Applied before the copy below, so dry and wet both carry this gain and one division at the
    // end can compensate for it.
    gainA.processBlock (n);
    gainA.applyGain (x, n);
    for (auto* e : { &gainB, &gainC, &mixSmoother, &inputTrim })
        e->processBlock (n);

    for (uint32_t c = 0; c < channels; ++c)
        std::copy (x.channels[c], x.channels[c] + n, wet.channels[c]);
    // The fade goes in front of the voicing filters, so they receive silence when the voicing is
    // swapped.
    modeFade.gain.applyGain (wet, n);
    voicingEq.process (wet, n);
}

// Level compensation O = gainA ^ (exponentBase ^ mix): one value while both
// rest (returns true, with it in constant), else a value per sample.
bool QMR0526AnalogTape::prepareCompensation (unsigned n, double& constant)
{
    // At mix 0 the exponent is 1 and gainA is removed entirely. With gainA 4, exponentBase 0.5 and
    // mix 1 the divisor is 4^0.5 = 2, so half of the gain in dB remains.
    if (steady (mixSmoother) && steady (gainA))
    {
        constant = compensationPower (gainA.output, compensationExponent (exponentBase, mixSmoother.output));
        return true;
    }
    // exponentBase must be above 0. Its logarithm is taken once, and exp(mix * lnBase) then gives
    // the power for each sample.
    const double lnBase = std::log (exponentBase);
    for (unsigned i = 0; i < n; ++i)
    {
        exponentBlock[i] = std::exp (mixSmoother.block[i] * lnBase);
        powerBlock[i] = std::pow (gainA.block[i], exponentBlock[i]);
    }
    return false;
}

// No wet share and no gain: only the dry path's low cut and delay.
void QMR0526AnalogTape::processResting (QMRAudioBuffer<double>& x, uint32_t channels, unsigned n)
{
    // Only the first resting block after an active one clears the state.
    if (active)
        reset();
    for (uint32_t c = 0; c < channels; ++c)
        lowCutDry.processChannel (x.channels[c], c, n);
    // The delay line is also fed at rest, so the dry signal keeps its timing when the wet share
    // returns.
    delayDryPath (x, n);
    modeFade.gain.applyGain (x, n);
}

// The bias offset through the transfer curve, followed while the bias moves.
void QMR0526AnalogTape::trackShapedOffset (unsigned n)
{
    if (bias.isMoving())
        offsetChanging = true;
    if (! offsetChanging)
        return;
    // Sends the bias alone, on top of silence, through the curve. The result is the constant level
    // the bias would leave in the output, which shapeWet() subtracts.
    std::fill (offsetBlock.data(), offsetBlock.data() + n, 0.0);
    bias.addOffset (offsetBlock.data(), n);
    applyTransfer (transferTable, offsetBlock.data(), shapedOffsetBlock.data(), n);
    const double lastValue = n > 0 ? shapedOffsetBlock[n - 1] : lastShapedOffset;
    // Following stops once the bias rests and the block's end value has moved by less than 1e-6
    // per sample. After a table swap that shifts it by 0.01, a 512-sample block gives about 2e-5
    // and goes on; the next one sees no change and stops.
    if (! bias.isMoving() && std::abs (lastShapedOffset - lastValue) / std::max (n, 1u) < 1e-6)
        offsetChanging = false;
    lastShapedOffset = lastValue;
}

// The wet share through the transfer curve (oversampled or not), metered,
// with the shaped offset taken out.
vQMR_CLONES void QMR0526AnalogTape::shapeWet (QMRAudioBuffer<double>& x, QMRGainMeterBuffer* gainMeterA,
                                              uint32_t channels, unsigned n)
{
    for (uint32_t c = 0; c < channels; ++c)
    {
        // The trim comes before the bias, so the offset reaches the curve unscaled, just as in
        // trackShapedOffset(). In the other order the subtracted offset would not match.
        inputTrim.applyGain (wet.channels[c], n);
        bias.addOffset (wet.channels[c], n);
        if (oversampler == nullptr)
            applyTransfer (transferTable, wet.channels[c], shaped.channels[c], n);
    }
    if (oversampler != nullptr)
        shapeOversampled (x, channels, n);

    // The shaper leaves wet as it was: it is the meter's input side.
    if (gainMeterA != nullptr && gainMeterA->enabled)
        for (uint32_t c = 0; c < channels; ++c)
        {
            // The meter compares wet plus the scaled shaper output with wet alone, on a separate
            // buffer so that shaped stays intact for the loop below.
            double* mc = meterWet.channels[c];
            const double* pc = wet.channels[c];
            std::copy (shaped.channels[c], shaped.channels[c] + n, mc);
            gainB.applyGain (mc, n);
            gainC.applyGain (mc, n);
            for (unsigned i = 0; i < n; ++i)
                mc[i] += pc[i];
            gainMeterA->multiplyByRatio (mc, pc, n, c);
        }

    for (uint32_t c = 0; c < channels; ++c)
    {
        double* wc = wet.channels[c];
        const double* sc = shaped.channels[c];
        if (offsetChanging)
            for (unsigned i = 0; i < n; ++i)
                wc[i] = sc[i] - shapedOffsetBlock[i];
        else
            for (unsigned i = 0; i < n; ++i)
                wc[i] = sc[i] - lastShapedOffset;
        gainB.applyGain (wc, n);
    }
}

// Limiter on the sum, applied to the wet share.
vQMR_CLONES void QMR0526AnalogTape::limitSum (const QMRAudioBuffer<double>& x, uint32_t channels, unsigned n)
{
    // Channels beyond the limiter's own count keep their wet share unlimited.
    const uint32_t limited = std::min (channels, limiter.numChannels);
    for (uint32_t c = 0; c < limited; ++c)
    {
        double* wc = wet.channels[c];
        const double* xc = x.channels[c];
        double* lc = limiter.level.channels[c];
        for (unsigned i = 0; i < n; ++i)
        {
            wc[i] += xc[i];
            lc[i] = std::abs (wc[i]);
        }
    }
    // Replaces the levels in limiter.level with gains in place, so the same buffer is read back
    // below with a new meaning.
    limiter.process (n);
    for (uint32_t c = 0; c < limited; ++c)
    {
        double* wc = wet.channels[c];
        const double* xc = x.channels[c];
        const double* gc = limiter.level.channels[c];
        // Taking the dry signal out again leaves the wet share that makes the sum come out
        // limited. With dry 1, wet 1 and a gain of 0.8 it becomes 2 * 0.8 - 1 = 0.6, and adding
        // the dry 1 gives 1.6.
        for (unsigned i = 0; i < n; ++i)
            wc[i] = wc[i] * gc[i] - xc[i];
    }
}

// Dry and wet low cuts, the sum, the bias gain, the output gain and the level
// compensation.
vQMR_CLONES void QMR0526AnalogTape::mixIntoOutput (QMRAudioBuffer<double>& x, uint32_t channels, unsigned n,
                                                   bool compensationConstant, double constantO)
{
    const bool outputSteady = steady (gainC);
    // The output gain is scaled in dB by the wet share, as outputBase raised to gainC: a base of 2
    // at 0.5 gives about 1.414. At a share of 0 it is 1, so the dry signal keeps its level.
    const double outputGain = outputSteady && gainC.output > 0.0 ? outputPower (outputBase, gainC.output) : 1.0;
    const double lnOutput = outputSteady ? 0.0 : std::log (outputBase);
    for (uint32_t c = 0; c < channels; ++c)
    {
        double* wc = wet.channels[c];
        double* xc = x.channels[c];
        // The wet share is scaled after limiting, so the mix fades between the dry signal and the
        // limited sum.
        gainC.applyGain (wc, n);
        QMRVSButterworth<double>::processChannelPair (lowCutDry, xc, lowCutWet, wc, c, n);
        for (unsigned i = 0; i < n; ++i)
            xc[i] += wc[i];
        // While the bias rests its gain is the same for the whole block, so the first entry stands
        // for all samples.
        if (bias.isMoving())
            for (unsigned i = 0; i < n; ++i)
                xc[i] *= bias.gainBlock[i];
        else if (bias.gainBlock[0] != 1.0)
            for (unsigned i = 0; i < n; ++i)
                xc[i] *= bias.gainBlock[0];
        if (outputSteady)
        {
            if (gainC.output > 0.0)
                for (unsigned i = 0; i < n; ++i)
                    xc[i] *= outputGain;
        }
        else
            for (unsigned i = 0; i < n; ++i)
                xc[i] *= std::exp (gainC.block[i] * lnOutput);
        // The wet block is spent: only the output takes the compensation.
        if (compensationConstant)
        {
            if (constantO != 1.0)
                for (unsigned i = 0; i < n; ++i)
                    xc[i] /= constantO;
        }
        else
            for (unsigned i = 0; i < n; ++i)
                xc[i] /= powerBlock[i];
    }
}
