#pragma once

#include <cstdint>

namespace juce
{
// How a parameter's value is shown and typed, as the product table's display kind column gives
// it. Codes not named here show a plain number.
enum class TKVDisplayKind : int32_t
{
    plain = 0, // a hertz value may be typed as a note value with a tempo
    frequency = 1 // kilohertz from 1000 on; a hertz value may be typed as a note name
};
} // namespace juce
