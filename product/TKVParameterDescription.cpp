/*
 * Builds the fixed table of twelve parameter rows and answers lookups and gesture-link questions
 * from it. makeRow widens each compact RowLiteral into a full description and takes the steps from
 * parameterRanges, so that table must hold its values before this one is built. Lookups by index
 * go through rowAt, which throws when the index is out of range. The link functions come in two
 * forms: the one by index fetches a row and hands it to the one that takes any row.
 */
#include "product/TKVParameterDescription.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace
{
using Rect = TKVParameterDescription::Rectangle;
using ScaleLabel = TKVParameterDescription::ScaleLabel;

// The columns of one row that vary in this product, in the order of the
// description; everything else takes the common value set in makeRow.
struct RowLiteral
{
    // Identity and range
    int32_t index;
    const char* name;
    const char* compactName;
    const char* shortId;
    float defaultValue;
    float minimum;
    float maximum;
    int32_t valueKind;
    // Counts positions with both ends included: -30 to 30 in tenths gives 60 / 0.1 + 1 = 601, and
    // 50 to 200 in whole numbers gives 151.
    float hostSteps;
    int32_t focusPosition;
    int32_t pane;

    // Value texts
    const char* unit;
    const char* format;
    int32_t unitCode;
    int32_t controlKind;
    int32_t compactCode;
    int32_t displayKind;
    int32_t stepDecimals;
    // One text per step value, in value order from 0; rows with valueKind 0 leave it empty.
    std::vector<const char*> valueStrings;

    // Layout and colour
    Rect bounds;
    // Relative to the top left corner of bounds, whereas valueAreas uses the same coordinates as
    // bounds. In the power row, 435 + 3 and 297 + 3 give the value area at 438, 300.
    Rect innerBounds;
    Rect outlineBounds;
    float cornerRadius;
    uint32_t colour;
    uint32_t secondColour;
    int32_t handleSize;
    int32_t dragHorizontal;
    int32_t fontId;
    float fontSize;

    // Further columns
    int32_t styleVariant;
    int32_t followMode;
    std::vector<Rect> partRects;
    // One area per step value. These do not follow bounds, so moving a control means changing them
    // too.
    std::vector<Rect> valueAreas;
    std::vector<ScaleLabel> scaleLabels;
    std::vector<const char*> valueTooltips;
    std::map<std::string, std::vector<std::string>> localizedValueStrings;
    // A length, not a mask: makeRow creates this many cleared bits, three for the VU meter mode
    // and six for the ordering, so no value starts out disabled.
    size_t disabledValueBits;

    // Rules
    std::map<float, std::vector<int32_t>> inactiveWhen;
    // Names the same indices as the lists in inactiveWhen, in another order. A target added to one
    // has to be added to the other to keep them in step.
    std::vector<int32_t> inactiveTargets;
    std::map<float, std::vector<int32_t>> renderFlagsWhen;
    // The indices that occur in renderFlagsWhen; only the power row has one, 6.
    std::vector<int32_t> renderFlagTargets;
};

constexpr int32_t kVersionHint = 200193; // 0x30E01

// Copies the varying columns and fills in the values common to all rows. Members it does not
// assign, such as gestureLinkGroup, linkMap and specialValueTexts, keep the defaults of the
// description. The index column must be a valid position in parameterRanges, because it selects
// the range row first.
TKVParameterDescription makeRow (const RowLiteral& in)
{
    const TKVParameterRange& range = parameterRanges[static_cast<size_t> (in.index)];

    TKVParameterDescription row;
    row.index = in.index;
    row.focusPosition = in.focusPosition;
    row.defaultValue = in.defaultValue;
    row.minimum = in.minimum;
    row.maximum = in.maximum;
    row.dragHorizontal = in.dragHorizontal;
    // Taken from the range table and not from the literal, which keeps the description on the same
    // fractions that the rounding functions use.
    row.smallStep = range.smallStep;
    row.gridStep = range.gridStep;
    row.largeStep = range.largeStep;
    row.name = in.name;
    row.compactName = in.compactName;
    row.colour = TKVColour::fromRgb (in.colour);
    row.secondColour = TKVColour::fromRgb (in.secondColour);
    row.bounds = in.bounds;
    row.innerBounds = in.innerBounds;
    row.outlineBounds = in.outlineBounds;
    row.partRects = in.partRects;
    row.cornerRadius = in.cornerRadius;
    row.shortIds = { in.shortId };
    // Minus one means no link. As the group also stays empty, getLinkedParameters returns an empty
    // list for every row built here, and applyLinkRule returns 0.0f.
    row.gestureLinkLower = -1;
    row.gestureLinkUpper = -1;
    row.gestureLinkFactor = -1.0f;
    row.unitCode = in.unitCode;
    row.controlKind = in.controlKind;
    row.compactCode = in.compactCode;
    row.styleVariant = in.styleVariant;
    row.textStyles = { { in.fontId, in.fontSize, { { "", 0 } } } };
    row.snapshotPrevious = 0;
    row.valueKind = in.valueKind;
    row.displayKind = in.displayKind;
    row.pane = in.pane;
    row.stepDecimals = in.stepDecimals;
    row.handleSize = in.handleSize;
    row.valueAreas = in.valueAreas;
    row.valueStrings = in.valueStrings;
    row.localizedValueStrings = in.localizedValueStrings;
    row.valueTooltips = in.valueTooltips;
    row.unit = in.unit;
    row.format = in.format;
    row.inactiveWhen = in.inactiveWhen;
    row.inactiveTargets = in.inactiveTargets;
    row.inheritsInactive = 0;
    row.renderFlagsWhen = in.renderFlagsWhen;
    row.renderFlagTargets = in.renderFlagTargets;
    // Only the mode varies between rows, and only Output sets it to 1; the leader stays
    // default-constructed and the switch is parameter 0.
    row.followLink = { QMRChecked<int>(), 0, in.followMode };
    row.scaleLabels = in.scaleLabels;
    row.hostSteps = in.hostSteps;
    row.disabledValues.assign (in.disabledValueBits, false);
    row.versionHint = kVersionHint;
    return row;
}

// Slider geometry and scales are defined once and copied into the rows, so a change to sliderInner
// alters all six sliders of the main row.
std::array<TKVParameterDescription, numProductParameters> buildParameterDescriptions()
{
    const std::vector<Rect> sliderParts {
        { 0, 0, 24, 24 }, { -10, 20, 24, 44 }, { 10, -20, 24, 24 }, { 46, 60, 10, 255 }
    };
    const Rect sliderInner { 0, 97, 46, 204 };
    const Rect sliderOutline { 6, 89, 34, 220 };

    // Each label is 16 high and centred at 97 + 204 * (1 - t), where t is the normalised position
    // of its value and 97 and 204 are the top and height of sliderInner. For 15, t is 0.75, so the
    // centre is 148 and the label runs from 140 to 156.
    const std::vector<ScaleLabel> gainScale {
        { -30, 293, 309 }, { 30, 89, 105 }, { 0, 191, 207 }, { -15, 242, 258 }, { 15, 140, 156 }
    };
    // These positions follow the logarithmic curve of convertTo0to1. For 150, t = ln 3 / ln 4 =
    // 0.7925, which puts the centre at 139.33 and the top at 131.33.
    const std::vector<ScaleLabel> stageScale {
        { 50, 293, 309 }, { 200, 89, 105 }, { 100, 191, 207 }, { 150, 131.33383f, 147.33383f }
    };
    // The curve is linear here, so 150 has t = 0.75 and sits level with 15 on the gain scale.
    const std::vector<ScaleLabel> toneScale {
        { 0, 293, 309 }, { 200, 89, 105 }, { 100, 191, 207 }, { 50, 242, 258 }, { 150, 140, 156 }
    };

    // The position in this list is the parameter value, 0 to 5. The areas below and the tooltips
    // in the row use the same order, so reordering one means reordering all three.
    const std::vector<const char*> orderings { "Comp > Clip > Tape", "Comp > Tape > Clip", "Clip > Comp > Tape",
                                               "Clip > Tape > Comp", "Tape > Comp > Clip", "Tape > Clip > Comp" };
    // The areas are 31.5 apart: 25.5 of height and a gap of 6.
    const std::vector<Rect> orderingAreas { { 524, 248, 136, 25.5f }, { 524, 279.5f, 136, 25.5f },
                                            { 524, 311, 136, 25.5f }, { 524, 342.5f, 136, 25.5f },
                                            { 524, 374, 136, 25.5f }, { 524, 405.5f, 136, 25.5f } };

    // clang-format off
    const RowLiteral rows[numProductParameters] = {
        { 0, "Master On/Off", "MasterOnOff", "power", 1, 0, 1, 1, 2, 8, 1,
          nullptr, "%1.0f", 2, 1, 5, 0, 0, { "Off", "On" },
          { 435, 297, 52, 52 }, { 3, 3, 46, 46 }, { 1.5f, 1.5f, 49, 49 }, 23, 0xFFFFFF, 0xFFFFFF, 46, 1, 4, 18,
          0, 0, {}, { { 438, 300, 46, 46 }, { 438, 300, 46, 46 } }, {},
          { "Master On/Off: Off", "Master On/Off: On" }, {}, 0,
          { { 0.0f, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } } }, { 3, 2, 1, 9, 6, 11, 10, 8, 4, 5, 7 },
          { { 0.0f, { 6 } } }, { 6 } },
        { 1, "Input", "Input", "in", 0, -30, 30, 0, 601, 0, 0,
          "dB", "%0.1f", 4, 0, 10, 0, 1, {},
          { 64, 7, 56, 315 }, sliderInner, sliderOutline, 1, 0x138447, 0x19B05F, 14, 0, 5, 15,
          0, 0, sliderParts, {}, gainScale, {}, {}, 0, {}, {}, {}, {} },
        { 2, "Comp", "Comp", "c", 100, 50, 200, 0, 151, 1, 0,
          "%", "%1.0f", 1, 0, 10, 4, 0, {},
          { 110, 7, 56, 315 }, sliderInner, sliderOutline, 1, 0xF97E24, 0xFF8933, 14, 0, 5, 15,
          0, 0, sliderParts, {}, stageScale, {}, {}, 0, {}, {}, {}, {} },
        { 3, "Clip", "Clip", "cl", 100, 50, 200, 0, 151, 2, 0,
          "%", "%1.0f", 1, 0, 10, 4, 0, {},
          { 156, 7, 56, 315 }, sliderInner, sliderOutline, 1, 0xDF2B20, 0xCC3C33, 14, 0, 5, 15,
          0, 0, sliderParts, {}, stageScale, {}, {}, 0, {}, {}, {}, {} },
        { 4, "Tape", "Tape", "tp", 100, 50, 200, 0, 151, 3, 0,
          "%", "%1.0f", 1, 0, 10, 4, 0, {},
          { 202, 7, 56, 315 }, sliderInner, sliderOutline, 1, 0x3370CC, 0x5C8DD6, 14, 0, 5, 15,
          0, 0, sliderParts, {}, stageScale, {}, {}, 0, {}, {}, {}, {} },
        { 5, "Tone", "Tone", "t", 100, 0, 200, 0, 201, 4, 0,
          "%", "%1.0f", 1, 0, 10, 0, 0, {},
          { 248, 7, 56, 315 }, sliderInner, sliderOutline, 1, 0x3370CC, 0x5C8DD6, 14, 0, 5, 15,
          0, 0, sliderParts, {}, toneScale, {}, {}, 0, {}, {}, {}, {} },
        { 6, "Output", "Output", "out", 0, -30, 30, 0, 601, 5, 0,
          "dB", "%0.1f", 4, 0, 10, 0, 1, {},
          { 294, 7, 56, 315 }, sliderInner, sliderOutline, 1, 0x138447, 0x19B05F, 14, 0, 5, 15,
          0, 1, sliderParts, {}, gainScale, {}, {}, 0, {}, {}, {}, {} },
        { 7, "VU Meter Mode", "VUMeterMode", "vumm", 0, 0, 2, 1, 3, 7, 1,
          nullptr, "%1.0f", 0, 2, 0, 0, 0, { "DRIVE", "GR", "OUT" },
          { 439, 122, 44, 22 }, { 2, 2, 40, 18 }, { 1.5f, 1.5f, 41, 19 }, 0, 0x138447, 0x19B05F, 40, 1, 4, 18,
          0, 0, {}, { { 441, 124, 40, 18 }, { 441, 124, 40, 18 }, { 441, 124, 40, 18 } }, {},
          { "VU Meter Mode: Drive Meter", "VU Meter Mode: Gain Reduction", "VU Meter Mode: Output Meter" },
          { { "en", { "DRIVE", "GR", "OUT" } } }, 3, {}, {}, {}, {} },
        { 8, "Speed Limit", "SpeedLimit", "sl", 65, 25, 99, 0, 75, 6, 1,
          nullptr, "%1.0f", 9, 6, 9, 6, 0, {},
          { 439, 197, 44, 22 }, { 3, 3, 38, 16 }, { 1.5f, 1.5f, 41, 19 }, 0, 0xFFFFFF, 0xFFFFFF, 33, 0, 12, 18,
          0, 0, {}, {}, {}, {}, {}, 0, {}, {}, {}, {} },
        { 9, "Ordering", "Ordering", "order", 0, 0, 5, 1, 6, 9, 2,
          nullptr, "%1.0f", 0, 7, 1, 0, 0, orderings,
          { 514, 239, 156, 201 }, { 6, 6, 144, 189 }, { 1.5f, 1.5f, 153, 198 }, 2, 0x138447, 0x138447, 144, 1, 0, 15,
          0, 0, {}, orderingAreas, {},
          { "Ordering: Comp > Clip > Tape", "Ordering: Comp > Tape > Clip", "Ordering: Clip > Comp > Tape",
            "Ordering: Clip > Tape > Comp", "Ordering: Tape > Comp > Clip", "Ordering: Tape > Clip > Comp" },
          {}, 6, {}, {}, {}, {} },
        { 10, "Preprocess Input Gain", "PreprocessInputGain", "ppig", 0, -30, 30, 0, 601, 10, 2,
          nullptr, "+%0.1f", 4, 6, 9, 0, 0, {},
          { 550, 460, 42, 21 }, { 3, 3, 36, 15 }, { 1.5f, 1.5f, 39, 18 }, 0, 0xFFFFFF, 0xFFFFFF, 38, 0, 5, 18,
          2, 0, {}, {}, {}, {}, {}, 0, {}, {}, {}, {} },
        { 11, "Postprocess Output Gain", "PostprocessOutputGain", "ppog", 0, -30, 30, 0, 601, 11, 2,
          nullptr, "+%0.1f", 4, 6, 9, 0, 0, {},
          { 592, 460, 42, 21 }, { 3, 3, 36, 15 }, { 1.5f, 1.5f, 39, 18 }, 0, 0xFFFFFF, 0xFFFFFF, 38, 0, 5, 18,
          2, 0, {}, {}, {}, {}, {}, 0, {}, {}, {}, {} },
    };
    // clang-format on

    std::array<TKVParameterDescription, numProductParameters> table;
    // makeRow uses the index column while rowAt uses the array position, so each row must stand at
    // the position its index column names.
    for (size_t i = 0; i < numProductParameters; ++i)
        table[i] = makeRow (rows[i]);
    return table;
}

