/*
 * Checks the product's table of twelve parameters row by row: identity, ranges and steps, value
 * texts, layout, colours and links between controls. Where a fact is stored twice, as in the range
 * table, the meter table or the focus order, the copies are compared, so a change to one has to be
 * made in the other. The link functions are also run on an altered copy of a row, because the
 * product's own rows have no gesture links. Tests that need other values copy a row first, and one
 * test proves that changing such a copy leaves the shared table as it was.
 */
#include "product/TKVEditorLayout.h"
#include "product/TKVMeterDescription.h"
#include "product/TKVParameterDescription.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include <string>

namespace
{
const juce::Rectangle<float> kEditorArea { 0, 0, 692, 482 };

// Keeps letters and digits only, so "Master On/Off" becomes "MasterOnOff". The cast is needed
// because isalnum is undefined for a negative char.
std::string withoutSeparators (const std::string& name)
{
    std::string out;
    for (const char c : name)
        if (std::isalnum (static_cast<unsigned char> (c)))
            out += c;
    return out;
}

// `relative` is measured from the top left corner of `outer`, so it is compared with the width and
// height of `outer` and not with its position. Touching edges count as inside: (0, 0, 256, 30)
// fits an outer rectangle of 256 x 30 wherever that lies.
bool fitsInside (const juce::Rectangle<float>& relative, const juce::Rectangle<float>& outer)
{
    return relative.getX() >= 0 && relative.getY() >= 0 && relative.getRight() <= outer.getWidth()
        && relative.getBottom() <= outer.getHeight();
}
} // namespace

TEST (TKVParameterDescription, IdentityColumns)
{
    const char* const names[] = { "Master On/Off",
                                  "Input",
                                  "Comp",
                                  "Clip",
                                  "Tape",
                                  "Tone",
                                  "Output",
                                  "VU Meter Mode",
                                  "Speed Limit",
                                  "Ordering",
                                  "Preprocess Input Gain",
                                  "Postprocess Output Gain" };
    std::set<std::string> shortIds;
    for (uint32_t i = 0; i < numProductParameters; ++i)
    {
        const TKVParameterDescription& row = parameterDescriptions[i];
        SCOPED_TRACE (row.name);
        EXPECT_EQ (row.index, static_cast<int32_t> (i));
        // The id is the row index as decimal text, so moving a row in the table would also change
        // its id.
        EXPECT_EQ (row.getParameterId(), std::to_string (i));
        EXPECT_STREQ (row.name, names[i]);
        EXPECT_EQ (row.compactName, withoutSeparators (row.name));
        // Fatal, because the next lines read element 0.
        ASSERT_EQ (row.shortIds.size(), 1u);
        EXPECT_STREQ (row.shortIds[0], parameterRanges[i].name);
        // insert reports false in `second` when an earlier row already used the same short id.
        EXPECT_TRUE (shortIds.insert (row.shortIds[0]).second) << "short ids are unique";
        EXPECT_EQ (row.versionHint, 0x30E01);
    }
}

TEST (TKVParameterDescription, RangeAndStepsAgreeWithRangeTable)
{
    for (uint32_t i = 0; i < numProductParameters; ++i)
    {
        const TKVParameterDescription& row = parameterDescriptions[i];
        const TKVParameterRange& range = parameterRanges[i];
        SCOPED_TRACE (row.name);
        // Exact float comparison is meant: both tables have to hold the same values, not merely
        // close ones.
        EXPECT_EQ (row.minimum, range.minimum);
        EXPECT_EQ (row.maximum, range.maximum);
        EXPECT_EQ (row.defaultValue, range.defaultValue);
        EXPECT_GE (row.defaultValue, row.minimum);
        EXPECT_LE (row.defaultValue, row.maximum);
        EXPECT_EQ (row.gridStep, range.gridStep);
        EXPECT_EQ (row.smallStep, range.smallStep);
        EXPECT_EQ (row.largeStep, range.largeStep);

        // The host step count is the number of grid values over the range.
        const double gridValues = std::round ((row.maximum - row.minimum) / row.gridStep.ratio()) + 1.0;
        // Both ends of the range count, hence the + 1: the six orderings span 5, which gives 5 / 1
        // + 1 = 6. The rounding absorbs a quotient that lands just beside a whole number.
        EXPECT_EQ (row.hostSteps, static_cast<float> (gridValues));
    }
}

