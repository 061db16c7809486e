#pragma once
// Mouse events and wheel deltas for the scroll bar and viewport tests without a window.
#include <juce_gui_basics/juce_gui_basics.h>

namespace scrolltest
{
inline juce::MouseEvent event (juce::Component& c, juce::Point<float> p, int mods = 0, int clicks = 1)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, p, juce::ModifierKeys (mods), juce::MouseInputSource::defaultPressure, 0.0f, 0.0f,
                             0.0f, 0.0f, &c, &c, now, p, now, clicks, false);
}

inline juce::MouseWheelDetails wheel (float dx, float dy)
{
    juce::MouseWheelDetails w {};
    w.deltaX = dx;
    w.deltaY = dy;
    w.isReversed = false;
    w.isSmooth = false;
    w.isInertial = false;
    return w;
}

// One notch as JUCE on X11 reports it.
constexpr float notch = 50.0f / 256.0f;
} // namespace scrolltest
