/*
 * Runs a compressor, a clipper and a tape stage in one of six orders between an input and an
 * output gain, then a fixed output clipper. Each process call first has applyParameters turn
 * changed slots into stage settings, then works in place on the double-precision buffer work and
 * copies the result out. The speed slot acts on several stages at once, partly through
 * speedMultiplier, which the clip and tape drives share. feedMeters runs last, because it rebuilds
 * the total gain from what the stages left behind for this block.
 */
#include "dsp/chain/product/QMR0712DSP.h"

#include "product/range/TKVParameterRange.h"
#include "dsp/vector/vQMR_simd.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
using Easing = QMREasingFloat<double>;

constexpr double compPad = 1.9952621459960938; // +6 dB
constexpr double tapePad = 0.3548133671283722; // -9 dB
constexpr float gainFloor = 1e-6f;

// Child slots written by the chain.
constexpr unsigned tapeDriveSlot = 7, tapeModeSlot = 8, tapeMixSlot = 15, tubeOnSlot = 16, optoOnSlot = 18,
                   tapeVuModeSlot = 22, wowAmountSlot = 45, tapeSpeedSlot = 46;
constexpr unsigned clipModeSlot = 4, clipListenSlot = 7, clipDriveSlot = 12, clipMixSlot = 14;

double rateOf (const QMRAbstractDSP& dsp)
{
    return dsp.processSampleRate > 0.0 ? dsp.processSampleRate : 44100.0;
}

uint32_t blockOf (const QMRAbstractDSP& dsp)
{
    return std::max (dsp.processBlockSize, 1u);
}

uint32_t outputsOf (const QMRAbstractDSP::HostConfig& config)
{
    return static_cast<uint32_t> (std::max (config.numOutputs, 0));
}

// With no channels nothing is allocated, and the loops over numChannels then do nothing.
QMRAudioBuffer<float> floatBlock (uint32_t channels, uint32_t size)
{
    QMRAudioBuffer<float> b (channels);
    if (channels > 0)
        b.setSize (size);
    return b;
}

QMRAudioBuffer<double> doubleBlock (uint32_t channels, uint32_t size)
{
    QMRAudioBuffer<double> b (channels);
    if (channels > 0)
        b.setSize (size);
    return b;
}

// Starting at 1 makes an empty buffer, or a gain above unity, read as no reduction.
float minimumOf (const QMRAudioBuffer<float>& b, unsigned n) noexcept
{
    float m = 1.0f;
    for (uint32_t c = 0; c < b.numChannels; ++c)
        for (unsigned i = 0; i < n; ++i)
            m = std::min (m, b.channels[c][i]);
    return m;
}

float minimumOf (const QMRAudioBuffer<double>& b, unsigned n) noexcept
{
    double m = 1.0;
    for (uint32_t c = 0; c < b.numChannels; ++c)
        for (unsigned i = 0; i < n; ++i)
            m = std::min (m, b.channels[c][i]);
    return static_cast<float> (m);
}

void scale (QMRAudioBuffer<double>& b, double g, unsigned n) noexcept
{
    for (uint32_t c = 0; c < b.numChannels; ++c)
        vQMR_simd->multiplyScalarDouble (b.channels[c], g, b.channels[c], n);
}

void divide (QMRAudioBuffer<double>& b, double g, unsigned n) noexcept
{
    for (uint32_t c = 0; c < b.numChannels; ++c)
        vQMR_simd->divideByScalarDouble (b.channels[c], g, b.channels[c], n);
}

// Crossing the 12 dB range at 80 dB per second takes 0.15 s. The conversion to gain is attached
// before the jump to 0 dB, so the easing starts at unity gain.
void setUpGain (Easing& e, double fs)
{
    e.range = 12.0;
    e.rate = 80.0 / fs;
    e.addUnaryOp (Easing::dbToGain);
    e.jumpTo (0.0);
}
} // namespace

