/*
 * Holds the editor's fixed tables and the small lookups over them. Focus movement goes from a
 * parameter to its position in focusOrder, steps, and maps back to a parameter; the manual lookup
 * falls back to English.
 */
#include "product/TKVEditorLayout.h"

#include "product/TKVParameterDescription.h"

#include <algorithm>
#include <stdexcept>

namespace
{
constexpr int32_t kLanguageEnglish = 0;
constexpr int32_t kLanguageNone = 12;

TKVCheckedMap<int32_t, TKVToolbarButtonLayout> buildToolbarButtonLayout()
{
    // id, bounds, glyph size, toolbar
    const TKVToolbarButtonLayout buttons[] = {
        { 0, { 441, 360, 40, 40 }, 26, 0 },  { 2, { 434, 442, 54, 38 }, 46, 0 },  { 3, { 430, 0, 62, 62 }, 62, 0 },
        { 4, { 5, 430, 25, 30 }, 13, 1 },    { 5, { 30, 430, 25, 30 }, 13, 1 },   { 6, { 60, 430, 25, 30 }, 15, 1 },
        { 7, { 85, 430, 256, 30 }, 13, 1 },  { 8, { 341, 430, 25, 30 }, 15, 1 },  { 9, { 370, 433, 21, 24 }, 15, 1 },
        { 10, { 391, 433, 14, 24 }, 15, 1 }, { 11, { 405, 433, 21, 24 }, 15, 1 }, { 12, { 170, 460, 19, 22 }, 14, 2 },
        { 13, { 189, 460, 19, 22 }, 14, 2 }, { 14, { 208, 460, 19, 22 }, 14, 2 }, { 16, { 227, 460, 19, 22 }, 14, 2 },
        { 17, { 402, 460, 24, 22 }, 14, 2 }, { 18, { 378, 460, 24, 22 }, 14, 2 }, { 19, { 265, 460, 19, 22 }, 14, 2 },
        { 20, { 441, 242, 40, 40 }, 26, 0 },
    };

    // Keyed by id, so the order of the rows above does not matter, but a repeated id would be
    // dropped by emplace. Ids 1 and 15 have no row, so at() throws for them.
    TKVCheckedMap<int32_t, TKVToolbarButtonLayout> table;
    for (const TKVToolbarButtonLayout& b : buttons)
        table.emplace (b.id, b);
    return table;
}

int32_t focusParameterAt (uint32_t parameterIndex, int32_t offset)
{
    if (parameterIndex >= numProductParameters)
        throw std::out_of_range ("invalid vector subscript");
    const int32_t count = static_cast<int32_t> (focusOrder.size());
    // Must be the parameter's index within focusOrder; the two tables have to be changed together.
    const int32_t position = parameterDescriptions[parameterIndex].focusPosition;
    // Adding count keeps the sum from going negative: from position 0 a step back gives (0 - 1 +
    // 12) % 12 = 11, and from 11 a step forward gives 0.
    return focusOrder[static_cast<size_t> ((position + offset + count) % count)];
}
} // namespace

// The product's tables are built before every other static object (priority
// 200 comes before the default), because static objects in other files read
// them while the plug-in loads.
__attribute__ ((init_priority (200))) const TKVCheckedMap<int32_t, TKVToolbarButtonLayout> toolbarButtonLayout =
    buildToolbarButtonLayout();

// Rows use editor coordinates: less the corner at 36, 386, the first starts at 4, 4 and the second
// at 4, 22.
__attribute__ ((init_priority (200))) const juce::HUDLayout hudLayout {
    { 36.0f, 386.0f, 300.0f, 42.0f },
    { { false,
        9,
        40.0f,
        390.0f,
        200.0f,
        16.0f,
        { { 0.0f, "Comp > Clip > Tape" },
          { 1.0f, "Comp > Tape > Clip" },
          { 2.0f, "Clip > Comp > Tape" },
          { 3.0f, "Clip > Tape > Comp" },
          { 4.0f, "Tape > Comp > Clip" },
          { 5.0f, "Tape > Clip > Comp" } } },
      { true, 7, 40.0f, 408.0f, 80.0f, 16.0f, { { 0.0f, "Last Meter" }, { 2.0f, "Output Meter" } } } }
};

__attribute__ ((init_priority (200))) const std::vector<int32_t> focusOrder { 1, 2, 3, 4, 5, 6, 8, 7, 0, 9, 10, 11 };

// Holds each value from 0 to 12 once.
__attribute__ ((init_priority (200))) const std::vector<int32_t> languageOrder { 0, 6,  3, 4, 5,  1, 2,
                                                                                 7, 11, 8, 9, 10, 12 };

__attribute__ ((init_priority (200))) const std::vector<int32_t> manualLanguages { 0 };

int32_t getNextFocusParameter (uint32_t parameterIndex)
{
    return focusParameterAt (parameterIndex, 1);
}

int32_t getPreviousFocusParameter (uint32_t parameterIndex)
{
    return focusParameterAt (parameterIndex, -1);
}

int32_t getManualLanguage (int32_t interfaceLanguage, int32_t systemLanguage)
{
    // None is replaced before the search. If the system language is None too, it is not found and
    // English results.
    const int32_t language = interfaceLanguage == kLanguageNone ? systemLanguage : interfaceLanguage;
    const bool available = std::find (manualLanguages.begin(), manualLanguages.end(), language)
        != manualLanguages.end();
    return available ? language : kLanguageEnglish;
}
