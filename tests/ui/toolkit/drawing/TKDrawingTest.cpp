// Item lists to drawings, and drawings to pixels.
#include "tests/ui/toolkit/DrawingTestSupport.h"

#include "ui/toolkit/drawing/TKDrawing.h"
#include "ui/toolkit/drawing/TKDrawingData.h"

#include "platform/skia/SkDashPathEffect.h"
#include "platform/skia/SkDiscretePathEffect.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

using juce::TKDrawing;
using juce::TKDrawingItem;
using json = nlohmann::json;

namespace
{
// Members of an item without their braces, to be spliced into a list. The verbs use Skia's
// numbering: 0 moves and 1 draws a line, each taking one point, and 5 closes and takes none, so
// four points serve five verbs. A quad (2) takes two points and a cubic (4) three, which is why
// the case with verbs 0, 2, 4 lists 1 + 2 + 3 = 6 points.
const char* kSquare = R"("sk_pts": [[0, 0], [10, 0], [10, 10], [0, 10]], "sk_verbs": [0, 1, 1, 1, 5])";

json items (const std::string& text)
{
    // Text that is not JSON throws here, before the item parser is called, so a typing slip in a
    // case cannot pass for a parser result.
    return json::parse (text);
}

// One row of the table: the arguments for a single parse and the assertions to run on its result.
struct ParseCase
{
    // Becomes part of the gtest name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    // A std::string, not a pointer, because PathAndBounds builds its text by concatenation with
    // kSquare.
    std::string list;
    const char* theme;
    // Numbers of the parameters that are currently hidden. An item with hideIfParametersVisible is
    // kept only if every number in its list is in this set: [3, 4] is dropped for { 3, 5 } and
    // kept for { 3, 4 }. The match is exact, so neither 4294967299 (2^32 + 3) nor a
    // fractional-type 3.0 counts as 3.
    std::set<unsigned> hidden;
    std::function<void (const TKDrawing&)> check;
};

// Returns a reference into d, so d must outlive its use.
const TKDrawingItem& only (const TKDrawing& d)
{
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    // After a wrong count the code goes on, and the static item below keeps front() from being
    // called on an empty vector.
    EXPECT_EQ (d.items.size(), 1u);
    static const TKDrawingItem none;
    return d.items.empty() ? none : d.items.front();
}

// Colours are written in the lists as decimal ARGB, since JSON has no hex numbers: 4278255360 is
// 0xFF00FF00, opaque green. A style sits under its theme's name, while path, bounds, blur, shake
// and the hiding list sit beside it in the item.
const std::vector<ParseCase> kParseCases {
    { "FlatFill",
      R"([{"default": {"fill": ["f", 4278255360]}}])",
      "default",
      {},
      [] (const TKDrawing& d) {
          // A flat colour is kept twice, as a plain number and as a JUCE fill, and the two must
          // agree.
          EXPECT_EQ (only (d).fillColour, 0xFF00FF00u);
          EXPECT_EQ (only (d).juiceFill.colour, juce::Colour (0xFF00FF00u));
          EXPECT_EQ (only (d).shader, nullptr);
      } },
    { "ZeroFillIsNoFill",
      R"([{"default": {"fill": ["f", 0]}}])",
      "default",
      {},
      [] (const TKDrawing& d) {
          // Colour 0 is fully transparent, so it must end up the same as an item without a fill.
          EXPECT_EQ (only (d).fillColour, 0u);
          EXPECT_TRUE (only (d).juiceFill.isInvisible());
      } },
    { "NoFillIsTransparent",
      R"([{"default": {}}])",
      "default",
      {},
      [] (const TKDrawing& d) {
          EXPECT_EQ (only (d).fillColour, 0u);
          EXPECT_TRUE (only (d).juiceFill.isInvisible());
          EXPECT_FALSE (only (d).stroke.present);
          EXPECT_FALSE (only (d).shadow.valid);
      } },
    { "GradientFillIsAShader",
      R"([{"default": {"fill": ["g", [[4294901760, [0, 0]], [4278190335, [10, 0]]]]}}])",
      "default",
      {},
      [] (const TKDrawing& d) {
          EXPECT_NE (only (d).shader, nullptr);
          // The gradient lives in the shader alone. Code that draws must therefore not take a zero
          // fillColour to mean that there is nothing to fill.
          EXPECT_EQ (only (d).fillColour, 0u);
      } },
    { "UnknownFillKindFillsNothing",
      R"([{"default": {"fill": ["h", 4278190335]}}])",
      "default",
      {},
      [] (const TKDrawing& d) {
          // An unknown kind is tolerated and leaves the item unfilled, unlike a fill of the wrong
          // JSON type, which throws.
          EXPECT_EQ (only (d).fillColour, 0u);
          EXPECT_EQ (only (d).shader, nullptr);
      } },
    { "Stroke",
      R"([{"default": {"stroke": [2147483903, 1.5]}}])",
      "default",
      {},
      [] (const TKDrawing& d) {
          EXPECT_TRUE (only (d).stroke.present);
          // 2147483903 is 0x800000FF. It does not fit a signed 32-bit integer, so the conversion
          // has to keep the top bit as part of the alpha.
          EXPECT_EQ (only (d).stroke.colour, 0x800000FFu);
          EXPECT_FLOAT_EQ (only (d).stroke.width, 1.5f);
      } },
    { "DashIsADashEffect",
      R"([{"default": {"dash": [[4, 3, 2, 1], 1]}}])",
      "default",
      {},
      [] (const TKDrawing& d) {
          // pathEffect is held through a base pointer, so the cast is what shows which effect was
          // made.
          EXPECT_NE (dynamic_cast<const SkDashPathEffect*> (only (d).pathEffect.get()), nullptr);
      } },
    { "ShakeReplacesDash",
      R"([{"default": {"dash": [[4, 3], 0]}, "shake": [5, 1]}])",
      "default",
      {},
      [] (const TKDrawing& d) {
          // An item has room for one path effect, and shake wins over the dash of the style.
          EXPECT_NE (dynamic_cast<const SkDiscretePathEffect*> (only (d).pathEffect.get()), nullptr);
      } },
    { "ShadowTakesTheFillAway",
      R"([{"default": {"fill": ["f", 4294967295], "shadow": [6.9, 0.5, [1.7, -1.5, 20.2, 30.9], 4278255360]}}])",
      "default",
      {},
      [] (const TKDrawing& d) {
          const auto& s = only (d).shadow;
          EXPECT_TRUE (s.valid);
          // Shadow numbers are cut towards zero, not rounded or floored: 6.9 gives 6 and, in the
          // rectangle, -1.5 gives -1.
          EXPECT_EQ (s.radius, 6);
          EXPECT_EQ (s.rectangle, juce::Rectangle<int> (1, -1, 20, 30));
          // The opacity replaces the colour's own alpha instead of multiplying it: 0xFF00FF00
          // becomes 0x8000FF00.
          EXPECT_EQ (s.colour, 0x8000FF00u); // 0.5 x 255 = 127.5, to even
          // The style does ask for a white fill, but a shadow item draws only its shadow, so both
          // forms of the fill are emptied.
          EXPECT_EQ (only (d).fillColour, 0u);
          EXPECT_TRUE (only (d).juiceFill.isInvisible());
      } },
    { "ShadowOpacityLimits",
      R"([{"default": {"shadow": [1, -1, [0, 0, 1, 1], 4294967295]}},
                                  {"default": {"shadow": [1, 2, [0, 0, 1, 1], 0]}},
                                  {"default": {"shadow": [1, 0.3, [0, 0, 1, 1], 0]}}])",
      "default",
      {},
      [] (const TKDrawing& d) {
          ASSERT_EQ (d.items.size(), 3u);
          // Opacity is limited to 0..1 before it is scaled: -1 gives alpha 0 here, and 2 gives
          // 0xFF in the next item. Unlimited, they would spill outside the alpha byte.
          EXPECT_EQ (d.items[0].shadow.colour, 0x00FFFFFFu);
          EXPECT_EQ (d.items[1].shadow.colour, 0xFF000000u);
          EXPECT_EQ (d.items[2].shadow.colour, 0x4C000000u); // 76.5, to even
      } },
    { "DarkStyleInTheDarkTheme",
      R"([{"default": {"fill": ["f", 1]}, "dark": {"fill": ["f", 2]}}, {"default": {"fill": ["f", 3]}}])",
      "dark",
      {},
      [] (const TKDrawing& d) {
          ASSERT_EQ (d.items.size(), 2u);
          EXPECT_EQ (d.items[0].fillColour, 2u);
          // The second item has no dark style, so it falls back to its default one instead of
          // vanishing from the dark theme.
          EXPECT_EQ (d.items[1].fillColour, 3u);
      } },
    { "BlurIsAMaskFilter",
      R"([{"default": {}, "blur": [9]}, {"default": {}, "blur": [0]}])",
      "default",
      {},
      [] (const TKDrawing& d) {
          ASSERT_EQ (d.items.size(), 2u);
          EXPECT_NE (d.items[0].maskFilter, nullptr);
          // A blur of 0 makes no filter at all, so the pointer stays null.
          EXPECT_EQ (d.items[1].maskFilter, nullptr);
      } },
    { "PathAndBounds",
      std::string (R"([{"default": {}, )") + kSquare + R"(, "bounds": [1, 2, 3, 4]}])",
      "default",
      {},
      [] (const TKDrawing& d) {
          // The close counts as a verb but adds no point, hence five against four.
          EXPECT_EQ (only (d).path.countVerbs(), 5);
          EXPECT_EQ (only (d).path.countPoints(), 4);
          EXPECT_EQ (only (d).path.getFillType(), SkPathFillType::kWinding);
          // The four numbers are x, y, width and height, not two corners.
          EXPECT_EQ (only (d).bounds, juce::Rectangle<float> (1, 2, 3, 4));
          // The item's other path stays empty, since the points go into the Skia path alone.
          EXPECT_TRUE (only (d).juicePath.isEmpty());
      } },
    { "QuadAndCubicPoints",
      R"([{"default": {}, "sk_pts": [[0, 0], [1, 1], [2, 0], [3, 1], [4, 0], [5, 1]], "sk_verbs": [0, 2, 4]}])",
      "default",
      {},
      [] (const TKDrawing& d) { EXPECT_EQ (only (d).path.countVerbs(), 3); } },
    // Verbs that need more points than the item holds, or that do not exist, give an empty path.
    { "TooFewPointsForALine",
      R"([{"default": {}, "sk_pts": [[0, 0]], "sk_verbs": [0, 1]}])",
      "default",
      {},
      [] (const TKDrawing& d) { EXPECT_TRUE (only (d).path.isEmpty()); } },
    { "TooFewPointsForACubic",
      R"([{"default": {}, "sk_pts": [[0, 0], [1, 1], [2, 2]], "sk_verbs": [0, 4]}])",
      "default",
      {},
      [] (const TKDrawing& d) { EXPECT_TRUE (only (d).path.isEmpty()); } },
    { "ConicWithoutWeights",
      R"([{"default": {}, "sk_pts": [[0, 0], [1, 1], [2, 2]], "sk_verbs": [0, 3]}])",
      "default",
      {},
      [] (const TKDrawing& d) { EXPECT_TRUE (only (d).path.isEmpty()); } },
    { "VerbOutOfRange",
      R"([{"default": {}, "sk_pts": [[0, 0], [1, 1]], "sk_verbs": [0, 256]}])",
      "default",
      {},
      [] (const TKDrawing& d) { EXPECT_TRUE (only (d).path.isEmpty()); } },
    { "NoVerbs",
      R"([{"default": {}, "sk_pts": [[0, 0], [1, 1]]}])",
      "default",
      {},
      [] (const TKDrawing& d) { EXPECT_TRUE (only (d).path.isEmpty()); } },
    { "HiddenIfOneParameterVisible",
      R"([{"default": {}, "hideIfParametersVisible": [3]}])",
      "default",
      {},
      [] (const TKDrawing& d) { EXPECT_TRUE (d.items.empty()); } },
    { "ShownWhileTheParameterIsHidden",
      R"([{"default": {}, "hideIfParametersVisible": [3]}])",
      "default",
      { 3 },
      [] (const TKDrawing& d) { EXPECT_EQ (d.items.size(), 1u); } },
    { "ShownOnlyWhileAllAreHidden",
      R"([{"default": {}, "hideIfParametersVisible": [3, 4]}])",
      "default",
      { 3, 5 },
      [] (const TKDrawing& d) { EXPECT_TRUE (d.items.empty()); } },
    { "ShownWhileAllAreHidden",
      R"([{"default": {}, "hideIfParametersVisible": [3, 4]}])",
      "default",
      { 3, 4 },
      [] (const TKDrawing& d) { EXPECT_EQ (d.items.size(), 1u); } },
    // Numbers from a damaged overlay convert without overflow.
    { "OutOfRangeNumbersSaturate",
      R"([{"default": {"fill": ["f", 1e300], "stroke": [-1, 1e300], "shadow": [1e300, 0.5, [-1e300, 1e20, 3.9, 4294967296], 8589934593]},
           "sk_pts": [[0, 0]], "sk_verbs": [1e300], "hideIfParametersVisible": [4294967299]}])",
      "default",
      { 3 },
      [] (const TKDrawing& d) { EXPECT_TRUE (d.items.empty()); } },
    { "OutOfRangeNumbersSaturateWhenShown",
      R"([{"default": {"stroke": [-1, 1e300], "shadow": [1e300, 0.5, [-1e300, 1e20, 3.9, -7], 8589934593]},
           "sk_pts": [[0, 0], [1, 1]], "sk_verbs": [0, -1e300], "hideIfParametersVisible": [3.0]}])",
      "default",
      { 3 },
      [] (const TKDrawing& d) { EXPECT_TRUE (d.items.empty()); } },
    { "OutOfRangeNumbersSaturateInAShownItem",
      R"([{"default": {"fill": ["f", -1e300], "stroke": [-1, 1e300], "shadow": [1e300, 0.5, [-1e300, 1e20, 3.9, -7], 8589934593]},
           "sk_pts": [[0, 0], [1, 1]], "sk_verbs": [0, 1e300]}])",
      "default",
      {},
      [] (const TKDrawing& d) {
          // Colours wrap where sizes saturate: -1 keeps its low 32 bits and becomes 0xFFFFFFFF.
          EXPECT_EQ (only (d).stroke.colour, 0xFFFFFFFFu); // low 32 bits
          EXPECT_EQ (only (d).shadow.radius, INT_MAX);
          // Each coordinate is limited separately: -1e300 to INT_MIN and 1e20 to INT_MAX, while
          // 3.9 is merely truncated. A plain cast of the first two would be undefined behaviour in
          // C++.
          EXPECT_EQ (only (d).shadow.rectangle, juce::Rectangle<int> (INT_MIN, INT_MAX, 3, -7));
          // 8589934593 is 2^33 + 1, whose low 32 bits are 1; opacity 0.5 then puts 0x80 in the
          // alpha byte.
          EXPECT_EQ (only (d).shadow.colour, 0x80000001u);
          // A verb of 1e300 must not turn into some valid verb when it is converted, so the whole
          // path is dropped while the item itself stays.
          EXPECT_TRUE (only (d).path.isEmpty());
      } },
    { "NullListIsEmpty", "null", "default", {}, [] (const TKDrawing& d) { EXPECT_TRUE (d.items.empty()); } },
    { "ItemsKeepTheirOrder",
      R"([{"default": {"fill": ["f", 1]}}, {"default": {"fill": ["f", 2]}}, {"default": {"fill": ["f", 3]}}])",
      "default",
      {},
      [] (const TKDrawing& d) {
          // ASSERT leaves the lambda on a wrong count, before the indexing below could read past
          // the end.
          ASSERT_EQ (d.items.size(), 3u);
          EXPECT_EQ (d.items[2].fillColour, 3u);
          // The list carries no overall opacity, so a parsed drawing starts fully opaque and its
          // user may lower it.
          EXPECT_FLOAT_EQ (d.opacity, 1.0f);
      } },
};

