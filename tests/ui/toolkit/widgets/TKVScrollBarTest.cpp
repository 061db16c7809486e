// The scroll bar and the viewport without a window: ranges, the visibility rule, thumb layout,
// paging, drags, the wheel, the viewport's bar decisions and its content.
#include "tests/ui/toolkit/TKVScrollTestSupport.h"

#include "ui/toolkit/widgets/TKVViewport.h"

#include <gtest/gtest.h>

using namespace juce;
using namespace scrolltest;

namespace
{
// Checks the scroll bar alone, then inside a viewport, by calling the mouse handlers with made-up
// events. A bar holds a visible range within a limit, derives a thumb in whole pixels from both
// and publishes it to its painter. The viewport decides which bars to show from the content's size
// and gives up 8 pixels of view for each. From there control runs both ways: moving a bar's range
// shifts the content, and resizing the content updates the bars.
struct Moves : TKVSignals::Trackable
{
    std::vector<double> starts;
    void moved (TKVScrollBar*, double start) { starts.push_back (start); }
};

class BarFixture : public testing::Test
{
protected:
    // Made before and destroyed after the components that a test body creates, which need the
    // toolkit running.
    ScopedJuceInitialiser_GUI gui;
};
} // namespace

TEST_F (BarFixture, AFreshBarCoversTheWholeRangeAndPublishesZeroGeometry)
{
    TKVScrollBar bar (true);
    EXPECT_EQ (bar.getRangeLimit(), Range<double> (0.0, 1.0));
    EXPECT_EQ (bar.getCurrentRange(), Range<double> (0.0, 1.0));
    EXPECT_EQ (bar.getSingleStepSize(), 0.1);
    auto g = bar.getPainter()->getGeometry();
    EXPECT_EQ (g.areaSize, 0);
    EXPECT_EQ (g.thumbStart, 0);
    EXPECT_EQ (g.thumbSize, 0);
    EXPECT_EQ (g.minimumThumb, 0);
    // The minimum thumb depends on the bar's thickness, so it is 0 until the bar has a size.
    bar.setSize (8, 200);
    g = bar.getPainter()->getGeometry();
    EXPECT_EQ (g.areaSize, 200);
    EXPECT_EQ (g.minimumThumb, 16) << "twice the smaller side";
}

TEST_F (BarFixture, RangesClampAndSignal)
{
    TKVScrollBar bar (false);
    Moves moves;
    bar.moved.connect (&moves, &Moves::moved);
    // This sends no signal, as the visible range 0..1 still fits: the first start recorded below
    // is 100.
    bar.setRangeLimits (0, 1000);
    EXPECT_TRUE (bar.setCurrentRange ({ 100, 300 }));
    EXPECT_FALSE (bar.setCurrentRange ({ 100, 300 })) << "no change";
    // A range that sticks out is moved and not cut, so its length stays 200: -50..150 becomes
    // 0..200, and 950..1150 becomes 800..1000.
    EXPECT_TRUE (bar.setCurrentRange ({ -50, 150 }));
    EXPECT_EQ (bar.getCurrentRange(), Range<double> (0, 200));
    EXPECT_TRUE (bar.setCurrentRange ({ 950, 1150 }));
    EXPECT_EQ (bar.getCurrentRange(), Range<double> (800, 1000));
    EXPECT_TRUE (bar.setCurrentRange ({ 10, 2000 }));
    EXPECT_EQ (bar.getCurrentRange(), Range<double> (0, 1000)) << "at least the total becomes the total";
    // Four starts for five calls, because the repeated range sends nothing. The starts are the
    // clamped ones, 0 and 800, not the -50 and 950 asked for.
    EXPECT_EQ (moves.starts, (std::vector<double> { 100, 0, 800, 0 }));

    bar.setRangeLimits (50, 20);
    EXPECT_EQ (bar.getRangeLimit(), Range<double> (50, 50)) << "max raised to min";
}

