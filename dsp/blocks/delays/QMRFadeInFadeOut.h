/*
 * Declares a fader whose owner calls fadeOut or release to choose a direction and advance once per
 * block to move the gain.
 */
#pragma once

#include "dsp/blocks/base/QMRAudioBase.h"
#include "dsp/blocks/delays/QMREasingFloat.h"

#include <vector>

// A gain that fades out to silence and back in. Starts silent.
template <typename T>
class QMRFadeInFadeOut : public QMRAudioBase
{
public:
    enum FadeState
    {
        fadingOut = 0,
        fadingIn = 1,
        fadedOut = 2,
        fadedIn = 3
    };

    QMRFadeInFadeOut (uint32_t blockSize, double sampleRate);
    explicit QMRFadeInFadeOut (const QMRAudioParams& params);
    ~QMRFadeInFadeOut() override;

    void reset() override;
    void advance (unsigned n);
    void release();
    void fadeOut();

    // Entry 0 must agree too: released while another entry still holds, the gain is silent but no
    // longer counts as faded out.
    bool isFadedOut() const noexcept { return fadeState == fadedOut && holdStates[0] == fadedOut; }
    bool isFadedIn() const noexcept { return fadeState == fadedIn && holdStates[0] == fadedIn; }

    int fadeState = fadedOut;
    QMREasingFloat<T> gain;
    // release and fadeOut write entry 0 only; further entries can delay the fade-in.
    std::vector<int> holdStates { fadedOut };

private:
    void init();
};

extern template class QMRFadeInFadeOut<float>;
extern template class QMRFadeInFadeOut<double>;