// An empty fixture: it only ties the suite name to the type of its parameter.
class ParseDrawingItems : public testing::TestWithParam<ParseCase>
{
};

TEST_P (ParseDrawingItems, GivesThePaintsPathsAndEffects)
{
    // The parsed drawing is a temporary that lives until check returns, so the references handed
    // out by only() stay valid throughout the assertions.
    GetParam().check (juce::parseDrawingItems (items (GetParam().list), GetParam().theme, GetParam().hidden));
}

// Without the name function gtest would number the cases, and a failure would not say which row it
// came from.
INSTANTIATE_TEST_SUITE_P (Items, ParseDrawingItems, testing::ValuesIn (kParseCases),
                          [] (const testing::TestParamInfo<ParseCase>& p) { return std::string (p.param.name); });

// Malformed lists: the parser throws, the builders and look-ups give an empty drawing.
const std::vector<std::pair<const char*, const char*>> kMalformed {
    { "FillNotAnArray", R"([{"default": {"fill": "f"}}])" },
    { "FillColourNotANumber", R"([{"default": {"fill": ["f", "red"]}}])" },
    { "StrokeNotAnArray", R"([{"default": {"stroke": 3}}])" },
    { "DashTooShort", R"([{"default": {"dash": [[4, 3]]}}])" },
    { "ShadowRectangleShort", R"([{"default": {"shadow": [1, 1, [0, 0, 1], 0]}}])" },
    { "HiddenListNotAnArray", R"([{"default": {}, "hideIfParametersVisible": 3}])" },
    { "ShakeShort", R"([{"default": {}, "shake": [4]}])" },
    { "BlurEmpty", R"([{"default": {}, "blur": []}])" },
    { "PointShort", R"([{"default": {}, "sk_pts": [[1]], "sk_verbs": [0]}])" },
    { "BoundsShort", R"([{"default": {}, "bounds": [1, 2]}])" },
    { "ListNotAnArray", R"({"default": {}})" },
    { "GradientStopsShort", R"([{"default": {"fill": ["g", [[1, [0, 0]]]]}}])" },
};

