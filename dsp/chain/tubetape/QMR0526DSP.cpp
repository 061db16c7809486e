/*
 * Once per block, turns changed parameter slots into stage settings, then runs the audio through
 * the stages in the order currently in force. process and process64 both call applyParameters
 * before processBlock, so a block runs with one fixed set of targets. The four eased gains are
 * linked: calibration feeds drive and compensation, and compensation feeds output, which fixes the
 * order in which processBlock advances them. orderSwitch holds the stage order and a fade around
 * the whole path, and the filter and chain histories are cleared on the block where the order
 * changes.
 */
#include "dsp/chain/tubetape/QMR0526DSP.h"

#include "dsp/chain/wow/QMR0381Parameters.h"

#include <algorithm>
#include <cmath>
#include <limits>

using P = QMR0526Parameters;

namespace
{
// Copies the output side over the input side, so a host with one input and two outputs gives the
// child two of each.
QMRAbstractDSP::HostConfig wowConfig (const QMRAbstractDSP::HostConfig& config)
{
    auto c = config;
    c.numInputs = c.numOutputs;
    c.inputLayout = c.outputLayout;
    c.channelTypes.clear();
    return c;
}

// Samples left until the ramp lands, for example 3600 when 1200 of 4800 are done. A ramp that is
// idle or has run its length gives 0, so the subtraction never goes below zero.
double remainingRampSamples (const QMREasingFloat<double>& e)
{
    if (! e.ramping || e.rampPosition >= e.rampLength)
        return 0.0;
    return static_cast<double> (e.rampLength - e.rampPosition);
}

// The rate is stored as change per sample: 120 per second at 48000 Hz becomes 0.0025.
void setUp (QMREasingFloat<double>& e, double range, double ratePerSecond, double fs)
{
    e.range = range;
    e.rate = ratePerSecond / fs;
}
} // namespace

// held is declared before chain and filters, and compensationGain before chain, because members
// are built in declaration order and the later ones take the earlier ones as arguments.
QMR0526DSP::QMR0526DSP (const HostConfig& config, unsigned factor, Held heldParts)
    : QMRAbstractDSP (config, factor, P::ranges.data(), P::numParameters, 1, 14, &P::snapToLegalValue,
                      &P::convertTo0to1),
      floatWork (ioParams.numChannels),
      work (ioParams.numChannels),
      driveGain (ioParams),
      outputGain (ioParams),
      calibrationGain (ioParams),
      compensationGain (std::make_shared<QMREasingFloat<double>> (ioParams)),
      orderSwitch (processBlockSize, processSampleRate),
      held (heldParts),
      chain (processBlockSize, processSampleRate, ioParams.numChannels, resetter,
             QMR0526AnalogTape::seedFromParameters (*this), isOversampled, compensationGain, held.tube),
      filters (processBlockSize, processSampleRate, ioParams.numChannels, resetter, isOversampled, held.tilts)
{
    // The base version is called by name because this class's own setParameter drops held
    // parameters, and would drop these zeros too.
    if (held.tube)
        QMRAbstractDSP::setParameter (P::tboo, 0.0f, true);
    if (held.noise)
        QMRAbstractDSP::setParameter (P::tpn, 0.0f, true);
    chain.tape.noiseHeldOff = held.noise;

    const uint32_t blockSize = std::max (processBlockSize, 1u);
    floatWork.setSize (blockSize);
    work.setSize (blockSize);

    // Nothing here sets the wow's amount multiplier: its wet delay is sized for 1.
    wow = std::make_shared<QMR0381DSP> (wowConfig (hostConfig), factor, 0);
    chain.tape.wow = wow;
    wow->setParameter (QMR0381Parameters::aoo, 0.0f, true);
    wow->setParameter (QMR0381Parameters::shape, 28.0f, true);
    addChild (wow);

    // A sample rate of 0 would make the rates below infinite, so 44100 stands in for it.
    const double fs = processSampleRate > 0.0 ? processSampleRate : 44100.0;
    setUp (driveGain, 12.0, 120.0, fs);
    setUp (outputGain, 12.0, 120.0, fs);
    setUp (calibrationGain, 12.0, 120.0, fs);
    setUp (*compensationGain, 24.0, 96.0, fs);
    for (auto* e : { &driveGain, &outputGain, &calibrationGain, compensationGain.get() })
    {
        // These four take targets in dB and deliver linear gain. The filter section's trims have
        // no such step and get linear targets.
        e->addUnaryOp (QMREasingFloat<double>::dbToGain);
        e->reset();
    }
    // Calibration is multiplied into the drive and divided out of the compensation, so it changes
    // how hard the stages are hit but cancels for a signal they leave alone. With 12 dB of
    // calibration and 6 dB of drive, the input gain is 18 dB and the compensation is -6 - 12 = -18
    // dB.
    driveGain.addBinaryOp (QMREasingFloat<double>::multiply, &calibrationGain);
    compensationGain->addBinaryOp (QMREasingFloat<double>::divide, &calibrationGain);
    outputGain.addBinaryOp (QMREasingFloat<double>::multiply, compensationGain.get());

    // Current and pending differ in the compressor position, so the switcher starts with a real
    // change outstanding.
    orderSwitch.current = OrderTuple {};
    orderSwitch.pending = OrderTuple { tubeFirst, compAfterStages, filterFirst };
    orderSwitch.requested = true;
    orderSwitch.setFadeTime (50.0);
    // processBlock applies the fade twice, at the input and near the output. The square root makes
    // the two passes multiply to the intended gain: a fade of 0.25 is applied as 0.5 and 0.5.
    orderSwitch.fader.gain.addUnaryOp (QMREasingFloat<double>::squareRoot);

    // The stages run in series, so their oversampler delays add up. The opto stage may have no
    // oversampler and then adds nothing. A latency that has already been set is kept.
    const int32_t latency = chain.tape.getOversamplerLatency() + chain.tube.getOversamplerLatency()
        + (chain.opto.oversampler != nullptr ? chain.opto.oversampler->getLatency() : 0);
    if (latency != 0 && ! ownLatencySet)
        setOwnLatency (latency);
}

