/*
 * Adds tube-style distortion to audio one block at a time. A biased copy of the equalised, driven
 * signal is read through one or two transfer tables, and the result, less its constant part, is
 * added back to the driven signal. process turns changed parameters into easing targets and fade
 * requests, and runs processTube or the two-band engine only while the stage is on or crossfading.
 * setMode rebuilds filters and tables where the mode fade switches, and setAmount derives drive,
 * output and distortion levels from amount and mix. Change flags stay set until the end of
 * process, so each step can test them.
 */
#include "dsp/chain/tubetape/QMR0526AnalogTube.h"

#include "dsp/blocks/filters/QMRBiquadCoefficients.h"
#include "dsp/chain/tubetape/QMR0526TubeModeConstant.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Doubles the length for each started octave above 48000, so the bins never get coarser than at
// 48000: 48000 gives 4096, while 88200 and 96000 both give 8192.
uint32_t responseFftSize (double fs)
{
    const double octaves = std::ceil (std::max (0.0, std::log2 (fs / 48000.0)));
    return 4096u << static_cast<uint32_t> (octaves);
}

// A ramp at or past its end counts as 0, which also keeps the difference below from going
// negative.
double remainingRampSeconds (const QMREasingFloat<double>& e, double fs)
{
    if (! e.ramping || e.rampPosition >= e.rampLength)
        return 0.0;
    return static_cast<double> (e.rampLength - e.rampPosition) / fs;
}

// The block is read only during a ramp; at rest the single output value stands for all samples.
double valueAt (const QMREasingFloat<double>& e, unsigned i) noexcept
{
    return e.isRamping() ? e.block[i] : e.output;
}

// Also drops the ramp bounds, so none from an earlier ramp stay in force after the jump.
void jump (QMREasingFloat<double>& e, double v)
{
    e.jumpTo (v);
    e.rampLowerBound.reset();
    e.rampUpperBound.reset();
}

// A target reached in `seconds` whichever way it moves.
void rampTo (QMREasingFloat<double>& e, double v, double seconds, double fs)
{
    if (v == e.current)
        return;
    // The step per sample is the whole distance over the number of samples: 0 to 1 in 0.25 s at
    // 48000 is 1 / 12000. Zero seconds gives an infinite rate instead of a division by zero.
    e.range = std::abs (v - e.current);
    e.rate = seconds > 0.0 ? e.range / (seconds * fs) : std::numeric_limits<double>::infinity();
    e.setTarget (v);
}
} // namespace

double QMR0526AnalogTube::modeConstant (int mode) noexcept
{
    return QMR0526TubeModeConstant (mode);
}