// Runs each malformed list twice: straight through the parser, which has to throw, and inside a
// document, where the same error must not get out of the builders. An object in place of the list
// is an error, while null, as NullListIsEmpty shows, is a valid empty list.
TEST (ParseDrawingItemsMalformed, ThrowsAndTheBuildersGiveAnEmptyDrawing)
{
    for (const auto& [name, list] : kMalformed)
    {
        // Adds the case name to failures in this pass, since all the cases share the same lines.
        SCOPED_TRACE (name);
        // Parsed outside the expectation: the texts are valid JSON, so the exception expected
        // below can only come from the item parser.
        const json parsed = json::parse (list);
        EXPECT_ANY_THROW (juce::parseDrawingItems (parsed, "default", {}));

        // Puts the bad list in the three places the builders read: the background, the English
        // labels and the flag named arm.
        json doc = json::object();
        doc["bg"] = parsed;
        doc["clump-labels"]["en"] = parsed;
        doc["flags"]["arm"] = parsed;
        const juce::TKDrawingData data (juce::TKDrawingJSON::fromDocument (doc));
        // An exception that escapes a builder is reported as a failure under the traced name, and
        // the loop goes on to the next list.
        EXPECT_NO_THROW ({
            EXPECT_TRUE (juce::buildBackgroundDrawing (data, 0, false, {}).items.empty());
            EXPECT_TRUE (juce::buildLabelDrawing (data, juce::TKVLanguage::English, 0, false, {}).items.empty());
            EXPECT_TRUE (juce::buildFlagDrawing (data, "arm").items.empty());
        });
    }
}

