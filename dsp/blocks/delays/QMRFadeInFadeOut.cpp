/*
 * Moves a gain between silence and unity and tracks the phase of that fade. fadeOut and release
 * set a target and a moving phase; advance runs the gain over a block and turns the moving phase
 * into the settled one once the target is reached.
 */
#include "dsp/blocks/delays/QMRFadeInFadeOut.h"

#include <algorithm>

template <typename T>
QMRFadeInFadeOut<T>::QMRFadeInFadeOut (uint32_t block_, double rate_)
    : QMRAudioBase (block_, rate_, nullptr),
      gain (block_, rate_)
{
    init();
}

template <typename T>
QMRFadeInFadeOut<T>::QMRFadeInFadeOut (const QMRAudioParams& params)
    : QMRAudioBase (params),
      gain (params.blockSize, params.sampleRate)
{
    init();
}

template <typename T>
void QMRFadeInFadeOut<T>::init()
{
    gain.lowerLimit = T (0);
    gain.upperLimit = T (1);
    gain.range = T (1);
    gain.snapPending = true;
}

template <typename T>
QMRFadeInFadeOut<T>::~QMRFadeInFadeOut() = default;

template <typename T>
void QMRFadeInFadeOut<T>::reset()
{
    gain.snapPending = true;
}

template <typename T>
void QMRFadeInFadeOut<T>::advance (unsigned n)
{
    gain.processBlock (n);
    // Tested after the gain has run, and by exact equality, so the settled phase shows from the
    // end of the block in which the ramp lands.
    if (fadeState == fadingOut && gain.output == T (0))
        fadeState = fadedOut;
    else if (fadeState == fadingIn && gain.output == T (1))
        fadeState = fadedIn;
}

template <typename T>
void QMRFadeInFadeOut<T>::release()
{
    holdStates[0] = fadedIn;
    // One entry still held keeps both phase and target as they were.
    if (std::all_of (holdStates.begin(), holdStates.end(), [] (int s) { return s == fadedIn; }))
    {
        fadeState = fadingIn;
        gain.setTarget (T (1));
    }
}

template <typename T>
void QMRFadeInFadeOut<T>::fadeOut()
{
    holdStates[0] = fadedOut;
    fadeState = fadingOut;
    gain.setTarget (T (0));
}

template class QMRFadeInFadeOut<float>;
template class QMRFadeInFadeOut<double>;