TEST_F (BarFixture, ShowsOnlyWhenWantedAndTheViewIsAProperPart)
{
    // The bar shows when it is wanted and the visible part is neither empty nor the whole: 0..50
    // of 100 passes, while 0..100, 20..20 and a total of 0 do not.
    const struct
    {
        bool wanted;
        double total, visibleStart, visibleEnd;
        bool shown;
    } cases[] = {
        { true, 100, 0, 50, true },   { false, 100, 0, 50, false }, { true, 100, 0, 100, false },
        { true, 100, 20, 20, false }, { true, 0, 0, 0, false },
    };
    for (const auto& c : cases)
    {
        Component parent;
        parent.setVisible (true);
        TKVScrollBar bar (true);
        // Adding it this way does not make it visible, so the setVisible below decides.
        parent.addChildComponent (bar);
        bar.setRangeLimits (0, c.total);
        bar.setCurrentRange ({ c.visibleStart, c.visibleEnd });
        bar.setVisible (c.wanted);
        EXPECT_EQ (bar.isVisible(), c.shown)
            << c.wanted << " " << c.total << " " << c.visibleStart << ".." << c.visibleEnd;
        // The wish is kept apart from the outcome, so a bar hidden by its range still knows that
        // it is wanted.
        EXPECT_EQ (bar.isWantedVisible(), c.wanted);
    }
}

TEST_F (BarFixture, ThumbLayout)
{
    // The thumb's size is the visible share of the area, and its start is the visible start over
    // the range left to scroll, times the pixels left free. For 500..1000 that is 100 pixels at
    // 500 / 500 x (200 - 100) = 100. For 450..460 the share is only 2 pixels, so 16 is used and
    // the start is 83.6, rounded to 84.
    const struct
    {
        int length;
        double visibleStart, visibleEnd; // of a total of 0..1000
        int areaStart, areaSize, thumbStart, thumbSize;
    } cases[] = {
        { 200, 0, 500, 0, 200, 0, 100 }, // half the range, half the bar
        { 200, 500, 1000, 0, 200, 100, 100 }, // at the end
        { 200, 0, 10, 0, 200, 0, 16 }, // raised to the minimum, twice the thickness
        { 200, 450, 460, 0, 200, 84, 16 }, // (450 / 990) x (200 - 16)
        { 48, 0, 100, 0, 48, 0, 16 }, // the shortest bar with a thumb: 2 x 8 + 32
        { 47, 0, 100, 23, 0, 23, 0 }, // shorter: no thumb
        { 20, 0, 100, 10, 0, 10, 0 },
    };
    for (const auto& c : cases)
    {
        TKVScrollBar bar (true);
        bar.setSize (8, c.length);
        bar.setRangeLimits (0, 1000);
        bar.setCurrentRange ({ c.visibleStart, c.visibleEnd });
        // Below 48 pixels the area shrinks to nothing at the bar's middle, 47 / 2 = 23 in whole
        // pixels, and the thumb start goes there with it.
        EXPECT_EQ (bar.getThumbAreaStart(), c.areaStart) << c.length << " " << c.visibleStart;
        EXPECT_EQ (bar.getThumbAreaSize(), c.areaSize) << c.length << " " << c.visibleStart;
        EXPECT_EQ (bar.getThumbStart(), c.thumbStart) << c.length << " " << c.visibleStart;
        EXPECT_EQ (bar.getThumbSize(), c.thumbSize) << c.length << " " << c.visibleStart;
        // The painter must be given the same numbers the accessors return, or the thumb drawn
        // would not be the thumb that is hit.
        const auto g = bar.getPainter()->getGeometry();
        EXPECT_EQ (g.thumbStart, c.thumbStart);
        EXPECT_EQ (g.thumbSize, c.thumbSize);
        EXPECT_EQ (g.areaSize, c.areaSize);
    }
}