QMR0526DSP::QMR0526DSP (const HostConfig& config, unsigned factor) : QMR0526DSP (config, factor, Held {})
{
}

QMR0526DSP::~QMR0526DSP() = default;

// The value is truncated first, so 6.9 counts as 6 and gives mode 7. Negative results fall back to
// mode 0 as well.
int QMR0526DSP::tubeModeFor (float v) noexcept
{
    const int m = static_cast<int> (v);
    if (m == 6)
        return 7;
    if (m == 7)
        return 6;
    return m >= 0 && m <= 8 ? m : 0;
}

int QMR0526DSP::tapeModeFor (float v) noexcept
{
    const int m = static_cast<int> (v);
    return m >= 0 && m <= 5 ? m : 0;
}

// The exponents are reciprocal, so the curve runs from 20 log10 (15.848932e-6), about -96 dB, just
// above x = 0 to 20 log10 (15.848932), about +24 dB, at x = 1. The factor 8.685889 is 20 / ln 10,
// which turns the natural logarithm into dB.
float QMR0526DSP::noiseLevelDb (float x) noexcept
{
    // Written as a negated comparison so that NaN also ends here.
    if (! (x > 0.0f))
        return -std::numeric_limits<float>::infinity();
    const float g = std::pow (1e-6f, 0.06309573f);
    return 8.685889f * std::log (15.848932f * std::pow (x * (1.0f - g) + g, 15.848932f));
}

// processBlock clears the same equalisers, emphasis filters and chain when the stage order
// changes, so a stage added to one list probably belongs in the other.
void QMR0526DSP::reset()
{
    filters.tilt.eq->reset();
    filters.emphasis.emphasisTilt.eq->reset();
    filters.emphasis.deEmphasisTilt.eq->reset();
    filters.emphasis.low.reset();
    filters.emphasis.high.reset();
    chain.reset();
    QMRAbstractDSP::reset();
}

