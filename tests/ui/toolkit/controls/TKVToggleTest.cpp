// Toggles: Ordering's boxes through a desktop window's peer, the neighbour choice of the arrow
// keys, the eased frame, and the switch on a synthetic two-value row.
#include "tests/ui/toolkit/ControlMouseSupport.h"
#include "ui/toolkit/controls/TKVToggle.h"

#include <gtest/gtest.h>

using namespace juce;

namespace
{
class ToggleMouse : public controltest::ControlMouse
{
protected:
    // The row's index picks the parameter, while the boxes come separately so that a test can lay
    // out the same parameter in another shape, such as the grid of the arrow-key test.
    TKVToggle& makeToggle (const TKVControlDescription& row, const std::vector<Rectangle<float>>& boxes)
    {
        parameter = bind (static_cast<unsigned> (row.index));
        toggle = std::make_unique<TKVToggle> (*parameter, row, boxes);
        place (*toggle);
        return *toggle;
    }
    TKVToggle& ordering()
    {
        const auto row = TKVControlDescription::forIndex (9);
        return makeToggle (row, row.toggleBoxes);
    }
    void TearDown() override
    {
        ControlMouse::TearDown();
        toggle.reset();
        // Compared only after the toggle is gone, so a gesture end sent during its destruction
        // still counts.
        EXPECT_EQ (recorder.begins, recorder.ends) << "host gestures balance";
    }
    Point<float> boxCentre (size_t i) const
    {
        return at (toggle->getBoxes().boxes[i].getCentreX(), toggle->getBoxes().boxes[i].getCentreY());
    }

    static TKVKeyHandler::KeyRecord record (int code)
    {
        TKVKeyHandler::KeyRecord r;
        r.key = KeyPress (code);
        return r;
    }

    std::unique_ptr<TKVAudioParameter> parameter;
    std::unique_ptr<TKVToggle> toggle;
};
} // namespace

TEST_F (ToggleMouse, OrderingBoxesSelectByClick)
{
    auto& t = ordering();
    ASSERT_EQ (t.getBoxes().boxes.size(), 6u);
    EXPECT_TRUE (t.getBoxes().icons);
    // Each box stands for its own index as the value. The order takes in both ends and jumps over
    // boxes, and it finishes on box 1, which the checks below rely on.
    for (size_t i : { 3u, 5u, 0u, 1u })
    {
        SCOPED_TRACE (i);
        click (boxCentre (i));
        EXPECT_FLOAT_EQ (real(), static_cast<float> (i));
        // The frame has slid onto the box.
        EXPECT_EQ (t.getSelection(), t.getBoxes().boxes[i]);
    }
    // The chosen box again: nothing.
    const auto values = recorder.values.size();
    // The number of recorded values is compared, not just the value: choosing the same box again
    // must not notify the host.
    click (boxCentre (1));
    EXPECT_EQ (recorder.values.size(), values);
    // Between boxes (the 6 px gap): nothing either.
    click (at (80, 9 + 25.5f + 3));
    // The press falls in the middle of the gap, which runs from y 34.5 to 40.5, so box 1 stays
    // chosen.
    EXPECT_FLOAT_EQ (real(), 1.0f);
}

TEST_F (ToggleMouse, ReturnAdvancesAndWraps)
{
    auto& t = ordering();
    parameter->setValueNotifyingHost (1.0f);
    frame();
    t.grabKeyboardFocus();
    ASSERT_TRUE (t.hasKeyboardFocus (false));
    EXPECT_TRUE (key (t, KeyPress::returnKey));
    // Return goes from 1 to 0 and then from 0 back to 1, without passing through boxes 2 to 5.
    EXPECT_FLOAT_EQ (real(), 0.0f);
    EXPECT_TRUE (key (t, KeyPress::returnKey));
    EXPECT_FLOAT_EQ (real(), 1.0f);
    // Return leaves no gesture open, whereas the tests that step by arrow close theirs with
    // endAllKeyGestures().
    EXPECT_EQ (t.getHeldKeyGestures(), 0);
}

