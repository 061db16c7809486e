/*
 * Splits a driven, biased signal into a filtered band and the remainder, sends both through the
 * same saturation curve and adds them to the faded input. process() first advances the drive, mix
 * and output ramps, then the bias gain and the DC correction, since each later step reads the
 * earlier ones. The curve runs either sample by sample or, when an oversampler was given, in
 * shapeOversampled(), which also delays the input to match. The band, rest, twiceInput and
 * drivenInput buffers carry one block between these steps.
 */
#include "dsp/chain/tubetape/QMR0526TwoBandTube.h"

#include "dsp/blocks/filters/QMRBiquadCoefficients.h"
#include "dsp/chain/tubetape/QMR0526TubeVoicing.h"

#include <algorithm>
#include <cmath>

namespace
{
// The per-sample block is read only while the ramp runs; at rest the single output value stands
// for the whole block. Call it after processBlock() for the same block.
double valueAt (const QMREasingFloat<double>& e, unsigned i) noexcept
{
    return e.isRamping() ? e.block[i] : e.output;
}
} // namespace

QMR0526TwoBandTube::QMR0526TwoBandTube (uint32_t blockSize, double fs, uint32_t channels,
                                        std::shared_ptr<QMRResetter> resetter,
                                        std::shared_ptr<QMR0893DSP::SatOversampling<float>> os)
    : drive (blockSize, fs, resetter),
      mix (blockSize, fs, resetter),
      output (blockSize, fs, resetter),
      band (channels),
      rest (channels),
      twiceInput (channels),
      drivenInput (channels),
      bandFilter (channels, 2, blockSize, fs, false, resetter),
      highPass (channels, 1, blockSize, fs, false, resetter),
      oversampling (std::move (os)),
      bias (blockSize, fs),
      dcOffset (blockSize),
      dcBand (blockSize),
      biasFilter (2, blockSize, fs, false, resetter),
      numChannels (channels)
{
    for (auto* b : { &band, &rest, &twiceInput, &drivenInput })
        b->setSize (blockSize);
    drive.range = 1.0;
    drive.rate = 6.666666666666667 / fs;
    mix.range = 1.0;
    mix.rate = 6.666666666666667 / fs;
    output.range = 1.0;
    output.rate = 10.0 / fs;
    bandFilter.addFilter (175.0, -12.0, 0.5, 0.0, lowShelf);
    bandFilter.addFilter (4000.0, -15.0, 0.5, 0.0, highShelf);
    highPass.addFilter (10.0, 0.0, 0.0, 2.0, linkwitzRileyHighPass);
    // Repeats the two shelves of bandFilter, so that the bias offset is split just as the signal
    // is. Change one set and the DC correction in updateDcOffset() no longer fits.
    biasFilter.appendDesign (175.0, -12.0, 0.5, 0.0, lowShelf, false);
    biasFilter.appendDesign (4000.0, -15.0, 0.5, 0.0, highShelf, false);
    bias.low = 0.0;
    bias.high = 1.0;
    if (oversampling != nullptr)
    {
        // Holds both halves of the split side by side, the band in the first channels and the rest
        // from numChannels on, so one resampler pass serves both. It is never smaller than the
        // base block, because the samples stay at the base rate when upsampling is skipped.
        oversampledFloat = QMRAudioBuffer<float> (2 * channels);
        oversampledFloat.setSize (std::max (oversampling->getUpsampledBlockSize(), blockSize));
        tableFloat = QMRArray<float> (QMR0526TubeVoicing::twoBandLength);
        const double* t = QMR0526TubeVoicing::twoBandCurve();
        for (uint32_t i = 0; i < QMR0526TubeVoicing::twoBandLength; ++i)
            tableFloat[i] = static_cast<float> (t[i]);
    }
}

