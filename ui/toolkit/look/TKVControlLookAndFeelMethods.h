#pragma once

#include <cstdint>

namespace juce
{
// What the parameter controls ask of their look and feel.
struct TKVControlLookAndFeelMethods
{
    virtual ~TKVControlLookAndFeelMethods() = default;

    // The control colour of a parameter for the look and feel's theme, ARGB with alpha 1.
    virtual uint32_t getControlColour (int parameterIndex) const = 0;
};
} // namespace juce