// Splits one value into three settings. From a to b the mix rises from 0.5 to 1; from b to c the
// multiplier rises from 1 to 4/3 while slowness falls from 1 to 0. With a = 25, b = 65 and c = 99,
// v = 45 gives mix 0.75, multiplier 1 and slowness 1; v = 82 gives mix 1, multiplier 1.167 and
// slowness 0.5^1.5 = 0.354.
QMR0712DSP::SpeedSettings QMR0712DSP::speedSettings (float v, float a, float b, float c) noexcept
{
    SpeedSettings s;
    s.mix = std::min (1.0f, 0.5f + 0.5f * (v - a) / (b - a));
    const float k = 4.0f / 3.0f - 1.0f;
    s.multiplier = v > b ? 1.0f + (v - b) * k / (c - b) : 1.0f;
    // Rounding can take the base a hair below 0 at the top of the range.
    const float base = std::max (0.0f, 1.0f - (s.multiplier - 1.0f) / k);
    // A negative base would turn into NaN under the fractional power, and the NaN would reach the
    // detector times.
    s.slowness = std::pow (base, 1.5f);
    return s;
}

// The cap matters once the multiplier exceeds 1: 180 * 4/3 would be 240 and becomes 200.
float QMR0712DSP::driveFor (float amount, float multiplier) noexcept
{
    return std::min (200.0f, amount * multiplier);
}

// Flat at 5 up to 100, then rising without a jump: 150 gives 5 * 2^0.5 = 7.07 and 200 gives 5 *
// 2^2 = 20.
float QMR0712DSP::wowAmountFor (float a) noexcept
{
    if (a <= 100.0f)
        return 5.0f;
    const float r = (a - 100.0f) / 100.0f;
    return 5.0f * std::exp2 (2.0f * (r * r));
}

// A cubic below 100 and an exponential above it, meeting at 1: v = 0 gives 0.25, 50 gives 0.344,
// 100 gives 1 and 200 gives 10.
float QMR0712DSP::tapeSpeedFor (float v) noexcept
{
    const float t = v / 200.0f;
    if (t < 0.5f)
    {
        const float x = 2.0f * t;
        return 0.75f * (x * x * x) + 0.25f;
    }
    return std::pow (10.0f, 2.0f * t - 1.0f);
}

