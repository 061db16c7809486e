#pragma once

#include "core/TKVLanguage.h"
#include "ui/toolkit/drawing/TKDrawingItem.h"

#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <vector>

class SkCanvas;

namespace juce
{

class TKDrawingData;
class TKDrawingJSON;

// An item list of the drawing description made ready to draw.
struct TKDrawing
{
    std::vector<TKDrawingItem> items;
    float opacity = 1.0f;

    // Draws the items in order; below full opacity through one layer.
    void draw (SkCanvas* canvas) const;
};

// Parses an item list (a null value gives an empty drawing) with the style
// named by the theme ("default" or "dark"), keeping items whose hidden-if
// list is all in the hidden set. Throws the JSON library's errors and
// std::out_of_range for malformed items. Any thread.
TKDrawing parseDrawingItems (const nlohmann::json& list, const std::string& themeName,
                             const std::set<unsigned>& hiddenParameters);

// "dark" for theme 1, "default" otherwise.
std::string getThemeName (int theme);

// The builders of the layout layer. A malformed item list (a damaged
// translation overlay) gives an empty drawing; they never throw. Any thread.
TKDrawing buildBackgroundDrawing (const TKDrawingData& data, int theme, bool advanced,
                                  const std::set<unsigned>& hiddenParameters);
TKDrawing buildLabelDrawing (const TKDrawingData& data, TKVLanguage::Language language, int theme, bool advanced,
                             const std::set<unsigned>& hiddenParameters);
TKDrawing buildFlagDrawing (const TKDrawingData& data, const std::string& flagName);

// The node at the end of a chain of object keys in a document, or null when
// a key is missing or a node on the way is no object.
const nlohmann::json* findDrawingNode (const nlohmann::json& document, std::initializer_list<std::string> keys);

// Loads the overlay for the language before a look-up; a failed load is
// tried again by the next call and never thrown.
void loadTranslationsForDrawing (TKDrawingJSON& description, TKVLanguage::Language language) noexcept;

// Parses the node (null: empty drawing), catching every error into an empty
// drawing.
TKDrawing parseDrawingNode (const nlohmann::json* node, const std::string& themeName,
                            const std::set<unsigned>& hiddenParameters);

} // namespace juce
