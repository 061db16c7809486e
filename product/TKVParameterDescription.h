#pragma once

#include "core/base/QMRChecked.h"
#include "product/TKVCheckedMap.h"
#include "product/TKVColour.h"
#include "product/range/TKVParameterRange.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// One host parameter of the product: identity, range, steps, texts, layout,
// colours and the rules that tie parameters together. Copies are deep.
struct TKVParameterDescription
{
    using Rectangle = juce::Rectangle<float>;

    // A label of a slider's scale between two positions along the slider.
    struct ScaleLabel
    {
        float value; // real units
        float top;
        float bottom;
    };

    // The style of the value text.
    struct TextStyle
    {
        int32_t fontId;
        float fontSize;
        std::map<std::string, int32_t> languageValues;
    };

    struct SpecialValueText
    {
        float value;
        const char* text;
    };

    // This parameter follows `leader` while parameter `switchIndex` is on;
    // mode 1 mirrors the value (1 - v).
    struct FollowLink
    {
        QMRChecked<int> leader;
        int32_t switchIndex = 0;
        int32_t mode = 0;
    };

    struct LayoutOverride
    {
        int32_t kind;
        QMRChecked<float> value;
    };

    using LayoutPair = std::pair<int32_t, int32_t>; // (input layout, output layout)
    using ChannelPair = std::pair<int32_t, int32_t>; // (input channels, output channels)

    int32_t index = 0;
    int32_t focusPosition = 0;
    float defaultValue = 0.0f;
    float minimum = 0.0f;
    float maximum = 0.0f;
    int32_t dragHorizontal = 0;
    StepFraction smallStep;
    StepFraction gridStep;
    StepFraction largeStep;
    const char* name = "";
    const char* compactName = "";
    std::vector<int32_t> gestureLinkGroup;
    std::vector<int32_t> handledLinks;
    TKVColour colour;
    TKVColour secondColour;
    Rectangle bounds;
    Rectangle innerBounds;
    Rectangle outlineBounds;
    std::vector<Rectangle> partRects;
    float cornerRadius = 0.0f;
    std::vector<const char*> shortIds;
    int32_t gestureLinkLower = -1;
    int32_t gestureLinkUpper = -1;
    float gestureLinkFactor = -1.0f;
    int32_t unitCode = 0;
    int32_t controlKind = 0;
    int32_t compactCode = 0;
    int32_t styleVariant = 0;
    std::vector<TextStyle> textStyles;
    int32_t snapshotPrevious = 0;
    int32_t valueKind = 0; // 0 continuous, 1 discrete, 2 not automatable
    int32_t displayKind = 0; // 1 frequency, 7 decimals from the step at the minimum
    int32_t pane = 0; // 0 main row, 1 side column, 2 and 3 advanced pane
    int32_t stepDecimals = 0;
    int32_t handleSize = 0;
    std::vector<Rectangle> valueAreas;
    std::vector<const char*> valueStrings;
    std::map<std::string, std::vector<std::string>> localizedValueStrings;
    std::vector<const char*> valueTooltips;
    const char* unit = nullptr; // nullptr: no unit
    const char* format = "";
    std::vector<SpecialValueText> specialValueTexts;
    std::map<float, std::vector<int32_t>> inactiveWhen;
    std::vector<int32_t> inactiveTargets;
    int32_t inheritsInactive = 0;
    std::map<float, std::vector<int32_t>> renderFlagsWhen;
    std::vector<int32_t> renderFlagTargets;
    std::map<int32_t, std::vector<int32_t>> linkMap;
    QMRChecked<int> linkSource;
    std::vector<int32_t> linkFollowers;
    FollowLink followLink;
    std::map<LayoutPair, LayoutOverride> layoutOverrides;
    std::map<int32_t, std::vector<ChannelPair>> allowedInConfigurations;
    std::vector<ScaleLabel> scaleLabels;
    float hostSteps = 1.0f;
    std::vector<bool> disabledValues; // bit n set: step value n is disabled
    int32_t versionHint = 0;

    // The parameter ID: the decimal text of the index.
    std::string getParameterId() const { return std::to_string (index); }

    // hostSteps truncated to an integer, at least 1.
    int32_t getHostStepCount() const;
};

// The product description table, in index order. Read-only after load.
extern const std::array<TKVParameterDescription, numProductParameters> parameterDescriptions;

// A row by index; throws std::out_of_range for an index above 11.
const TKVParameterDescription& getParameterDescription (uint32_t index);

// Parameters that a gesture on `index` also moves (all valid entries).
// Throws std::out_of_range for an index above 11.
std::vector<QMRChecked<int>> getLinkedParameters (uint32_t index);

// The new real value of a linked parameter, given the new real value of
// parameter `index` and the linked parameter's current real value.
// Throws std::out_of_range for an index above 11.
float applyLinkRule (uint32_t index, float value, float linkedValue);

// The same two rules over any row (synthetic tables in tests, embedded blocks).
std::vector<QMRChecked<int>> getLinkedParameters (const TKVParameterDescription& row);
float applyLinkRule (const TKVParameterDescription& row, float value, float linkedValue);

// Names for hosts with little room, longest first.
extern const std::vector<std::string> alternateDisplayNames;

// A meter reported to AAX hosts.
struct TKVAaxMeter
{
    const char* name;
    int32_t type; // JUCE meter category offset; 2 is compressor/limiter gain reduction
};

extern const std::vector<TKVAaxMeter> aaxMeterList;

// Bus-layout index to its channel count; at() throws "invalid map<K, T> key".
extern const TKVCheckedMap<int32_t, int32_t> channelConfigRanking;
