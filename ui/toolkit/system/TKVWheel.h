#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
// Wheel deltas as the controls, scroll bars and viewports expect them: their factors are set
// for a notch of 60/256 (0.234375), while JUCE on X11 reports a notch as 50/256. normalise
// scales both axes once so that a notch moves as far here as those factors intend; direction,
// smoothness and inertia flags pass through unchanged. Any thread.
namespace TKVWheel
{
constexpr float platformNotch = 50.0f / 256.0f;
constexpr float calibratedNotch = 60.0f / 256.0f;

MouseWheelDetails normalise (const MouseWheelDetails& wheel) noexcept;
} // namespace TKVWheel
} // namespace juce