// The oversampling kit is shared with twoBand and converts 2 x channels, one set per transfer
// table. The closing setMode (0) reads the parameter slots, bin frequencies and filters, so it has
// to stay last.
QMR0526AnalogTube::QMR0526AnalogTube (uint32_t blockSize, double fs, uint32_t channels,
                                      std::shared_ptr<QMRResetter> resetter, int32_t seedValue, bool oversampled,
                                      std::shared_ptr<QMREasingFloat<double>> comp, bool heldOff)
    : sampleRate (fs),
      seed (seedValue),
      modeFade (blockSize, fs),
      transferTable1 (QMR0526TubeVoicing::forMode (0).table1),
      transferTable2 (QMR0526TubeVoicing::forMode (0).table2),
      distortionLevel (blockSize, fs, resetter),
      dry (channels),
      tableInput (channels),
      biased (channels),
      tableOutput1 (channels),
      tableOutput2 (channels),
      preFilter (channels, 4, blockSize, fs, false, resetter),
      postFilter (channels, 3, blockSize, fs, false, resetter),
      dcBlocker (channels, 2, blockSize, fs, false, resetter),
      oversampling (oversampled
                        ? std::make_shared<QMR0893DSP::SatOversampling<float>> (blockSize, fs, 2 * channels, channels)
                        : nullptr),
      compensation (std::move (comp)),
      levelTables (blockSize, fs, channels),
      bias (blockSize, fs),
      scratch (blockSize),
      dcOffset1 (blockSize),
      dcOffset2 (blockSize),
      biasFilter (4, blockSize, fs, false, resetter),
      wetAmount (blockSize, fs, resetter),
      driveGain (blockSize, fs, resetter),
      outputGain (blockSize, fs, resetter),
      onOff (blockSize, fs),
      noiseSource (blockSize),
      noise (channels),
      noiseGain (blockSize, fs, resetter),
      noiseFilter (channels, 1, blockSize, fs, false, resetter),
      twoBand (blockSize, fs, channels, resetter, oversampling),
      ripple (blockSize, fs),
      numChannels (channels)
{
    if (oversampling != nullptr)
    {
        // The float input buffer holds the n samples before conversion and the longer result after
        // it, so it must fit the larger of the two sizes.
        const uint32_t upSize = std::max (oversampling->getUpsampledBlockSize(), blockSize);
        oversampledInFloat = QMRAudioBuffer<float> (2 * channels);
        oversampledOutFloat = QMRAudioBuffer<float> (2 * channels);
        oversampledInFloat.setSize (upSize);
        oversampledOutFloat.setSize (upSize);
        transferTable1Float = QMRArray<float> (QMR0526TubeVoicing::tableLength);
        transferTable2Float = QMRArray<float> (QMR0526TubeVoicing::tableLength);
    }
    for (auto* b : { &dry, &tableInput, &biased, &tableOutput1, &tableOutput2, &noise })
        b->setSize (blockSize);

    // In key order: amount and mix start at 1, the ripple frequency at 60, the rest at 0.
    const float initial[8] = { 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 60.0f };
    for (int k = 0; k < 8; ++k)
        params.create (k, initial[k]);

    modeFade.setFadeTime (50.0);
    // process applies this gain twice, before and after the stage. With the square root the two
    // passes multiply to the plain fade: at 0.25 each pass is 0.5.
    modeFade.fader.gain.addUnaryOp (QMREasingFloat<double>::squareRoot);
    modeFade.requestState (0);
    modeFade.requested = true;

    const uint32_t fftSize = responseFftSize (fs);
    // Held off, the amount stays 0 and so does the response curve.
    if (heldOff)
        responseEq.prepareFlat (blockSize, fs, channels, fftSize);
    else
        responseEq.prepare (blockSize, fs, channels, fftSize, false, 1.0);
    // With zero bins the curve loop in setAmount has nothing to do.
    numBins = heldOff ? 0 : fftSize / 2;
    curve = QMRArray<double> (numBins);
    binFrequencies = QMRArray<double> (numBins);
    if (numBins > 0)
        responseEq.getBinFrequencies (binFrequencies.data());

    // White noise spreads its power up to half the sample rate, so the level grows with the square
    // root of the rate to keep the same density per hertz: 192000 gets twice the amplitude of
    // 48000.
    noiseSource.setOutputScale (std::sqrt (fs / 96000.0) * 0.0010592539329081774 / 1073741823.0);
    noiseFilter.addFilter (500.0, 9.0, 0.35, 0.0, lowShelf);

    distortionLevel.lowerLimit = 0.0;
    wetAmount.lowerLimit = 0.0;
    wetAmount.upperLimit = 1.0;
    driveGain.range = 1.0;
    driveGain.rate = 10.0 / fs;
    // Drive and output gain ease in decibels and are converted to linear gain only on the way out.
    driveGain.addUnaryOp (QMREasingFloat<double>::dbToGain);
    outputGain.addUnaryOp (QMREasingFloat<double>::dbToGain);
    // The rate is two ranges per second, so a move across the full range takes half a second.
    noiseGain.range = 15.848931924611136;
    noiseGain.rate = 31.697863849222266 / fs;
    if (compensation != nullptr)
        noiseGain.addBinaryOp (QMREasingFloat<double>::divide, compensation.get());
    for (auto* e : { &distortionLevel, &wetAmount, &driveGain, &outputGain, &noiseGain })
        e->reset();

    setMode (0);
}

