// The labelled wrapper around a text button and a text field: layout, the frame update, the
// painted label with its "Optional" marker, and the child's lifetime.
#include "support/TKVTextTestSupport.h"

#include "ui/toolkit/widgets/TKVComponentWithLabel.h"
#include "ui/toolkit/widgets/TKVTextButton.h"
#include "ui/toolkit/widgets/TKVTextEditor.h"

#include <gtest/gtest.h>

using namespace juce;

namespace
{
// The child's size, the width reserved for the label, and the child's offset from the label's
// right edge and the wrapper's top.
struct Layout
{
    int w, h, labelWidth, ox, oy;
};
} // namespace

TEST (ComponentWithLabel, PlacesTheChildRightOfTheLabelAndSizesAroundBoth)
{
    ScopedJuceInitialiser_GUI gui;
    // The second case puts the child at (50 + 6, 4) in a wrapper 116 wide and 20 + 2 * 4 = 28
    // high: the vertical offset counts above and below, the horizontal one only once. The third
    // has no label width at all.
    const Layout cases[] = { { 100, 24, 80, 0, 0 }, { 60, 20, 50, 6, 4 }, { 30, 30, 0, 2, 1 } };
    for (const auto& c : cases)
    {
        auto button = std::make_shared<TKVTextButton> (0u, 2u);
        TKVComponentWithLabel<TKVTextButton> wrapper (button, { c.w, c.h }, "Favourite", c.labelWidth, { c.ox, c.oy },
                                                      false);
        EXPECT_EQ (button->getBounds(), Rectangle<int> (c.labelWidth + c.ox, c.oy, c.w, c.h));
        EXPECT_EQ (wrapper.getWidth(), c.labelWidth + c.ox + c.w);
        EXPECT_EQ (wrapper.getHeight(), c.h + 2 * c.oy);
        EXPECT_EQ (wrapper.getPainter()->labelArea, Rectangle<int> (0, c.oy, c.labelWidth, c.h));
        EXPECT_TRUE (button->isVisible());
        EXPECT_EQ (button->getParentComponent(), &wrapper);
    }
}

TEST (ComponentWithLabel, TheChildOutlivesTheWrapperAndItsFrameUpdateIsTheChilds)
{
    ScopedJuceInitialiser_GUI gui;
    auto editor = std::make_shared<TKVTextEditor>();
    {
        TKVComponentWithLabel<TKVTextEditor> wrapper (editor, { 120, 24 }, "Name", 60, { 0, 0 }, true);
        // Without this the pending update would make the next check return true.
        editor->updateFrame (false); // takes the construction's pending update
        EXPECT_FALSE (wrapper.updateFrame (false));
        // A true argument is enough for a true result even when the child has nothing pending.
        EXPECT_TRUE (wrapper.updateFrame (true));
        editor->setText ("x");
        editor->focusGained (Component::focusChangedDirectly); // raises the editor's own update
        EXPECT_TRUE (wrapper.updateFrame (false));
    }
    // The wrapper has dropped its reference and detached the child, which would otherwise point to
    // a destroyed parent.
    EXPECT_EQ (editor.use_count(), 1);
    EXPECT_EQ (editor->getParentComponent(), nullptr);
    EXPECT_THROW (TKVComponentWithLabel<TKVTextEditor> (nullptr, { 1, 1 }, "", 0, { 0, 0 }, false),
                  std::invalid_argument);
}

TEST (ComponentWithLabel, PaintsTheLabelLeftAndTheMarkerRight)
{
    ScopedJuceInitialiser_GUI gui;
    for (bool optional : { false, true })
    {
        // The label area spans x 0 to 120 and y 4 to 28, and the ink limits below follow from it.
        TKVComponentWithLabelBase::Painter painter ("Name", optional, { 0, 4, 120, 24 });
        sktest::Raster r (200, 32);
        painter.paint (r.canvas());
        const SkIRect ink = tktest::inkBounds (r, 40);
        ASSERT_FALSE (ink.isEmpty());
        EXPECT_LT (ink.fLeft, 3) << "the label starts at the left";
        EXPECT_GE (ink.fTop, 4);
        EXPECT_LE (ink.fBottom, 28);
        // The limits lie far apart, so a missing marker fails the first case and an unwanted one
        // at the right fails the second.
        if (optional)
            EXPECT_GT (ink.fRight, 110) << "the marker ends at the right";
        else
            EXPECT_LT (ink.fRight, 60) << "only the label";
    }
}