void QMR0526DSP::setParameter (unsigned index, float value, bool snap)
{
    if ((held.tilts && (index == P::ftl || index == P::etl)) || (held.tube && index == P::tboo)
        || (held.noise && index == P::tpn) || (held.filters && isFilterSectionParameter (index)))
        return;
    QMRAbstractDSP::setParameter (index, value, snap);
}

void QMR0526DSP::prepareFirstDesigns()
{
    // The parameters must reach the tape before its first design, or the design would be made from
    // the old settings.
    applyParameters();
    chain.tape.prepareFirstDesign();
}

bool QMR0526DSP::isFilterSectionParameter (unsigned index) noexcept
{
    switch (index)
    {
        case P::foo:
        case P::ftl:
        case P::ffh:
        case P::frsh:
        case P::fsh:
        case P::ffl:
        case P::frsl:
        case P::fsl:
        case P::ftrm: return true;
        default: return false;
    }
}

// Only raises flags; nothing is reseeded in this call.
void QMR0526DSP::onReset()
{
    chain.tape.reseedNoise = true;
    chain.tape.reseedRandom = true;
    chain.tube.reseedNoise = true;
}

static_assert (P::numParameters <= 64, "changedMask holds one bit per slot");

// The steps share one snapshot of the change flags in changedMask. updateOpto comes before
// updateDriveCompensation because the latter asks the opto stage for a gain estimate, which should
// rest on the new settings.
void QMR0526DSP::applyParameters()
{
    uint64_t mask = 0;
    if (slotsMayHaveChanged())
        for (size_t i = 0; i < slots.size(); ++i)
            mask |= uint64_t (slots[i].changed ? 1 : 0) << i;
    changedMask = mask;
    const float mix = 0.01f * value (P::mix);
    updateTubeAndTape (mix);
    updateOrder();
    updateOpto (mix);
    updateLevels();
    // These are the slots the compensation depends on, directly or through the opto stage. A new
    // input to that calculation has to be added here too, or the level will not follow it.
    if (anyChanged (
            { P::mix, P::drv, P::tp, P::tpoo, P::tpm, P::tb, P::tboo, P::tbm, P::tto, P::oa, P::ooo, P::om, P::op }))
        updateDriveCompensation();
    updateNoise();
    updateFilters (mix);
    // The emphasis is either fully in or out: a mix of 0.3 rounds up to 1 and only 0 gives 0. The
    // filter section, by contrast, scales with the mix itself.
    updateEmphasis (std::ceil (mix));
    if (changed (P::vumm))
        chain.gainVectorA.enabled = value (P::vumm) == 1.0f;
    updateWow();
}

void QMR0526DSP::updateTubeAndTape (float mix)
{
    auto& tube = chain.tube;
    auto& tape = chain.tape;
    // The switch multiplies the percentage, so tboo at 0 gives amount 0 whatever tb holds, and
    // both slots have to be watched. The tape amount below works the same way.
    if (anyChanged ({ P::tb, P::tboo }))
        tube.setParameter (QMR0526AnalogTube::amountKey, 0.01f * value (P::tboo) * value (P::tb));
    if (changed (P::mix))
        tube.setParameter (QMR0526AnalogTube::mixKey, mix);
    if (changed (P::tbbi))
        tube.setParameter (QMR0526AnalogTube::biasKey, 0.01f * value (P::tbbi));
    if (changed (P::tbm))
        tube.setParameter (QMR0526AnalogTube::modeKey, static_cast<float> (tubeModeFor (value (P::tbm))));
    if (anyChanged ({ P::trpl, P::rwoo }))
        tube.setParameter (QMR0526AnalogTube::rippleLevelKey, value (P::rwoo) == 0.0f ? 0.0f : 0.01f * value (P::trpl));
    if (changed (P::trfr))
        tube.setParameter (QMR0526AnalogTube::rippleFrequencyKey, value (P::trfr) == 1.0f ? 50.0f : 60.0f);
    if (changed (P::trfl))
        tube.setParameter (QMR0526AnalogTube::rippleFilterKey, value (P::trfl) == 0.0f ? 0.0f : 1.0f);
    if (anyChanged ({ P::tp, P::tpoo }))
        tape.setParameter (QMR0526AnalogTape::amountKey, 0.01f * value (P::tpoo) * value (P::tp));
    if (changed (P::mix))
        tape.setParameter (QMR0526AnalogTape::mixKey, mix);
    if (changed (P::tpbi))
        tape.setParameter (QMR0526AnalogTape::biasKey, 0.01f * value (P::tpbi));
    if (changed (P::tpm))
        tape.setParameter (QMR0526AnalogTape::modeKey, static_cast<float> (tapeModeFor (value (P::tpm))));
}

