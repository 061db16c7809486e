/*
 * Computes a gain for each channel and sample and multiplies it into a delayed copy of the input,
 * so drive, saturation, clipping and output level reach the audio as one factor held in totalGain.
 * process and process64 limit the block length, run processBlock and then pass the result to the
 * sidechain's mixListen. processBlock turns changed parameters into targets first and advances the
 * easings next, because the later steps read the easings' current values. processOutput is a
 * separate last stage that reads outputGain as the latest processBlock left it, so it belongs
 * after processing of the same block. The gain smoother, the filters, the delay ring and the
 * easings carry their state from block to block.
 */
#include "dsp/chain/softclip/QMR0654DSP.h"
#include "dsp/vector/vQMR_constants.h"

#include "dsp/blocks/filters/QMRFilterDesign.h"
#include "dsp/vector/vQMR_simd.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
using P = QMR0654Parameters;
using Easing = QMREasingFloat<double>;

constexpr double pi = 3.141592653589793;
// About -120 dB. Keeps the smoother's remembered gain above zero, since smoothGain divides by it.
constexpr double gainFloor = 1.0000000000000012e-6;
// 0.01 dB below full scale: 10^(-0.01 / 20) = 0.99885.
constexpr double safetyCeiling = 0.9988493699365049;

uint32_t positive (int32_t v)
{
    // A plain cast would wrap: -1 would become 4294967295 and be used as a channel count or buffer
    // size.
    return static_cast<uint32_t> (std::max (v, 0));
}

double rateOf (const QMRAbstractDSP& dsp)
{
    // The fallback keeps the divisions by the rate in setRange and the filter designs finite when
    // no rate has been set.
    return dsp.processSampleRate > 0.0 ? dsp.processSampleRate : 44100.0;
}

void setRange (Easing& e, double range, double perSecond, double fs)
{
    // The rate is stored per sample: 480 per second at 48000 Hz gives 0.01. It must be worked out
    // from the processing rate, or ramps would change length with oversampling.
    e.range = range;
    e.rate = perSecond / fs;
}

// data = max(data, 0)^x, with x = 0 giving 1 and x = 1 a plain floor.
void floorAndRaise (double* data, const Easing& x, unsigned n)
{
    // The floor comes before the power because a negative base with a fractional exponent gives
    // NaN, and the filters that run over the gain can undershoot zero. While the exponent ramps,
    // each sample has its own exponent from x.block; once it has settled, the two common exponents
    // avoid the cost of pow.
    if (x.isRamping())
    {
        for (unsigned i = 0; i < n; ++i)
            data[i] = std::pow (std::max (data[i], 0.0), x.block[i]);
        return;
    }
    const double e = x.output;
    if (e == 0.0)
        vQMR_simd->fillDouble (data, 1.0, n);
    else if (e == 1.0)
        for (unsigned i = 0; i < n; ++i)
            data[i] = std::max (data[i], 0.0);
    else
        for (unsigned i = 0; i < n; ++i)
            data[i] = std::pow (std::max (data[i], 0.0), e);
}

void multiplyBy (const Easing& e, double* data, unsigned n)
{
    // The easing's processBlock must have run for this block, as its ramp or settled value is read
    // here. A settled gain of exactly 1 leaves the data untouched.
    if (e.isRamping())
        vQMR_simd->multiplyInPlaceDouble (e.block.data(), data, n);
    else if (e.output != 1.0)
        vQMR_simd->multiplyScalarDouble (data, e.output, data, n);
}

QMRFilterSpec filterSpec (int type, double freq, double gainDb, double q, double order = 2.0)
{
    QMRFilterSpec s;
    s.type = type;
    s.freq = freq;
    s.gainDb = gainDb;
    s.Q = q;
    s.order = order;
    return s;
}
} // namespace

