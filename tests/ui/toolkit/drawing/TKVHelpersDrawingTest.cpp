// The drawing look-ups and the small geometry helpers.
#include "ui/toolkit/drawing/TKDrawingJSON.h"
#include "ui/toolkit/drawing/TKVHelpers.h"

#include <gtest/gtest.h>

using json = nlohmann::json;
using R = juce::Rectangle<float>;
namespace Lang = juce::TKVLanguage;
namespace H = juce::TKVHelpers;

namespace
{
// Every leaf carries its own fill number, 1 to 9, so the fill that comes back tells which node a
// look-up reached. Value "1" of parameter 7 holds an array where value "0" holds an object of
// languages.
std::shared_ptr<juce::TKDrawingJSON> lookupDocument()
{
    return juce::TKDrawingJSON::fromDocument (json::parse (R"({
        "param-labels": {"3": {"en": [{"default": {"fill": ["f", 1]}, "dark": {"fill": ["f", 2]}}]}},
        "param-bgs": {"11": [{"default": {"fill": ["f", 3]}, "dark": {"fill": ["f", 4]}}]},
        "param-string-translations": {"7": {"0": {"en": [{"default": {"fill": ["f", 5]}}], "fr": [{"default": {"fill": ["f", 6]}}]},
                                            "1": [{"default": {"fill": ["f", 9]}}]}},
        "hud-controls": {"1": {"2": {"en": [{"default": {"fill": ["f", 7]}, "dark": {"fill": ["f", 8]}}]}}}})"));
}

// The marker 0xdead stands for a drawing without items. It lies outside the document's fills of 1
// to 9, so a failed look-up can't pass for a found one.
uint32_t firstFill (const juce::TKDrawing& d)
{
    return d.items.empty() ? 0xdeadu : d.items.front().fillColour;
}

TEST (DrawingLookUps, WalkTheirKeysAndFallBackAsTold)
{
    const auto d = lookupDocument();
    // Copied by value, since the closing comparison needs the state from before the look-ups. The
    // non-const operator[] of nlohmann::json would insert a missing key.
    const auto before = *d->snapshot();
    EXPECT_EQ (firstFill (H::getParameterLabels (*d, 3, Lang::English, 0)), 1u);
    EXPECT_EQ (firstFill (H::getParameterLabels (*d, 3, Lang::English, 1)), 2u);
    EXPECT_EQ (firstFill (H::getParameterLabels (*d, 3, Lang::French, 0)), 0xdeadu); // no "fr": empty
    EXPECT_EQ (firstFill (H::getParameterLabels (*d, 4, Lang::English, 0)), 0xdeadu);
    EXPECT_EQ (firstFill (H::getParameterBackgrounds (*d, 11, 1)), 4u);
    EXPECT_EQ (firstFill (H::getParameterBackgrounds (*d, 1, 0)), 0xdeadu);
    EXPECT_EQ (firstFill (H::getParameterStringTranslation (*d, 7, 0, Lang::French, 0)), 6u);
    EXPECT_EQ (firstFill (H::getParameterStringTranslation (*d, 7, 0, Lang::Korean, 0)), 5u); // falls back to "en"
    EXPECT_EQ (firstFill (H::getParameterStringTranslation (*d, 7, 1, Lang::Korean, 0)),
               0xdeadu); // value node no object
    EXPECT_EQ (firstFill (H::getParameterStringTranslation (*d, 7, 2, Lang::English, 0)), 0xdeadu);
    EXPECT_EQ (firstFill (H::getHUDControlLabels (*d, 1, 2, Lang::English)), 7u); // always the default style
    // Control and value keys swapped: the document has 1 then 2, so 2 then 1 must miss.
    EXPECT_EQ (firstFill (H::getHUDControlLabels (*d, 2, 1, Lang::English)), 0xdeadu);
    EXPECT_EQ (*d->snapshot(), before); // nothing inserted
}

TEST (DrawingLookUps, ANullDescriptionGivesEmptyDrawings)
{
    const auto d = juce::TKDrawingJSON::fromDocument (nullptr);
    EXPECT_TRUE (H::getParameterLabels (*d, 0, Lang::English, 0).items.empty());
    EXPECT_TRUE (H::getHUDControlLabels (*d, 0, 0, Lang::English).items.empty());
}

TEST (SliceRectangle, CutsAStripOffEachSide)
{
    const R area (0, 0, 100, 20);
    // Side 0 is the top, 1 the right, 2 the bottom and 3 the left. The amount is not clamped: 30
    // off the top of a 20 high area gives a strip 30 high and a rest of height 20 - 30 = -10. A
    // side outside 0 to 3 gives two empty rectangles.
    const struct
    {
        int side;
        float amount;
        R strip, rest;
    } cases[] = {
        { 0, 5, { 0, 0, 100, 5 }, { 0, 5, 100, 15 } },
        { 1, 10, { 90, 0, 10, 20 }, { 0, 0, 90, 20 } },
        { 2, 5, { 0, 15, 100, 5 }, { 0, 0, 100, 15 } },
        { 3, 30, { 0, 0, 30, 20 }, { 30, 0, 70, 20 } },
        { 0, 30, { 0, 0, 100, 30 }, { 0, 30, 100, -10 } },
        { 4, 10, {}, {} },
        { -1, 10, {}, {} },
    };
    for (const auto& c : cases)
    {
        const auto [strip, rest] = H::sliceRectangle (area, c.amount, c.side);
        EXPECT_EQ (strip, c.strip) << c.side << " " << c.amount;
        EXPECT_EQ (rest, c.rest) << c.side << " " << c.amount;
    }
}

TEST (GetDrawingBounds, UnitesNonEmptyItemRectangles)
{
    juce::TKDrawing d;
    EXPECT_EQ (H::getDrawingBounds (d), R());
    d.items.resize (4);
    EXPECT_EQ (H::getDrawingBounds (d), R()); // all empty
    d.items[0].bounds = { 10, 10, 5, 0 }; // no height: falls back to the empty JUCE path
    d.items[1].bounds = { 20, 30, 10, 10 };
    // This item has no bounds, so its path counts instead: x from -5 to 5, y from 40 to 42.
    d.items[2].juicePath.addRectangle (-5, 40, 10, 2);
    // A negative width makes the rectangle empty, and the path behind it is empty too, so the item
    // adds nothing.
    d.items[3].bounds = { 5, 5, -3, 4 };
    // The union of (20, 30) to (30, 40) and (-5, 40) to (5, 42) runs from (-5, 30) to (30, 42),
    // which is 35 by 12.
    EXPECT_EQ (H::getDrawingBounds (d), R (-5, 30, 35, 12));
}

TEST (ToSkPath, KeepsSubPathsInOrderWithTheDefaultFillRule)
{
    juce::Path p;
    p.startNewSubPath (0, 0);
    p.lineTo (10, 0);
    p.quadraticTo (10, 10, 0, 10);
    p.closeSubPath();
    p.startNewSubPath (20, 20);
    p.cubicTo (21, 21, 22, 22, 23, 20);
    // Even-odd on the JUCE side, to show that the rule is not carried over.
    p.setUsingNonZeroWinding (false);
    const SkPath s = H::toSkPath (p);
    EXPECT_EQ (s.getFillType(), SkPathFillType::kWinding);
    const std::vector<uint8_t> verbs { 0, 1, 2, 5, 0, 4 };
    EXPECT_EQ (s.verbs(), verbs);
    // The bounds take in control points: the bottom edge 22 comes from the cubic's second one,
    // which the curve itself doesn't reach.
    EXPECT_EQ (s.getBounds(), SkRect::MakeLTRB (0, 0, 23, 22));
    EXPECT_TRUE (H::toSkPath (juce::Path()).isEmpty());
}
} // namespace