void QMR0526DSP::updateOrder()
{
    if (anyChanged ({ P::tto, P::op, P::flp }))
    {
        // op and flp are cast straight to the CompPosition and FilterPosition numbers, so their
        // parameter values must keep matching those enums.
        orderSwitch.requestState (OrderTuple { value (P::tto) != 0.0f ? 1 : 0, static_cast<int> (value (P::op)),
                                               static_cast<int> (value (P::flp)) });
        if (! orderSwitch.switching && orderSwitch.fader.isFadedOut())
            orderSwitch.requested = true;
    }
}

void QMR0526DSP::updateOpto (float mix)
{
    auto& opto = chain.opto;
    if (anyChanged ({ P::ooo, P::oa }))
        opto.setCompAmount (0.01 * value (P::ooo) * value (P::oa));
    // With the compressor in position 3 (compBeforeKeepGain) the mix is fixed at 1, which is why a
    // change of op has to be handled here as well.
    if (anyChanged ({ P::mix, P::op }))
        opto.setMix (value (P::op) == 3.0f ? 1.0 : static_cast<double> (mix));
    if (changed (P::om))
        opto.setMode (value (P::om) == 0.0f);
}

void QMR0526DSP::updateNoise()
{
    if (changed (P::tbn))
        chain.tube.setParameter (QMR0526AnalogTube::noiseKey, noiseLevelDb (0.01f * value (P::tbn)));
    if (changed (P::tpn))
        chain.tape.setParameter (QMR0526AnalogTape::noiseKey, noiseLevelDb (0.01f * value (P::tpn)));
}

// Calibration and output gain.
void QMR0526DSP::updateLevels()
{
    // The slot value is offset by 12 dB, so -12 is unity calibration.
    if (changed (P::cal))
        calibrationGain.setTarget (value (P::cal) + 12.0);
    if (changed (P::og))
        outputGain.setTarget (value (P::og));
}

// Tilt, drives, slopes and trim are multiplied by both the switch and the mix, so either at 0
// brings them to neutral; the cutoffs are passed on unscaled. The trim is scaled in dB before
// conversion: 6 dB at half mix is 3 dB, a gain of about 1.41.
void QMR0526DSP::updateFilters (float mix)
{
    const float fon = value (P::foo);
    if (anyChanged ({ P::foo, P::ftl, P::mix }))
        filters.setTilt (value (P::ftl) * fon * mix);
    if (changed (P::ffh))
        filters.lowPass.setCutoff (value (P::ffh));
    if (anyChanged ({ P::foo, P::frsh, P::mix }))
        filters.lowPass.setDrive (mix * value (P::frsh) * fon);
    if (anyChanged ({ P::foo, P::fsh, P::mix }))
        filters.lowPass.setSlope (0.01 * value (P::fsh) * mix * fon);
    if (changed (P::ffl))
        filters.highPass.setCutoff (value (P::ffl));
    if (anyChanged ({ P::foo, P::frsl, P::mix }))
        filters.highPass.setDrive (mix * value (P::frsl) * fon);
    if (anyChanged ({ P::foo, P::fsl, P::mix }))
        filters.highPass.setSlope (0.01 * value (P::fsl) * mix * fon);
    if (anyChanged ({ P::foo, P::ftrm, P::mix }))
        filters.trim.setTarget (std::pow (10.0, mix * value (P::ftrm) * fon / 20.0));
}