QMR0526AnalogTube::~QMR0526AnalogTube() = default;

// Does nothing without a kit. As the kit is shared, this also affects the converters twoBand uses.
void QMR0526AnalogTube::resetResamplers()
{
    if (oversampling == nullptr)
        return;
    oversampling->oversampler.up.reset (0.0);
    oversampling->oversampler.down.reset (0.0);
}

// Converting a double beyond the float range is undefined, so entries are clamped to the largest
// finite float first. A mode with no second table gets zeros.
void QMR0526AnalogTube::copyTablesToFloat() noexcept
{
    if (oversampling == nullptr)
        return;
    constexpr double top = std::numeric_limits<float>::max();
    for (uint32_t i = 0; i < QMR0526TubeVoicing::tableLength; ++i)
    {
        transferTable1Float[i] = static_cast<float> (std::clamp (transferTable1[i], -top, top));
        transferTable2Float[i] = transferTable2 != nullptr
            ? static_cast<float> (std::clamp (transferTable2[i], -top, top))
            : 0.0f;
    }
}

// Restarts the signal state so that the next start carries no old tail. Parameters, gain easings
// and the dry delay are left alone, and process calls this once when the stage has gone off.
void QMR0526AnalogTube::reset()
{
    levelTables.resetState();
    bias.restartScale();
    biasFilter.reset();
    preFilter.reset();
    postFilter.reset();
    dcBlocker.reset();
    twoBand.bias.restartScale();
    resetResamplers();
    ripple.resetState();
    active = false;
}

// Splits amount at 1. The part up to 1 (t) sets the wet share, the excess (d) adds 3 dB of drive
// per unit, and the output gain takes that drive back. For amount 2.5 and mix 1, t is 1, d is 1.5,
// the drive is 4.5 dB and the output is the mode constant plus 1.5 x r, less 4.5 dB.
void QMR0526AnalogTube::setAmount (double amount, double mix, bool ramp)
{
    // No mix counts as no amount, so the request below turns the whole stage off.
    if (mix == 0.0)
        amount = 0.0;
    const int mode = modeFade.current;
    // The two-band engine has its own drive and levels, so only the on/off fade is handled here.
    // It lasts at least 250 ms, or as long as the engine's drive ramp.
    if (mode == mode8)
    {
        twoBand.setAmount (amount, mix);
        onOff.setFadeTime (std::max (250.0, remainingRampSeconds (twoBand.drive, sampleRate) * 1000.0));
        onOff.requestState (amount > 0.0);
        return;
    }
    const auto& v = QMR0526TubeVoicing::forMode (mode);
    const double d = std::max (amount, 1.0) - 1.0;
    const double t = std::min (amount, 1.0);
    const double e = 3.0 * d;
    const double u = (currentModeConstant * t + v.r * d) * mix - e;
    // Both forms give k at d = 1. At d = 0 the flatter one starts at 0.75 x k instead of 0, and at
    // d = 4 it reaches 1.25 x k instead of 2 x k.
    const double h = v.flatterLevel ? v.k * (0.25 * std::sqrt (d) + 0.75) : v.k * std::sqrt (d);
    const double o = (1.0 / v.m) * std::pow (10.0, h / 20.0) * (amount < 1.0 ? amount * mix : mix);

    if (ramp)
    {
        // The drive moves at its own rate and the output gain is stretched to the same remaining
        // time, so the two opposite decibel ramps run together and the level does not bulge
        // midway. The time must be read after setTarget.
        driveGain.setTarget (e);
        const double left = remainingRampSeconds (driveGain, sampleRate);
        rampTo (outputGain, u, left, sampleRate);
        rampTo (distortionLevel, o, 0.25, sampleRate);
        rampTo (wetAmount, t, 0.25, sampleRate);
        onOff.setFadeTime (std::max (250.0, left * 1000.0));
    }
    else
    {
        // Used by setMode, where old values belong to another mode and a ramp from them would be
        // meaningless.
        jump (driveGain, e);
        jump (outputGain, u);
        jump (distortionLevel, o);
        jump (wetAmount, t);
        onOff.setFadeTime (250.0);
    }
    onOff.requestState (amount > 0.0);

    // The response is scaled by the same share as the effect: amount 0.5 with mix 0.5 applies a
    // quarter of the curve.
    if (v.response != nullptr)
    {
        for (uint32_t k = 0; k < numBins; ++k)
            curve[k] = QMR0526TubeVoicing::readCurve (v.response, binFrequencies[k]) * t * mix;
        responseEq.setMagnitudes (curve.data());
    }
}

