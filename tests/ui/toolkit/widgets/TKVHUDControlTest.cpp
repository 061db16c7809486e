// The heads-up strip: its rows of buttons, the remember rule, tooltips and faces.
#include "product/TKVParameterDescription.h"
#include "product/range/TKVParameterRange.h"
#include "ui/toolkit/widgets/TKVHUDControl.h"

#include <gtest/gtest.h>

using namespace juce;

namespace
{
// Drives the strip without a window: a layout of two rows is turned into one button per row, and
// clicks are simulated by calling onButtonClicked with a state and a row id. The control looks up
// the item, applies the rule for remembered values and emits the parameter index with a normalised
// value, which a small receiver collects. Other tests read the tooltip, the face and the pending
// frame update back from the buttons, which the strip owns.
constexpr int ordering = 9, vuMode = 7;

// Row 0: three values of "Ordering"; row 1: "VU Meter Mode" remembering its last value other
// than 2.
HUDLayout testLayout()
{
    HUDLayout layout;
    layout.bounds = { 400.0f, 380.0f, 200.0f, 48.0f };
    layout.buttons.push_back (
        { false, ordering, 404.7f, 384.2f, 60.9f, 18.5f, { { 0, "Comp" }, { 1, "" }, { 2, "Tape" } } });
    layout.buttons.push_back ({ true, vuMode, 404.0f, 406.0f, 40.0f, 18.0f, { { 0, "Drive" }, { 2, "Output" } } });
    return layout;
}

// Keeps every emission in order, so a test can check both the values and that nothing was sent
// twice. It is declared after the control in each test and so is destroyed first, while the signal
// still exists.
struct Selections : TKVSignals::Trackable
{
    std::vector<std::pair<int, float>> values;
    void selected (int index, float value) { values.emplace_back (index, value); }
};

class HUDTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { gui = std::make_unique<ScopedJuceInitialiser_GUI>(); }
    // Released here because a static member would otherwise live until after main, too late to
    // shut JUCE down.
    static void TearDownTestSuite() { gui.reset(); }
    static std::unique_ptr<ScopedJuceInitialiser_GUI> gui;
};
std::unique_ptr<ScopedJuceInitialiser_GUI> HUDTest::gui;
} // namespace

TEST_F (HUDTest, OneRoundedButtonPerRowPlacedInsideTheStrip)
{
    TKVHUDControl hud (testLayout());
    ASSERT_EQ (hud.getButtons().size(), 2u);
    const TKVTextButton& first = *hud.getButtons()[0];
    EXPECT_EQ (first.getId(), 0u);
    EXPECT_EQ (first.getNumStates(), 3u);
    // The strip's corner is 400, 380, so 404.7 - 400 = 4.7 becomes 4, and the width 60.9 becomes
    // 60 rather than 61.
    EXPECT_EQ (first.getBounds(), Rectangle<int> (4, 4, 60, 18)) << "moved by the strip's corner, truncated";
    EXPECT_EQ (hud.getButtons()[1]->getBounds(), Rectangle<int> (4, 26, 40, 18));
    for (const auto& b : hud.getButtons())
    {
        EXPECT_EQ (b->getParentComponent(), &hud);
        EXPECT_TRUE (b->isVisible());
        const auto& data = b->getPainter()->data.read();
        EXPECT_EQ (data.shape, int (TKVTextButton::roundedRectangle));
        EXPECT_TRUE (data.dropShadow);
        EXPECT_EQ (b->findColour (2), 0xFFFFFFFFu);
        EXPECT_EQ (b->findColour (3), 0xFFFFFFFFu);
        EXPECT_EQ (b->findColour (4), 0x1A000000u) << "the other local colours stay";
    }
    EXPECT_EQ (hud.getRememberedValue (0), 0.0f);
    EXPECT_EQ (hud.getRememberedValue (1), 0.0f) << "a remembering row starts at its first value";
}

