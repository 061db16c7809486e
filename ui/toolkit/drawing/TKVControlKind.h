#pragma once

#include <cstdint>

namespace juce
{
// The control class the editor builds for a parameter, as the product table's control kind
// column gives it; a value not named here builds no control.
enum class TKVControlKind : int32_t
{
    slider = 0, // a TKVSlider, or a TKVRangeControl with the next parameter when it has a range partner
    onOffList = 1, // indexed; with one value string its text is "On" or "Off", its box fills by the on amount
    stepList = 2, // indexed; a press on the box steps up
    arrowList = 3, // indexed; arrows beside the box step, a press elsewhere opens the list
    number = 6,
    iconToggle = 7, // a toggle with an icon in each box, unless it is the on/off switch
    boxToggle = 8, // a toggle that steps with the keys; its ring is one pixel wider than the box
    blank = 11,
    sketch = 12, // drawn as part of a meter element, with two value lines
    list = 13 // indexed; arrows inside the box, the wheel steps it at most once per 150 ms
};
} // namespace juce