// Sections are cleared before new ones are added, otherwise the filters of successive modes would
// pile up.
void QMR0526AnalogTube::setMode (int mode)
{
    const auto& v = QMR0526TubeVoicing::forMode (mode);
    resetResamplers();
    preFilter.reset();
    postFilter.reset();
    dcBlocker.reset();
    biasFilter.reset();
    preFilter.clearSections();
    postFilter.clearSections();
    dcBlocker.clearSections();
    biasFilter.clearSections();
    for (int i = 0; i < v.numPre; ++i)
        preFilter.addFilter (v.pre[i].freq, v.pre[i].gainDb, v.pre[i].q, v.pre[i].order, v.pre[i].type);
    for (int i = 0; i < v.numPost; ++i)
        postFilter.addFilter (v.post[i].freq, v.post[i].gainDb, v.post[i].q, v.post[i].order, v.post[i].type);
    dcBlocker.addFilter (v.dcFrequency, 0.0, 0.0, v.dcOrder, butterworthHighPass);

    trim = v.trim;
    currentModeConstant = modeConstant (mode);
    levelTables.setMode (mode);
    bias.low = v.biasLow;
    bias.high = v.biasHigh;
    bias.restartScale();
    // The stored offsets belong to the old tables and filters, so they have to be worked out
    // again.
    dcMoving = true;
    // Must follow the filling of preFilter: the bias offset has to meet the same pre-emphasis as
    // the signal, or its constant part would not match.
    biasFilter.copySectionsFrom (preFilter[0]);
    transferTable1 = v.table1;
    transferTable2 = v.table2;
    copyTablesToFloat();
    // Comes last because it reads the mode constant set above.
    setAmount (params.value (amountKey), params.value (mixKey), false);
}

// Holds x back to line up with signals that went through the resamplers. Writing first lets the
// read return samples of this same block.
void QMR0526AnalogTube::delayDryPath (QMRAudioBuffer<double>& x, unsigned n)
{
    if (oversampling == nullptr)
        return;
    oversampling->dryDelay.write (x, n);
    oversampling->dryDelay.read (0u, x, n);
}