// Tests the index first, because the subscript of std::array does not. The parameter is unsigned,
// so a negative int passed in becomes a huge value and throws as well.
const TKVParameterDescription& rowAt (uint32_t index)
{
    if (index >= numProductParameters)
        throw std::out_of_range ("invalid vector subscript");
    return parameterDescriptions[index];
}
} // namespace

// Built before any other static initialiser of the plug-in reads them.
// The product's tables are built before every other static object (priority
// 200 comes before the default), because static objects in other files read
// them while the plug-in loads.
__attribute__ ((init_priority (200))) const std::array<TKVParameterDescription, numProductParameters>
    parameterDescriptions = buildParameterDescriptions();

// Lengths fall or stay equal from front to back, so the first name that fits a limit is also the
// longest that fits.
__attribute__ ((init_priority (200))) const std::vector<std::string> alternateDisplayNames {
    "Qmr MX-704 3 K7", "MX-704 3", "MX704 3", "MX70 3", "MX7 3", "MX 3", "MX 3", "MX3", "M 3", "MX", "M"
};

__attribute__ ((init_priority (200))) const std::vector<TKVAaxMeter> aaxMeterList { { "Gain Reduction", 2 } };

// The keys run without a gap from -1 to 24. Some share a value, as 3 and 4 both give 4, so a value
// does not identify its key. The entry for -1 lets a lookup of -1 return -1 instead of throwing.
__attribute__ ((init_priority (200))) const TKVCheckedMap<int32_t, int32_t> channelConfigRanking {
    { -1, -1 }, { 0, 1 },   { 1, 2 },   { 2, 3 },   { 3, 4 },   { 4, 4 },   { 5, 5 },   { 6, 6 },   { 7, 8 },
    { 8, 10 },  { 9, 6 },   { 10, 7 },  { 11, 7 },  { 12, 7 },  { 13, 9 },  { 14, 11 }, { 15, 13 }, { 16, 8 },
    { 17, 8 },  { 18, 10 }, { 19, 12 }, { 20, 14 }, { 21, 13 }, { 22, 15 }, { 23, 14 }, { 24, 16 }
};

