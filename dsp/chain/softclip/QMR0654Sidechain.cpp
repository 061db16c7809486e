/*
 * Prepares the block a level detector works from and can put that same block on the output for
 * listening. processDetector fills detectorBlock from the own input, the external one or a fade
 * between them, then runs the emphasis on it in place. mixListen delays that block and blends it
 * into the output. It uses the listenWeight values that processDetector advanced, so
 * processDetector must run first with the same n, and the detector has to be read before mixListen
 * overwrites it.
 */
#include "dsp/chain/softclip/QMR0654Sidechain.h"

#include "dsp/vector/vQMR_simd.h"

#include <algorithm>

namespace
{
// A rate that is zero, negative or NaN becomes 44100, as the constructor divides by the result.
double rateOf (const QMRAudioParams& p)
{
    return p.sampleRate > 0.0 ? p.sampleRate : 44100.0;
}
} // namespace

QMR0654Sidechain::QMR0654Sidechain (const QMRAudioParams& params, bool oversampled, bool neutralEmphasis)
    : QMRAudioBaseM (params),
      detectorBlock (numChannels),
      crossfadeScratch (std::max (blockSize, 1u)),
      lowPass (std::max (blockSize, 1u), rateOf (params), numChannels, false, -1.0, params.resetter),
      highPass (std::max (blockSize, 1u), rateOf (params), numChannels, true, -1.0, params.resetter),
      tilt (std::max (blockSize, 1u), numChannels, rateOf (params), 4096, 1.0, neutralEmphasis),
      trim (params),
      externalShare (params),
      listenWeight (params)
{
    if (numChannels > 0)
        detectorBlock.setSize (std::max (blockSize, 1u));
    if (! oversampled)
    {
        lowPass.setFilterCompRate (false, 4.0 * rateOf (params));
        highPass.setFilterCompRate (false, 4.0 * rateOf (params));
    }
    trim.range = 9.999999999999998;
    trim.rate = 66.66666666666666 / rateOf (params);
    trim.jumpTo (1.0);
    listenDelay.allocate (numChannels, std::max (blockSize, 1u), 0);
    emphasisHeldNeutral = neutralEmphasis;
}

QMR0654Sidechain::~QMR0654Sidechain() = default;

void QMR0654Sidechain::reset()
{
    // mixListen sets the flag before it writes to the delay, so a false flag means there is
    // nothing to clear.
    if (listenActive)
    {
        listenDelay.clear();
        listenActive = false;
    }
}

void QMR0654Sidechain::setListenLatency (uint32_t samples)
{
    listenDelay.allocate (numChannels, std::max (blockSize, 1u), samples);
    listenDelay.extraDelay = samples;
}

void QMR0654Sidechain::setTiltGain (double gainDb)
{
    tilt.setTilt (gainDb, 20.0, 20000.0);
}

void QMR0654Sidechain::processDetector (const QMRAudioBuffer<double>& p, const QMRAudioBuffer<double>* external,
                                        bool externalOn, unsigned n)
{
    n = std::min (n, std::max (blockSize, 1u));
    const uint32_t channels = std::min (numChannels, p.numChannels);
    // The share keeps this branch running after externalOn goes false, so the fade back to the own
    // input reaches its end. A null external takes the plain copy at once.
    if (external != nullptr && (externalOn || externalShare.isRamping() || externalShare.output > 0.0))
    {
        detectorBlock.copyFrom (*external, n);
        externalShare.processBlock (n);
        for (uint32_t c = 0; c < channels; ++c)
            externalShare.crossfadeEqualPower (crossfadeScratch.data(), detectorBlock.channels[c], p.channels[c],
                                               detectorBlock.channels[c], n);
    }
    else
        detectorBlock.copyFrom (p, n);

    // Advanced before the neutral return, because mixListen needs the weight even when the
    // emphasis is skipped.
    listenWeight.processBlock (n);
    if (emphasisHeldNeutral)
        return;
    highPass.process (detectorBlock, n);
    lowPass.process (detectorBlock, n);
    tilt.process (detectorBlock, n);
    trim.processAndApplyGain (detectorBlock, n);
}

void QMR0654Sidechain::mixListen (QMRAudioBuffer<double>& out, unsigned n)
{
    n = std::min (n, std::max (blockSize, 1u));
    if (! listenWeight.isRamping() && listenWeight.output == 0.0)
    {
        // Cleared once on going idle, so the next listen does not begin with old audio.
        if (listenActive)
        {
            listenDelay.clear();
            listenActive = false;
        }
        return;
    }
    listenActive = true;
    listenWeight.applyGain (detectorBlock, n);
    listenDelay.write (detectorBlock, n);
    listenDelay.read (0u, detectorBlock, n);
    // Samples in the delay carry the weight they were written with; this second gain lets a
    // fade-out act at once and not one delay later.
    listenWeight.applyGain (detectorBlock, n);
    const uint32_t channels = std::min (numChannels, out.numChannels);
    const bool ramps = listenWeight.isRamping();
    for (uint32_t c = 0; c < channels; ++c)
    {
        double* o = out.channels[c];
        if (ramps)
            for (unsigned i = 0; i < n; ++i)
                o[i] *= 1.0 - listenWeight.block[i];
        else if (listenWeight.output != 0.0)
            vQMR_simd->multiplyScalarDouble (o, 1.0 - listenWeight.output, o, n);
        vQMR_simd->addInPlaceDouble (detectorBlock.channels[c], o, n);
    }
}
