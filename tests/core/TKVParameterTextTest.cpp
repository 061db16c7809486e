/*
 * Checks how a parameter value becomes display text and a separate unit, largely through tables of
 * expected strings. The first tests address the product's rows by index, which also covers the
 * bounds of rows and menus. The later ones build a description and a range by hand and pass both
 * to the overloads that take them, so one formatting rule can be switched on at a time. Text and
 * unit come from two separate calls, so both need the same value and form to agree.
 */
#include "core/TKVParameterText.h"

#include <gtest/gtest.h>

#include <stdexcept>

using juce::getParameterText;
using juce::getParameterUnitText;
namespace Lang = juce::TKVLanguage;

namespace
{
struct TextCase
{
    unsigned index;
    float value;
    // True asks for the long form, false for the compact one, in which a longer text drops its
    // unit: row 1 gives "0" with "dB", but "-12.0" with none.
    bool fullForm;
    const char* text;
    const char* unit;
};

// Texts of the product's rows: switches, menus, signs, units, compact form.
const TextCase productCases[] = {
    { 0, 0.0f, true, "Off", "" },
    { 0, 1.0f, true, "On", "" },
    { 7, 0.0f, true, "DRIVE", "" },
    { 7, 2.0f, true, "OUT", "" },
    { 9, 0.0f, true, "Comp > Clip > Tape", "" },
    { 10, 3.0f, true, "+3.0", "" },
    { 10, -3.0f, true, "-3.0", "" },
    { 10, 0.0f, true, "0.0", "" },
    { 11, 12.5f, true, "+12.5", "" },
    { 2, 100.0f, true, "100", "%" },
    { 2, 100.0f, false, "100", "" }, // three characters lose the unit
    { 5, 0.0f, false, "0", "%" }, // one character keeps it
    { 1, 0.0f, false, "0", "dB" },
    { 1, -12.0f, false, "-12.0", "" },
    { 1, 0.0f, true, "0.0", "dB" },
    { 1, 12.0f, true, "12.0", "dB" }, // row format at 10 and above
    { 6, -30.0f, true, "-30.0", "dB" },
    { 8, 65.0f, true, "65", "" },
};
} // namespace

TEST (ParameterText, ProductRows)
{
    for (const auto& c : productCases)
    {
        const auto t = getParameterText (c.index, c.value, false, Lang::English, c.fullForm);
        EXPECT_EQ (t.text, c.text) << "row " << c.index << " value " << c.value;
        EXPECT_FALSE (t.isValueLabel);
        EXPECT_EQ (getParameterUnitText (c.index, c.value, c.fullForm), c.unit)
            << "row " << c.index << " value " << c.value;
    }
}

TEST (ParameterText, OrderingLabelsAndLanguages)
{
    const auto& row = getParameterDescription (9);
    ASSERT_EQ (row.valueStrings.size(), 6u);
    // The added 0.4 shows that a menu value need not be whole: 5.4 still picks entry 5, the last
    // of six. The size assertion above has to come first, since a shorter list would be indexed
    // past its end here.
    for (unsigned n = 0; n < 6; ++n)
        EXPECT_EQ (getParameterText (9, static_cast<float> (n) + 0.4f, false, Lang::English, true).text,
                   row.valueStrings[n]);

    // "ko" is not in the row's per-language map: the common strings serve.
    EXPECT_EQ (getParameterText (7, 1.0f, false, Lang::Korean, true).text, "GR");
    EXPECT_EQ (getParameterText (7, 1.0f, false, Lang::English, true).text, "GR");
}

