/*
 * Shapes the signal with two shelves and a tilt, and applies the opposite shaping in a second
 * call. Parameter changes wait in params until processEmphasis picks them up, and
 * processDeEmphasis clears their flags, so each block needs both calls in that order. The tilt is
 * smoothed and redesigned only at intervals.
 */
#include "dsp/chain/tubetape/QMR0526EmphasisEQ.h"

#include <cmath>

QMR0526EmphasisEQ::QMR0526EmphasisEQ (uint32_t blockSize, double fs, uint32_t channels,
                                      std::shared_ptr<QMRResetter> resetter, bool flatTilt)
    : controlInterval (static_cast<int> (std::ceil (fs / 10.0))),
      emphasisTilt (blockSize, channels, fs, 4096, 0.1, flatTilt),
      deEmphasisTilt (blockSize, channels, fs, 4096, 0.1, flatTilt),
      tiltSmoother (blockSize, fs),
      low (blockSize, fs, channels, true, resetter),
      high (blockSize, fs, channels, false, resetter)
{
    // Every key needs a slot before it is used; the loop relies on the keys being contiguous with
    // tiltKey last.
    for (int k = 0; k <= tiltKey; ++k)
        params.create (k, (k == lowFrequencyKey || k == highFrequencyKey) ? 1000.0 : 0.0);
    tiltSmoother.range = 18.0;
    tiltSmoother.rate = 45.0 / fs;
}

void QMR0526EmphasisEQ::processEmphasis (QMRAudioBuffer<double>& x, unsigned n)
{
    if (params.anyChanged ({ lowFrequencyKey, lowGainKey, lowAmountKey }))
        low.setParameters (params.value (lowFrequencyKey), params.value (lowGainKey), params.value (lowAmountKey));
    if (params.anyChanged ({ highFrequencyKey, highGainKey, highAmountKey }))
        high.setParameters (params.value (highFrequencyKey), params.value (highGainKey), params.value (highAmountKey));
    if (params.changed (tiltKey))
        tiltSmoother.setTarget (params.value (tiltKey));
    tiltSmoother.processBlock (n);

    // A redesign waits until the interval has run out. At 44100 Hz the interval is 4410 samples,
    // so with blocks of 512 nine blocks count down and the tenth may redesign. The smoother's
    // updated flag keeps a target reached meanwhile from being missed.
    if (countdown > 0)
        countdown -= static_cast<int> (n);
    else if (tiltSmoother.isRamping() || tiltSmoother.updated)
    {
        const double t = tiltSmoother.current;
        emphasisTilt.setTilt (t, 20.0, 20000.0);
        // The exact inverse of the emphasis curve, its level offset included.
        for (uint32_t k = 0; k < deEmphasisTilt.numBins; ++k)
            deEmphasisTilt.curve[k] = -emphasisTilt.curve[k];
        deEmphasisTilt.eq->setMagnitudes (deEmphasisTilt.curve.data());
        tiltSmoother.updated = false;
        countdown = controlInterval;
    }

    low.processEmphasis (x, n);
    high.processEmphasis (x, n);
    emphasisTilt.process (x, n);
}

void QMR0526EmphasisEQ::processDeEmphasis (QMRAudioBuffer<double>& x, unsigned n)
{
    low.processDeEmphasis (x, n);
    high.processDeEmphasis (x, n);
    deEmphasisTilt.process (x, n);
    params.clearChanges();
}