const QMR0654DSP::ModeRecord& QMR0654DSP::modeRecord (int m)
{
    // Built once, on the first call. The constructor asks for mode 0, so the table and its vectors
    // already exist when applyParameters looks up a mode during processing. The returned
    // references stay valid until the program ends.
    static const std::array<ModeRecord, 4> records = [] {
        const auto& x = XFadeData::modes();
        std::array<ModeRecord, 4> r;
        // The fields are the gain tilt in dB, the detector filters, the gain filters and the
        // transformer settings. An empty list means that the stage has no filters in that mode,
        // and a tilt of 0, as in mode 2, keeps the gain tilt flat at any drive.
        r[0] = { -13.0,
                 { filterSpec (peaking, 2000.0, -7.5, 0.5),
                   filterSpec (peaking, 90.0, -9.0, vQMR_constants::rootHalf) },
                 {},
                 x[0] };
        r[1] = { -16.0, { filterSpec (highShelf, 46.0, -3.0, 1.2), filterSpec (peaking, 550.0, -3.5, 0.4) }, {}, x[1] };
        r[2] = { 0.0,
                 { filterSpec (butterworthHighPass, 80.0, 0.0, vQMR_constants::rootHalf, 1.0) },
                 { filterSpec (butterworthLowPass, 375.0, 0.0, vQMR_constants::rootHalf, 1.0),
                   filterSpec (butterworthLowPass, 5500.0, 0.0, vQMR_constants::rootHalf, 1.0) },
                 x[2] };
        r[3] = { -16.0,
                 { filterSpec (highShelf, 100.0, -29.0, 0.7), filterSpec (peaking, 5000.0, -12.0, 0.18),
                   filterSpec (gain, 1000.0, 9.0, vQMR_constants::rootHalf) },
                 { filterSpec (peaking, 6000.0, -9.0, vQMR_constants::rootHalf) },
                 x[3] };
        return r;
    }();
    return records[(m >= 1 && m <= 3) ? m : 0];
}

