#pragma once

#include "core/base/TKVSignals.h"
#include "ui/toolkit/base/TKVSkiaComponent.h"
#include "ui/toolkit/widgets/TKVScrollBar.h"

#include <memory>

namespace juce
{
// Scrolls one content component inside its area with a vertical bar on the right and a
// horizontal one at the bottom (8 pixels thick), following JUCE's viewport arithmetic. It
// listens to its content, so moving or resizing the content updates the bars.
// Threads: message thread only.
class TKVViewport : public TKVSkiaComponent, public TKVSignals::Trackable, public ComponentListener
{
public:
    static constexpr int barThickness = 8;

    TKVViewport();
    ~TKVViewport() override;

    // The same component again does nothing; the previous content is let go.
    void setViewedComponent (std::shared_ptr<Component> content);
    const std::shared_ptr<Component>& getViewedComponent() const { return mContent; }

    // Which bars may show; the visible area is computed again.
    void setScrollingAllowed (bool horizontal, bool vertical);

    // The content position for a view position, keeping the content inside the view.
    Point<int> viewportPosToCompPos (Point<int> viewPosition) const;
    // Lays out the holder and the bars for the content's current bounds.
    void updateVisibleArea();
    // Moves the content to follow one of the two bars.
    void scrollBarMoved (TKVScrollBar* bar, double start);
    // Scrolls by the wheel unless alt or ctrl is held or no bar shows; true when it moved.
    bool useMouseWheel (const MouseEvent& event, const MouseWheelDetails& wheel);

    void mouseWheelMove (const MouseEvent& event, const MouseWheelDetails& wheel) override;
    void resized() override;
    void componentMovedOrResized (Component& component, bool wasMoved, bool wasResized) override;

    TKVScrollBar& getVerticalScrollBar() { return *mVertical; }
    TKVScrollBar& getHorizontalScrollBar() { return *mHorizontal; }
    Component& getContentHolder() { return *mHolder; }
    // The visible part of the content, in content coordinates; its origin is the view position.
    Rectangle<int> getVisibleArea() const { return mLastVisibleArea; }
    Point<int> getViewPosition() const { return mLastVisibleArea.getPosition(); }

private:
    void placeContent (Point<int> viewPosition);

    std::unique_ptr<TKVScrollBar> mVertical;
    std::unique_ptr<TKVScrollBar> mHorizontal;
    std::unique_ptr<Component> mHolder;
    std::shared_ptr<Component> mContent;
    Rectangle<int> mLastVisibleArea;
    bool mAllowHorizontal = true;
    bool mAllowVertical = true;
};
} // namespace juce
