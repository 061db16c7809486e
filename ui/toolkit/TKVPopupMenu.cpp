/*
 * Supplies two kinds of custom popup menu row: a header drawn by TKVLookAndFeel and a row that
 * hosts another component. Both pass false to JUCE's custom component, so a click does not trigger
 * the item by itself. The header asks the look and feel for its size, while the hosting row
 * reports the size its component had at construction and paints only a highlight behind it.
 */
#include "ui/toolkit/TKVPopupMenu.h"

#include "platform/skia/SkCanvas.h"
#include "platform/skia/SkPaint.h"
#include "ui/toolkit/TKVHelpers.h"
#include "ui/toolkit/TKVLookAndFeel.h"

#include <algorithm>

namespace juce
{
namespace TKVPopupMenu
{
namespace
{
// Without an attached item, one is made from the component's name and ID -1, the ID addHeader also
// uses, so the header still has a text to draw.
PopupMenu::Item itemFor (const PopupMenu::CustomComponent& component)
{
    if (const auto* const item = component.getItem())
        return *item;
    PopupMenu::Item item (component.getName());
    item.itemID = -1;
    return item;
}
} // namespace

Header::Header (const String& title) : PopupMenu::CustomComponent (false)
{
    // The name is the text that getIdealSize measures and itemFor falls back on.
    setName (title);
}

Header::~Header() = default;

void Header::paint (Graphics& g)
{
    auto* const lookAndFeel = dynamic_cast<TKVLookAndFeel*> (&getLookAndFeel());
    if (lookAndFeel == nullptr)
        return;
    const auto item = itemFor (*this);
    TKVHelpers::drawSkiaIntoGraphics (g, getLocalBounds().toFloat(), [&] (SkCanvas* canvas) {
        lookAndFeel->drawPopupMenuItem (canvas, getLocalBounds(), false, item, PopupMenu::Options(), true);
    });
}

void Header::getIdealSize (int& idealWidth, int& idealHeight)
{
    // Under any other look and feel both outputs keep the values the caller passed in.
    if (auto* const lookAndFeel = dynamic_cast<TKVLookAndFeel*> (&getLookAndFeel()))
        lookAndFeel->getPopupMenuItemSize (getName(), false, true, idealWidth, idealHeight, PopupMenu::Options());
}

// The parameter is already moved from when the sizes are read, so they come from mHosted, which
// must be declared before them in the class. Resizing the hosted component later does not change
// the row's ideal size.
CustomComponent::CustomComponent (std::unique_ptr<Component> hosted, int dismissDelayMs)
    : PopupMenu::CustomComponent (false),
      mHosted (std::move (hosted)),
      mIdealWidth (mHosted != nullptr ? mHosted->getWidth() : 0),
      mIdealHeight (mHosted != nullptr ? mHosted->getHeight() : 0),
      mDismissDelay (dismissDelayMs)
{
    if (mHosted != nullptr)
        addAndMakeVisible (*mHosted);
}

CustomComponent::~CustomComponent()
{
    if (mHosted != nullptr)
        removeChildComponent (mHosted.get());
    mHosted.reset();
    stopTimer();
}

void CustomComponent::paint (Graphics& g)
{
    if (! isItemHighlighted())
        return;
    const int id = PopupMenu::highlightedBackgroundColourId;
    const auto colour = (isColourSpecified (id) ? findColour (id) : getLookAndFeel().findColour (id)).getARGB();
    const auto clip = g.getClipBounds();
    const float w = static_cast<float> (getWidth());
    const float h = static_cast<float> (getHeight());
    // The area runs from the row's origin to the clip's far corner: a clip at x 10 with width 30
    // gives a width of 40.
    TKVHelpers::drawSkiaIntoGraphics (
        g, { 0.0f, 0.0f, static_cast<float> (clip.getRight()), static_cast<float> (clip.getBottom()) },
        [&] (SkCanvas* canvas) {
            SkPaint paint;
            paint.setColor (colour);
            // Insets the highlight by one pixel, so a 100 by 20 row fills (1, 1) to (99, 19). A
            // side under 3 pixels gives an empty box.
            const auto box = w < 3.0f || h < 3.0f ? SkRect::MakeEmpty()
                                                  : SkRect::MakeLTRB (1.0f, 1.0f, w - 1.0f, h - 1.0f);
            canvas->drawRect (box, paint);
        });
}

void CustomComponent::mouseDown (const MouseEvent&)
{
    // A delay of 0 leaves the menus open on a press. The delayed call captures nothing of this
    // row, so it may run after the row is gone.
    if (mDismissDelay != 0)
        Timer::callAfterDelay (mDismissDelay, [] { PopupMenu::dismissAllActiveMenus(); });
}

void CustomComponent::getIdealSize (int& idealWidth, int& idealHeight)
{
    idealWidth = mIdealWidth;
    idealHeight = mIdealHeight;
}

void CustomComponent::timerCallback()
{
    repaint();
}

void addHeader (PopupMenu& menu, const String& title)
{
    menu.addCustomItem (-1, std::make_unique<Header> (title), nullptr, title);
}
} // namespace TKVPopupMenu
} // namespace juce
