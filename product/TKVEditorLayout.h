#pragma once

#include "product/TKVCheckedMap.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

// Place of one toolbar button of the editor.
struct TKVToolbarButtonLayout
{
    int32_t id = 0; // the button identifier (a TKTaskButtonId value)
    juce::Rectangle<float> bounds;
    int32_t glyphSize = 0;
    int32_t toolbar = 0; // 0 side column of task buttons, 1 main toolbar, 2 banner toolbar
};

namespace juce
{
// One row of the heads-up strip: a button whose states stand for values of one parameter.
struct HUDButton
{
    struct Item
    {
        float value = 0.0f; // real units
        const char* text = ""; // tooltip text of the value; may be empty
    };

    bool remember = false; // state 0 brings back the last value other than item 1's
    int32_t parameterIndex = 0;
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f; // editor coordinates
    std::vector<Item> items;
};

// The strip's static layout; the bounds' corner is subtracted from every row.
struct HUDLayout
{
    Rectangle<float> bounds;
    std::vector<HUDButton> buttons;
};
} // namespace juce

// The product's heads-up strip: "Ordering" by its six values, and "VU Meter Mode" switching to the
// output meter and back to the mode used before.
extern const juce::HUDLayout hudLayout;

// Button identifier to its place; walked in key order by the toolbars.
// at() throws "invalid map<K, T> key".
extern const TKVCheckedMap<int32_t, TKVToolbarButtonLayout> toolbarButtonLayout;

// Parameter indices in keyboard focus order.
extern const std::vector<int32_t> focusOrder;

// TKVLanguage::Language values in the order a stored language name is matched.
extern const std::vector<int32_t> languageOrder;

// TKVLanguage::Language values in which the product manual exists.
extern const std::vector<int32_t> manualLanguages;

// The parameter after / before the given one in the focus cycle.
// Throws std::out_of_range for an index above 11.
int32_t getNextFocusParameter (uint32_t parameterIndex);
int32_t getPreviousFocusParameter (uint32_t parameterIndex);

// The manual's language: the interface language (or, when it is None (12),
// the system's language) when the manual exists in it, else English (0).
int32_t getManualLanguage (int32_t interfaceLanguage, int32_t systemLanguage);