void QMR0526AnalogTube::process (QMRAudioBuffer<double>& x, QMRGainMeterBuffer* gainMeter, unsigned n)
{
    if (reseedNoise)
    {
        noiseSource.seed (static_cast<unsigned> (seed));
        reseedNoise = false;
    }
    // When the mode changes too, setMode picks up both values at the switch, so the outgoing mode
    // is not ramped towards them.
    if (params.anyChanged ({ amountKey, mixKey }) && ! params.changed (modeKey))
        setAmount (params.value (amountKey), params.value (mixKey), true);
    if (params.changed (modeKey))
    {
        modeFade.requestState (static_cast<int> (params.value (modeKey)));
        // While silent (after construction) a request switches at once.
        if (! modeFade.switching && modeFade.fader.isFadedOut())
            modeFade.requested = true;
    }
    modeFade.advance (n);
    onOff.advance (n);
    if (modeFade.switchedThisBlock)
        setMode (modeFade.current);
    // setMode may have placed its request after onOff.advance, so the wanted state can be either
    // still pending or already being faded to.
    if (beforeFirstBlock)
    {
        // A fresh stage starts in the state its first values ask for, without
        // fading there from the one it was built in.
        if (onOff.requested || onOff.switching)
            onOff.setState (onOff.requested ? onOff.pending : onOff.fadingTo);
        beforeFirstBlock = false;
    }

    // The noise key is in decibels: exp (0.115129255 x -20) is 0.1. Amount above 1 adds no further
    // noise.
    if (params.anyChanged ({ noiseKey, amountKey, mixKey }))
        noiseGain.setTarget (static_cast<float> (std::exp (0.115129255f * params.value (noiseKey))
                                                 * std::min (params.value (amountKey), 1.0f) * params.value (mixKey)));
    noiseGain.processBlock (n);
    const uint32_t channels = std::min (numChannels, x.numChannels);
    // A gain resting at zero skips the noise work altogether, while one still ramping down is
    // followed to its end.
    if (noiseGain.isRamping() || noiseGain.output != 0.0)
    {
        noiseSource.process (noise, n);
        noiseFilter.process (noise, n);
        noiseGain.applyGain (noise, n);
        for (uint32_t c = 0; c < channels; ++c)
            for (unsigned i = 0; i < n; ++i)
                x.channels[c][i] += noise.channels[c][i];
    }

    // Both bias stages get the value, whichever mode is running, so a later mode change finds it
    // in place.
    if (params.changed (biasKey))
    {
        bias.setAmount (params.value (biasKey));
        twoBand.bias.setAmount (params.value (biasKey));
    }
    if (params.anyChanged ({ rippleLevelKey, amountKey, rippleFilterKey, mixKey }))
        ripple.setLevel (static_cast<float> (std::min (params.value (amountKey), 1.0f) * params.value (rippleLevelKey)
                                             * params.value (mixKey)),
                         params.value (rippleFilterKey) != 0.0f);
    if (params.changed (rippleFrequencyKey))
        ripple.frequency = params.value (rippleFrequencyKey);

    if (onOff.switching || onOff.current)
    {
        active = true;
        modeFade.fader.gain.applyGain (x, n);
        if (modeFade.current == mode8)
            twoBand.process (x, dry, gainMeter, n);
        else
            processTube (x, dry, gainMeter, n);
        // Runs before the second fade gain, so the ripple fades with the mode change as well.
        ripple.process (x, n);
        modeFade.fader.gain.applyGain (x, n);
        if (onOff.switching)
        {
            if (onOff.fadingTo)
                onOff.process (dry, x, x, n);
            else
                onOff.process (x, dry, x, n);
        }
    }
    else
    {
        // active is still set only on the first block after the stage went off, so the reset
        // happens once.
        if (active)
            reset();
        // Keeps the latency the same with the stage off and the delay line filled for the next
        // start.
        delayDryPath (x, n);
    }
    params.clearChanges();
}

// Sends the bias alone through trim, pre-filter, level gains and tables to find the constant part
// that processTube subtracts. An empty block returns early because the end reads index n - 1 and
// divides by n.
void QMR0526AnalogTube::updateDcOffsets (unsigned n)
{
    if (bias.isMoving())
        dcMoving = true;
    if (! dcMoving || n == 0)
        return;
    for (unsigned i = 0; i < n; ++i)
        dcOffset1[i] = 0.0;
    bias.addOffset (dcOffset1.data(), n);
    for (unsigned i = 0; i < n; ++i)
    {
        if (trim != 1.0)
            dcOffset1[i] *= trim;
        // Taken before the filter, since the second table reads the unfiltered biased signal.
        dcOffset2[i] = dcOffset1[i];
    }
    biasFilter.process (dcOffset1.data(), n);
    // The gains are read back from channel 0, which processTube fills again for the signal, so
    // this method has to finish before that.
    levelTables.processMono (dcOffset1.data(), n);
    for (unsigned i = 0; i < n; ++i)
    {
        scratch[i] = dcOffset2[i];
        dcOffset2[i] = transferTable2 != nullptr
            ? levelTables.gainC.channels[0][i] * QMR0526TubeVoicing::readTable (transferTable2, scratch[i])
            : 0.0;
        const double a = dcOffset1[i] * levelTables.gainA.channels[0][i];
        dcOffset1[i] = levelTables.gainB.channels[0][i] * QMR0526TubeVoicing::readTable (transferTable1, a);
    }
    // Settled means an average change below 1e-6 per sample since the last block: for 512 samples,
    // less than 0.000512 in total. From then on the last values serve for whole blocks.
    if (! bias.isMoving() && std::abs (lastDc1 - dcOffset1[n - 1]) / n < 1e-6
        && std::abs (lastDc2 - dcOffset2[n - 1]) / n < 1e-6)
        dcMoving = false;
    lastDc1 = dcOffset1[n - 1];
    lastDc2 = dcOffset2[n - 1];
}