// The fill colours 1 to 9 serve as labels: the number that comes back tells which list and which
// theme's style was picked.
TEST (DrawingBuilders, PickTheViewTheThemeAndTheLanguage)
{
    const json doc = json::parse (R"({
        "bg": [{"default": {"fill": ["f", 1]}, "dark": {"fill": ["f", 2]}}],
        "bg-adv": [{"default": {"fill": ["f", 3]}}, {"default": {"fill": ["f", 4]}, "hideIfParametersVisible": [9]}],
        "clump-labels": {"en": [{"default": {"fill": ["f", 5]}}]},
        "clump-labels-adv": {"en": [{"default": {"fill": ["f", 6]}, "dark": {"fill": ["f", 7]}}]},
        "flags": {"arm": [{"default": {"fill": ["f", 8]}, "dark": {"fill": ["f", 9]}}]}})");
    const juce::TKDrawingData data (juce::TKDrawingJSON::fromDocument (doc));
    // Theme 1 selects the dark style, hence 2 and not 1. The bool after it chooses between the
    // plain list and the one with the -adv suffix.
    EXPECT_EQ (juce::buildBackgroundDrawing (data, 1, false, {}).items.at (0).fillColour, 2u);
    // Nothing is hidden, so parameter 9 counts as visible and the second item is left out. The
    // next line hides 9 and gets both.
    EXPECT_EQ (juce::buildBackgroundDrawing (data, 0, true, {}).items.size(), 1u);
    EXPECT_EQ (juce::buildBackgroundDrawing (data, 1, true, { 9 }).items.size(), 2u);
    EXPECT_EQ (juce::buildLabelDrawing (data, juce::TKVLanguage::English, 0, false, {}).items.at (0).fillColour, 5u);
    EXPECT_EQ (juce::buildLabelDrawing (data, juce::TKVLanguage::English, 1, true, {}).items.at (0).fillColour, 7u);
    // The document has labels for English only, and a missing language gives an empty drawing, not
    // an exception or the English text.
    EXPECT_TRUE (juce::buildLabelDrawing (data, juce::TKVLanguage::Korean, 0, false, {}).items.empty());
    // The flag has a dark style too, but this builder takes no theme and uses the default one.
    EXPECT_EQ (juce::buildFlagDrawing (data, "arm").items.at (0).fillColour, 8u);
    EXPECT_TRUE (juce::buildFlagDrawing (data, "disarm").items.empty());
    // The description is shared, and operator[] on a non-const json object inserts a missing key.
    // The look-ups of Korean and disarm above would show up here if they did that.
    EXPECT_EQ (*data.description->snapshot(), doc); // only read
}

