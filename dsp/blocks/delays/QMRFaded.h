#pragma once

#include "dsp/blocks/delays/QMRFadeInFadeOut.h"
#include "dsp/blocks/delays/QMRSwitcheroo.h"

#include <limits>

// Switches a state by fading the signal out, changing the state while
// silent and fading back in. The owner multiplies its signal by the fader's
// gain and reconfigures itself when switchedThisBlock is set. A request
// made during the fade-out replaces the state the fade-out leads to.
template <typename T, typename S>
class QMRFaded : public QMRSwitcheroo<T, S>
{
public:
    QMRFaded (uint32_t blockSize, double sampleRate)
        : fader (blockSize, sampleRate),
          mSampleRate (sampleRate > 0.0 ? sampleRate : 44100.0)
    {
        setFadeTime (T (100));
    }

    void setState (const S& state) override
    {
        this->current = this->pending = state;
        this->switching = this->requested = false;
    }

    void setFadeTime (T ms) override
    {
        fader.gain.range = T (1);
        fader.gain.rate = ms == T (0) ? std::numeric_limits<T>::infinity()
                                      : static_cast<T> (1000.0 / static_cast<double> (ms) / mSampleRate);
        this->fadeTime = ms;
    }

    void requestState (const S& state)
    {
        if (this->switching && ! switched)
        {
            // Still fading out: the switch takes whatever was asked last.
            this->pending = state;
            this->requested = false;
            return;
        }
        this->requested = ! (state == this->current);
        this->pending = state;
    }

    void advance (unsigned n)
    {
        switchedThisBlock = false;
        if (this->switching)
        {
            if (fader.isFadedOut())
                switchNow();
            else if (switched && fader.isFadedIn())
                this->switching = false;
        }
        else if (this->requested)
        {
            this->requested = false;
            if (fader.isFadedOut())
            {
                this->switching = true;
                switchNow();
            }
            else
            {
                this->switching = true;
                switched = false;
                fader.fadeOut();
            }
        }
        fader.advance (n);
    }

    QMRFadeInFadeOut<T> fader;
    bool switched = false;
    bool switchedThisBlock = false;

private:
    void switchNow()
    {
        this->current = this->pending;
        switched = true;
        switchedThisBlock = true;
        fader.release();
    }

    double mSampleRate;
};
