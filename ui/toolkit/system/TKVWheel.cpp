/*
 * Scales wheel deltas by 60/50, or 1.2: a deltaY of 0.1953125 becomes 0.234375, and 0 stays 0.
 */
#include "ui/toolkit/system/TKVWheel.h"

namespace juce
{
namespace TKVWheel
{
MouseWheelDetails normalise (const MouseWheelDetails& wheel) noexcept
{
    constexpr float factor = calibratedNotch / platformNotch;
    MouseWheelDetails out = wheel;
    out.deltaX = wheel.deltaX * factor;
    out.deltaY = wheel.deltaY * factor;
    return out;
}
} // namespace TKVWheel
} // namespace juce