// Default theme with nothing hidden. The drawing is returned by value, so a test may change it,
// for instance its opacity.
TKDrawing drawingOf (const std::string& list)
{
    return juce::parseDrawingItems (json::parse (list), "default", {});
}

TEST (TKDrawingDraw, OpacityBelowOneDrawsThroughOneLayer)
{
    // Two overlapping opaque squares at half opacity: one layer gives alpha
    // 128 where they overlap, item by item would give 192.
    TKDrawing d = drawingOf (
        R"([{"default": {"fill": ["f", 4294901760]}, "sk_pts": [[0, 0], [6, 0], [6, 6], [0, 6]], "sk_verbs": [0, 1, 1, 1, 5]},
                                 {"default": {"fill": ["f", 4278190335]}, "sk_pts": [[3, 3], [9, 3], [9, 9], [3, 9]], "sk_verbs": [0, 1, 1, 1, 5]}])");
    d.opacity = 0.5f;
    // The width given to paint must be passed again to at(), which needs it to find a row in the
    // flat pixel buffer; x and y follow.
    const auto px = drawingtest::paint (d, 10, 10);
    // Pixel (4, 4) lies in both squares, which overlap from 3 to 6, and (1, 1) in the red one
    // only. Equal alpha at both is what shows the single layer.
    EXPECT_EQ (drawingtest::at (px, 10, 4, 4) >> 24, 128u);
    EXPECT_EQ (drawingtest::at (px, 10, 1, 1) >> 24, 128u);
    // The pixels are premultiplied: full blue at half opacity reads 128, not 255.
    EXPECT_EQ (drawingtest::at (px, 10, 4, 4) & 0xffu, 128u); // the blue square on top
}

