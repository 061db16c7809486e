#pragma once

#include <cstdint>

namespace juce
{
// How a control draws itself, as the product table's style code column gives it. What a code
// means depends on the control class: sliders know plain, outlined, standard and text line;
// toggles the on/off switch (any other code shows choice boxes); indexed and number controls
// draw their box by it. A code not named here draws as plain.
enum class TKVStyleCode : int32_t
{
    plain = 0, // indexed: no box, a press anywhere steps
    outlined = 1,
    filled = 2,
    shadowed = 3, // a box with a blurred outline, drawn without the inactive layer's alpha
    filledWhenOn = 4,
    ringOnBox = 5, // the focus ring lies on the box
    onOffSwitch = 7, // toggles: a knob moving between two boxes
    darkenedWhenOn = 8,
    textOnly = 9, // number controls: the value text alone
    standard = 10, // sliders: the standard slider, its handle as long as the table says; the compact value text
    textLine = 11 // sliders: the text-line slider; number controls: a text line over a level bar
};
} // namespace juce