TEST_F (HUDTest, AClickEmitsTheParameterAndTheValueByTheRememberRule)
{
    struct Case
    {
        const char* name;
        size_t row;
        // Matters only for item 0 of a remembering row: with 1 remembered, state 0 emits 1 instead
        // of its own 0, while state 1 still emits 2.
        float remembered;
        unsigned state;
        float value; // real value expected
    };
    const Case cases[] = {
        { "plain row: the item's value", 0, 0.0f, 2, 2.0f },
        { "plain row ignores any remembered value", 0, 1.0f, 1, 1.0f },
        { "remembered value equals item 0: the item's value", 1, 0.0f, 0, 0.0f },
        { "remembered value other than item 0: brought back", 1, 1.0f, 0, 1.0f },
        { "item 1's value always stands", 1, 1.0f, 1, 2.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        TKVHUDControl hud (testLayout());
        Selections s;
        hud.valueSelected.connect (&s, &Selections::selected);
        hud.setRememberedValue (c.row, c.remembered);
        hud.onButtonClicked (c.state, unsigned (c.row));
        const int index = hud.getLayout().buttons[c.row].parameterIndex;
        ASSERT_EQ (s.values.size(), 1u);
        EXPECT_EQ (s.values[0].first, index);
        // The table holds real values but the signal carries the range 0 to 1, so the expectation
        // goes through the parameter's own conversion.
        EXPECT_FLOAT_EQ (s.values[0].second, convertTo0to1 (uint32_t (index), c.value));
    }
}

TEST_F (HUDTest, UnknownIdsAndStatesEmitNothing)
{
    TKVHUDControl hud (testLayout());
    Selections s;
    hud.valueSelected.connect (&s, &Selections::selected);
    // The state comes first and the row id second: here the row doesn't exist, in the next call
    // the row exists but has no state 5.
    hud.onButtonClicked (0, 7);
    hud.onButtonClicked (5, 0);
    EXPECT_TRUE (s.values.empty());
}

TEST_F (HUDTest, TooltipsNameTheItemAndTheParameter)
{
    TKVHUDControl hud (testLayout());
    const String orderingName = String::fromUTF8 (getParameterDescription (ordering).name);
    const String vuName = String::fromUTF8 (getParameterDescription (vuMode).name);
    struct Case
    {
        int item, row;
        String text;
    };
    const Case cases[] = {
        { 0, 0, String::fromUTF8 ("Comp \xe2\x80\x94 ") + orderingName },
        { 1, 0, orderingName }, // an empty item text: the name alone
        { 2, 0, String::fromUTF8 ("Tape \xe2\x80\x94 ") + orderingName },
        { 1, 1, String::fromUTF8 ("Output \xe2\x80\x94 ") + vuName },
    };
    for (const Case& c : cases)
    {
        hud.updateTooltip (c.item, c.row);
        EXPECT_EQ (hud.getButtons()[size_t (c.row)]->getKeptText(), c.text) << c.item << ", " << c.row;
    }
    hud.updateTooltip (3, 0);
    hud.updateTooltip (0, 2);
    // Case 2 was the last valid update of row 0; the case after it changed only row 1.
    EXPECT_EQ (hud.getButtons()[0]->getKeptText(), cases[2].text) << "out of range: unchanged";

    Selections s;
    hud.valueSelected.connect (&s, &Selections::selected);
    hud.onButtonClicked (1, 0);
    EXPECT_EQ (hud.getButtons()[0]->getKeptText(), orderingName) << "a click shows its item's tooltip";
}

TEST_F (HUDTest, FacesComeFromTheDescriptionPerRowAndItem)
{
    HUDLayout layout = testLayout();
    // Gives row 1 a third item that the layout knows and the description doesn't, for the check at
    // the end.
    layout.buttons[1].items.push_back ({ 1, "Gain Reduction" });
    TKVHUDControl hud (layout);
    hud.setLanguage (TKVLanguage::English);
    for (unsigned row = 0; row < 2; ++row)
        for (unsigned state = 0; state < (row == 0 ? 3u : 2u); ++state)
        {
            hud.getButtons()[row]->setState (state, false);
            const auto content = hud.getButtons()[row]->getPainter()->getContent();
            ASSERT_NE (content, nullptr);
            ASSERT_NE (content->drawing, nullptr);
            EXPECT_FALSE (content->drawing->items.empty()) << "row " << row << ", item " << state;
        }
    hud.getButtons()[1]->setState (2, false);
    const auto missing = hud.getButtons()[1]->getPainter()->getContent();
    ASSERT_NE (missing, nullptr);
    // A face that can't be found is an empty drawing, not a null one, so painting code can go
    // through its items without a special case.
    EXPECT_TRUE (missing->drawing->items.empty()) << "the description has no row 1, item 2: an empty face";
}

TEST_F (HUDTest, TheFrameUpdateReachesTheButtons)
{
    TKVHUDControl hud (testLayout());
    TKVTextButton& b = *hud.getButtons()[0];
    // Ticks the opening animation to its end by hand, since no painter runs here; otherwise it
    // could keep asking for frames and hide what the last check is about.
    while (b.updateFrame (false))
        b.getPainter()->animations[0].tick();
    b.setState (1, false);
    EXPECT_FALSE (hud.updateFrame (false)) << "the strip itself never asks for a redraw";
    EXPECT_FALSE (b.updateFrame (false)) << "the button's change was consumed by the strip's update";
}