// Members are built in the order the class declares them, whatever the order here, and several
// depend on earlier ones: outParams needs numOut, sidechain needs held, transformer needs the two
// scratch arrays, and totalLatency needs clipper. Moving a declaration in the class can therefore
// pass an unbuilt member to another one.
QMR0654DSP::QMR0654DSP (const HostConfig& config, unsigned factor, Held heldParts)
    : QMRAbstractDSP (
        config, factor, P::ranges.data(), P::numParameters, 1, 4,
        [] (unsigned i, float v) { return P::snapToLegalValue (i, v); },
        [] (unsigned i, float v) { return P::convertTo0to1 (i, v); }),
      numOut (positive (config.numOutputs)),
      outParams (numOut, processBlockSize, rateOf (*this), resetter),
      inputCopy (ioParams.numChannels),
      sidechainCopy (ioParams.numChannels),
      scratchA (std::max (processBlockSize, 1u)),
      scratchB (std::max (processBlockSize, 1u)),
      totalGain (ioParams.numChannels),
      detector (ioParams.numChannels),
      preGained (ioParams.numChannels),
      detectorShelf (outParams, 2, true),
      modeFilters1 (outParams, 3, true),
      modeFilters2 (outParams, 3, true),
      gainTilt (std::max (processBlockSize, 1u), numOut, rateOf (*this), 1024, 1.0),
      held (heldParts),
      sidechain (ioParams, isOversampled, held.emphasis),
      smootherState (ioParams.numChannels, 1.0),
      drive (ioParams),
      mixWeight (ioParams),
      saturationExponent (ioParams),
      inputGain (ioParams),
      outputGain (ioParams),
      wetExponent (ioParams),
      compensationExponent (ioParams),
      transformer (ioParams, isOversampled, scratchA, scratchB),
      clipper (ioParams, factor),
      safetyClipped (ioParams.numChannels),
      safetyDry (ioParams.numChannels),
      safetyWeight (ioParams),
      totalLatency (clipper.getTotalLatency()),
      shelfDesign (4),
      shelfSections (2),
      midSide (2)
{
    const uint32_t bs = std::max (processBlockSize, 1u);
    const double fs = rateOf (*this);
    if (ioParams.numChannels > 0)
        for (auto* b : { &inputCopy, &sidechainCopy, &totalGain, &detector, &preGained })
            b->setSize (bs);
    midSide.setSize (bs);
    // The buffers of the safety clipper follow the host's block size, while the others follow the
    // processing block size, which may differ when oversampling.
    const uint32_t hostBlock = std::max (positive (config.blockSize), 1u);
    if (ioParams.numChannels > 0)
    {
        safetyClipped.setSize (hostBlock);
        safetyDry.setSize (hostBlock);
    }

    modeFilters1.setSmoothingTime (500.0);
    modeFilters2.setSmoothingTime (500.0);
    gainTilt.eq->setSmoothingTime (500.0);

    setRange (drive, 120.0, 480.0, fs);
    drive.addUnaryOp (Easing::dbToGain);
    setRange (inputGain, 12.0, 80.0, fs);
    inputGain.addUnaryOp (Easing::dbToGain);
    setRange (outputGain, 12.0, 80.0, fs);
    outputGain.addUnaryOp (Easing::dbToGain);
    // Ties the output gain to the mix: it is raised to the mix weight, so a mix of 0 gives a gain
    // of 1 and a full mix the whole gain. mixWeight must therefore be advanced before outputGain
    // in each block, as processBlock does.
    outputGain.addBinaryOp (Easing::power, &mixWeight);

    transformer.stateFader.setState (modeRecord (0).transformer);
    // The delay equals the clipper's latency, so the audio lines up with the gain the clipper
    // returns. The same figure is registered as this processor's own latency.
    audioDelay.allocate (ioParams.numChannels, bs, totalLatency);
    delayedAudio = QMRAudioBuffer<double> (ioParams.numChannels);
    setOwnLatency (static_cast<int32_t> (totalLatency));
    sidechain.setListenLatency (positive (getMaxLatencySamples()));

    // A group's position is taken as its channel index. Role 0 puts a channel in the centre list
    // and role 1 in the LFE list; a group holding both counts as centre. The trims below are made
    // just for layouts that have such channels, so a null trim means there is nothing to adjust.
    const auto groups = getChannelRoleGroups (hostConfig.channelTypes);
    for (size_t c = 0; c < groups.size() && c < numOut; ++c)
    {
        const auto& roles = groups[c].roles;
        if (std::find (roles.begin(), roles.end(), 0) != roles.end())
            centreChannels.push_back (static_cast<int> (c));
        else if (std::find (roles.begin(), roles.end(), 1) != roles.end())
            lfeChannels.push_back (static_cast<int> (c));
    }
    const auto makeTrim = [&] {
        auto t = std::make_unique<Easing> (ioParams);
        setRange (*t, 24.0, 160.0, fs);
        t->addUnaryOp (Easing::dbToGain);
        return t;
    };
    if (! centreChannels.empty())
    {
        centreTrim = makeTrim();
        clipper.setLinkGroupA (centreChannels);
    }
    if (! lfeChannels.empty())
    {
        lfeTrim = makeTrim();
        clipper.setLinkGroupB (lfeChannels);
    }
    if (numOut == 2)
        sideTrim = makeTrim();
}

QMR0654DSP::QMR0654DSP (const HostConfig& config, unsigned factor) : QMR0654DSP (config, factor, Held {})
{
}

QMR0654DSP::~QMR0654DSP() = default;

void QMR0654DSP::setParameter (unsigned index, float value, bool snap)
{
    // The first test covers a run of neighbouring indices, so a parameter added between emfoo and
    // emsh would be ignored here as well. emtr lies outside that run and needs its own test.
    if (held.emphasis && ((index >= P::emfoo && index <= P::emsh) || index == P::emtr))
        return;
    QMRAbstractDSP::setParameter (index, value, snap);
}

