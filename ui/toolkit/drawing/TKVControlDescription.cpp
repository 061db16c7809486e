/*
 * Maps a product table row to the typed values the parameter controls read, and picks the colours
 * of those controls. fromRow() does the mapping and forIndex() applies it to a row looked up by
 * index. The accent colour and the text colour on a control both start from getControlColour(),
 * which packs the row's float channels into ARGB.
 */
#include "ui/toolkit/drawing/TKVControlDescription.h"

#include <cmath>

namespace juce
{

namespace
{
uint32_t toArgb (const TKVColour& colour) noexcept
{
    // Channels outside 0 to 1 are clamped before scaling, so one channel cannot spill into the
    // next; fmax() also turns a NaN into 0. A channel of 0.5 gives 127.5 and rounds to 128.
    const auto byte = [] (float c) {
        return static_cast<uint32_t> (std::lround (std::fmin (std::fmax (c, 0.0f), 1.0f) * 255.0f));
    };
    return 0xFF000000u | (byte (colour.red) << 16) | (byte (colour.green) << 8) | byte (colour.blue);
}

std::vector<std::string> toStrings (const std::vector<const char*>& texts)
{
    std::vector<std::string> out;
    out.reserve (texts.size());
    // A null text becomes an empty string instead of being dropped, so each text keeps its
    // position in the row's list.
    for (const char* text : texts)
        out.emplace_back (text != nullptr ? text : "");
    return out;
}
} // namespace

TKVControlDescription TKVControlDescription::fromRow (const TKVParameterDescription& row)
{
    TKVControlDescription d;
    d.row = row;
    d.index = row.index;
    d.name = row.name != nullptr ? row.name : "";
    d.horizontal = row.dragHorizontal != 0;
    d.lightColour = row.colour;
    d.darkColour = row.secondColour;
    d.bounds = row.bounds;
    d.activeRect = row.innerBounds;
    d.hoverMarkerRect = row.outlineBounds;
    d.cornerRadius = row.cornerRadius;
    d.unitCode = TKVUnitCode (row.unitCode);
    // The cast does not check the code. A value without an enumerator is kept as it is, so code
    // that switches on the kind has to expect it.
    d.controlKind = TKVControlKind (row.controlKind);
    d.styleCode = TKVStyleCode (row.compactCode);
    d.discrete = row.valueKind == 1;
    d.displayKind = TKVDisplayKind (row.displayKind);
    d.container = TKVContainer (row.pane);
    d.thumbThickness = row.handleSize;
    d.clickZones = row.scaleLabels;
    d.toggleBoxes = row.valueAreas;
    for (const auto& style : row.textStyles)
        d.fontSpecs.push_back ({ style.fontId, style.fontSize, style.languageValues });
    d.valueStrings = toStrings (row.valueStrings);
    d.valueTooltips = toStrings (row.valueTooltips);
    d.inactiveThroughLinks = row.inheritsInactive;
    d.deactivationTable = row.inactiveWhen;
    d.deactivationTargets = row.inactiveTargets;
    d.highlightTable = row.renderFlagsWhen;
    d.highlightTargets = row.renderFlagTargets;
    d.hiddenEntries = row.disabledValues;
    return d;
}

TKVControlDescription TKVControlDescription::forIndex (uint32_t index)
{
    return fromRow (getParameterDescription (index));
}

uint32_t TKVControlDescription::getControlColour (int theme) const noexcept
{
    return toArgb (theme == 1 ? darkColour : lightColour);
}

uint32_t TKVControlDescription::getAccentColour (int theme) const noexcept
{
    using Style = TKVStyleCode;
    const bool slider = controlKind == TKVControlKind::slider
        && (styleCode == Style::textLine || styleCode == Style::outlined);
    const bool number = controlKind == TKVControlKind::number
        && (styleCode == Style::outlined || styleCode == Style::textOnly || styleCode == Style::textLine);
    return slider || number ? getControlColour (theme) : 0xFFFFFFFFu;
}

uint32_t TKVControlDescription::getTextColour (int theme) const noexcept
{
    return theme == 1 ? 0xFFE8E8E8u : 0xFF1C1C1Cu;
}

uint32_t TKVControlDescription::getTextColourOnControl (int theme) const noexcept
{
    const auto luminance = [] (uint32_t argb) {
        const auto linear = [] (uint32_t byte) {
            // The caller shifts without masking, so the higher channels are still in the value and
            // are cut off here.
            const double c = static_cast<double> (byte & 0xFFu) / 255.0;
            return c <= 0.03928 ? c / 12.92 : std::pow ((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear (argb >> 16) + 0.7152 * linear (argb >> 8) + 0.0722 * linear (argb);
    };
    // A fill of luminance 0.25 has a contrast of 1.05 / 0.30 = 3.5 with white and about 0.30 /
    // 0.062 = 4.8 with the dark text, so the dark text wins. A tie goes to white.
    const double fill = luminance (getControlColour (theme));
    // Theme 0 is asked for whatever the theme argument, because the dark text is the alternative
    // to white in both themes.
    const uint32_t dark = getTextColour (0);
    // White against the fill, and the fill against the dark text.
    return (1.05 / (fill + 0.05) >= (fill + 0.05) / (luminance (dark) + 0.05)) ? 0xFFFFFFFFu : dark;
}

} // namespace juce