void QMR0526DSP::updateEmphasis (float wet)
{
    auto& em = filters.emphasis;
    const float eon = value (P::eoo);
    if (anyChanged ({ P::eoo, P::etl, P::mix }))
        em.setParameter (QMR0526EmphasisEQ::tiltKey, wet * value (P::etl) * eon);
    if (changed (P::efh))
        em.setParameter (QMR0526EmphasisEQ::highFrequencyKey, value (P::efh));
    if (anyChanged ({ P::eoo, P::ersh, P::mix }))
        em.setParameter (QMR0526EmphasisEQ::highGainKey, wet * value (P::ersh) * eon);
    if (anyChanged ({ P::eoo, P::esh, P::mix }))
        em.setParameter (QMR0526EmphasisEQ::highAmountKey, 0.01 * value (P::esh) * wet * eon);
    if (changed (P::efl))
        em.setParameter (QMR0526EmphasisEQ::lowFrequencyKey, value (P::efl));
    if (anyChanged ({ P::eoo, P::ersl, P::mix }))
        em.setParameter (QMR0526EmphasisEQ::lowGainKey, wet * value (P::ersl) * eon);
    if (anyChanged ({ P::eoo, P::esl, P::mix }))
        em.setParameter (QMR0526EmphasisEQ::lowAmountKey, 0.01 * value (P::esl) * wet * eon);
    // processBlock multiplies by this gain before the stages and divides by it after them, so it
    // changes the level inside but not the level of a signal the stages leave alone.
    if (anyChanged ({ P::eoo, P::etrm, P::mix }))
        filters.emphasisTrim.setTarget (std::pow (10.0, wet * value (P::etrm) * eon / 20.0));
}

// The tape's wow settings and the wow-and-flutter processor.
void QMR0526DSP::updateWow()
{
    auto& tape = chain.tape;
    // rwoo at 0 forces the wow amount to 0 here, and also the ripple level in updateTubeAndTape.
    if (anyChanged ({ P::twa, P::rwoo }))
        tape.setParameter (QMR0526AnalogTape::wowAmountKey, value (P::rwoo) == 0.0f ? 0.0f : 0.01f * value (P::twa));
    if (changed (P::twsa))
        tape.setParameter (QMR0526AnalogTape::speedKey, value (P::twsa));
    if (anyChanged ({ P::twsam, P::rwoo }))
        tape.setParameter (QMR0526AnalogTape::speedModeKey, value (P::rwoo) == 0.0f ? 1.0f : value (P::twsam));
    if (anyChanged ({ P::twwd, P::twwde }))
        wow->setParameter (QMR0381Parameters::wet, value (P::twwde) == 0.0f ? 100.0f : value (P::twwd), true);
    if (anyChanged ({ P::twsp, P::twspe }))
        wow->setParameter (QMR0381Parameters::stereoPhase, value (P::twspe) == 0.0f ? 0.0f : value (P::twsp), true);
    if (anyChanged ({ P::twrnd, P::twrnde, P::tpm }))
    {
        const float r = value (P::twrnde) == 0.0f ? 0.0f : 0.01f * value (P::twrnd);
        if (r > 0.0f)
        {
            // The random speed is relative to the wow processor's own free speed w, read as it
            // stands now. At r = 0.5 the amount is 100, the speed w + 0.25 * 4w = 2w and the
            // smoothing 168.75; at r = 1 they are 200, 5w and 75.
            const float w = wow->slots[QMR0381Parameters::freeSpeed].value;
            wow->setParameter (QMR0381Parameters::randomMode, 5.0f, true);
            wow->setParameter (QMR0381Parameters::randomAmount, 200.0f * r, true);
            wow->setParameter (QMR0381Parameters::randomSpeed, w + r * r * (5.0f * w - w), true);
            wow->setParameter (QMR0381Parameters::randomSmoothing, 200.0f - 125.0f * r * r, true);
        }
        else
            wow->setParameter (QMR0381Parameters::randomMode, 0.0f, true);
    }
}