void QMR0654DSP::reset()
{
    // Unity is the smoother's neutral starting gain; without this, the first block after a reset
    // would glide from the gain of the old signal.
    std::fill (smootherState.begin(), smootherState.end(), 1.0);
    QMRAbstractDSP::reset();
}

void QMR0654DSP::applyParameters()
{
    // 1. Link mode.
    if (changed (P::scll))
    {
        const float v = value (P::scll);
        using Link = QMR0654EvenkeelClipper::LinkMode;
        clipper.linkMode = v == 0.0f ? Link::independent : (v == 2.0f ? Link::maximum : Link::ratio);
    }
    // 2. Detector shelf.
    if (changed (P::scss))
    {
        const float v = value (P::scss);
        // The shelf depth falls from 18 dB at 0 to none at 100, and the clamp keeps it at none
        // above that. The upper half of the same parameter controls the gain smoothing in step 9.
        const float b = std::clamp (18.0f - v * 18.0f / 100.0f, 0.0f, 18.0f);
        const unsigned count = designFilter (shelfDesign, rateOf (*this), 80.0, -static_cast<double> (b), 0.5, 2.0,
                                             lowShelf, false);
        // Raises each of the two identical sections by a third of the shelf depth, making up some
        // of the level the cut removes. At v = 0, b is 18 and the factor is 10^0.3 = 1.995, about
        // 6 dB per section and 12 dB for both. Scaling just the numerator changes the level but
        // not the shape.
        const double lift = std::pow (10.0, static_cast<double> (b) / 60.0);
        QMRBiquadCoefficients s = count > 0 ? shelfDesign[0] : QMRBiquadCoefficients {};
        s.num0 *= lift;
        s.num1 *= lift;
        s.num2 *= lift;
        shelfSections[0] = shelfSections[1] = s;
        for (unsigned c = 0; c < detectorShelf.getNumChannels(); ++c)
        {
            detectorShelf[c].clearSections();
            detectorShelf[c].appendSections (shelfSections, 2);
        }
    }
    // 3. Clipper release.
    if (changed (P::scls))
        clipper.setReleaseCurve (value (P::scls) / 200.0);
    // 4. Mode.
    if (changed (P::scmo))
    {
        const float v = value (P::scmo);
        mode = v == 1.0f ? 1 : v == 2.0f ? 2 : v == 3.0f ? 3 : 0;
        const auto& record = modeRecord (mode);
        // Both cascades are emptied first because a mode with an empty list skips setFilters and
        // would otherwise keep the filters of the previous mode.
        modeFilters1.clearSections();
        modeFilters2.clearSections();
        if (! record.detectorFilters.empty())
            modeFilters1.setFilters (record.detectorFilters);
        if (! record.gainFilters.empty())
            modeFilters2.setFilters (record.gainFilters);
        transformer.stateFader.requestState (record.transformer);
    }
    // 5. Mix, saturation, clipper state.
    if (changed (P::eml) || changed (P::scmx) || changed (P::sclbw) || changed (P::scd) || changed (P::scmo)
        || changed (P::scsoo) || changed (P::scloo))
    {
        // The wet exponent is applied to the finished gain. With eml on it goes to 0, which turns
        // that gain into 1 and leaves the plain delayed audio for the listen mix.
        wetExponent.setTarget (value (P::eml) == 0.0f ? 1.0 : 0.0);
        // A raised cosine turns the 0 to 100 mix into a weight with flat ends: 0 gives 0, 25 gives
        // 0.146, 50 gives 0.5 and 100 gives 1.
        const double d = 0.5 + 0.5 * std::cos (pi * (value (P::scmx) / 100.0) + pi);
        mixWeight.setTarget (d);
        // An exponent of 0 makes the saturation gain 1, so zero drive or a cleared scsoo bypasses
        // the saturation while the clipper still runs. Otherwise the mix weight scales the gain in
        // dB: at 0.5, a gain of 0.25 becomes 0.5.
        saturationExponent.setTarget (value (P::scd) != 0.0f && value (P::scsoo) != 0.0f ? d : 0.0);
        clipper.amount = d;
        clipper.brickwall = value (P::sclbw) == 1.0f;
        clipper.updateState();
        clipper.enabled = value (P::scloo) == 1.0f;
        clipper.updateState();
    }
    // 6.-7. Input and output gain.
    if (changed (P::sci))
    {
        inputGain.setTarget (value (P::sci));
        // The clipper is told the input gain too, as the audio multiplied at the end comes from
        // the delay and not from preGained.
        clipper.setMakeUp2Db (value (P::sci));
    }
    if (changed (P::sco))
        outputGain.setTarget (value (P::sco));
    // 8. Drive, gain tilt and compensation.
    if (changed (P::scmo) || changed (P::scd) || changed (P::scgc))
    {
        const double v = value (P::scd);
        // Two straight pieces meet at v = 100, where s is 55, and z maps s from 0..200 to -1..1.
        // The drive then runs at 80 dB per unit of z below zero and 40 above: v = 0 gives -80 dB,
        // v = 100 gives z = -0.45 and -36 dB, v = 200 gives 40 dB. It crosses 0 dB near v = 131.
        const double s = v <= 100.0 ? 55.0 * v / 100.0 : 145.0 * (v - 100.0) / 100.0 + 55.0;
        const double z = 2.0 * s / 200.0 - 1.0;
        // The tilt stays flat until the drive passes 0 dB, then grows with the square root of z to
        // half the mode's figure: -8 dB in mode 1 at v = 200. As it depends on the mode, step 4
        // must have updated mode already.
        gainTilt.setTilt (std::sqrt (std::max (z, 0.0)) * modeRecord (mode).tilt * 0.5, 400.0, 4000.0);
        drive.setTarget (z < 0.0 ? 80.0 * (z + 1.0) - 80.0 : 40.0 * z);
        const bool compensate = value (P::scgc) == 0.0f;
        clipper.setDrive (v / 200.0, compensate);
        compensationExponent.setTarget (compensate ? 0.22499999999999998 : 0.0);
    }
    // 9. Gain smoothing.
    if (changed (P::scss))
    {
        // Zero up to 100, then rising to 1 at 200, rounded to thousandths. The frequency falls
        // evenly in octaves from 20000 Hz to 20 Hz: v = 150 gives m = 0.5 and about 632 Hz. At m =
        // 0 smoothGain leaves the gain as it is.
        const double m = std::clamp (std::round ((value (P::scss) / 100.0 - 1.0) * 1000.0) / 1000.0, 0.0, 1.0);
        smoothingAmount = m;
        smoothingFrequency = std::pow (2.0, (std::log2 (20.0) - std::log2 (20000.0)) * m + std::log2 (20000.0));
    }
    // 10. Channel trims and link weights.
    if (sideTrim != nullptr && changed (P::sclsg))
        sideTrim->setTarget (value (P::sclsg));
    if (centreTrim != nullptr)
    {
        if (changed (P::ctrlt))
            centreTrim->setTarget (value (P::ctrlt));
        if (changed (P::ctrla))
            clipper.groupAWeight = value (P::ctrla) / 100.0;
    }
    if (lfeTrim != nullptr)
    {
        if (changed (P::lfelt))
            lfeTrim->setTarget (value (P::lfelt));
        if (changed (P::lfela))
            clipper.groupBWeight = value (P::lfela) / 100.0;
    }
    // 11.-13. Detector emphasis.
    const double on = value (P::emfoo);
    // The factor on is 0 or the switch's value, so switching off sends tilt, filter drive and
    // slope to zero while the cutoffs keep their settings. That is why each test below also checks
    // emfoo.
    if (changed (P::emtl) || changed (P::emfoo))
        sidechain.setTiltGain (on * value (P::emtl));
    if (changed (P::emtr) || changed (P::emfoo))
    {
        const float t = value (P::emtr);
        // Off means unity gain, and -96 is treated as silence, not as a very small gain. Other
        // values convert from dB: -6 gives 0.501.
        sidechain.trim.setTarget (on == 0.0 ? 1.0 : (t == -96.0f ? 0.0 : std::pow (10.0, t / 20.0)));
    }
    if (changed (P::emfl) || changed (P::emrl) || changed (P::emsl) || changed (P::emfoo))
    {
        sidechain.highPass.setDrive (on * value (P::emrl));
        sidechain.highPass.setCutoff (value (P::emfl));
        sidechain.highPass.setSlope (value (P::emsl) * 0.01 * on);
    }
    if (changed (P::emfh) || changed (P::emrh) || changed (P::emsh) || changed (P::emfoo))
    {
        sidechain.lowPass.setDrive (on * value (P::emrh));
        sidechain.lowPass.setCutoff (value (P::emfh));
        sidechain.lowPass.setSlope (value (P::emsh) * 0.01 * on);
    }
}

