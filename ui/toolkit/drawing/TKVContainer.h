#pragma once

#include <cstdint>

namespace juce
{
// Where the editor places a parameter's control, as the product table's container column
// gives it; both advanced codes mean the advanced pane.
enum class TKVContainer : int32_t
{
    mainArea = 0,
    sideStrip = 1,
    advancedPane = 2,
    advancedPaneToo = 3
};
} // namespace juce
