/*
 * Pins the editor's constant tables to literal values and to each other: meters, toolbar buttons,
 * focus order and languages. The meter checks read the parameter table too, since a meter takes
 * its place from the slider it belongs to. Nothing is built or drawn; the tests only read shared
 * tables and call the small lookup functions beside them, so they can run in any order.
 */
#include "product/TKVEditorLayout.h"
#include "product/TKVMeterDescription.h"
#include "product/TKVParameterDescription.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace
{
constexpr int32_t kEnglish = 0;
constexpr int32_t kFrench = 4;
constexpr int32_t kJapanese = 2;
constexpr int32_t kNone = 12;
} // namespace

TEST (TKVMeterDescription, TableIsConsistent)
{
    ASSERT_EQ (meterDescriptions.size(), 7u);
    int32_t expectedId = 0;
    int meters = 0;
    for (const auto& [id, meter] : meterDescriptions)
    {
        SCOPED_TRACE (meter.name);
        EXPECT_EQ (id, expectedId++);
        EXPECT_EQ (meter.id, id);
        EXPECT_STREQ (meter.label, "");
        std::string compact;
        for (const char c : std::string (meter.name))
            if (c != ' ')
                compact += c;
        EXPECT_EQ (compact, meter.compactName);
        EXPECT_TRUE (juce::Rectangle<float> (0, 0, 692, 482).contains (meter.bounds));
        if (meter.isMeter)
        {
            ++meters;
            EXPECT_EQ (meter.elementKind, 0);
            // A meter is drawn at its slider.
            EXPECT_EQ (meter.bounds, parameterDescriptions[static_cast<size_t> (meter.parameterIndex)].bounds);
        }
        else
        {
            // Index 0 is also a real parameter, so isMeter has to be tested before parameterIndex
            // is used.
            EXPECT_EQ (meter.parameterIndex, 0);
            EXPECT_NE (meter.elementKind, 0);
        }
        for (const auto& [key, colours] : meter.colourKeys)
            EXPECT_EQ (colours.size(), 6u) << key;
        EXPECT_EQ (meter.colourKeys.empty(), id != 6);
    }
    EXPECT_EQ (meters, 5);

    std::set<int32_t> meteredParameters;
    for (const auto& entry : meterDescriptions)
        if (entry.second.isMeter)
            meteredParameters.insert (entry.second.parameterIndex);
    // Five distinct indices for the five meters counted above, so no two meters share a slider.
    EXPECT_EQ (meteredParameters, (std::set<int32_t> { 1, 2, 3, 4, 6 }));

    const auto& softClip = meterDescriptions.at (6);
    const TKVColour red = TKVColour::fromRgb (0xD92626);
    EXPECT_EQ (softClip.colourKeys.at ("meterOver"),
               (std::vector<float> { red.red, red.green, red.blue, red.red, red.green, red.blue }));
    // EXPECT_THROW would check only the type; the wording of the message is fixed here too.
    try
    {
        (void) meterDescriptions.at (7);
        FAIL() << "a missing identifier throws";
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ (e.what(), "invalid map<K, T> key");
    }
}

TEST (TKVEditorLayout, ToolbarButtons)
{
    // Ids run from 0 to 20 with 1 and 15 left out: 21 - 2 = 19.
    ASSERT_EQ (toolbarButtonLayout.size(), 19u);
    EXPECT_EQ (toolbarButtonLayout.count (1), 0u);
    EXPECT_EQ (toolbarButtonLayout.count (15), 0u);
    EXPECT_THROW (toolbarButtonLayout.at (15), std::out_of_range);
    std::map<int32_t, std::vector<int32_t>> byToolbar;
    for (const auto& [id, button] : toolbarButtonLayout)
    {
        EXPECT_EQ (button.id, id);
        EXPECT_TRUE (juce::Rectangle<float> (0, 0, 692, 482).contains (button.bounds)) << id;
        EXPECT_GT (button.glyphSize, 0);
        byToolbar[button.toolbar].push_back (id);
    }
    // Each toolbar builds its buttons in key order.
    EXPECT_EQ (byToolbar[0], (std::vector<int32_t> { 0, 2, 3, 20 }));
    // With the lists of toolbars 0 and 2 this makes 4 + 8 + 7 = 19, so no button sits on another
    // toolbar.
    EXPECT_EQ (byToolbar[1], (std::vector<int32_t> { 4, 5, 6, 7, 8, 9, 10, 11 }));
    EXPECT_EQ (byToolbar[2], (std::vector<int32_t> { 12, 13, 14, 16, 17, 18, 19 }));
    EXPECT_EQ (toolbarButtonLayout.at (7).bounds, juce::Rectangle<float> (85, 430, 256, 30));
}

TEST (TKVEditorLayout, FocusCycle)
{
    std::vector<int32_t> sorted = focusOrder;
    std::sort (sorted.begin(), sorted.end());
    for (int32_t i = 0; i < 12; ++i)
        EXPECT_EQ (sorted[static_cast<size_t> (i)], i) << "every parameter once";

    EXPECT_EQ (getNextFocusParameter (6), 8) << "Output to Speed Limit";
    EXPECT_EQ (getNextFocusParameter (11), 1) << "Postprocess Output Gain back to Input";
    EXPECT_EQ (getPreviousFocusParameter (1), 11);
    // Going forward and then back has to return to the start from each parameter, the wrap from 11
    // to 1 included.
    for (uint32_t i = 0; i < numProductParameters; ++i)
        EXPECT_EQ (getPreviousFocusParameter (static_cast<uint32_t> (getNextFocusParameter (i))),
                   static_cast<int32_t> (i));
    EXPECT_THROW (getNextFocusParameter (12), std::out_of_range);
}

TEST (TKVEditorLayout, Languages)
{
    // The order is a permutation of 0 to 12, not numeric order, so a position in it is not a
    // language number.
    EXPECT_EQ (languageOrder, (std::vector<int32_t> { 0, 6, 3, 4, 5, 1, 2, 7, 11, 8, 9, 10, 12 }));
    EXPECT_EQ (manualLanguages, (std::vector<int32_t> { kEnglish }));
    // English is the only language with a manual, so neither argument can be met and English is
    // the fallback.
    EXPECT_EQ (getManualLanguage (kFrench, kJapanese), kEnglish);
    EXPECT_EQ (getManualLanguage (kEnglish, kFrench), kEnglish);
    EXPECT_EQ (getManualLanguage (kNone, kEnglish), kEnglish);
    EXPECT_EQ (getManualLanguage (kNone, kFrench), kEnglish);
}
