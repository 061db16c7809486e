/*
 * Ties the tilt design to a minimum-phase equaliser. Construction prepares the equaliser, reads
 * its bin frequencies and fixes the weights; setTilt then redraws the curve over those bins and
 * hands it over, and process filters the audio. The curve and scratch arrays are reused by each
 * setTilt call.
 */
#include "dsp/blocks/equaliser/QMRTiltEQ.h"

#include <cmath>
#include <type_traits>

template <typename T>
uint32_t QMRTiltEQ<T>::fftSizeFor (uint32_t base, double rate)
{
    // Rates up to 48 kHz keep base, and part octaves round up: 88200 Hz gives ceil(0.88) = 1, so
    // 1024 becomes 2048.
    const double k = std::ceil (std::max (0.0, std::log2 (rate / 48000.0)));
    return base << (uint32_t) k;
}

template <typename T>
QMRTiltEQ<T>::QMRTiltEQ (uint32_t block, uint32_t channels, double rate, uint32_t base, double windowParam, bool flat)
    : fftSize (fftSizeFor (std::is_same_v<T, double> ? 1024u : base, rate)),
      numBins (flat ? 0 : fftSize / 2),
      eq (std::make_unique<QMRFAMEQ<T, double>>()),
      binFrequencies (numBins),
      curve (numBins),
      weights (numBins),
      scratch (numBins)
{
    if (flat)
    {
        getEQ().prepareFlat (block, rate, channels, fftSize);
        return;
    }
    // Has to come before the bin grid is read, since the grid belongs to the prepared equaliser
    // and the weights follow from it.
    eq->prepare (block, rate, channels, fftSize, false, windowParam);
    eq->getBinFrequencies (binFrequencies.data());
    for (uint32_t k = 0; k < numBins; ++k)
        weights[k] = tiltLevelWeight (binFrequencies[k]);
}

template <typename T>
double QMRTiltEQ<T>::setTilt (double gainDb, double lowHz, double highHz)
{
    if (isFlat())
        return 0.0;
    if constexpr (std::is_same_v<T, double>)
    {
        designTiltCurve (binFrequencies.data(), gainDb, lowHz, highHz, tiltOffsetNone, weights.data(), scratch.data(),
                         curve.data(), numBins);
        eq->setMagnitudes (curve.data());
        return 0.0;
    }
    else
    {
        const double offset = designTiltCurve (binFrequencies.data(), gainDb, lowHz, highHz, tiltOffsetLevelMatched,
                                               weights.data(), scratch.data(), curve.data(), numBins);
        // The shift must precede setMagnitudes, so that the equaliser receives the level-matched
        // curve.
        for (auto& v : curve)
            v += offset;
        eq->setMagnitudes (curve.data());
        return offset;
    }
}

template <typename T>
void QMRTiltEQ<T>::process (QMRAudioBuffer<double>& buffer, uint32_t n)
{
    eq->process (buffer, n);
}

template class QMRTiltEQ<double>;
template class QMRTiltEQ<float>;