TEST (TKVParameterDescription, HostStepsTruncated)
{
    const int32_t expected[] = { 2, 601, 151, 151, 151, 201, 601, 3, 75, 6, 601, 601 };
    for (uint32_t i = 0; i < numProductParameters; ++i)
        EXPECT_EQ (parameterDescriptions[i].getHostStepCount(), expected[i]) << i;

    // A copy, so that hostSteps can be varied without touching the shared table.
    TKVParameterDescription row = parameterDescriptions[0];
    // The fraction is cut off and the result is never below 1: 2.9 gives 2, while 0.5 would give 0
    // and is raised to 1. NaN needs the same floor, since converting it to an integer is undefined
    // in C++.
    for (const auto& [steps, count] :
         std::vector<std::pair<float, int32_t>> { { 2.9f, 2 }, { 0.5f, 1 }, { -3.0f, 1 }, { NAN, 1 } })
    {
        row.hostSteps = steps;
        EXPECT_EQ (row.getHostStepCount(), count) << steps;
    }
}

TEST (TKVParameterDescription, DiscreteRowsCarryOneTextPerValue)
{
    for (const TKVParameterDescription& row : parameterDescriptions)
    {
        SCOPED_TRACE (row.name);
        // A row without value texts is continuous. It must leave the other per-value lists empty
        // too, and it skips the checks below, which expect one entry per value.
        if (row.valueStrings.empty())
        {
            EXPECT_TRUE (row.valueTooltips.empty());
            EXPECT_TRUE (row.valueAreas.empty());
            EXPECT_TRUE (row.disabledValues.empty());
            EXPECT_EQ (row.valueKind, 0);
            continue;
        }
        EXPECT_EQ (row.valueKind, 1);
        // Both ends are values, so a range that spans 5 needs 6 entries in each list.
        const size_t count = static_cast<size_t> (row.maximum - row.minimum) + 1;
        EXPECT_EQ (row.valueStrings.size(), count);
        EXPECT_EQ (row.valueAreas.size(), count);
        ASSERT_EQ (row.valueTooltips.size(), count);
        for (size_t v = 0; v < count; ++v)
        {
            const std::string prefix = std::string (row.name) + ": ";
            // rfind with position 0 can match only at the start, so this tests that the tooltip
            // begins with the parameter name.
            EXPECT_EQ (std::string (row.valueTooltips[v]).rfind (prefix, 0), 0u) << row.valueTooltips[v];
        }
        // Value areas share the coordinates of the row's bounds, unlike innerBounds and
        // outlineBounds, which are relative to them.
        for (const auto& area : row.valueAreas)
            EXPECT_TRUE (row.bounds.contains (area)) << area.toString();
        // The list is optional. When it is filled it has one flag per value, and in this product
        // none of them is set.
        if (! row.disabledValues.empty())
        {
            EXPECT_EQ (row.disabledValues.size(), count);
            EXPECT_TRUE (
                std::none_of (row.disabledValues.begin(), row.disabledValues.end(), [] (bool b) { return b; }));
        }
    }

    // The ordering tooltips end with the ordering texts.
    const TKVParameterDescription& ordering = parameterDescriptions[9];
    for (size_t v = 0; v < ordering.valueStrings.size(); ++v)
        EXPECT_EQ (std::string (ordering.valueTooltips[v]), std::string ("Ordering: ") + ordering.valueStrings[v]);

    // The VU modes in English come from the per-language texts, equal to the value strings.
    const TKVParameterDescription& vu = parameterDescriptions[7];
    ASSERT_EQ (vu.localizedValueStrings.size(), 1u);
    const auto& english = vu.localizedValueStrings.at ("en");
    ASSERT_EQ (english.size(), vu.valueStrings.size());
    for (size_t v = 0; v < english.size(); ++v)
        EXPECT_EQ (english[v], vu.valueStrings[v]);
    // One flag for each of the three VU modes and the six orderings: these two rows do fill the
    // optional list.
    EXPECT_EQ (vu.disabledValues.size(), 3u);
    EXPECT_EQ (ordering.disabledValues.size(), 6u);
    for (const TKVParameterDescription& row : parameterDescriptions)
    {
        if (row.index != 7)
        {
            EXPECT_TRUE (row.localizedValueStrings.empty()) << row.name;
        }
    }
}

