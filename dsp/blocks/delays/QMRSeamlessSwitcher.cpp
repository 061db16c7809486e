/*
 * Changes the active processing function behind a fade. selectAlternative records the wanted index
 * and starts the fade-out, process runs gain and function and makes the switch once silent, and
 * reset completes a pending switch at once. justSwitched lasts until the next process call, so the
 * owner has to read it before then.
 */
#include "dsp/blocks/delays/QMRSeamlessSwitcher.h"

#include "dsp/vector/vQMR_simd.h"

#include <cmath>
#include <cstring>
#include <limits>

template <typename T>
QMRSeamlessSwitcher<T>::QMRSeamlessSwitcher (const QMRAudioParams& params)
    : QMRAudioBase (params),
      gain (params.blockSize, params.sampleRate),
      sineGain (params.blockSize)
{
    gain.lowerLimit = T (0);
    gain.upperLimit = T (1);
    gain.jumpTo (T (1));
}

template <typename T>
QMRSeamlessSwitcher<T>::~QMRSeamlessSwitcher() = default;

template <typename T>
void QMRSeamlessSwitcher<T>::setGainRate (double ms)
{
    gain.range = T (1);
    // 250 ms at 48000 Hz gives 1/12000 per sample, a full fade in 12000 samples.
    gain.rate = ms == 0.0 ? std::numeric_limits<T>::infinity() : static_cast<T> (1000.0 / ms / sampleRate);
}

template <typename T>
void QMRSeamlessSwitcher<T>::selectAlternative (uint32_t index)
{
    // Asking again for the same index must not restart the fade.
    if (index == pendingIndex)
        return;
    pendingIndex = index;
    // With nothing processed since the reset there is no sound to fade, so the switch is
    // immediate.
    if (processedSinceReset)
    {
        switching = true;
        setGainRate (fadeOutTime);
        gain.setTarget (T (0));
    }
    else
    {
        switching = false;
        justSwitched = true;
        activeIndex = index;
        gain.jumpTo (T (1));
    }
}

template <typename T>
void QMRSeamlessSwitcher<T>::applyGain (QMRAudioBuffer<T>& buffer, unsigned n)
{
    // At a steady gain of 1 the buffer passes untouched, and sineGain, filled only while ramping,
    // is not read.
    if (gain.isRamping())
    {
        for (uint32_t c = 0; c < buffer.numChannels; ++c)
        {
            T* d = buffer.channels[c];
            for (unsigned i = 0; i < n; ++i)
                d[i] *= sineGain[i];
        }
    }
    else if (gain.output == T (0))
        buffer.clear (n);
}

template <typename T>
void QMRSeamlessSwitcher<T>::process (QMRAudioBuffer<T>& buffer, unsigned n)
{
    justSwitched = false;
    processedSinceReset = true;
    gain.processBlock (n);
    if (gain.isRamping())
        for (unsigned i = 0; i < n; ++i)
            sineGain[i] = std::sin (gain.block[i] * static_cast<T> (1.5707963267948966));
    // Once on the input and once on the output, so what the function still rings out is faded too.
    applyGain (buffer, n);

    // An empty or out-of-range entry leaves just the gain applied.
    if (activeIndex < alternatives.size() && alternatives[activeIndex])
        alternatives[activeIndex](buffer, n);

    applyGain (buffer, n);

    const bool unfinished = gain.ramping && gain.rampPosition < gain.rampLength;
    if (switching && unfinished)
        return;
    // The index is read here, so the last one asked for during the fade-out wins. switching stays
    // set until the gain is back at 1.
    if (gain.output == T (0))
    {
        activeIndex = pendingIndex;
        justSwitched = true;
        setGainRate (fadeInTime);
        gain.setTarget (T (1));
    }
    else if (gain.output == T (1))
        switching = false;
}

template <typename T>
void QMRSeamlessSwitcher<T>::reset()
{
    if (switching)
    {
        activeIndex = pendingIndex;
        gain.jumpTo (T (1));
        justSwitched = true;
        switching = false;
    }
    // Lets the next selection take effect without a fade.
    processedSinceReset = false;
}

template class QMRSeamlessSwitcher<double>;
template class QMRSeamlessSwitcher<float>;