// Truncates before calling the rounding helper, which alone would turn 2.9 into 3 instead of 2.
// The helper makes NaN 0, and the lower limit then raises it to 1, so the result is never zero.
int32_t TKVParameterDescription::getHostStepCount() const
{
    const int32_t steps = saturatingRoundToInt32 (std::trunc (static_cast<double> (hostSteps)));
    return std::max (steps, 1);
}

const TKVParameterDescription& getParameterDescription (uint32_t index)
{
    return rowAt (index);
}

// Returns the first link that is set: upper, then lower, then the group. applyLinkRule looks at
// the group first, so for a row with a group the two agree only if it sets no upper or lower link.
std::vector<QMRChecked<int>> getLinkedParameters (const TKVParameterDescription& row)
{
    if (row.gestureLinkUpper != -1)
        return { QMRChecked<int> (row.gestureLinkUpper) };
    if (row.gestureLinkLower != -1)
        return { QMRChecked<int> (row.gestureLinkLower) };

    std::vector<QMRChecked<int>> linked;
    linked.reserve (row.gestureLinkGroup.size());
    for (const int32_t member : row.gestureLinkGroup)
        linked.emplace_back (member);
    return linked;
}

// Computes the value for the linked parameter and changes nothing itself. Use it only for
// parameters that getLinkedParameters lists, since a row without a link gives 0.0f and not
// linkedValue.
float applyLinkRule (const TKVParameterDescription& row, float value, float linkedValue)
{
    // Members of a group exclude one another: when this parameter is exactly 1, the linked one
    // goes to 0. Any other value leaves the linked one as it is.
    if (! row.gestureLinkGroup.empty())
        return value == 1.0f ? 0.0f : linkedValue;

    if (row.gestureLinkUpper != -1)
    {
        // The linked value may not exceed this limit. With factor 1 and value 40, a linked 55
        // drops to 40 and a linked 30 stays. The factor has to be set along with the link, because
        // its default of -1 negates the value.
        const float limit = row.gestureLinkFactor * value;
        return limit <= linkedValue ? limit : linkedValue;
    }

    if (row.gestureLinkLower == -1)
        return 0.0f;

    // The mirror case: the linked value may not fall below the limit. With factor 1 and value 60,
    // a linked 55 rises to 60. A NaN limit fails the comparison and leaves linkedValue unchanged,
    // as it does for the upper link.
    const float limit = row.gestureLinkFactor * value;
    return linkedValue <= limit ? limit : linkedValue;
}

std::vector<QMRChecked<int>> getLinkedParameters (uint32_t index)
{
    // A deep copy, vectors and maps included; a caller that already holds a row can avoid it by
    // using the other overload.
    const TKVParameterDescription row = rowAt (index);
    return getLinkedParameters (row);
}

float applyLinkRule (uint32_t index, float value, float linkedValue)
{
    const TKVParameterDescription row = rowAt (index);
    return applyLinkRule (row, value, linkedValue);
}
