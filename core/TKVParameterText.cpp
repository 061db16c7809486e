/*
 * Builds the text and the unit shown for a parameter value from its description and range rows.
 * The text comes from the first source that applies: the value strings of the language, the plain
 * value strings, a special text near the value, and last a formatted number. The unit is worked
 * out by separate functions that repeat the scaling tests of the number formatting, so the two
 * must change together.
 */
#include "core/TKVParameterText.h"

#include <cmath>
#include <regex>
#include <stdexcept>
#include <string>

namespace juce
{
namespace
{
const TKVParameterRange& rangeRow (unsigned index)
{
    if (index >= numProductParameters)
        throw std::out_of_range ("parameter index out of range");
    return parameterRanges[index];
}

// Position n of a list from a value truncated toward zero.
std::size_t listPosition (float value, std::size_t count)
{
    // Truncation gives position 2 for 2.9 and 0 for -0.4. The negated test also rejects NaN, which
    // must not reach the cast.
    const double t = std::trunc (static_cast<double> (value));
    if (! (t >= 0.0 && t < static_cast<double> (count)))
        throw std::out_of_range ("value string position out of range");
    return static_cast<std::size_t> (t);
}

const TKVParameterDescription::SpecialValueText* findSpecialText (const TKVParameterDescription& row, float value)
{
    // The first entry within 0.01 decides: if its text is empty, the search stops and the value
    // counts as having no special text.
    for (const auto& s : row.specialValueTexts)
        if (std::abs (static_cast<double> (value) - static_cast<double> (s.value)) < 0.01)
            return (s.text != nullptr && s.text[0] != '\0') ? &s : nullptr;
    return nullptr;
}

String decimalsFormat (int decimals)
{
    return "%0." + String (decimals) + "f";
}

String formatNumber (const TKVParameterDescription& row, const TKVParameterRange& range, float value, bool fullForm)
{
    String format (row.format);
    // A negative number brings its own minus sign, so a literal plus is dropped for zero and
    // below: "+%0.1f" gives "+3.0", "0.0" and "-3.0".
    if (format.startsWithChar ('+') && value <= 0.0f)
        format = format.substring (1);

    const double v = static_cast<double> (value);

    // 1250 reads "1.25" and 12500 reads "12.5"; getParameterUnitText answers the same test with
    // "kHz".
    if (row.displayKind == 1 && row.unitCode == 5 && value >= 1000.0f)
        return String::formatted (value < 10000.0f ? "%0.2f" : "%0.1f", v / 1000.0);

    if (row.displayKind == 7)
    {
        // The step at the range minimum sets the decimals for every value of the row: a
        // denominator of 100 gives two. A denominator of 0 would give minus infinity, which the
        // test below turns into no decimals.
        const auto step = getParameterStep (range, range.minimum, StepGranularity::Grid);
        double d = std::log10 (static_cast<double> (step.denominator));
        if (! (d > 0.0))
            d = 0.0;
        return String::formatted (decimalsFormat (static_cast<int> (std::lround (d))), v);
    }

    const auto step = getParameterStep (range, value, StepGranularity::Grid);
    int t = getStepDecimals (step);

    // Small values take their decimals from the step and not from the format: with "%0.1f" and t
    // at 2, 4.25 reads "4.25".
    if (row.stepDecimals == 1 && value != 0.0f && std::abs (value) < 10.0f)
    {
        static const std::regex decimals ("\\.(\\d+)f");
        const auto replaced = std::regex_replace (format.toStdString(), decimals, "." + std::to_string (t) + "f");
        return String::formatted (String (replaced), v);
    }

    if (row.unitCode == 8)
    {
        double shown = v;
        if (value >= 1000.0f)
        {
            shown = v / 1000.0;
            // Three more decimals keep the resolution after the division: with t at 0, 1250 reads
            // "1.250".
            t += 3;
        }
        return String::formatted (decimalsFormat (t), shown);
    }

    // This one-character "0" is short enough for getParameterUnitText to keep the unit beside it.
    if (row.compactCode == 10 && ! fullForm && value == 0.0f)
        return String::formatted ("%0.0f", v);

    return String::formatted (format, v);
}
} // namespace

TKVParameterText getParameterText (const TKVParameterDescription& row, const TKVParameterRange& range, float value,
                                   bool forceValueString, TKVLanguage::Language language, bool fullForm)
{
    if (! row.localizedValueStrings.empty())
    {
        const auto found = row.localizedValueStrings.find (TKVLanguage::getCode (language));
        if (found != row.localizedValueStrings.end())
        {
            const auto& list = found->second;
            return { String::fromUTF8 (list[listPosition (value, list.size())].c_str()), false };
        }
    }

    if (! row.valueStrings.empty())
    {
        // A single string is not indexed by the value, since a value of 1 would already lie past
        // the end of the list.
        if (row.valueStrings.size() == 1)
        {
            if (row.controlKind == 1 && ! forceValueString)
                return { value > 0.0f ? "On" : "Off", false };
            return { String::fromUTF8 (row.valueStrings.front()), false };
        }
        return { String::fromUTF8 (row.valueStrings[listPosition (value, row.valueStrings.size())]), false };
    }

    if (const auto* special = findSpecialText (row, value))
        return { String::fromUTF8 (special->text), true };

    return { formatNumber (row, range, value, fullForm), false };
}

String getParameterUnitText (const TKVParameterDescription& row, const TKVParameterRange& range, float value,
                             bool fullForm)
{
    if (findSpecialText (row, value) != nullptr)
        return {};

    if (row.displayKind == 1 && row.unitCode == 5 && value >= 1000.0f)
        return "kHz";

    if (row.unitCode == 8 && value >= 1000.0f)
        return "s";

    if (! fullForm && row.compactCode == 10)
    {
        // The length of the compact text decides: "12" goes without a unit, "5" keeps it.
        const auto compact = getParameterText (row, range, value, true, TKVLanguage::English, false);
        if (compact.text.length() > 1)
            return {};
    }

    return row.unit != nullptr ? String::fromUTF8 (row.unit) : String();
}

TKVParameterText getParameterText (unsigned index, float value, bool forceValueString, TKVLanguage::Language language,
                                   bool fullForm)
{
    // An index outside the table throws here, before the description is looked up.
    const auto& range = rangeRow (index);
    return getParameterText (getParameterDescription (index), range, value, forceValueString, language, fullForm);
}

String getParameterUnitText (unsigned index, float value, bool fullForm)
{
    const auto& range = rangeRow (index);
    return getParameterUnitText (getParameterDescription (index), range, value, fullForm);
}

} // namespace juce