// Estimates in dB how much of the drive survives the stages and aims the compensation at its
// negative. f is the drive, 24 dB at a drv of 100, and c and d are the fractions of it left by
// tube and tape. A stage with amount 0 has a fraction of 1, since any base to the power 0 is 1.
void QMR0526DSP::updateDriveCompensation()
{
    const double mix = 0.01 * value (P::mix);
    const double f = 0.24 * value (P::drv);
    const double ta = 0.01 * value (P::tboo) * value (P::tb);
    const double pa = 0.01 * value (P::tpoo) * value (P::tp);

    double tubeBase = 1.0, tapeBase = 1.0;
    if (f > 0.0)
    {
        double a = 1.0, b = 1.0;
        QMR0526TubeVoicing::compensationPair (tubeModeFor (value (P::tbm)), a, b);
        // Up to an amount of 1 the base is a; from there it moves linearly, reaching the midpoint
        // at 1.5 and b at 2.
        tubeBase = a + (b - a) * (std::max (ta, 1.0) - 1.0);
        const auto& pair = QMR0526AnalogTape::getVoicing (tapeModeFor (value (P::tpm))).driveCompensation;
        const double r0 = pair[0], r1 = pair[1];
        tapeBase = r0 + (r1 - r0) * (std::max (pa, 1.0) - 1.0);
    }
    const double c = std::pow (static_cast<float> (tubeBase), static_cast<float> (ta));
    const double d = std::pow (static_cast<float> (tapeBase), static_cast<float> (pa));

    double F = f;
    // At mix 0 the drive passes unreduced, so F stays f. In between, dry and wet levels are
    // averaged as linear gains: with f = 12, c = 1, d = 0.5 and half mix, F is 6 + 3.5 = 9.5 dB,
    // the mean of a 6 dB and a 12 dB gain.
    if (mix != 0.0)
    {
        F = f * c * d;
        if (mix != 1.0)
            F += 20.0 * std::log10 (mix + (1.0 - mix) * std::pow (10.0, f * (1.0 - d) / 20.0))
                + 20.0 * std::log10 (mix + (1.0 - mix) * std::pow (10.0, f * (1.0 - c) / 20.0));
    }

    auto& opto = chain.opto;
    auto G = [&opto] (double x) { return opto.driveGainEstimate (x, 24.0); };
    double e = f;
    // e is the drive level in dB that arrives at the compressor, so it includes the fractions of
    // the stages ahead of it. The estimate G is weighted by what the stages behind it take away,
    // and drops out when they take nothing or when the compressor comes last.
    switch (static_cast<int> (value (P::op)))
    {
        case compBeforeStages:
        case compBeforeKeepGain:
            e = f;
            F += (1.0 - c * d) * G (f);
            break;
        case compBetweenStages:
            if (value (P::tto) == 0.0f)
            {
                e = c * f;
                F += (1.0 - d) * G (e);
            }
            else
            {
                e = d * f;
                F += (1.0 - c) * G (e);
            }
            break;
        case compAfterStages: e = f * c * d; break;
        default: e = f; break;
    }
    F = -F;

    const double fs = processSampleRate > 0.0 ? processSampleRate : 44100.0;
    auto& comp = *compensationGain;
    // When the drive itself moves, the compensation must land on the same sample or the level
    // would bulge on the way. The drive target is therefore set first and its remaining ramp sets
    // the rate: 6 dB over 4800 samples is 0.00125 dB per sample. With no ramp left the rate is
    // infinite, which also avoids dividing by zero.
    if (changed (P::drv))
    {
        driveGain.setTarget (f);
        const double left = remainingRampSamples (driveGain);
        comp.range = std::abs (F - comp.current);
        comp.rate = left > 0.0 ? comp.range / left : std::numeric_limits<double>::infinity();
        comp.setTarget (F);
        opto.setDriveTracking (e, 24.0, left / fs * 1000.0);
    }
    else
    {
        comp.range = 24.0;
        // For other changes the gain rises slowly, 24 dB in 0.25 s, and falls quickly, 24 dB in
        // 0.05 s.
        comp.rate = F > comp.current ? 24.0 / (0.25 * fs) : 24.0 / (0.05 * fs);
        comp.setTarget (F);
        opto.setDriveTracking (e, 24.0, 150.0);
    }
}

