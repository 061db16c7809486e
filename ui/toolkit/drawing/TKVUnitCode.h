#pragma once

#include <cstdint>

namespace juce
{
// The kind of unit of a parameter's values, as the product table's unit code column gives it.
// Codes not named here change nothing in the controls.
enum class TKVUnitCode : int32_t
{
    none = 0,
    onOff = 2,
    hertz = 5,
    rate = 6, // like hertz, a tapped value is the tap base over the interval
    milliseconds = 8,
    ratio = 10, // typed as "a/b"
    seconds = 13 // a note value typed with a tempo is taken in seconds
};
} // namespace juce