void QMR0654DSP::applyChannelTrims (unsigned n)
{
    auto& sc = sidechain.detectorBlock;
    if (sideTrim != nullptr && sc.numChannels >= 2)
    {
        sideTrim->processBlock (n);
        if (sideTrim->isRamping() || sideTrim->output != 0.0)
        {
            double* mid = midSide.channels[0];
            double* side = midSide.channels[1];
            // The trim acts on the side signal alone: the pair is split into mid and side, the
            // side is scaled, and the two are joined again. This changes the detector and not the
            // audio, so it alters how strongly stereo differences drive the gain.
            vQMR_simd->midSideDouble (sc.channels[0], sc.channels[1], mid, side, n, true);
            multiplyBy (*sideTrim, side, n);
            vQMR_simd->midSideDouble (mid, side, sc.channels[0], sc.channels[1], n, false);
        }
    }
    const auto trimChannels = [&] (Easing* trim, const std::vector<int>& list) {
        if (trim == nullptr)
            return;
        trim->processBlock (n);
        if (! trim->isRamping() && trim->output == 0.0)
            return;
        for (const int c : list)
            if (static_cast<uint32_t> (c) < sc.numChannels)
                multiplyBy (*trim, sc.channels[c], n);
    };
    trimChannels (centreTrim.get(), centreChannels);
    trimChannels (lfeTrim.get(), lfeChannels);
}