namespace
{
float readFloatTable (const float* table, float v) noexcept
{
    // Maps -4..4 to 0..8190, so 0 lands on 4095.
    const float p = (v + 4.0f) * (8190.0f / 8.0f);
    // The index stops at 8189 so that i + 1 stays within 8190, and non-finite input picks segment
    // 0 to keep the cast defined. The fraction uses the unclamped p, so values past the ends
    // continue the outer segment's line.
    const float clamped = std::isfinite (p) ? std::clamp (p, 0.0f, 8189.0f) : 0.0f;
    const auto i = static_cast<int32_t> (clamped);
    return table[i] + (p - static_cast<float> (i)) * (table[i + 1] - table[i]);
}
} // namespace

void QMR0526AnalogTube::shapeTables (QMRAudioBuffer<double>& x, unsigned n)
{
    const uint32_t channels = std::min (numChannels, tableInput.numChannels);
    if (oversampling == nullptr)
    {
        for (uint32_t c = 0; c < channels; ++c)
            for (unsigned i = 0; i < n; ++i)
            {
                tableOutput1.channels[c][i] = QMR0526TubeVoicing::readTable (transferTable1, tableInput.channels[c][i]);
                if (transferTable2 != nullptr)
                    tableOutput2.channels[c][i] = QMR0526TubeVoicing::readTable (transferTable2, biased.channels[c][i]);
            }
        return;
    }
    auto& up = oversampling->oversampler.up;
    auto& down = oversampling->oversampler.down;
    for (uint32_t c = 0; c < channels; ++c)
        for (unsigned i = 0; i < n; ++i)
        {
            oversampledInFloat.channels[c][i] = static_cast<float> (tableInput.channels[c][i]);
            // The second table's inputs sit after the first's, offset by numChannels, so one
            // conversion carries both with equal delay.
            oversampledInFloat.channels[numChannels + c][i] = static_cast<float> (biased.channels[c][i]);
        }
    uint32_t m = n;
    // If the converter can't take the block, m stays n and the tables are read at the base rate.
    if (up.mSetupSuccess && up.maxSourceLength >= n)
        up.processSrc (oversampledInFloat, n, oversampledInFloat, &m);
    m = std::min (m, oversampledOutFloat.channelStride);
    for (uint32_t c = 0; c < channels; ++c)
    {
        const float* a = oversampledInFloat.channels[c];
        const float* b = oversampledInFloat.channels[numChannels + c];
        float* oa = oversampledOutFloat.channels[c];
        float* ob = oversampledOutFloat.channels[numChannels + c];
        for (uint32_t i = 0; i < m; ++i)
        {
            oa[i] = readFloatTable (transferTable1Float.data(), a[i]);
            ob[i] = transferTable2 != nullptr ? readFloatTable (transferTable2Float.data(), b[i]) : 0.0f;
        }
    }
    uint32_t produced = m;
    if (down.mSetupSuccess && down.maxSourceLength >= m)
        down.processSrc (oversampledOutFloat, m, oversampledOutFloat, &produced);
    for (uint32_t c = 0; c < channels; ++c)
        for (unsigned i = 0; i < n; ++i)
        {
            // Outputs the converter did not deliver are set to zero, so no sample of an earlier
            // block remains.
            tableOutput1.channels[c][i] = i < produced ? oversampledOutFloat.channels[c][i] : 0.0;
            tableOutput2.channels[c][i] = i < produced ? oversampledOutFloat.channels[numChannels + c][i] : 0.0;
        }
    delayDryPath (x, n);
}