// The square spans x 10 to 30, but the shadow rectangle ends at x = 20, so one row of pixels can
// show the inside, the clipped part and the blurred edge.
TEST (TKDrawingDraw, ShadowIsClippedAndReplacesTheFill)
{
    const TKDrawing d = drawingOf (
        R"([{"default": {"fill": ["f", 4294967295], "shadow": [4, 1, [0, 0, 20, 40], 4278190080]},
                                        "sk_pts": [[10, 10], [30, 10], [30, 30], [10, 30]], "sk_verbs": [0, 1, 1, 1, 5]}])");
    const auto px = drawingtest::paint (d, 40, 40);
    EXPECT_EQ (drawingtest::at (px, 40, 15, 20), 0xFF000000u); // shadow colour, no white fill
    // x = 25 is inside the square, so a fill that was still drawn would show here as white.
    EXPECT_EQ (drawingtest::at (px, 40, 25, 20), 0u); // outside the shadow rectangle
    EXPECT_GT (drawingtest::at (px, 40, 9, 20) >> 24, 0u); // blurred beyond the edge
}

TEST (TKDrawingDraw, FillAndStrokeAreAntiAliased)
{
    const TKDrawing d = drawingOf (
        R"([{"default": {"fill": ["f", 4278190080]}, "sk_pts": [[2.5, 2], [8, 2], [8, 8], [2.5, 8]], "sk_verbs": [0, 1, 1, 1, 5]},
                                        {"default": {"stroke": [4278190080, 1]}, "sk_pts": [[12, 2], [12, 8]], "sk_verbs": [0, 1]}])");
    const auto px = drawingtest::paint (d, 16, 10);
    // The square starts at x = 2.5 and covers half of column 2, about 128 of 255. The limits leave
    // room for rounding in the rasteriser, yet an edge without anti-aliasing, 0 or 255, fails.
    const uint32_t edge = drawingtest::at (px, 16, 2, 5) >> 24;
    EXPECT_GT (edge, 100u);
    EXPECT_LT (edge, 156u);
    EXPECT_EQ (drawingtest::at (px, 16, 5, 5) >> 24, 255u);
    EXPECT_GT (drawingtest::at (px, 16, 11, 5) >> 24, 100u); // a one-pixel line on a pixel edge covers two half pixels
    EXPECT_GT (drawingtest::at (px, 16, 12, 5) >> 24, 100u);
}

