#include "ui/editor/TKVMenuItemId.h"

#include <cmath>

namespace juce
{
int menuItemId (int action, int argument) noexcept
{
    const int w = action + argument;
    return w * (w + 1) / 2 + argument;
}

std::pair<int, int> decodeMenuItemId (int id) noexcept
{
    // The diagonal in single precision, as the ids were always decoded.
    const int w = int (std::floor ((std::sqrt (8.0f * float (id) + 1.0f) - 1.0f) / 2.0f));
    const int argument = id - w * (w + 1) / 2;
    return { w - argument, argument };
}
} // namespace juce