TEST (TKVParameterDescription, ControlKindsAndPanes)
{
    for (const TKVParameterDescription& row : parameterDescriptions)
    {
        SCOPED_TRACE (row.name);
        // Kind 0 marks a slider, and pane, parts and scale labels all follow from it: a slider has
        // them in pane 0, and another kind sits in a different pane without them.
        if (row.controlKind == 0)
        {
            // Sliders: the main row, compact value text, parts and a scale.
            EXPECT_EQ (row.pane, 0);
            EXPECT_EQ (row.compactCode, 10);
            EXPECT_EQ (row.partRects.size(), 4u);
            EXPECT_FALSE (row.scaleLabels.empty());
            for (const auto& label : row.scaleLabels)
            {
                EXPECT_GE (label.value, row.minimum);
                EXPECT_LE (label.value, row.maximum);
                // Top has to lie strictly above bottom, so a label with no height fails.
                EXPECT_LT (label.top, label.bottom);
            }
        }
        else
        {
            EXPECT_NE (row.pane, 0);
            EXPECT_TRUE (row.partRects.empty());
            EXPECT_TRUE (row.scaleLabels.empty());
        }
        ASSERT_EQ (row.textStyles.size(), 1u);
        EXPECT_EQ (row.textStyles[0].languageValues, (std::map<std::string, int32_t> { { "", 0 } }));
        // Only the last two rows, the preprocess and postprocess gains, use variant 2.
        EXPECT_EQ (row.styleVariant, row.index >= 10 ? 2 : 0);
        // This holds in one direction only: a step with one decimal implies dB, but a row in dB
        // with other decimals would pass.
        if (row.stepDecimals == 1)
        {
            EXPECT_STREQ (row.unit, "dB");
        }
    }
    EXPECT_EQ (parameterDescriptions[9].controlKind, 7);
    EXPECT_EQ (parameterDescriptions[9].valueAreas.size(), 6u);
    for (const int i : { 8, 10, 11 })
        EXPECT_EQ (parameterDescriptions[static_cast<size_t> (i)].controlKind, 6);
}

TEST (TKVParameterDescription, LayoutFitsTheEditor)
{
    for (const TKVParameterDescription& row : parameterDescriptions)
    {
        SCOPED_TRACE (row.name);
        EXPECT_TRUE (kEditorArea.contains (row.bounds)) << row.bounds.toString();
        // The inner and outline rectangles start at the row's own corner, so they are tested
        // against its size and not against the editor.
        EXPECT_TRUE (fitsInside (row.innerBounds, row.bounds)) << row.innerBounds.toString();
        EXPECT_TRUE (fitsInside (row.outlineBounds, row.bounds)) << row.outlineBounds.toString();
        for (const TKVColour& c : { row.colour, row.secondColour })
            for (const float component : { c.red, c.green, c.blue })
            {
                EXPECT_GE (component, 0.0f);
                EXPECT_LE (component, 1.0f);
            }
    }
}

TEST (TKVParameterDescription, ColoursConvertEachByte)
{
    // Red is the high byte: 0x13 = 19, 0x84 = 132 and 0x47 = 71, each divided by 255. The results
    // are compared exactly, so the conversion has to round as a plain float division does.
    const TKVColour c = TKVColour::fromRgb (0x138447);
    EXPECT_EQ (c.red, 19.0f / 255.0f);
    EXPECT_EQ (c.green, 132.0f / 255.0f);
    EXPECT_EQ (c.blue, 71.0f / 255.0f);
    EXPECT_EQ (parameterDescriptions[1].colour, c);
    EXPECT_EQ (parameterDescriptions[0].colour, (TKVColour { 1.0f, 1.0f, 1.0f }));
}

TEST (TKVParameterDescription, MeterColoursMatchTheirSliders)
{
    // Only these three meters are tied to their slider's colours; the colours of the others are
    // not compared here.
    for (const int id : { 1, 2, 3 })
    {
        const TKVMeterDescription& meter = meterDescriptions.at (id);
        const TKVParameterDescription& row = parameterDescriptions[static_cast<size_t> (meter.parameterIndex)];
        EXPECT_EQ (meter.colour, row.colour) << meter.name;
        EXPECT_EQ (meter.secondColour, row.secondColour) << meter.name;
    }
}

TEST (TKVParameterDescription, FocusPositionIsInverseOfFocusOrder)
{
    // focusOrder maps a position to a parameter and focusPosition maps it back. With the size
    // fixed, the loop also rules out duplicates: a parameter listed at positions 2 and 5 would
    // need both numbers in its one focusPosition field.
    ASSERT_EQ (focusOrder.size(), numProductParameters);
    for (size_t position = 0; position < focusOrder.size(); ++position)
        EXPECT_EQ (parameterDescriptions[static_cast<size_t> (focusOrder[position])].focusPosition,
                   static_cast<int32_t> (position));
}

