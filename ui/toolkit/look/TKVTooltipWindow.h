#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{

// The editor's tooltip window: JUCE's, deaf to points near its edge. Message thread.
class TKVTooltipWindow : public TooltipWindow
{
public:
    // Points closer than this to an edge are not the window's.
    static constexpr int edgeMargin = 12;

    using TooltipWindow::TooltipWindow;

    // True inside the bounds shrunk by the margin on every side (x >= 12 and
    // x < max (width - 12, 12), the same for y) when JUCE's hit test agrees.
    bool hitTest (int x, int y) override;
};

} // namespace juce