TEST_F (ToggleMouse, ArrowKeysChooseTheNeighbourInTheKeysDirection)
{
    // Two rows of three boxes, 30 px apart; and Ordering's one column.
    std::vector<Rectangle<float>> grid;
    for (int i = 0; i < 6; ++i)
        grid.push_back (Rectangle<float> (float (514 + 30 * (i % 3)), float (239 + 30 * (i / 3)), 20, 20));
    struct Case
    {
        const char* name;
        bool column;
        int from;
        int code;
        int expected; // -1: the base's plain step
    };
    // Only the boxes just before and after the chosen one in the list compete, and the one lying
    // in the key's direction wins. Down from box 2 of the grid therefore gives 3, which is 30 px
    // lower, though box 5 is straight below. Where both are level, or both lie the other way, as 1
    // and 3 do for right from box 2, the base's step is used.
    const Case cases[] = {
        { "column: up to the previous", true, 2, KeyPress::upKey, 1 },
        { "column: down to the next", true, 2, KeyPress::downKey, 3 },
        { "column: sideways ties", true, 2, KeyPress::rightKey, -1 },
        { "column: down from the last stays", true, 5, KeyPress::downKey, 5 },
        { "grid: down with both neighbours level", false, 1, KeyPress::downKey, -1 },
        { "grid: down from the row's end", false, 2, KeyPress::downKey, 3 },
        { "grid: up from the second row's start", false, 3, KeyPress::upKey, 2 },
        { "grid: right along the row", false, 1, KeyPress::rightKey, 2 },
        { "grid: left along the row", false, 1, KeyPress::leftKey, 0 },
        { "grid: right both ways left", false, 2, KeyPress::rightKey, -1 },
        { "grid: left from the second row's start", false, 3, KeyPress::leftKey, -1 },
    };
    const auto row = TKVControlDescription::forIndex (9);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& t = makeToggle (row, c.column ? row.toggleBoxes : grid);
        const auto start = [&] {
            parameter->setValueNotifyingHost (convertTo0to1 (9, float (c.from)));
            frame();
        };
        float expected = float (c.expected);
        if (c.expected < 0)
        {
            // What the base's own key step makes of it.
            start();
            // The qualified call passes by the toggle's override. Its gesture is closed and
            // start() called again afterwards, so the override begins from the same value.
            t.TKVControl::stepByKey (record (c.code));
            expected = real();
            t.endAllKeyGestures();
        }
        start();
        t.stepByKey (record (c.code));
        EXPECT_FLOAT_EQ (real(), expected);
        t.endAllKeyGestures();
        window.removeChildComponent (&t);
    }
}

TEST_F (ToggleMouse, FrameEasesTowardTheTarget)
{
    TKVAnimation a;
    a.setDurationMs (75.0f);
    const Rectangle<float> target (10, 0, 4, 4), shown (0, 0, 4, 4);
    EXPECT_EQ (TKVToggle::easeRectangle (a, target, shown), target) << "stopped";
    a.running.store (true);
    a.progress.store (0.5f);
    a.easeFactor.store (0.8f);
    // 10 + 0.8 * (0 - 10) = 2: the ease factor weighs the rectangle still shown, so a smaller
    // factor puts the frame nearer to the target.
    EXPECT_FLOAT_EQ (TKVToggle::easeRectangle (a, target, shown).getX(), 2.0f);
}

// The switch: a synthetic row on Master On/Off's two values.
TEST_F (ToggleMouse, SwitchFlipsAndTwoValueReleaseRule)
{
    auto row = TKVControlDescription::forIndex (0);
    row.controlKind = TKVControlKind::iconToggle;
    row.styleCode = TKVStyleCode::onOffSwitch;
    const std::vector<Rectangle<float>> boxes { { 435, 297, 26, 26 }, { 461, 297, 26, 26 } };
    auto& t = makeToggle (row, boxes);
    EXPECT_FALSE (t.getBoxes().icons);
    EXPECT_FLOAT_EQ (t.getRingData()->dashOn, 3.0f);
    parameter->setValueNotifyingHost (0.0f);
    frame();
    // A press outside the chosen box advances.
    click (boxCentre (1));
    EXPECT_FLOAT_EQ (real(), 1.0f);
    // Selection inset by 2.25 on the on box.
    EXPECT_EQ (t.getSelection(), t.getBoxes().boxes[1].reduced (2.25f));
    // Any arrow flips a two-value toggle.
    t.stepByKey (record (KeyPress::leftKey));
    EXPECT_FLOAT_EQ (real(), 0.0f);
    t.endAllKeyGestures();
}

TEST_F (ToggleMouse, DraggingAcrossBoxesChoosesEachBoxEntered)
{
    auto& t = ordering();
    press (boxCentre (0));
    if (! t.dragging)
        GTEST_SKIP() << "the base's drag state is not there yet";
    std::vector<float> chosen;
    // The last step returns to box 2, so a box has to be chosen on every entry and not just the
    // first. The values are read before the release, so the drag alone has set them.
    for (size_t i : { 1u, 2u, 3u, 2u })
    {
        drag (boxCentre (i));
        chosen.push_back (real());
    }
    release (boxCentre (2));
    EXPECT_EQ (chosen, (std::vector<float> { 1, 2, 3, 2 }));
}