// x stays the driven signal until the distortion residue is added near the end; bias gain and
// output gain then act on the sum.
void QMR0526AnalogTube::processTube (QMRAudioBuffer<double>& x, QMRAudioBuffer<double>& dryBuffer,
                                     QMRGainMeterBuffer* gainMeter, unsigned n)
{
    distortionLevel.processBlock (n);
    wetAmount.processBlock (n);
    outputGain.processBlock (n);
    // Advances the bias easings for this block, so it must come before addOffset and isMoving, and
    // after wetAmount has been processed.
    bias.computeGain (wetAmount, n);

    const uint32_t channels = std::min (numChannels, x.numChannels);
    responseEq.process (x, n);

    driveGain.processAndApplyGain (x, n);
    biased.copyFrom (x, n);
    updateDcOffsets (n);

    for (uint32_t c = 0; c < channels; ++c)
    {
        double* b = biased.channels[c];
        bias.addOffset (b, n);
        if (trim != 1.0)
            for (unsigned i = 0; i < n; ++i)
                b[i] *= trim;
        // Only this copy is pre-filtered; biased stays as it is for the second table.
        for (unsigned i = 0; i < n; ++i)
            tableInput.channels[c][i] = b[i];
    }
    preFilter.process (tableInput, n);
    for (uint32_t c = 0; c < channels; ++c)
    {
        levelTables.process (tableInput.channels[c], c, n);
        for (unsigned i = 0; i < n; ++i)
            tableInput.channels[c][i] *= levelTables.gainA.channels[c][i];
    }
    shapeTables (x, n);
    // Copied after shapeTables has delayed x, so the on/off crossfade blends signals that line up
    // in time.
    dryBuffer.copyFrom (x, n);

    for (uint32_t c = 0; c < channels; ++c)
    {
        double* t1 = tableOutput1.channels[c];
        // Once settled, lastDc1 replaces the block, which is no longer refreshed.
        for (unsigned i = 0; i < n; ++i)
            t1[i] = t1[i] * levelTables.gainB.channels[c][i] - (dcMoving ? dcOffset1[i] : lastDc1);
    }
    postFilter.process (tableOutput1, n);
    for (uint32_t c = 0; c < channels; ++c)
    {
        double* xc = x.channels[c];
        double* t1 = tableOutput1.channels[c];
        double* t2 = tableOutput2.channels[c];
        // The second table's share joins here and so bypasses postFilter.
        if (transferTable2 != nullptr)
            for (unsigned i = 0; i < n; ++i)
                t1[i] += t2[i] * levelTables.gainC.channels[c][i] - (dcMoving ? dcOffset2[i] : lastDc2);
        for (unsigned i = 0; i < n; ++i)
            t1[i] *= valueAt (distortionLevel, i);
        if (gainMeter != nullptr && gainMeter->enabled)
        {
            // t2 has been used up by now and serves as scratch for the sum; x must stay unchanged
            // until the meter has compared the two.
            for (unsigned i = 0; i < n; ++i)
                t2[i] = t1[i] + xc[i];
            gainMeter->multiplyByRatio (t2, xc, n, c);
            for (unsigned i = 0; i < n; ++i)
                xc[i] = t2[i];
        }
        else
            for (unsigned i = 0; i < n; ++i)
                xc[i] += t1[i];
    }
    dcBlocker.process (x, n);
    for (uint32_t c = 0; c < channels; ++c)
    {
        double* xc = x.channels[c];
        // At rest only the first entry of gainBlock is valid.
        if (bias.isMoving())
            for (unsigned i = 0; i < n; ++i)
                xc[i] *= bias.gainBlock[i];
        else if (bias.gainBlock[0] != 1.0)
            for (unsigned i = 0; i < n; ++i)
                xc[i] *= bias.gainBlock[0];
    }
    outputGain.applyGain (x, n);
}