void QMR0654DSP::smoothGain (unsigned n)
{
    const double fs = rateOf (*this);
    const uint32_t channels = std::min<uint32_t> (numOut, totalGain.numChannels);
    for (uint32_t c = 0; c < channels; ++c)
    {
        double* j = totalGain.channels[c];
        double g = smootherState[c];
        if (smoothingAmount == 0.0)
        {
            // With smoothing off, the state still follows the last gain, so turning it on later
            // starts from the present level. Reading j[n - 1] needs at least one sample, which
            // processBlock ensures by returning early on an empty block.
            smootherState[c] = std::max (j[n - 1], gainFloor);
            continue;
        }
        const double periods = fs / smoothingFrequency;
        for (unsigned i = 0; i < n; ++i)
        {
            const double x = j[i];
            const double r = x / g;
            double k = 0.0;
            if (r > 0.0)
            {
                // The time constant shrinks as the jump grows, and falls are slower than rises of
                // the same ratio: a gain four times higher gives t = 0.25, one four times lower
                // gives t = 0.5. The constant is ln 20, so a fixed k would leave 5% of the gap
                // after t * periods samples. At 48000 Hz and 20 Hz, periods is 2400.
                const double t = r > 1.0 ? 1.0 / r : std::sqrt (r);
                k = std::exp (-2.99573227355399 / (t * periods));
            }
            const double y = (g - x) * k + x;
            j[i] = y;
            // The output is kept as computed; just the remembered value is floored, so the next
            // ratio stays finite. A zero or negative input has k = 0 and passes straight through.
            g = std::max (y, gainFloor);
        }
        smootherState[c] = g;
    }
}

