/*
 * Scrolls a component by moving it to zero or negative positions inside a clipping holder, with
 * two bars kept in step. A bar or wheel movement goes through placeContent, which clamps the
 * position and moves the content. The content's listener callback then runs updateVisibleArea,
 * which lays out holder and bars, corrects the position and records the visible area. The next
 * scroll starts from that record, so it is updated by the layout pass and not by the scrolling
 * code.
 */
#include "ui/toolkit/widgets/TKVViewport.h"

#include "ui/toolkit/system/TKVWheel.h"

namespace juce
{
TKVViewport::TKVViewport()
{
    mHolder = std::make_unique<Component>();
    mHolder->setVisible (true);
    // The holder itself takes no clicks but its children still do, so empty space around the
    // content does not swallow them.
    mHolder->setInterceptsMouseClicks (false, true);
    addChildComponent (*mHolder);
    setInterceptsMouseClicks (false, true);
    setWantsKeyboardFocus (true);

    mVertical = std::make_unique<TKVScrollBar> (true);
    mHorizontal = std::make_unique<TKVScrollBar> (false);
    addChildComponent (*mVertical);
    addChildComponent (*mHorizontal);
    mVertical->moved.connect (this, &TKVViewport::scrollBarMoved);
    mHorizontal->moved.connect (this, &TKVViewport::scrollBarMoved);
    // Comes last because the layout uses the holder and both bars.
    resized();
}

TKVViewport::~TKVViewport()
{
    // The content is shared and may outlive this viewport, so it must not keep a pointer to it as
    // a listener.
    if (mContent != nullptr)
        mContent->removeComponentListener (this);
    mContent.reset();
    mHolder.reset();
    mHorizontal.reset();
    mVertical.reset();
}

void TKVViewport::setViewedComponent (std::shared_ptr<Component> content)
{
    if (content == mContent)
        return;
    if (mContent != nullptr)
    {
        mContent->removeComponentListener (this);
        mHolder->removeChildComponent (mContent.get());
        mContent.reset();
    }
    mContent = std::move (content);
    if (mContent != nullptr)
    {
        mContent->setVisible (true);
        mHolder->addAndMakeVisible (*mContent);
        mContent->setTopLeftPosition (viewportPosToCompPos ({ 0, 0 }));
        // Registered after the content is placed, so the placement causes no callback and the
        // layout runs once below.
        mContent->addComponentListener (this);
    }
    updateVisibleArea();
}

void TKVViewport::setScrollingAllowed (bool horizontal, bool vertical)
{
    mAllowHorizontal = horizontal;
    mAllowVertical = vertical;
    updateVisibleArea();
}

Point<int> TKVViewport::viewportPosToCompPos (Point<int> p) const
{
    if (mContent == nullptr)
        return {};
    const Rectangle<int> content = mContent->getBoundsInParent();
    // With a 100 wide holder and 300 wide content, x = 250 gives max(-200, -250) = -200, the far
    // end. Content narrower than the holder stays at 0.
    Point<int> q (jmax (jmin (0, mHolder->getWidth() - content.getWidth()), jmin (0, -p.x)),
                  jmax (jmin (0, mHolder->getHeight() - content.getHeight()), jmin (0, -p.y)));
    // The clamped position is in holder space, while setTopLeftPosition works before the
    // transform, hence the inverse.
    if (mContent->isTransformed())
        q = q.transformedBy (mContent->getTransform().inverted());
    return q;
}

void TKVViewport::placeContent (Point<int> viewPosition)
{
    if (mContent != nullptr)
        mContent->setTopLeftPosition (viewportPosToCompPos (viewPosition));
}

void TKVViewport::updateVisibleArea()
{
    const int w = getWidth(), h = getHeight(), b = barThickness;
    const bool canShow = w >= b + 1 && h >= b + 1;
    const bool mayH = canShow && mAllowHorizontal, mayV = canShow && mAllowVertical;

    Rectangle<int> area (0, 0, w, h);
    bool showH = false, showV = false;
    if (mContent != nullptr && ! area.contains (mContent->getBounds()))
    {
        const Rectangle<int> c = mContent->getBounds();
        showH = mayH && (c.getX() < 0 || c.getRight() > w);
        showV = mayV && (c.getY() < 0 || c.getBottom() > h);
        if (showV)
            area.setWidth (w - b);
        if (showH)
            area.setHeight (h - b);
        // One bar takes space that may make the other necessary. In a 100 by 100 view, content of
        // 96 by 200 first shows the vertical bar; the width left is 92, so the horizontal bar is
        // needed too.
        if (! area.contains (c))
        {
            showH = mayH && (showH || c.getRight() > area.getWidth());
            showV = mayV && (showV || c.getBottom() > area.getHeight());
            if (showV)
                area.setWidth (w - b);
            if (showH)
                area.setHeight (h - b);
        }
    }

    mHolder->setBounds (0, 0, area.getWidth(), area.getHeight());
    const Rectangle<int> content = mContent != nullptr ? mContent->getBoundsInParent() : Rectangle<int>();
    Point<int> origin (-content.getX(), -content.getY());

    mHorizontal->setBounds (0, area.getHeight(), area.getWidth(), b);
    mHorizontal->setRangeLimits (0.0, content.getWidth());
    mHorizontal->setCurrentRange ({ double (origin.x), double (origin.x + area.getWidth()) });
    mHorizontal->setSingleStepSize (16.0);
    // An allowed axis that needs no bar returns to its start. An axis where scrolling is not
    // allowed keeps its offset.
    if (mayH && ! showH)
        origin.x = 0;

    mVertical->setBounds (area.getWidth(), 0, b, area.getHeight());
    mVertical->setRangeLimits (0.0, content.getHeight());
    mVertical->setCurrentRange ({ double (origin.y), double (origin.y + area.getHeight()) });
    mVertical->setSingleStepSize (16.0);
    if (mayV && ! showV)
        origin.y = 0;

    mHorizontal->setVisible (showH);
    mVertical->setVisible (showV);

    if (mContent != nullptr)
    {
        const Point<int> wanted = viewportPosToCompPos (origin);
        if (mContent->getPosition() != wanted)
        {
            mContent->setTopLeftPosition (wanted); // calls back through componentMovedOrResized
            // The nested pass works from the new position, so this one must stop before it stores
            // outdated values.
            return;
        }
    }

    const Rectangle<int> visible (origin.x, origin.y, jmin (content.getWidth() - origin.x, area.getWidth()),
                                  jmin (content.getHeight() - origin.y, area.getHeight()));
    if (visible != mLastVisibleArea)
        mLastVisibleArea = visible;
    // Runs after the area is stored, because scrollBarMoved reads the view position from it for
    // the other axis.
    scrollBarMoved (mHorizontal.get(), mHorizontal->getCurrentRange().getStart());
    scrollBarMoved (mVertical.get(), mVertical->getCurrentRange().getStart());
}

void TKVViewport::scrollBarMoved (TKVScrollBar* bar, double start)
{
    const int s = roundToInt (start);
    const Point<int> view = getViewPosition();
    if (bar == mHorizontal.get())
        placeContent ({ s, view.y });
    else if (bar == mVertical.get())
        placeContent ({ view.x, s });
}

bool TKVViewport::useMouseWheel (const MouseEvent& event, const MouseWheelDetails& details)
{
    if (event.mods.isAltDown() || event.mods.isCtrlDown())
        return false;
    const bool h = mHorizontal->isVisible(), v = mVertical->isVisible();
    if (! h && ! v)
        return false;

    const MouseWheelDetails wheel = TKVWheel::normalise (details);
    auto pixels = [] (float delta) {
        if (delta == 0.0f)
            return 0;
        const int d = roundToInt (delta * 224.0f);
        // A tiny turn still moves one pixel: 0.001 * 224 rounds to 0 and becomes 1, or -1 for a
        // negative delta.
        return d != 0 ? d : (delta < 0.0f ? -1 : 1);
    };
    const int dx = pixels (wheel.deltaX), dy = pixels (wheel.deltaY);

    const Point<int> current = getViewPosition();
    Point<int> p = current;
    if (dx != 0 && dy != 0)
    {
        if (h)
            p.x -= dx;
        if (v)
            p.y -= dy;
    }
    else if (h && (dx != 0 || event.mods.isShiftDown() || ! v))
        p.x -= dx != 0 ? dx : dy;
    else if (v && dy != 0)
        p.y -= dy;

    // Compared before clamping, so a turn at the end of the range still counts as used.
    if (p == current)
        return false;
    placeContent (p);
    return true;
}

void TKVViewport::mouseWheelMove (const MouseEvent& event, const MouseWheelDetails& wheel)
{
    // An unused turn goes to the base class, which passes it to the parent, so an enclosing
    // viewport can scroll instead.
    if (! useMouseWheel (event, wheel))
        Component::mouseWheelMove (event, wheel);
}

void TKVViewport::resized()
{
    updateVisibleArea();
}

void TKVViewport::componentMovedOrResized (Component&, bool, bool)
{
    updateVisibleArea();
}
} // namespace juce
