#pragma once

#include "ui/toolkit/drawing/TKDrawing.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
// A popup-menu item drawn from the drawing description: the item's highlight and tick as the
// shared look and feel draws them, then the highlighted or the normal drawing 16 px to the
// right. Choosing it triggers the item. Message thread.
class TKVDrawableCustomComponent : public PopupMenu::CustomComponent
{
public:
    TKVDrawableCustomComponent (const PopupMenu::Item& item, TKDrawing normal, TKDrawing highlighted);

    // (ceil (drawing right) + 16, ceil (drawing bottom)) of the normal drawing.
    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void paint (Graphics& g) override;

    const PopupMenu::Item& getMenuItem() const noexcept { return mItem; }

private:
    PopupMenu::Item mItem;
    TKDrawing mNormal;
    TKDrawing mHighlighted;
};
} // namespace juce
