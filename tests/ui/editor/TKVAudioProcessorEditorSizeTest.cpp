// Window sizes and zoom steps from the Window Size, the host scale, the pane and the minimum
// width (453 under AAX, 100 elsewhere).
#include "ui/editor/TKVAudioProcessorEditor.h"
#include "ui/editor/TKVToolbar.h"

#include <gtest/gtest.h>

#include <limits>

using Editor = juce::TKVAudioProcessorEditor;

TEST (EditorSize, FollowsWindowSizeHostScaleAndPane)
{
    struct Case
    {
        float scale, host;
        bool open;
        int minimum;
        int width, height;
        float uiScale;
    };
    const Case cases[] = {
        { 1.0f, 1.0f, false, 100, 492, 482, 1.0f },
        { 1.0f, 1.0f, true, 100, 692, 482, 1.0f },
        // AAX raises 393 to its minimum; the content shrinks to fit.
        { 0.8f, 1.0f, false, 453, 453, 443, 453.0f / 492.0f },
        { 0.8f, 1.0f, true, 453, 553, 385, 553.0f / 692.0f },
        { 1.4f, 1.5f, true, 100, 1453, 1012, 1453.0f / 692.0f / 1.5f },
        { 2.0f, 2.0f, false, 100, 1968, 1928, 2.0f },
        // A hand-edited Window Size is used within 25 to 400 %.
        { 1000.0f, 1.0f, false, 100, 1968, 1928, 4.0f },
        { 0.0f, 1.0f, false, 100, 123, 120, 123.0f / 492.0f },
        { -5.0f, 1.0f, false, 100, 123, 120, 123.0f / 492.0f },
        // A broken host scale counts as 1; no conversion overflows.
        { 1.0f, std::numeric_limits<float>::infinity(), false, 100, 492, 482, 1.0f },
        { 1.0f, 1.0e30f, false, 100, 65536, 64203, 65536.0f / 492.0f / 1.0e30f },
        { std::numeric_limits<float>::quiet_NaN(), 1.0f, false, 100, 492, 482, 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "scale " << c.scale << " host " << c.host << " open " << c.open);
        const auto s = Editor::computeSize (c.scale, c.host, c.open, c.minimum);
        EXPECT_EQ (s.width, c.width);
        EXPECT_EQ (s.height, c.height);
        EXPECT_FLOAT_EQ (s.uiScale, c.uiScale);
    }
}

TEST (EditorSize, ZoomStepsOfferOnlyWhatFits)
{
    struct Case
    {
        int current;
        unsigned minimum, base;
        bool in, out;
        float smaller, larger;
    };
    const Case cases[] = {
        { 100, 100, 492, true, true, 80, 120 },
        { 80, 100, 492, true, false, 80, 100 },
        // Custom 110: a tie between 100 and 120 keeps the smaller.
        { 110, 100, 492, true, true, 80, 120 },
        { 200, 100, 492, false, true, 140, 200 },
        { 250, 100, 492, false, true, 140, 200 },
        { 130, 100, 492, true, true, 100, 140 },
        // AAX, pane closed: 80 % would be 393.6 wide, so it is not offered.
        { 100, 453, 492, true, false, 100, 120 },
        { 80, 453, 492, true, false, 100, 120 },
        // AAX, pane open: it is.
        { 100, 453, 692, true, true, 80, 120 },
        // Nothing fits.
        { 100, 2000, 492, false, false, 100, 100 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "current " << c.current << " minimum " << c.minimum << " base " << c.base);
        const auto z = Editor::getZoomSteps (c.current, c.minimum, c.base);
        EXPECT_EQ (z.canZoomIn, c.in);
        EXPECT_EQ (z.canZoomOut, c.out);
        EXPECT_FLOAT_EQ (z.smaller, c.smaller);
        EXPECT_FLOAT_EQ (z.larger, c.larger);
    }
}

TEST (EditorSize, ZoomTooltipsPrintOneDecimal)
{
    EXPECT_EQ (juce::TKVToolbar::formatZoom (120.0f), "1.2");
    EXPECT_EQ (juce::TKVToolbar::formatZoom (80.0f), "0.8");
    EXPECT_EQ (juce::TKVToolbar::formatZoom (200.0f), "2.0");
    EXPECT_EQ (juce::TKVToolbar::formatZoom (114.0f), "1.1");
}

TEST (EditorSize, ButtonTableRowsLieInsideTheirBars)
{
    const auto& table = juce::TKVToolbar::buttonTable();
    EXPECT_EQ (table.size(), 19u);
    EXPECT_EQ (table.count (15), 0u);
    for (int bar : { 0, 1, 2 })
    {
        const auto area = juce::TKVToolbar::barBounds (bar);
        for (const auto& [id, row] : table)
        {
            if (row.bar == bar)
            {
                EXPECT_TRUE (area.contains (row.bounds)) << id;
            }
        }
    }
}