void QMR0654DSP::processBlock (QMRAudioBuffer<double>& block, const QMRAudioBuffer<double>* external, unsigned n)
{
    n = std::min (n, std::max (processBlockSize, 1u));
    if (n == 0)
        return;
    // Targets have to be set before the easings advance, or a change would start one block late.
    applyParameters();
    const uint32_t channels = std::min ({ numOut, block.numChannels, totalGain.numChannels });

    // 1.-2. Easings and the pre-gained input.
    mixWeight.processBlock (n);
    saturationExponent.processBlock (n);
    wetExponent.processBlock (n);
    compensationExponent.processBlock (n);
    inputGain.processAndApplyGain (block, preGained, n);

    // 3.-5. Detector front end and channel trims.
    if (changed (P::emb) || changed (P::ems))
        sidechain.externalShare.setTarget (value (P::ems) == 1.0f ? value (P::emb) / 100.0 : 0.0);
    if (changed (P::eml))
        sidechain.listenWeight.setTarget (value (P::eml) == 1.0f ? 1.0 : 0.0);
    sidechain.processDetector (preGained, external, value (P::ems) == 1.0f, n);
    applyChannelTrims (n);

    // 6.-7. Shaped, driven detector through the transformer.
    detector.copyFrom (sidechain.detectorBlock, n);
    detectorShelf.process (detector, n);
    modeFilters1.process (detector, n);
    drive.processBlock (n);
    for (uint32_t c = 0; c < channels; ++c)
        multiplyBy (drive, detector.channels[c], n);
    transformer.process (detector, totalGain, n);

    // 8.-10. Smoothing, gain filters and drive compensation.
    smoothGain (n);
    modeFilters2.process (totalGain, n);
    gainTilt.eq->process (totalGain, n);
    // Makes up level for drive above 0 dB; the floor at 1 stops lower drive from altering the
    // gain. At 40 dB the drive factor is 100, and 100^0.225 = 2.82, about 9 dB. This comes before
    // the saturation exponent, so the mix scales the compensation along with the saturation.
    if (drive.isRamping() || compensationExponent.isRamping())
    {
        for (unsigned i = 0; i < n; ++i)
            scratchA[i] = std::pow (std::max (drive.block[i], 1.0), compensationExponent.block[i]);
        for (uint32_t c = 0; c < channels; ++c)
            vQMR_simd->multiplyInPlaceDouble (scratchA.data(), totalGain.channels[c], n);
    }
    else
    {
        const double k = std::pow (std::max (drive.output, 1.0), compensationExponent.output);
        if (k != 1.0)
            for (uint32_t c = 0; c < channels; ++c)
                vQMR_simd->multiplyScalarDouble (totalGain.channels[c], k, totalGain.channels[c], n);
    }

    // 12. Saturation gain and the clipper's detector.
    for (uint32_t c = 0; c < channels; ++c)
    {
        // After this, the product with the pre-gained input is the saturated signal, which is what
        // the clipper has to measure. The detector buffer can be reused because the transformer
        // has already consumed it.
        floorAndRaise (totalGain.channels[c], saturationExponent, n);
        vQMR_simd->multiplyDouble (preGained.channels[c], totalGain.channels[c], detector.channels[c], n);
    }

    // 13.-14. Delayed audio and the clipper.
    audioDelay.write (block, n);
    audioDelay.view (totalLatency, delayedAudio);
    clipper.process (detector, delayedAudio, totalGain, n);

    // 15. Output gain, wet exponent, apply.
    outputGain.processBlock (n);
    for (uint32_t c = 0; c < channels; ++c)
    {
        // The output gain goes in before the wet exponent, so listening removes it too.
        multiplyBy (outputGain, totalGain.channels[c], n);
        floorAndRaise (totalGain.channels[c], wetExponent, n);
        const double* audio = c < delayedAudio.numChannels ? delayedAudio.channels[c] : block.channels[c];
        vQMR_simd->multiplyDouble (totalGain.channels[c], audio, block.channels[c], n);
    }
}

