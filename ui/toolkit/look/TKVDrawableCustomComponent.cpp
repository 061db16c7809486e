/*
 * A menu row that takes its size from its normal drawing and paints the shared item background
 * under whichever drawing fits the highlight state.
 */
#include "ui/toolkit/look/TKVDrawableCustomComponent.h"

#include "platform/skia/SkCanvas.h"
#include "ui/toolkit/drawing/TKVHelpers.h"
#include "ui/toolkit/look/TKVLookAndFeel.h"

#include <cmath>

namespace juce
{
TKVDrawableCustomComponent::TKVDrawableCustomComponent (const PopupMenu::Item& item, TKDrawing normal,
                                                        TKDrawing highlighted)
    : PopupMenu::CustomComponent (true),
      mItem (item),
      mNormal (std::move (normal)),
      mHighlighted (std::move (highlighted))
{
}

void TKVDrawableCustomComponent::getIdealSize (int& idealWidth, int& idealHeight)
{
    const auto bounds = TKVHelpers::getDrawingBounds (mNormal);
    // The 16 is the shift that paint applies, so a drawing whose right edge is at 40.2 asks for 41
    // + 16 = 57.
    idealWidth = static_cast<int> (std::ceil (bounds.getRight())) + 16;
    idealHeight = static_cast<int> (std::ceil (bounds.getBottom()));
}

void TKVDrawableCustomComponent::paint (Graphics& g)
{
    const bool highlighted = isItemHighlighted();
    // Null under another kind of look and feel; the row then shows its drawing without highlight
    // bar or tick.
    auto* const lookAndFeel = dynamic_cast<TKVLookAndFeel*> (&getLookAndFeel());
    TKVHelpers::drawSkiaIntoGraphics (g, getLocalBounds().toFloat(), [&] (SkCanvas* canvas) {
        if (lookAndFeel != nullptr)
            lookAndFeel->drawPopupMenuItemBackground (canvas, getLocalBounds(), highlighted, mItem, false);
        // The save and restore pair keeps the 16 px shift from reaching later drawing on this
        // canvas.
        canvas->save();
        canvas->translate (16.0f, 0.0f);
        (highlighted ? mHighlighted : mNormal).draw (canvas);
        canvas->restore();
    });
}
} // namespace juce