// The compressor takes its delay length from outputClipper, so outputClipper must be declared
// before it in the class; members are constructed in declaration order, not in the order of this
// list.
QMR0712DSP::QMR0712DSP (const HostConfig& config, unsigned factor)
    : QMRAbstractDSP (
        config, factor, parameterRanges.data(), numProductParameters, 1, 7,
        [] (unsigned i, float v) { return snapToLegalValue (i, v); },
        [] (unsigned i, float v) { return convertTo0to1 (i, v); }),
      s25 (snapToLegalValue (speedLimitSlot, 25.0f)),
      s65 (snapToLegalValue (speedLimitSlot, 65.0f)),
      s99 (snapToLegalValue (speedLimitSlot, 99.0f)),
      work (doubleBlock (ioParams.numChannels, blockOf (*this))),
      orderSwitch (ioParams),
      inputGain (ioParams),
      outputGain (ioParams),
      driveMeter (ioParams),
      curveFeed (blockOf (*this), outputsOf (config), rateOf (*this)),
      driveLevel (floatBlock (ioParams.numChannels, blockOf (*this))),
      outputMagnitude (floatBlock (ioParams.numChannels, blockOf (*this))),
      overallGain (floatBlock (ioParams.numChannels, blockOf (*this))),
      clipperGain (floatBlock (ioParams.numChannels, blockOf (*this))),
      overallGainDouble (doubleBlock (ioParams.numChannels, blockOf (*this))),
      outputClipper (ioParams, factor),
      compressor (ioParams, isOversampled, outputClipper.getLatency()),
      compMeter (blockOf (*this), outputsOf (config))
{
    // The product never tilts, filters or adds tape noise, and its tube stays off.
    tape = std::make_shared<QMR0526DSP> (config, factor, QMR0526DSP::Held { true, true, true, true });
    addChild (tape);
    clip = std::make_shared<QMR0654DSP> (config, factor, QMR0654DSP::Held { true });
    addChild (clip);

    const double fs = rateOf (*this);
    setUpGain (inputGain, fs);
    setUpGain (outputGain, fs);
    compMeter.enabled = true;
    compMeter.reset();

    // These slots are set once here and applyParameters leaves them alone, so the children keep
    // these modes.
    tape->setParameter (tapeModeSlot, 4.0f, true);
    tape->setParameter (tubeOnSlot, 0.0f, true);
    tape->setParameter (optoOnSlot, 0.0f, true);
    tape->setParameter (tapeVuModeSlot, 1.0f, true);
    clip->setParameter (clipModeSlot, 0.0f, true);
    clip->setParameter (clipListenSlot, 0.0f, true);

    orderSwitch.fadeOutTime = 75.0;
    orderSwitch.fadeInTime = 75.0;
    using Stage = void (QMR0712DSP::*) (QMRAudioBuffer<double>&, unsigned);
    // The row number is the value of the order slot, so rows must not be rearranged and their
    // count must match numOrders.
    const std::array<std::array<Stage, 3>, numOrders> orders { {
        { &QMR0712DSP::runComp, &QMR0712DSP::runClip, &QMR0712DSP::runTape },
        { &QMR0712DSP::runComp, &QMR0712DSP::runTape, &QMR0712DSP::runClip },
        { &QMR0712DSP::runClip, &QMR0712DSP::runComp, &QMR0712DSP::runTape },
        { &QMR0712DSP::runClip, &QMR0712DSP::runTape, &QMR0712DSP::runComp },
        { &QMR0712DSP::runTape, &QMR0712DSP::runComp, &QMR0712DSP::runClip },
        { &QMR0712DSP::runTape, &QMR0712DSP::runClip, &QMR0712DSP::runComp },
    } };
    orderSwitch.alternatives.clear();
    // Each alternative holds its own copy of the row, since the table is local to the constructor.
    // It also holds this, so the object must stay at its address.
    for (const auto& o : orders)
        orderSwitch.alternatives.push_back ([this, o] (QMRAudioBuffer<double>& b, unsigned n) {
            (this->*o[0]) (b, n);
            (this->*o[1]) (b, n);
            (this->*o[2]) (b, n);
        });

    setOwnLatency (static_cast<int32_t> (outputClipper.getLatency()));
}

QMR0712DSP::~QMR0712DSP() = default;

// Clears the dry delay as well, which the compressor's own reset leaves running.
void QMR0712DSP::resetStages()
{
    compressor.reset();
    if (compressor.oversampler != nullptr)
        compressor.oversampler->dryDelay.clear();
}

void QMR0712DSP::reset()
{
    resetStages();
    QMRAbstractDSP::reset();
    // Until the first block has run, the settings are applied again after a reset. Parameters go
    // first so that the tape prepares its designs from current values.
    if (! blockRun)
        prepareFirstDesigns();
}

void QMR0712DSP::prepareFirstDesigns()
{
    applyParameters();
    tape->prepareFirstDesigns();
}

void QMR0712DSP::runComp (QMRAudioBuffer<double>& b, unsigned n)
{
    if (compMeter.enabled)
        compMeter.reset();
    scale (b, compPad, n);
    compressor.process (b, &compMeter, nullptr, n, false);
    // process has already folded the compensation, a square root, into the gain. Multiplying by it
    // once more makes the pair 1 / (1 + (drive - 1) * amount) at full mix.
    if (compressor.isActive())
        compressor.applyGain (b, n, false);
    divide (b, compPad, n);
}

void QMR0712DSP::runClip (QMRAudioBuffer<double>& b, unsigned n)
{
    clip->process64 (b, b, nullptr, n, false);
}

// The tape sees the signal 9 dB lower, and dividing by the same factor restores the level, so the
// pad changes only how hard the tape is driven.
void QMR0712DSP::runTape (QMRAudioBuffer<double>& b, unsigned n)
{
    scale (b, tapePad, n);
    tape->process64 (b, b, nullptr, n, false);
    divide (b, tapePad, n);
}

const QMRAudioBuffer<float>* QMR0712DSP::tapeGain() const noexcept
{
    return &tape->chain.gainVectorA.gain;
}

