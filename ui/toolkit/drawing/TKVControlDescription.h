#pragma once

#include "product/TKVParameterDescription.h"
#include "ui/toolkit/drawing/TKVContainer.h"
#include "ui/toolkit/drawing/TKVControlKind.h"
#include "ui/toolkit/drawing/TKVDisplayKind.h"
#include "ui/toolkit/drawing/TKVStyleCode.h"
#include "ui/toolkit/drawing/TKVUnitCode.h"

#include <cstdint>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace juce
{

// What the parameter controls read of a description row, by meaning. Built
// once from a row (fromRow); the fields that the product table has no column
// for keep the empty defaults below, and synthetic rows set them directly.
// A value; read on any thread once built.
struct TKVControlDescription
{
    using Rectangle = TKVParameterDescription::Rectangle;

    struct FontSpec
    {
        int32_t fontId = 0;
        float size = 14.0f;
        std::map<std::string, int32_t> features; // OpenType tag to value
    };

    struct LabelOffset
    {
        float vertical = 0.0f;
        float horizontal = 0.0f;
    };

    // Columns of the product table.
    TKVParameterDescription row; // the whole row, for the value texts
    int32_t index = 0;
    std::string name;
    bool horizontal = false; // dragged left and right
    TKVColour lightColour; // control colour, default theme
    TKVColour darkColour; // control colour, theme 1
    Rectangle bounds; // control rectangle, editor coordinates
    Rectangle activeRect; // track rectangle, control coordinates
    Rectangle hoverMarkerRect;
    float cornerRadius = 0.0f;
    TKVUnitCode unitCode = TKVUnitCode::none;
    TKVControlKind controlKind = TKVControlKind::slider; // display class
    TKVStyleCode styleCode = TKVStyleCode::plain; // display variant
    bool discrete = false;
    TKVDisplayKind displayKind = TKVDisplayKind::plain;
    TKVContainer container = TKVContainer::mainArea;
    int32_t thumbThickness = 0;
    std::vector<TKVParameterDescription::ScaleLabel> clickZones;
    std::vector<Rectangle> toggleBoxes;
    std::vector<FontSpec> fontSpecs;
    std::vector<std::string> valueStrings;
    std::vector<std::string> valueTooltips;
    int32_t inactiveThroughLinks = 0; // 1: inactive unless a linked control is active
    std::map<float, std::vector<int32_t>> deactivationTable;
    std::vector<int32_t> deactivationTargets;
    std::map<float, std::vector<int32_t>> highlightTable;
    std::vector<int32_t> highlightTargets;
    std::vector<bool> hiddenEntries;

    // No column in the product table: empty defaults.
    bool inverted = false;
    bool hasAlternativeBounds = false;
    Rectangle alternativeBounds;
    std::vector<Rectangle> excludedRects; // component coordinates
    int32_t backgroundLayers[2] { -1, -1 }; // -1: none
    int32_t textJustification = 36; // juce::Justification::centred
    int32_t momentary = 0; // 1: back to the default on release
    int32_t rangePartner = -1;
    float blankValue = 0.0f;
    float tapBase = 0.0f; // 0: no tap tempo
    std::map<std::string, LabelOffset> labelOffsets; // by language code
    std::vector<uint32_t> linkedIndices;
    std::vector<int32_t> dependants;
    // By value: the indices shown and hidden when the parameter takes it.
    std::vector<std::vector<int32_t>> showLists;
    std::vector<std::vector<int32_t>> hideLists;
    std::vector<float> coarseStops; // sorted, real units
    float entryCount = 0.0f;
    std::vector<float> entryValues; // sorted, real units
    std::vector<std::regex> entryPatterns; // one per list entry
    bool popupDrawings = false;
    bool noValueAnimation = false;
    bool suppressedBy = false;
    int32_t suppressingIndex = 0;
    int32_t elementId = -1; // -1: no meter element
    int32_t elementFlags[2] { 0, 0 };

    // The mapping of a product row.
    static TKVControlDescription fromRow (const TKVParameterDescription& row);

    // The row of an index mapped; throws std::out_of_range above 11.
    static TKVControlDescription forIndex (uint32_t index);

    // Control colour for a theme (1 dark), ARGB with alpha 1.
    uint32_t getControlColour (int theme) const noexcept;

    // Accent of the control for a theme: the control colour for outlined and text-line sliders
    // and for outlined, text-only and text-line number controls, else white.
    uint32_t getAccentColour (int theme) const noexcept;

    // Value text colour for a theme (1 dark), ARGB.
    uint32_t getTextColour (int theme) const noexcept;

    // Value text colour on a fill of the control colour (a slider's thumb): white or the light
    // theme's text colour, whichever has the higher contrast against it (WCAG 2 luminance).
    uint32_t getTextColourOnControl (int theme) const noexcept;

    bool inAdvancedPane() const noexcept
    {
        return container == TKVContainer::advancedPane || container == TKVContainer::advancedPaneToo;
    }

    bool hasBackgroundLayer() const noexcept { return backgroundLayers[0] != -1 || backgroundLayers[1] != -1; }
};

} // namespace juce