TEST (ParameterText, DecimalsFollowTheStepBelowTen)
{
    // Input and Output step by 0.01 dB below 10 dB of magnitude, so their
    // "%0.1f" shows two decimals there; from 10 on, and for the process gains
    // (0.1 dB everywhere, no step decimals), the row's own format applies.
    const struct
    {
        unsigned index;
        float value;
        const char* text;
    } cases[] = {
        { 1, 5.0f, "5.00" },    { 1, -9.5f, "-9.50" },  { 1, 0.25f, "0.25" },   { 1, 9.99f, "9.99" },
        { 1, -0.01f, "-0.01" }, { 1, 10.0f, "10.0" },   { 1, -12.0f, "-12.0" }, { 1, 0.0f, "0.0" },
        { 6, 2.5f, "2.50" },    { 6, -30.0f, "-30.0" }, { 10, 5.0f, "+5.0" },   { 11, -9.5f, "-9.5" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (getParameterText (c.index, c.value, false, Lang::English, true).text, c.text)
            << "row " << c.index << " value " << c.value;
}

TEST (ParameterText, OutOfRangeThrows)
{
    // Valid rows are 0 to 11, and the text and unit lookups each reject 12.
    EXPECT_THROW (getParameterText (12, 0.0f, false, Lang::English, true), std::out_of_range);
    EXPECT_THROW (getParameterUnitText (12, 0.0f, true), std::out_of_range);
    // Menu values are bounds-checked as well: row 9 holds six strings, so 6 is the first value
    // past the end. A negative value throws instead of being limited to entry 0.
    EXPECT_THROW (getParameterText (9, 6.0f, false, Lang::English, true), std::out_of_range);
    EXPECT_THROW (getParameterText (7, -1.0f, false, Lang::English, true), std::out_of_range);
}

//==============================================================================
// Rules that the product's rows leave unused, on synthetic rows.
namespace
{
// Builds a range whose minimum also fills the fourth field and whose one grid fills all three step
// fields, so the step is the same wherever the value lies. A grid of { 1, 100 } means a step of
// 0.01.
TKVParameterRange syntheticRange (float lo, float hi, StepFraction grid)
{
    return { 0, lo, hi, lo, grid, grid, grid, false, false, false, -1.0f, "x", false, false, false };
}

// Sets just the format and the unit. The other fields keep their defaults, so each test must set
// the code or kind that its rule depends on.
TKVParameterDescription numberRow (const char* format, const char* unit)
{
    TKVParameterDescription row;
    row.format = format;
    row.unit = unit;
    return row;
}
} // namespace

TEST (ParameterText, SecondsAboveOneThousandMilliseconds)
{
    auto row = numberRow ("%1.0f", "ms");
    // This code turns on the change to seconds: 1500 is divided by 1000 and shown with three
    // decimals as "1.500", and the unit call switches to "s" for the same value. At 999 the row's
    // own "%1.0f" and "ms" still apply.
    row.unitCode = 8;
    const auto range = syntheticRange (0.0f, 5000.0f, { 1, 1 });

    EXPECT_EQ (getParameterText (row, range, 1500.0f, false, Lang::English, true).text, "1.500");
    EXPECT_EQ (getParameterUnitText (row, range, 1500.0f, true), "s");
    EXPECT_EQ (getParameterText (row, range, 999.0f, false, Lang::English, true).text, "999");
    EXPECT_EQ (getParameterUnitText (row, range, 999.0f, true), "ms");
}

TEST (ParameterText, KilohertzAboveOneThousandHertz)
{
    auto row = numberRow ("%1.0f", "Hz");
    row.unitCode = 5;
    row.displayKind = 1;
    const auto range = syntheticRange (20.0f, 20000.0f, { 1, 1 });

    // The switch includes 1000 itself, which gives "1.00". Decimals shrink as the number grows:
    // 1500 becomes "1.50" but 12000 becomes "12.0".
    const struct
    {
        float v;
        const char* text;
        const char* unit;
    } cases[] = {
        { 500.0f, "500", "Hz" },
        { 1000.0f, "1.00", "kHz" },
        { 1500.0f, "1.50", "kHz" },
        { 12000.0f, "12.0", "kHz" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (getParameterText (row, range, c.v, false, Lang::English, true).text, c.text) << c.v;
        EXPECT_EQ (getParameterUnitText (row, range, c.v, true), c.unit) << c.v;
    }
}

TEST (ParameterText, DecimalsFromTheStepAtTheMinimum)
{
    auto row = numberRow ("%1.0f", nullptr);
    // With this kind the step decides the decimals in place of "%1.0f": 1/100 needs two and gives
    // "0.50", while a step of 1 needs none and gives "3".
    row.displayKind = 7;
    EXPECT_EQ (getParameterText (row, syntheticRange (0.0f, 1.0f, { 1, 100 }), 0.5f, false, Lang::English, true).text,
               "0.50");
    EXPECT_EQ (getParameterText (row, syntheticRange (0.0f, 10.0f, { 1, 1 }), 3.0f, false, Lang::English, true).text,
               "3");
}

TEST (ParameterText, SpecialValueTexts)
{
    auto row = numberRow ("%0.1f", "dB");
    row.specialValueTexts = { { -60.0f, "-inf" }, { 0.0f, "" }, { 10.0f, "Max" } };
    const auto range = syntheticRange (-60.0f, 10.0f, { 1, 10 });

    // A label matches near its value, not just on it: -59.995 is 0.005 away from -60 and still
    // reads "-inf".
    auto t = getParameterText (row, range, -59.995f, false, Lang::English, true);
    EXPECT_EQ (t.text, "-inf");
    EXPECT_TRUE (t.isValueLabel);
    EXPECT_EQ (getParameterUnitText (row, range, -60.0f, true), "");

    t = getParameterText (row, range, -59.98f, false, Lang::English, true); // outside 0.01
    // This is -59.98 rounded by "%0.1f", so the flag checked next is what proves that no label was
    // used.
    EXPECT_EQ (t.text, "-60.0");
    EXPECT_FALSE (t.isValueLabel);

    t = getParameterText (row, range, 0.0f, false, Lang::English, true); // an empty label is no label
    EXPECT_EQ (t.text, "0.0");
    EXPECT_FALSE (t.isValueLabel);
    EXPECT_EQ (getParameterUnitText (row, range, 0.0f, true), "dB");
}

TEST (ParameterText, OneValueStringAndPerLanguageStrings)
{
    TKVParameterDescription row;
    // A lone string is not a menu entry. With control kind 1 it shows when the third argument is
    // true, and otherwise the value reads "On" or "Off". Kind 2 shows it at 0 even with that
    // argument false.
    row.valueStrings = { "Bypass" };
    row.controlKind = 1;
    const auto range = syntheticRange (0.0f, 1.0f, { 1, 1 });
    EXPECT_EQ (getParameterText (row, range, 1.0f, false, Lang::English, true).text, "On");
    EXPECT_EQ (getParameterText (row, range, 0.0f, false, Lang::English, true).text, "Off");
    EXPECT_EQ (getParameterText (row, range, 1.0f, true, Lang::English, true).text, "Bypass");
    row.controlKind = 2;
    EXPECT_EQ (getParameterText (row, range, 0.0f, false, Lang::English, true).text, "Bypass");

    row.valueStrings = { "Low", "High" };
    // Korean finds its own list and takes the second string from it; French has no list here and
    // gets the common "High".
    row.localizedValueStrings = { { "ko", { "\xeb\x82\xae\xec\x9d\x8c", "\xeb\x86\x92\xec\x9d\x8c" } } };
    EXPECT_EQ (getParameterText (row, range, 1.0f, false, Lang::Korean, true).text,
               juce::String::fromUTF8 ("\xeb\x86\x92\xec\x9d\x8c"));
    EXPECT_EQ (getParameterText (row, range, 1.0f, false, Lang::French, true).text, "High");
}

TEST (ParameterText, CompactFormCountsCodePoints)
{
    auto row = numberRow ("%1.0f", "x");
    row.compactCode = 10;
    row.specialValueTexts = { { 5.0f, "\xc2\xb5" } }; // one code point, two bytes
    const auto range = syntheticRange (0.0f, 10.0f, { 1, 1 });
    EXPECT_EQ (getParameterUnitText (row, range, 5.0f, false), ""); // a label never has a unit
    // In this compact form "7" keeps its unit, while the two characters of "10" already lose it.
    EXPECT_EQ (getParameterUnitText (row, range, 7.0f, false), "x");
    EXPECT_EQ (getParameterUnitText (row, range, 10.0f, false), "");
}