TEST (TKDrawingDraw, DashedStrokeLeavesGapsAndAGradientFillsWithoutAColour)
{
    const TKDrawing d = drawingOf (
        R"([{"default": {"stroke": [4278190080, 2], "dash": [[4, 4], 0]}, "sk_pts": [[0, 3], [16, 3]], "sk_verbs": [0, 1]},
                                        {"default": {"fill": ["g", [[4294901760, [0, 0]], [4278190335, [16, 0]]]]}, "sk_pts": [[0, 6], [16, 6], [16, 10], [0, 10]], "sk_verbs": [0, 1, 1, 1, 5]}])");
    const auto px = drawingtest::paint (d, 16, 10);
    // The dash draws from x = 0 to 4 and leaves 4 to 8 empty, so x = 1 is covered and x = 6 is
    // not. The line is 2 wide around y = 3 and fills row 3 completely.
    EXPECT_EQ (drawingtest::at (px, 16, 1, 3) >> 24, 255u);
    EXPECT_EQ (drawingtest::at (px, 16, 6, 3) >> 24, 0u);
    // Row 8 lies inside the second item only. The gradient runs from x = 0 to 16, so the outermost
    // pixels are close to its pure end colours.
    const uint32_t left = drawingtest::at (px, 16, 0, 8), right = drawingtest::at (px, 16, 15, 8);
    EXPECT_GT ((left >> 16) & 0xffu, 200u); // red end
    EXPECT_GT (right & 0xffu, 200u); // blue end
}
} // namespace