// Speed is handled first because the clip and tape drives below read speedMultiplier. Those two
// are also recomputed when only the speed changed, as their own slots would not report it.
void QMR0712DSP::applyParameters()
{
    const auto& s = slots;
    const bool speedChanged = s[speedLimitSlot].changed;
    if (speedChanged)
    {
        const auto sp = speedSettings (s[speedLimitSlot].value, s25, s65, s99);
        compressor.setMix (sp.mix);
        tape->setParameter (tapeMixSlot, 100.0f * sp.mix, true);
        clip->setParameter (clipMixSlot, 100.0f * sp.mix, true);
        outputClipper.setSpeed (sp.mix);
        speedMultiplier = sp.multiplier;
        compressor.setSlowness (sp.slowness);
    }
    if (s[inputSlot].changed)
        inputGain.setTarget (s[inputSlot].value);
    // The slot is in percent: 150 becomes 1.5, which is full reduction plus 9 dB of make-up.
    if (s[compSlot].changed)
        compressor.setCompAmount (0.01f * s[compSlot].value);
    if (s[clipSlot].changed || speedChanged)
        clip->setParameter (clipDriveSlot, driveFor (s[clipSlot].value, speedMultiplier), true);
    if (s[tapeSlot].changed || speedChanged)
    {
        const float a = driveFor (s[tapeSlot].value, speedMultiplier);
        tape->setParameter (tapeDriveSlot, a, true);
        tape->setParameter (wowAmountSlot, wowAmountFor (a), true);
    }
    if (s[toneSlot].changed)
        tape->setParameter (tapeSpeedSlot, tapeSpeedFor (s[toneSlot].value), true);
    if (s[outputSlot].changed)
        outputGain.setTarget (s[outputSlot].value);
    if (s[orderSlot].changed)
    {
        const float v = s[orderSlot].value;
        // Clamping before the cast keeps the index inside the table of orders; the cast drops any
        // fraction.
        const auto k = static_cast<uint32_t> (std::clamp (v, 0.0f, static_cast<float> (numOrders - 1)));
        // Compared with the pending order, not the sounding one, so that repeating a request
        // during a fade does not start it again.
        if (k != orderSwitch.pendingIndex)
            orderSwitch.selectAlternative (k);
    }
}

void QMR0712DSP::process (const QMRAudioBuffer<float>& in, QMRAudioBuffer<float>& out, const QMRAudioBuffer<float>*,
                          unsigned n, bool)
{
    n = std::min (n, blockOf (*this));
    // Stands before the early return so that parameter changes are taken even from an empty block.
    applyParameters();
    if (n == 0 || work.numChannels == 0)
        return;
    blockRun = true;

    work.copyFrom (in, n);
    inputGain.processBlock (n);
    inputGain.applyGain (work, n);
    pushBuffer (work, n, inputMeterId);

    // The stages still hold history from their old place in the chain, so they are cleared before
    // the new order runs its first block.
    if (orderSwitch.justSwitched)
    {
        resetStages();
        clip->reset();
        tape->reset();
    }
    orderSwitch.process (work, n);

    outputGain.processBlock (n);
    outputGain.applyGain (work, n);
    // The clipper comes after the output gain, so turning the output up drives it harder instead
    // of raising the level behind it.
    outputClipper.process (work, n);
    pushBuffer (work, n, outputMeterId);
    out.copyFrom (work, n);

    // This meter wants the reduction, not the gain: a lowest gain of 0.25 is reported as 0.75.
    if (hostConfig.wrapperType == aaxWrapperType && ! hostMeterValues.empty())
    {
        float g = 1.0f;
        for (uint32_t c = 0; c < compMeter.gain.numChannels; ++c)
            for (unsigned i = 0; i < n; ++i)
                g = std::min (g, compMeter.gain.channels[c][i]);
        hostMeterValues[0] = 1.0f - std::min (std::max (g, 0.0f), 1.0f);
    }

    feedMeters (out, n);
}

