#pragma once

#include <utility>

namespace juce
{
// Every editor menu names its items by an action code and an argument (both non-negative),
// packed into one item id by the Cantor pairing: (a + b)(a + b + 1) / 2 + b. Pure, any thread.
int menuItemId (int action, int argument) noexcept;

// The action code and the argument of an item id above 0, the inverse of menuItemId.
std::pair<int, int> decodeMenuItemId (int id) noexcept;
} // namespace juce
