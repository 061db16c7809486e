#pragma once

#include "dsp/blocks/delays/QMREasingFloat.h"
#include "dsp/blocks/delays/QMRSwitcheroo.h"

#include <algorithm>
#include <limits>

// Switches a state by rendering the old and the new state side by side and
// crossfading from one to the other. A request made while a crossfade runs
// waits until it has finished; a request back to the state the running
// crossfade leads to cancels the waiting one.
template <typename T, typename S>
class QMRCrossfaded : public QMRSwitcheroo<T, S>
{
public:
    QMRCrossfaded (uint32_t blockSize, double sampleRate)
        : fade (blockSize, sampleRate),
          scratch (blockSize),
          mSampleRate (sampleRate > 0.0 ? sampleRate : 44100.0)
    {
        fade.lowerLimit = T (0);
        fade.upperLimit = T (1);
        setFadeTime (T (100));
        fade.snapPending = true;
    }

    void setState (const S& state) override
    {
        fade.jumpTo (T (0));
        this->current = this->pending = fadingTo = state;
        this->switching = this->requested = false;
    }

    void setFadeTime (T ms) override
    {
        fade.range = T (1);
        fade.rate = ms == T (0) ? std::numeric_limits<T>::infinity()
                                : static_cast<T> (1000.0 / static_cast<double> (ms) / mSampleRate);
        this->fadeTime = ms;
    }

    void requestState (const S& state)
    {
        const S& reference = this->switching ? fadingTo : this->current;
        this->requested = ! (state == reference);
        this->pending = state;
    }

    void advance (unsigned n)
    {
        if (this->switching && ! fade.isRamping())
        {
            this->switching = false;
            this->current = fadingTo;
            fade.jumpTo (T (0));
        }
        if (! this->switching && this->requested)
        {
            this->requested = false;
            if (! (this->pending == this->current))
            {
                this->switching = true;
                fadingTo = this->pending;
                fade.setTarget (T (1));
            }
        }
        fade.processBlock (n);
    }

    // out = (1 - g) a + g b per channel of b: a renders current, b fadingTo.
    void process (const QMRAudioBuffer<T>& a, const QMRAudioBuffer<T>& b, QMRAudioBuffer<T>& out, unsigned n) const
    {
        const auto count = std::min ({ a.numChannels, b.numChannels, out.numChannels });
        for (uint32_t c = 0; c < count; ++c)
            fade.crossfade (b.channels[c], a.channels[c], out.channels[c], n);
    }

    void process (const T* a, const T* b, T* out, unsigned n) const { fade.crossfade (b, a, out, n); }

    int curve = 0;
    QMREasingFloat<T> fade;
    QMRArray<T> scratch;
    S fadingTo {};

private:
    double mSampleRate;
};
