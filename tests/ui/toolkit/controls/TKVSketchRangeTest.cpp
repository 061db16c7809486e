// The sketch control with a stand-in sketch component, and the range control on a synthetic
// pair of slider rows (the product has neither).
#include "tests/ui/toolkit/ControlMouseSupport.h"
#include "ui/toolkit/controls/TKVRangeControl.h"
#include "ui/toolkit/controls/TKVSketchControl.h"

#include <gtest/gtest.h>

using namespace juce;

namespace
{
struct StandIn : Component
{
    std::vector<std::pair<String, Point<float>>> heard;
    void mouseDown (const MouseEvent& e) override { heard.emplace_back ("down", e.position); }
    void mouseDrag (const MouseEvent& e) override { heard.emplace_back ("drag", e.position); }
    void mouseUp (const MouseEvent& e) override { heard.emplace_back ("up", e.position); }
};

using SketchAndRange = controltest::ControlMouse;
} // namespace

TEST_F (SketchAndRange, SketchControlForwardsInConvertedCoordinatesAndHitTestsItsArea)
{
    StandIn sketch;
    sketch.setBounds (0, 0, 700, 500);
    window.addAndMakeVisible (sketch);
    auto row = TKVControlDescription::forIndex (8);
    row.controlKind = TKVControlKind::sketch;
    auto parameter = bind (8);
    TKVSketchControl c (*parameter, row, &sketch);
    EXPECT_EQ (c.options.typedEntryKind, 1);
    auto& p = *c.getSketchPainter();
    EXPECT_FALSE (c.hitTest (5, 5)) << "empty drawing rectangle";
    p.setArea ({ 0, 0, 30, 16 });
    p.cornerRadius.store (4.0f);
    EXPECT_TRUE (c.hitTest (15, 8));
    EXPECT_FALSE (c.hitTest (0, 0)) << "outside the rounded corner";
    p.off.store (true);
    EXPECT_FALSE (c.hitTest (15, 8));
    p.off.store (false);

    place (c);
    click (at (10, 6));
    ASSERT_EQ (sketch.heard.size(), 2u);
    EXPECT_EQ (sketch.heard[0].first, "down");
    EXPECT_EQ (sketch.heard[0].second, c.getPosition().toFloat() + Point<float> (10, 6));
    EXPECT_TRUE (c.hasKeyboardFocus (false));

    c.showValueInTooltip = true;
    c.textDirty.store (true);
    c.updateFrame (true);
    EXPECT_TRUE (c.getKeptText().startsWith ("Speed Limit: "));
    window.removeChildComponent (&c);
}

TEST_F (SketchAndRange, RangeControlSplitsMovesBothAndFollowsEnablement)
{
    auto low = bind (1);
    auto high = bind (6);
    TKVRangeControl range (*low, 1, *high, 6);
    range.setBounds (0, 0, 56, 315);
    window.addAndMakeVisible (range);
    // Split at the track's vertical centre 97 + 102.
    EXPECT_EQ (range.getLower().getBounds(), Rectangle<int> (0, 0, 56, 199));
    EXPECT_EQ (range.getUpper().getBounds(), Rectangle<int> (0, 199, 56, 116));

    bool self = false, children = false;
    range.getInterceptsMouseClicks (self, children);
    EXPECT_TRUE (self && children);
    range.getLower().setEnabled (false);
    range.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children);
    range.getLower().setEnabled (true);
    range.getInterceptsMouseClicks (self, children);
    EXPECT_TRUE (self && children);

    // An arrow goes to both sliders (each shows its value, as a key step does).
    range.grabKeyboardFocus();
    ASSERT_TRUE (range.hasKeyboardFocus (false));
    TKVKeyHandler::KeyRecord up;
    up.key = KeyPress (KeyPress::upKey);
    EXPECT_TRUE (peer->handleKeyPress (up.key));
    EXPECT_TRUE (range.getLower().isShowingValueText());
    EXPECT_TRUE (range.getUpper().isShowingValueText());

    // Traversal from the focused range: forward to the upper, backward to the lower.
    auto traverser = range.createKeyboardFocusTraverser();
    EXPECT_EQ (traverser->getNextComponent (&range), &range.getUpper());
    EXPECT_EQ (traverser->getPreviousComponent (&range), &range.getLower());

    // Lower thumb at the top, upper at the bottom: no positive bar width, no ring.
    low->setValue (1.0f);
    high->setValue (0.0f);
    for (auto* s : { &range.getLower(), &range.getUpper() })
    {
        s->value.store (s->parameter->getValue());
        s->textDirty.store (true);
    }
    EXPECT_TRUE (range.updateFrame (true));
    const auto& bar = range.getRangePainter()->data().staging();
    EXPECT_LE (bar.bar[2] - bar.bar[0], 0.0f + 1e-3f);
    window.removeChildComponent (&range);
}