void QMR0654DSP::process (const QMRAudioBuffer<float>& in, QMRAudioBuffer<float>& out,
                          const QMRAudioBuffer<float>* external, unsigned n, bool)
{
    n = std::min (n, std::max (processBlockSize, 1u));
    inputCopy.copyFrom (in, n);
    const QMRAudioBuffer<double>* sc = nullptr;
    if (external != nullptr)
    {
        sidechainCopy.copyFrom (*external, n);
        sc = &sidechainCopy;
    }
    processBlock (inputCopy, sc, n);
    sidechain.mixListen (inputCopy, n);
    out.copyFrom (inputCopy, n);
}

void QMR0654DSP::process64 (const QMRAudioBuffer<double>& in, QMRAudioBuffer<double>& out,
                            const QMRAudioBuffer<double>* external, unsigned n, bool)
{
    n = std::min (n, std::max (processBlockSize, 1u));
    // processBlock works in place, so the input is copied to out first; a caller may pass the same
    // buffer for both.
    if (&in != &out)
        out.copyFrom (in, n);
    processBlock (out, external, n);
    sidechain.mixListen (out, n);
}

void QMR0654DSP::safetyClip (QMRAudioBuffer<double>& block, unsigned n)
{
    // The safety clip is active when the clipper is on, listening is off, and either brickwall is
    // set or the mix is a full 100. In a partial mix without brickwall, peaks are left alone. The
    // easing fades between the two states.
    if (changed (P::sclbw) || changed (P::scmx) || changed (P::scloo) || changed (P::eml))
        safetyWeight.setTarget (value (P::scloo) == 1.0f && value (P::eml) == 0.0f
                                        && (value (P::sclbw) == 1.0f || value (P::scmx) == 100.0f)
                                    ? 1.0
                                    : 0.0);
    safetyWeight.processBlock (n);
    const uint32_t channels = std::min ({ block.numChannels, safetyClipped.numChannels });
    // The output gain is divided out, the ceiling applied, and the gain put back, so the ceiling
    // moves with the output level: at +6 dB, peaks may reach about 1.99. The same ramp must be
    // used both ways, or the level would shift.
    const bool gainRamps = outputGain.isRamping();
    for (uint32_t c = 0; c < channels; ++c)
    {
        double* clipped = safetyClipped.channels[c];
        double* dry = safetyDry.channels[c];
        std::memcpy (clipped, block.channels[c], n * sizeof (double));
        std::memcpy (dry, block.channels[c], n * sizeof (double));
        if (gainRamps)
            vQMR_simd->divideDouble (clipped, outputGain.block.data(), clipped, n);
        else
            vQMR_simd->divideByScalarDouble (clipped, outputGain.output, clipped, n);
        vQMR_simd->clipDouble (clipped, -safetyCeiling, safetyCeiling, clipped, n);
        multiplyBy (outputGain, clipped, n);
        safetyWeight.crossfade (clipped, dry, block.channels[c], n);
    }
}

void QMR0654DSP::processOutput (QMRAudioBuffer<double>& out, unsigned n)
{
    n = std::min (n, safetyClipped.channelStride);
    if (n > 0)
        safetyClip (out, n);
}

void QMR0654DSP::processOutput (QMRAudioBuffer<float>& out, unsigned n)
{
    n = std::min (n, safetyClipped.channelStride);
    if (n == 0)
        return;
    // preGained serves as double-precision workspace here. Its contents are finished with by now,
    // and the next processBlock refills it before reading it.
    QMRAudioBuffer<double>& work = preGained;
    work.copyFrom (out, n);
    safetyClip (work, n);
    out.copyFrom (work, n);
}