// Shapes band and rest at the higher rate, in float, and writes them back in place. It also
// replaces x by its delayed copy, so whatever the caller takes from x afterwards is already
// delayed.
void QMR0526TwoBandTube::shapeOversampled (QMRAudioBuffer<double>& x, unsigned channels, unsigned n)
{
    auto& up = oversampling->oversampler.up;
    auto& down = oversampling->oversampler.down;
    for (uint32_t c = 0; c < channels; ++c)
        for (unsigned i = 0; i < n; ++i)
        {
            oversampledFloat.channels[c][i] = static_cast<float> (band.channels[c][i]);
            oversampledFloat.channels[numChannels + c][i] = static_cast<float> (rest.channels[c][i]);
        }
    // Stays n if the upsampler is not set up or the block is too long for it; the curve then runs
    // at the base rate.
    uint32_t m = n;
    if (up.mSetupSuccess && up.maxSourceLength >= n)
        up.processSrc (oversampledFloat, n, oversampledFloat, &m);
    // Keeps the shaping loop inside one channel's storage whatever count the resampler reported.
    m = std::min (m, oversampledFloat.channelStride);
    const float* t = tableFloat.data();
    constexpr float last = static_cast<float> (QMR0526TubeVoicing::twoBandLength - 1);
    for (uint32_t c = 0; c < oversampledFloat.numChannels; ++c)
        for (uint32_t i = 0; i < m; ++i)
        {
            float& v = oversampledFloat.channels[c][i];
            // Float form of readTwoBand(), with the same ends and the same handling of NaN; keep
            // the two alike.
            const float p = 3071.25f + 1023.75f * (v + 1.0f);
            if (! (p > 0.0f))
                v = t[0];
            else if (p >= last)
                v = t[QMR0526TubeVoicing::twoBandLength - 1];
            else
            {
                const auto k = static_cast<uint32_t> (p);
                v = t[k] + (p - static_cast<float> (k)) * (t[k + 1] - t[k]);
            }
        }
    uint32_t produced = m;
    if (down.mSetupSuccess && down.maxSourceLength >= m)
        down.processSrc (oversampledFloat, m, oversampledFloat, &produced);
    for (uint32_t c = 0; c < channels; ++c)
        for (unsigned i = 0; i < n; ++i)
        {
            // Samples the downsampler did not deliver become silence instead of leftovers from the
            // buffer.
            band.channels[c][i] = i < produced ? oversampledFloat.channels[c][i] : 0.0;
            rest.channels[c][i] = i < produced ? oversampledFloat.channels[numChannels + c][i] : 0.0;
        }
    oversampling->dryDelay.write (x, n);
    oversampling->dryDelay.read (0u, x, n);
    for (uint32_t c = 0; c < channels; ++c)
        for (unsigned i = 0; i < n; ++i)
        {
            // Both were computed by process() from the undelayed input, so they are rebuilt from
            // the delayed x; otherwise the difference taken later would compare samples from
            // different times.
            twiceInput.channels[c][i] = 2.0 * x.channels[c][i];
            drivenInput.channels[c][i] = twiceInput.channels[c][i] * valueAt (drive, i);
        }
}

// Drive grows with the square of half the amount: 1 gives 0.25 and 2 gives 1. The output gain
// falls from 1 at amount 0 to 0.811 at 1, which is the -1.8165 dB the second formula starts from,
// so the two pieces meet; amount 2 gives about -4.53 dB, or 0.593.
void QMR0526TwoBandTube::setAmount (double amount, double mixValue)
{
    drive.setTarget ((0.5 * amount) * (0.5 * amount));
    mix.setTarget (mixValue);
    output.setTarget (amount <= 1.0
                          ? std::pow (0.8112862481693178, amount)
                          : std::pow (10.0, (-1.81651771068573 - 2.7183691263198853 * (amount - 1.0)) / 20.0));
}

// While the bias rests, the first entry of gainBlock holds for the whole block, and a gain of
// exactly 1 skips the multiplication.
void QMR0526TwoBandTube::applyBiasGain (double* data, unsigned n) const noexcept
{
    if (bias.isMoving())
        for (unsigned i = 0; i < n; ++i)
            data[i] *= bias.gainBlock[i];
    else if (bias.gainBlock[0] != 1.0)
        for (unsigned i = 0; i < n; ++i)
            data[i] *= bias.gainBlock[0];
}

// Finds what the curve makes of the bias offset alone, by passing it through the same split, rest
// gain and shaping as the signal. process() subtracts the result so that the bias shifts the
// working point without leaving a constant in the output.
void QMR0526TwoBandTube::updateDcOffset (unsigned n)
{
    // Set while the bias moves and kept afterwards, because biasFilter still needs time to settle
    // on the new value.
    if (bias.isMoving())
        dcMoving = true;
    // The test for an empty block also protects the index n - 1 and the division by n below.
    if (! dcMoving || n == 0)
        return;
    for (unsigned i = 0; i < n; ++i)
        dcOffset[i] = 0.0;
    bias.addOffset (dcOffset.data(), n);
    for (unsigned i = 0; i < n; ++i)
        dcBand[i] = dcOffset[i];
    biasFilter.process (dcBand.data(), n);
    for (unsigned i = 0; i < n; ++i)
    {
        const double r = (dcOffset[i] - dcBand[i]) * restGain;
        dcOffset[i] = QMR0526TubeVoicing::readTwoBand (r) / restGain + QMR0526TubeVoicing::readTwoBand (dcBand[i]);
    }
    // Settled means a mean change under 1e-6 per sample between block ends: for n = 512, less than
    // 0.000512 in total. From then on process() uses the constant lastDc, which is set right below
    // and so already applies to this block.
    if (! bias.isMoving() && std::abs (lastDc - dcOffset[n - 1]) / n < 1e-6)
        dcMoving = false;
    lastDc = dcOffset[n - 1];
}