TEST (TKVParameterDescription, OnlyMasterCarriesRules)
{
    const TKVParameterDescription& master = parameterDescriptions[0];
    std::vector<int32_t> allOthers;
    for (int32_t i = 1; i < 12; ++i)
        allOthers.push_back (i);
    ASSERT_EQ (master.inactiveWhen.size(), 1u);
    // The key is the value of Master itself: at 0 the other eleven controls show as inactive. The
    // list is compared unsorted, so its order is fixed as well.
    EXPECT_EQ (master.inactiveWhen.at (0.0f), allOthers);
    // Sorted in a copy, because here only the membership matters and not the order.
    std::vector<int32_t> targets = master.inactiveTargets;
    std::sort (targets.begin(), targets.end());
    EXPECT_EQ (targets, allOthers);
    // count is used because at() would throw for a key that is absent.
    EXPECT_EQ (master.inactiveWhen.count (1.0f), 0u) << "at 1 no control shows inactive";
    EXPECT_EQ (master.renderFlagsWhen, (std::map<float, std::vector<int32_t>> { { 0.0f, { 6 } } }));
    EXPECT_EQ (master.renderFlagTargets, (std::vector<int32_t> { 6 }));

    for (const TKVParameterDescription& row : parameterDescriptions)
    {
        SCOPED_TRACE (row.name);
        if (row.index != 0)
        {
            EXPECT_TRUE (row.inactiveWhen.empty());
            EXPECT_TRUE (row.inactiveTargets.empty());
            EXPECT_TRUE (row.renderFlagsWhen.empty());
            EXPECT_TRUE (row.renderFlagTargets.empty());
        }
        // From here on the checks apply to Master as well: no row uses these link and override
        // fields.
        EXPECT_TRUE (row.gestureLinkGroup.empty());
        EXPECT_TRUE (row.handledLinks.empty());
        EXPECT_TRUE (row.linkMap.empty());
        EXPECT_TRUE (row.linkFollowers.empty());
        EXPECT_TRUE (row.layoutOverrides.empty());
        EXPECT_TRUE (row.allowedInConfigurations.empty());
        EXPECT_TRUE (row.specialValueTexts.empty());
        EXPECT_FALSE (row.linkSource.isValid());
        EXPECT_FALSE (row.followLink.leader.isValid());
        EXPECT_EQ (row.followLink.switchIndex, 0);
        // Row 6 has mode 1 although its leader is invalid like that of the other rows, so the mode
        // alone does not mean that a row follows another.
        EXPECT_EQ (row.followLink.mode, row.index == 6 ? 1 : 0);
        // -1 stands for no link, since 0 is the index of a real parameter.
        EXPECT_EQ (row.gestureLinkLower, -1);
        EXPECT_EQ (row.gestureLinkUpper, -1);
        EXPECT_EQ (row.gestureLinkFactor, -1.0f);
        EXPECT_EQ (row.snapshotPrevious, 0);
        EXPECT_EQ (row.inheritsInactive, 0);
    }
}

TEST (TKVParameterDescription, ProductHasNoGestureLinks)
{
    for (uint32_t i = 0; i < numProductParameters; ++i)
    {
        EXPECT_TRUE (getLinkedParameters (i).empty()) << i;
        // Without a link the rule gives 0 and not the current value of 7. The result therefore
        // means something only for a parameter that getLinkedParameters lists.
        for (const float v : { 0.0f, 1.0f, 50.0f })
            EXPECT_EQ (applyLinkRule (i, v, 7.0f), 0.0f) << i;
    }
    EXPECT_THROW (getLinkedParameters (12), std::out_of_range);
    EXPECT_THROW (applyLinkRule (12, 0.0f, 0.0f), std::out_of_range);
    EXPECT_THROW (getParameterDescription (12), std::out_of_range);
    // The lookup returns a reference to the table's own row, not a copy, so the addresses are
    // equal.
    EXPECT_EQ (&getParameterDescription (3), &parameterDescriptions[3]);
}