TEST_F (BarFixture, PressesPageDragsFollowAndShortBarsDoNotDrag)
{
    // The range is 400..500 of 1000, so on 200 pixels the thumb is 20 long and starts at 400 / 900
    // x 180 = 80. It covers 80 to 99, which is why a press at 100 already pages. A page is the
    // visible length, 100. A drag moves 900 / 180 = 5 units for each pixel, so 20 pixels lead to
    // 500, and a longer drag stops at 900.
    const struct
    {
        const char* name;
        int length;
        float press, drag; // along the bar; drag < 0: none
        double expectStart;
        bool dragging;
    } cases[] = {
        { "before the thumb pages back", 200, 10, -1, 300, false },
        { "after the thumb pages forward", 200, 190, -1, 500, false },
        { "on the thumb drags", 200, 90, 110, 400 + 20 * 900.0 / 180.0, true },
        { "a drag past the end stops there", 200, 90, 400, 900, true },
        { "the thumb's last pixel is after it", 200, 100, 120, 500, false },
        { "a short bar pages and cannot drag", 47, 23, 40, 500, false },
    };
    for (const auto& c : cases)
    {
        TKVScrollBar bar (true);
        bar.setSize (8, c.length);
        bar.setRangeLimits (0, 1000);
        bar.setCurrentRange ({ 400, 500 });
        // Only the long bars have a thumb; on the 47 pixel bar its size is 0.
        if (c.length == 200)
        {
            ASSERT_EQ (bar.getThumbSize(), 20) << c.name;
        }
        bar.mouseDown (event (bar, { 4, c.press }));
        EXPECT_EQ (bar.isDragging(), c.dragging) << c.name;
        // A press off the thumb starts no drag, so the moves sent after it must leave the range
        // where paging put it.
        if (c.drag >= 0)
            bar.mouseDrag (event (bar, { 4, c.drag }));
        bar.mouseUp (event (bar, { 4, c.drag >= 0 ? c.drag : c.press }));
        EXPECT_FALSE (bar.isDragging()) << c.name;
        EXPECT_DOUBLE_EQ (bar.getCurrentRange().getStart(), c.expectStart) << c.name;
        EXPECT_DOUBLE_EQ (bar.getCurrentRange().getLength(), 100) << c.name;
    }
}

TEST_F (BarFixture, TheWheelMovesAtLeastOneStep)
{
    // A positive delta moves towards the start. One notch is 2.34375 steps of 16, or 37.5, giving
    // 462.5; 0.001 is only a hundredth of a step and is raised to a whole one, giving 484.
    const struct
    {
        bool vertical;
        float dx, dy;
        double expectStart;
    } cases[] = {
        { true, 0, 0.001f, 484 }, // tiny up: one step back
        { true, 0, -0.001f, 516 }, // tiny down: one step forward
        { true, 0, notch, 500 - 2.34375 * 16 }, // one notch: 10 x 0.234375 steps
        { true, 0.5f, 0, 500 }, // a vertical bar ignores the other axis
        { false, -notch, 0, 500 + 2.34375 * 16 },
    };
    for (const auto& c : cases)
    {
        TKVScrollBar bar (c.vertical);
        bar.setSize (c.vertical ? 8 : 200, c.vertical ? 200 : 8);
        bar.setRangeLimits (0, 1000);
        bar.setCurrentRange ({ 500, 600 });
        bar.setSingleStepSize (16);
        bar.mouseWheelMove (event (bar, { 4, 4 }), wheel (c.dx, c.dy));
        EXPECT_NEAR (bar.getCurrentRange().getStart(), c.expectStart, 1e-3) << c.dx << " " << c.dy;
    }
}

TEST_F (BarFixture, HoverFollowsThePointer)
{
    TKVScrollBar bar (true);
    bar.setSize (8, 100);
    // Both flags are set against the expected outcome, so the checks see what the handlers write
    // and not what was there before.
    bar.getScaffold()->dirty.store (false);
    bar.getPainter()->hovered.store (true);
    // Without a pointer over it the bar is not hovered, and enter and exit repaint.
    bar.mouseMove (event (bar, { 4, 4 }));
    EXPECT_FALSE (bar.getPainter()->hovered.load());
    EXPECT_FALSE (bar.getScaffold()->dirty.load()) << "a move does not repaint";
    bar.mouseExit (event (bar, { 4, 4 }));
    EXPECT_TRUE (bar.getScaffold()->dirty.load());
}

namespace
{
struct Decision
{
    int width, height, contentWidth, contentHeight;
    bool allowH, allowV;
    bool showH, showV;
};

// Found by googletest through the argument's type, so a failing case is named by its sizes and not
// by raw bytes.
void PrintTo (const Decision& d, std::ostream* os)
{
    *os << d.width << "x" << d.height << " content " << d.contentWidth << "x" << d.contentHeight;
}

// One bar can bring on the other. With content 101 by 100 in a view of 100 by 100, the horizontal
// bar leaves a height of 92, too little for 100, so the vertical bar appears as well. With a
// content height of 92 it is not needed. An axis that is not allowed shows no bar, however large
// the content.
const Decision decisions[] = {
    { 100, 100, 100, 100, true, true, false, false }, // exactly the view: no bar
    { 100, 100, 101, 100, true, true, true, true }, // one pixel wider: the bar takes 8 of height
    { 100, 100, 101, 92, true, true, true, false }, // ... which the content does not need
    { 100, 100, 100, 101, true, true, true, true },
    { 100, 100, 92, 101, true, true, false, true },
    { 100, 100, 50, 50, true, true, false, false },
    { 8, 100, 500, 500, true, true, false, false }, // narrower than 9: never a bar
    { 100, 8, 500, 500, true, true, false, false },
    { 9, 9, 50, 50, true, true, true, true },
    { 100, 100, 200, 200, false, true, false, true },
    { 100, 100, 200, 200, true, false, true, false },
};

class BarDecisions : public testing::TestWithParam<Decision>
{
protected:
    ScopedJuceInitialiser_GUI gui;
};
} // namespace

