/*
 * Compares the element descriptions, built from the product's meter table, with a hand-written
 * copy of the expected rows. A description keeps a pointer to its source row and adds derived
 * values such as the optional parameter index, the pane and the kind. Lookup by id throws for an
 * id without a row. The band tests build descriptions from made-up rows, so the limits can be
 * checked at their exact edges.
 */
#include "ui/sketch/meters/QMRSketch.h"
#include "ui/sketch/meters/QMRSketchElementDescription.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

TEST (SketchElementTable, MapsEveryRowOfTheMeterTable)
{
    struct Row
    {
        int32_t id;
        const char* name;
        int parameter; // -1: none
        float x, y, w, h;
        bool advancedPane;
        bool lightStyle;
        int32_t kind;
    };
    const Row rows[] = {
        { 0, "Input Meter", 1, 64, 7, 56, 315, false, false, 0 },
        { 1, "Opto GR Meter", 2, 110, 7, 56, 315, false, false, 0 },
        { 2, "Clipper GR Meter", 3, 156, 7, 56, 315, false, false, 0 },
        { 3, "Tape GR Meter", 4, 202, 7, 56, 315, false, false, 0 },
        { 4, "Output Meter", 6, 294, 7, 56, 315, false, false, 0 },
        // Sidebar and soft clip carry parameter index 0 in the product table
        // but are bound to no parameter.
        { 5, "Sidebar", -1, 434, 64, 54, 54, false, true, 1 },
        { 6, "Soft Clip Meter", -1, 517, 0, 175, 175, true, false, 2 },
    };
    const auto& table = QMRSketchElementDescription::table();
    ASSERT_EQ (table.size(), std::size (rows));
    for (const Row& r : rows)
    {
        const auto& d = QMRSketchElementDescription::get (r.id);
        EXPECT_EQ (d.id, r.id);
        ASSERT_NE (d.row, nullptr);
        EXPECT_EQ (std::string (d.row->name), r.name);
        // The description must point at the table's own row and not at a copy of it.
        EXPECT_EQ (d.row, &meterDescriptions.at (r.id));
        EXPECT_EQ (d.parameterIndex.isValid(), r.parameter >= 0) << r.name;
        // An index without a parameter throws when it is read, so callers have to ask isValid
        // first.
        if (r.parameter >= 0)
            EXPECT_EQ (*d.parameterIndex, r.parameter) << r.name;
        else
            EXPECT_THROW ((void) *d.parameterIndex, std::runtime_error);
        EXPECT_EQ (d.x, r.x);
        EXPECT_EQ (d.y, r.y);
        EXPECT_EQ (d.w, r.w);
        EXPECT_EQ (d.h, r.h);
        EXPECT_TRUE (d.meteringOnly) << r.name;
        EXPECT_EQ (d.advancedPane, r.advancedPane) << r.name;
        EXPECT_EQ (QMRSketch::isInLightStyleBand (d), r.lightStyle) << r.name;
        EXPECT_EQ (d.kind, r.kind) << r.name;
        EXPECT_TRUE (d.parameterList.empty()) << r.name;
    }
}

TEST (SketchElementTable, AnUnknownIdIsAnError)
{
    // The valid ids are 0 to 6; -1 and 7 are their direct neighbours.
    for (int32_t id : { -1, 7, 100 })
    {
        try
        {
            QMRSketchElementDescription::get (id);
            ADD_FAILURE() << id;
        }
        catch (const std::out_of_range& e)
        {
            // The text is compared as well as the type, so a different wording for a missing key
            // fails here.
            EXPECT_STREQ (e.what(), "invalid map<K, T> key");
        }
    }
}

TEST (SketchElementTable, TheBandRulesUseTheWholeRectangle)
{
    struct Case
    {
        float x, y, w, h;
        bool advancedPane, lightStyle;
    };
    // The advanced pane spans x 492 to 692: 492 + 200 just fits, while 600 + 93 = 693 is one too
    // far. The light style band spans x 430 to 492 and y 0 to 482, edges included: 430 + 62 fits,
    // 430 + 63 does not, and 400 + 83 = 483 passes the bottom.
    for (const auto& c : { Case { 492, 0, 200, 482, true, false }, Case { 491, 0, 10, 10, false, false },
                           Case { 600, 0, 93, 10, false, false }, Case { 430, 0, 62, 482, false, true },
                           Case { 430, 0, 63, 10, false, false }, Case { 429, 0, 10, 10, false, false },
                           Case { 440, -1, 10, 10, false, false }, Case { 440, 400, 10, 83, false, false } })
    {
        // Just the bounds are set, so both results must follow from the rectangle alone.
        TKVMeterDescription row;
        row.bounds = { c.x, c.y, c.w, c.h };
        const auto d = QMRSketchElementDescription::fromRow (row);
        EXPECT_EQ (d.advancedPane, c.advancedPane) << c.x << " " << c.w;
        EXPECT_EQ (QMRSketch::isInLightStyleBand (d), c.lightStyle) << c.x << " " << c.y << " " << c.w << " " << c.h;
    }
}