TEST (TKVParameterDescription, LinkRulesOverSyntheticRows)
{
    // The rules are tried on a copy with invented links. The fields set below stay set from one
    // block to the next, so the order of the blocks matters.
    TKVParameterDescription row = parameterDescriptions[1];

    // A group: switched off when this one is set to 1.
    row.gestureLinkGroup = { 4, 2 };
    EXPECT_EQ (getLinkedParameters (row), (std::vector<QMRChecked<int>> { 4, 2 }));
    // The second argument is the new value of this control, the third the current value of the
    // linked one. Setting this one to 1 turns the other to 0; setting it to 0 leaves the other at
    // 0.7.
    EXPECT_EQ (applyLinkRule (row, 1.0f, 0.7f), 0.0f);
    EXPECT_EQ (applyLinkRule (row, 0.0f, 0.7f), 0.7f);
    row.gestureLinkUpper = 5; // the group still decides the value, the upper link the list
    EXPECT_EQ (applyLinkRule (row, 0.0f, 0.7f), 0.7f);
    EXPECT_EQ (getLinkedParameters (row), (std::vector<QMRChecked<int>> { 5 }));

    // An upper link: kept at or below factor x value.
    row.gestureLinkGroup.clear();
    row.gestureLinkLower = 3;
    row.gestureLinkFactor = 2.0f;
    // Both links are set now, 5 above and 3 below, and the upper one takes precedence in the list
    // and in the rule.
    EXPECT_EQ (getLinkedParameters (row), (std::vector<QMRChecked<int>> { 5 }));
    // The limit is 2 x 3 = 6, so 10 comes down to 6, while 4 and the limit itself stay as they
    // are.
    EXPECT_EQ (applyLinkRule (row, 3.0f, 10.0f), 6.0f);
    EXPECT_EQ (applyLinkRule (row, 3.0f, 4.0f), 4.0f);
    EXPECT_EQ (applyLinkRule (row, 3.0f, 6.0f), 6.0f);

    // A lower link: kept at or above factor x value.
    row.gestureLinkUpper = -1;
    EXPECT_EQ (getLinkedParameters (row), (std::vector<QMRChecked<int>> { 3 }));
    // The same product now acts as a floor: 4 is raised to 6 and 10 stays.
    EXPECT_EQ (applyLinkRule (row, 3.0f, 4.0f), 6.0f);
    EXPECT_EQ (applyLinkRule (row, 3.0f, 10.0f), 10.0f);

    // Neither.
    row.gestureLinkLower = -1;
    EXPECT_TRUE (getLinkedParameters (row).empty());
    // The factor is still 2, but with no group and no link it has no effect and the result is 0.
    EXPECT_EQ (applyLinkRule (row, 3.0f, 10.0f), 0.0f);
}

TEST (TKVParameterDescription, CopiesAreDeep)
{
    TKVParameterDescription copy = parameterDescriptions[0];
    // Each change goes into a nested container, where a copy that shared storage with its source
    // would show up in the table.
    copy.inactiveWhen[0.0f].push_back (99);
    copy.valueStrings[0] = "changed";
    copy.disabledValues.push_back (true);
    copy.textStyles[0].languageValues["x"] = 1;
    // Still the eleven other parameters, without the added 99.
    EXPECT_EQ (parameterDescriptions[0].inactiveWhen.at (0.0f).size(), 11u);
    EXPECT_STREQ (parameterDescriptions[0].valueStrings[0], "Off");
    EXPECT_TRUE (parameterDescriptions[0].disabledValues.empty());
    EXPECT_EQ (parameterDescriptions[0].textStyles[0].languageValues.size(), 1u);
}

TEST (TKVParameterDescription, HostFacingLists)
{
    ASSERT_EQ (alternateDisplayNames.size(), 11u);
    EXPECT_EQ (alternateDisplayNames.front(), "Qmr MX-704 3 K7");
    EXPECT_EQ (alternateDisplayNames.back(), "M");
    // Names run from longest to shortest with ties allowed, so the first one that fits a given
    // width is also the longest that fits.
    for (size_t i = 1; i < alternateDisplayNames.size(); ++i)
        EXPECT_LE (alternateDisplayNames[i].size(), alternateDisplayNames[i - 1].size()) << alternateDisplayNames[i];
    // The repeated entry is expected, so the list must not be treated as a set of unique names.
    EXPECT_EQ (std::count (alternateDisplayNames.begin(), alternateDisplayNames.end(), "MX 3"), 2);

    ASSERT_EQ (aaxMeterList.size(), 1u);
    EXPECT_STREQ (aaxMeterList[0].name, "Gain Reduction");
    EXPECT_EQ (aaxMeterList[0].type, 2);

    // Every layout index -1..24, each with a channel count.
    ASSERT_EQ (channelConfigRanking.size(), 26u);
    int32_t expectedKey = -1;
    for (const auto& [layout, channels] : channelConfigRanking)
    {
        EXPECT_EQ (layout, expectedKey++);
        // Layout -1 is the only entry without channels; from 0 upwards the count is positive.
        EXPECT_EQ (channels > 0, layout >= 0);
    }
    EXPECT_EQ (channelConfigRanking.at (0), 1);
    EXPECT_EQ (channelConfigRanking.at (1), 2);
    // The index is not a channel count: layout 24 has 16 channels.
    EXPECT_EQ (channelConfigRanking.at (24), 16);
    try
    {
        (void) channelConfigRanking.at (25);
        FAIL() << "a missing layout index throws";
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ (e.what(), "invalid map<K, T> key");
    }
}