void QMR0526DSP::processBlock (QMRAudioBuffer<double>& x, unsigned n)
{
    // Calibration must advance before compensation, which divides by it, and both before the drive
    // and output gains that use them.
    calibrationGain.processBlock (n);
    compensationGain->processBlock (n);
    orderSwitch.advance (n);
    auto& fade = orderSwitch.fader.gain;

    // Filter memory left from the old order would otherwise ring on into the new one.
    if (orderSwitch.switchedThisBlock)
    {
        filters.tilt.eq->reset();
        filters.emphasis.emphasisTilt.eq->reset();
        filters.emphasis.deEmphasisTilt.eq->reset();
        filters.emphasis.low.reset();
        filters.emphasis.high.reset();
        chain.reset();
    }
    fade.applyGain (x, n);

    // Taken after the advance and used throughout, so the block cannot mix two orders.
    const OrderTuple t = orderSwitch.current;
    auto& opto = chain.opto;
    if (t.filterPosition == filterFirst && ! held.filters)
        filters.process (x, n);
    filters.emphasis.processEmphasis (x, n);
    filters.emphasisTrim.processAndApplyGain (x, n);
    driveGain.processAndApplyGain (x, n);
    if (chain.gainVectorA.enabled)
        chain.gainVectorA.reset();
    // Cleared before the opto stage is handed the vectors, at whichever position it runs.
    chain.gainVectorB.reset();

    if (t.compPosition == compBeforeStages || t.compPosition == compBeforeKeepGain)
        opto.process (x, &chain.gainVectorA, &chain.gainVectorB, n, t.compPosition == compBeforeKeepGain);
    if (t.order == tubeFirst)
        chain.processTube (x, n);
    else
        chain.processTape (x, n);
    if (t.filterPosition == filterBetweenStages && ! held.filters)
        filters.process (x, n);
    if (t.compPosition == compBetweenStages)
        opto.process (x, &chain.gainVectorA, &chain.gainVectorB, n, false);
    if (t.order == tubeFirst)
        chain.processTape (x, n);
    else
        chain.processTube (x, n);
    if (t.filterPosition == filterAfterStages && ! held.filters)
        filters.process (x, n);
    // Undoes the emphasis and its trim before a compressor in last position, which therefore works
    // on the restored spectrum. This call also clears the emphasis change flags, so it has to run
    // every block.
    filters.emphasis.processDeEmphasis (x, n);
    filters.emphasisTrim.applyDivide (x, n);
    if (t.compPosition == compAfterStages)
        opto.process (x, &chain.gainVectorA, &chain.gainVectorB, n, false);
    opto.applyGain (x, n, t.compPosition == compBeforeKeepGain);
    fade.applyGain (x, n);
    outputGain.processAndApplyGain (x, n);
}

void QMR0526DSP::process (const QMRAudioBuffer<float>& in, QMRAudioBuffer<float>& out, const QMRAudioBuffer<float>*,
                          unsigned n, bool)
{
    // The work buffers were sized to this limit in the constructor, so n must not exceed it.
    n = std::min (n, std::max (processBlockSize, 1u));
    applyParameters();
    work.copyFrom (in, n);
    processBlock (work, n);
    out.copyFrom (work, n);
}

void QMR0526DSP::process64 (const QMRAudioBuffer<double>& in, QMRAudioBuffer<double>& out,
                            const QMRAudioBuffer<double>*, unsigned n, bool)
{
    n = std::min (n, std::max (processBlockSize, 1u));
    applyParameters();
    // The double path works directly in the output buffer; when the host passes the same buffer
    // for both, the input is already in place.
    if (&in != &out)
        out.copyFrom (in, n);
    processBlock (out, n);
}
