/*
 * Keeps mouse points near the tooltip's border from counting as hits on it.
 */
#include "ui/toolkit/look/TKVTooltipWindow.h"

namespace juce
{

bool TKVTooltipWindow::hitTest (int x, int y)
{
    // A size of 20 leaves no v with 12 <= v < 12.
    const auto inside = [] (int v, int size) { return v >= edgeMargin && v < jmax (size - edgeMargin, edgeMargin); };
    return inside (x, getWidth()) && inside (y, getHeight()) && TooltipWindow::hitTest (x, y);
}

} // namespace juce