// Works out the level the signal would have had without any gain by dividing the output by the
// product of all stage gains. Everything here serves the display, so it is skipped while nobody
// listens.
void QMR0712DSP::feedMeters (const QMRAudioBuffer<float>& out, unsigned n)
{
    if (meterMessaging == nullptr || ! meterMessaging->hasListeners.load (std::memory_order_relaxed))
        return;
    auto& hub = *meterMessaging;
    const uint32_t channels = std::min (out.numChannels, overallGain.numChannels);

    outputMagnitude.copyFrom (out, n);
    const auto& clipGain = clip->getTotalGain();
    hub.pushValue (clipperGainReductionMeterId, minimumOf (clipGain, n));
    const auto* tapeA = tapeGain();
    hub.pushValue (tapeGainReductionMeterId, tapeA != nullptr ? minimumOf (*tapeA, n) : 1.0f);
    hub.pushValue (optoGainReductionMeterId, minimumOf (compMeter.gain, n));

    // The total is a plain product, so it holds for all six orders. The compressor and tape pads
    // are missing from it because each stage removes its own.
    overallGain.copyFrom (clipGain, n);
    clipperGain.copyFrom (outputClipper.getGainBlock(), n);
    for (uint32_t c = 0; c < channels; ++c)
    {
        float* g = overallGain.channels[c];
        if (tapeA != nullptr && c < tapeA->numChannels)
            vQMR_simd->multiplyInPlaceFloat (tapeA->channels[c], g, n);
        if (c < compMeter.gain.numChannels)
            vQMR_simd->multiplyInPlaceFloat (compMeter.gain.channels[c], g, n);
        vQMR_simd->multiplyInPlaceFloat (clipperGain.channels[c], g, n);
    }
    // The detour through doubles is needed because the two gain easings are applied to double
    // buffers.
    overallGainDouble.copyFrom (overallGain, n);
    inputGain.applyGain (overallGainDouble, n);
    outputGain.applyGain (overallGainDouble, n);
    overallGain.copyFrom (overallGainDouble, n);

    for (uint32_t c = 0; c < channels; ++c)
    {
        float* mag = outputMagnitude.channels[c];
        float* g = overallGain.channels[c];
        float* d = driveLevel.channels[c];
        vQMR_simd->absFloat (mag, mag, n);
        for (unsigned i = 0; i < n; ++i)
        {
            // The floor keeps the division finite when a gain reaches 0. An output of 0.5 at a
            // gain of 0.25 gives a drive level of 2.
            g[i] = std::max (g[i], gainFloor);
            d[i] = mag[i] / g[i];
        }
    }
    // Channels without an output are cleared so that the level measurement below does not pick up
    // old samples.
    for (uint32_t c = channels; c < overallGain.numChannels; ++c)
    {
        vQMR_simd->clearFloat (driveLevel.channels[c], n);
        vQMR_simd->clearFloat (outputMagnitude.channels[c], n);
    }

    curveFeed.measureBlockLevel (driveLevel, n, false);
    curveFeed.measureBlockLevel (outputMagnitude, n, true);
    if (curveFeed.count > 0)
        hub.pushBlock (softClipMeterId, 0, curveFeed.points, curveFeed.count);
    const float peaks[2] = { curveFeed.inputPeak, curveFeed.outputPeak };
    hub.pushArray (softClipMeterId, 1, peaks, 2);

    const float mode = slots[vuModeSlot].value;
    // The sidebar meter shows one of three things: 0 the measured drive against output, 1 the
    // total gain, 2 the output signal.
    if (mode == 0.0f)
    {
        // Coming back to this mode starts from a fresh meter, since it was not fed while another
        // mode was shown.
        if (slots[vuModeSlot].changed)
            driveMeter.reset();
        driveMeter.inputA.copyFrom (driveLevel, n);
        driveMeter.inputB.copyFrom (outputMagnitude, n);
        driveMeter.measure (n);
        hub.pushBlock (sidebarMeterId, 0, driveMeter.result, n);
    }
    else if (mode == 1.0f)
        hub.pushBlock (sidebarMeterId, 0, overallGain, n);
    else if (mode == 2.0f)
        hub.pushBlock (sidebarMeterId, 0, out, n);
}