TEST_P (BarDecisions, MatchTheEdgeSizes)
{
    const Decision& d = GetParam();
    Component parent;
    parent.setVisible (true);
    TKVViewport viewport;
    parent.addAndMakeVisible (viewport);
    viewport.setScrollingAllowed (d.allowH, d.allowV);
    viewport.setSize (d.width, d.height);
    auto content = std::make_shared<Component>();
    content->setSize (d.contentWidth, d.contentHeight);
    viewport.setViewedComponent (content);
    EXPECT_EQ (viewport.getHorizontalScrollBar().isVisible(), d.showH);
    EXPECT_EQ (viewport.getVerticalScrollBar().isVisible(), d.showV);
    // Each bar shortens the other direction. With both in 100 by 100 the area is 92 by 92, each
    // bar is 92 long, and the 8 by 8 corner belongs to neither.
    const int areaW = d.showV ? d.width - 8 : d.width, areaH = d.showH ? d.height - 8 : d.height;
    EXPECT_EQ (viewport.getContentHolder().getBounds(), Rectangle<int> (0, 0, areaW, areaH));
    if (d.showV)
    {
        EXPECT_EQ (viewport.getVerticalScrollBar().getBounds(), Rectangle<int> (areaW, 0, 8, areaH));
    }
    if (d.showH)
    {
        EXPECT_EQ (viewport.getHorizontalScrollBar().getBounds(), Rectangle<int> (0, areaH, areaW, 8));
    }
}

INSTANTIATE_TEST_SUITE_P (Table, BarDecisions, testing::ValuesIn (decisions));

namespace
{
class ViewportFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        parent.setVisible (true);
        parent.addAndMakeVisible (viewport);
        // Content of 300 by 500 needs both bars, which leaves a view of 92 by 92; the ranges in
        // the tests below have that length.
        viewport.setSize (100, 100);
        content->setSize (300, 500);
        viewport.setViewedComponent (content);
    }

    // Declared before the components, so it is constructed first and destroyed last.
    ScopedJuceInitialiser_GUI gui;
    Component parent;
    TKVViewport viewport;
    std::shared_ptr<Component> content = std::make_shared<Component>();
};
} // namespace

TEST_F (ViewportFixture, BarsMoveTheContentAndTheContentNeverLeavesTheView)
{
    EXPECT_EQ (viewport.getVerticalScrollBar().getCurrentRange(), Range<double> (0, 92));
    EXPECT_EQ (viewport.getVerticalScrollBar().getSingleStepSize(), 16);
    viewport.getVerticalScrollBar().setCurrentRange ({ 120, 212 });
    EXPECT_EQ (content->getPosition(), Point<int> (0, -120));
    EXPECT_EQ (viewport.getViewPosition(), Point<int> (0, 120));
    // Bars hold fractions, but the content sits on whole pixels: 50.4 becomes 50.
    viewport.getHorizontalScrollBar().setCurrentRange ({ 50.4, 142.4 });
    EXPECT_EQ (content->getPosition(), Point<int> (-50, -120));
    EXPECT_EQ (viewport.getVisibleArea(), Rectangle<int> (50, 120, 92, 92));

    // The answer is the content's position, so it is negative and stops where the content's far
    // edge meets the view's, here -208 and -408.
    EXPECT_EQ (viewport.viewportPosToCompPos ({ 1000, 1000 }), Point<int> (92 - 300, 92 - 500));
    EXPECT_EQ (viewport.viewportPosToCompPos ({ -10, -10 }), Point<int> (0, 0));

    // Growing the view past the content brings it back inside.
    viewport.setSize (400, 600);
    // The content now fits in both directions, so the old offset of 50 and 120 is dropped.
    EXPECT_EQ (content->getPosition(), Point<int> (0, 0));
    EXPECT_FALSE (viewport.getVerticalScrollBar().isVisible());
}

