#pragma once

#include "core/TKVLanguage.h"
#include "product/TKVParameterDescription.h"
#include "product/range/TKVParameterRange.h"

#include <juce_core/juce_core.h>

namespace juce
{

// The value text of a parameter value; isValueLabel is true only for a text
// from the row's special value texts.
struct TKVParameterText
{
    String text;
    bool isValueLabel = false;
};

// The value text of a real value of parameter index, by the row's display
// rules. Throws std::out_of_range for an index above 11 and for a value
// string position outside its list.
TKVParameterText getParameterText (unsigned index, float value, bool forceValueString, TKVLanguage::Language language,
                                   bool fullForm);

// The unit that may follow the value text; possibly empty. Throws
// std::out_of_range for an index above 11.
String getParameterUnitText (unsigned index, float value, bool fullForm);

// The same rules over any row with its range row (other tables, tests).
TKVParameterText getParameterText (const TKVParameterDescription& row, const TKVParameterRange& range, float value,
                                   bool forceValueString, TKVLanguage::Language language, bool fullForm);
String getParameterUnitText (const TKVParameterDescription& row, const TKVParameterRange& range, float value,
                             bool fullForm);

} // namespace juce