// Works in place on x and fills dry with the input, delayed if oversampling is on. Channels of x
// beyond numChannels are not shaped.
void QMR0526TwoBandTube::process (QMRAudioBuffer<double>& x, QMRAudioBuffer<double>& dry, QMRGainMeterBuffer* gainMeter,
                                  unsigned n)
{
    drive.processBlock (n);
    mix.processBlock (n);
    output.processBlock (n);
    bias.computeGain (drive, n);
    updateDcOffset (n);

    const uint32_t channels = std::min (numChannels, x.numChannels);
    for (uint32_t c = 0; c < channels; ++c)
    {
        double* b = band.channels[c];
        double* r = rest.channels[c];
        const double* xc = x.channels[c];
        for (unsigned i = 0; i < n; ++i)
        {
            b[i] = 2.0 * xc[i];
            // Kept before the drive as the reference for the gain meter, while drivenInput is
            // taken after the drive but before the bias offset.
            twiceInput.channels[c][i] = b[i];
            b[i] *= valueAt (drive, i);
            drivenInput.channels[c][i] = b[i];
        }
        bias.addOffset (b, n);
        for (unsigned i = 0; i < n; ++i)
            r[i] = b[i];
    }
    bandFilter.process (band, n);
    for (uint32_t c = 0; c < channels; ++c)
        for (unsigned i = 0; i < n; ++i)
        {
            double& r = rest.channels[c][i];
            // The rest is defined by subtraction, so band and rest add up to the unsplit signal
            // before shaping. restGain sets how hard the rest meets the curve and is divided out
            // again when the halves are joined.
            r = (r - band.channels[c][i]) * restGain;
            if (oversampling == nullptr)
            {
                band.channels[c][i] = QMR0526TubeVoicing::readTwoBand (band.channels[c][i]);
                r = QMR0526TubeVoicing::readTwoBand (r);
            }
        }
    if (oversampling != nullptr)
        shapeOversampled (x, channels, n);

    // Has to come after shapeOversampled(), which delays x, and before x is scaled below, or the
    // final crossfade would mix in a misaligned or faded dry signal.
    dry.copyFrom (x, n);
    for (uint32_t c = 0; c < channels; ++c)
    {
        double* xc = x.channels[c];
        double* b = band.channels[c];
        double* r = rest.channels[c];
        double* d = drivenInput.channels[c];
        for (unsigned i = 0; i < n; ++i)
        {
            // The direct path fades as the drive rises, and at a drive of 1 only the shaped signal
            // is left.
            xc[i] *= 1.0 - valueAt (drive, i);
            b[i] += r[i] / restGain;
            b[i] -= dcMoving ? dcOffset[i] : lastDc;
            // From here d holds only what the curve added: the shaped signal minus its linear
            // input.
            d[i] = b[i] - d[i];
        }
        applyBiasGain (b, n);
        applyBiasGain (d, n);
        for (unsigned i = 0; i < n; ++i)
            d[i] *= valueAt (mix, i);
    }
    // Runs on the shaped part alone, after the DC subtraction, so the direct path in x is not
    // filtered.
    highPass.process (band, n);
    for (uint32_t c = 0; c < channels; ++c)
    {
        double* xc = x.channels[c];
        for (unsigned i = 0; i < n; ++i)
            xc[i] += band.channels[c][i];
        if (gainMeter != nullptr && gainMeter->enabled)
        {
            double* d = drivenInput.channels[c];
            // Twice the input plus the mixed-in difference gives the level after shaping; its
            // ratio to twice the input is the gain handed to the meter.
            for (unsigned i = 0; i < n; ++i)
                d[i] += twiceInput.channels[c][i];
            gainMeter->multiplyByRatio (d, twiceInput.channels[c], n, c);
        }
        // Applied before the crossfade, so the output gain acts on the processed signal and leaves
        // dry at its own level.
        output.applyGain (xc, n);
        mix.crossfade (xc, dry.channels[c], xc, n);
    }
}