TEST_F (ViewportFixture, TheWheelScrollsByPixels)
{
    // The 52.5 pixels of a notch are rounded to 53, and a movement that would round to 0 is raised
    // to 1. The wheel counts as used even at the top, where nothing can move; with ctrl or alt it
    // is refused and the view stays put.
    const struct
    {
        const char* name;
        float dx, dy;
        int mods;
        Point<int> expect;
        bool used;
    } cases[] = {
        { "one notch down", 0, -notch, 0, { 0, 53 }, true }, // 224 x 0.234375 = 52.5
        { "a tiny delta still moves one pixel", 0, -0.0001f, 0, { 0, 1 }, true },
        { "up at the top keeps the content in place", 0, notch, 0, { 0, 0 }, true },
        { "shift turns it sideways", 0, -notch, ModifierKeys::shiftModifier, { 53, 0 }, true },
        { "both axes at once", -notch, -notch, 0, { 53, 53 }, true },
        { "not with ctrl", 0, -notch, ModifierKeys::ctrlModifier, { 0, 0 }, false },
        { "not with alt", 0, -notch, ModifierKeys::altModifier, { 0, 0 }, false },
    };
    for (const auto& c : cases)
    {
        // The viewport is shared by all cases, so both bars go back to the start and the check
        // below makes sure of it.
        viewport.getVerticalScrollBar().setCurrentRange ({ 0, 92 });
        viewport.getHorizontalScrollBar().setCurrentRange ({ 0, 92 });
        ASSERT_EQ (viewport.getViewPosition(), Point<int> (0, 0));
        EXPECT_EQ (viewport.useMouseWheel (event (viewport, { 50, 50 }, c.mods), wheel (c.dx, c.dy)), c.used) << c.name;
        EXPECT_EQ (viewport.getViewPosition(), c.expect) << c.name;
        EXPECT_EQ (viewport.getVerticalScrollBar().getCurrentRange().getStart(), c.expect.y) << c.name;
    }
}

TEST_F (ViewportFixture, TheSameContentTwiceChangesNothing)
{
    viewport.getVerticalScrollBar().setCurrentRange ({ 40, 132 });
    // Setting the content it already has must not scroll back to the top.
    viewport.setViewedComponent (content);
    EXPECT_EQ (content->getPosition(), Point<int> (0, -40));
    EXPECT_EQ (content->getParentComponent(), &viewport.getContentHolder());
}

TEST_F (ViewportFixture, ResizingTheContentUpdatesTheBars)
{
    // The test resizes the content itself and calls nothing on the viewport, which has to notice
    // the change on its own.
    content->setSize (50, 50);
    EXPECT_FALSE (viewport.getVerticalScrollBar().isVisible());
    EXPECT_FALSE (viewport.getHorizontalScrollBar().isVisible());
    // The width of 50 still fits, so only the vertical bar returns, with the content's height as
    // its limit.
    content->setSize (50, 400);
    EXPECT_TRUE (viewport.getVerticalScrollBar().isVisible());
    EXPECT_EQ (viewport.getVerticalScrollBar().getRangeLimit(), Range<double> (0, 400));
}

TEST_F (ViewportFixture, ReplacedOrOutlivedContentIsLetGo)
{
    auto other = std::make_shared<Component>();
    other->setSize (10, 10);
    viewport.setViewedComponent (other);
    EXPECT_EQ (content->getParentComponent(), nullptr);
    // A height of 1000 would bring up the vertical bar if the viewport still listened to the old
    // content.
    content->setSize (10, 1000); // no longer heard
    EXPECT_FALSE (viewport.getVerticalScrollBar().isVisible());

    {
        // This viewport ends with the block while it still shows the content, so its destructor
        // has to detach the content and stop listening.
        TKVViewport shortLived;
        shortLived.setSize (50, 50);
        shortLived.setViewedComponent (content);
    }
    EXPECT_EQ (content->getParentComponent(), nullptr);
    content->setSize (20, 20); // a destroyed viewport hears nothing
    // Only the fixture's own pointer is left; neither viewport has kept a reference.
    EXPECT_EQ (content.use_count(), 1);
}
