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
