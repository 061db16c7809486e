/*
 * Turns seven literal rows into the lookup table of meters and other elements, keyed by row id.
 * The literals hold packed RGB integers, which buildMeterDescriptions converts into TKVColour
 * values and, through toTriples, into flat float lists. The build runs once during static
 * initialisation; afterwards the table is const.
 */
#include "product/TKVMeterDescription.h"

namespace
{
struct MeterLiteral
{
    int32_t id;
    const char* name;
    const char* compactName;
    // Is 0 in the two rows that are not meters, so check isMeter before using it as a parameter
    // index.
    int32_t parameterIndex;
    bool isMeter;
    juce::Rectangle<float> bounds;
    uint32_t colour;
    uint32_t secondColour;
    int32_t elementKind;
    std::map<std::string, std::vector<uint32_t>> colourKeys;
};

// Flattens the colours into one list, three floats per colour in the order red, green, blue. Two
// colours give six floats, so colour n starts at position 3 * n; an empty input gives an empty
// list.
std::vector<float> toTriples (const std::vector<uint32_t>& colours)
{
    std::vector<float> components;
    for (const uint32_t rgb : colours)
    {
        const TKVColour c = TKVColour::fromRgb (rgb);
        components.insert (components.end(), { c.red, c.green, c.blue });
    }
    return components;
}

TKVCheckedMap<int32_t, TKVMeterDescription> buildMeterDescriptions()
{
    // clang-format off
    const MeterLiteral meters[] = {
        { 0, "Input Meter", "InputMeter", 1, true, { 64, 7, 56, 315 }, 0xCCCCCC, 0x4C4C4C, 0, {} },
        { 1, "Opto GR Meter", "OptoGRMeter", 2, true, { 110, 7, 56, 315 }, 0xF97E24, 0xFF8933, 0, {} },
        { 2, "Clipper GR Meter", "ClipperGRMeter", 3, true, { 156, 7, 56, 315 }, 0xDF2B20, 0xCC3C33, 0, {} },
        { 3, "Tape GR Meter", "TapeGRMeter", 4, true, { 202, 7, 56, 315 }, 0x3370CC, 0x5C8DD6, 0, {} },
        { 4, "Output Meter", "OutputMeter", 6, true, { 294, 7, 56, 315 }, 0xCCCCCC, 0x4C4C4C, 0, {} },
        { 5, "Sidebar", "Sidebar", 0, false, { 434, 64, 54, 54 }, 0xFFFFFF, 0xFFFFFF, 1, {} },
        { 6, "Soft Clip Meter", "SoftClipMeter", 0, false, { 517, 0, 175, 175 }, 0x40BFBF, 0x40BFBF, 2,
          { { "alt", { 0x138447, 0x138447 } }, { "fill", { 0x227548, 0x227548 } },
            { "meter", { 0x138447, 0x138447 } }, { "meterOver", { 0xD92626, 0xD92626 } } } },
    };
    // clang-format on

    TKVCheckedMap<int32_t, TKVMeterDescription> table;
    for (const MeterLiteral& in : meters)
    {
        TKVMeterDescription m;
        m.id = in.id;
        m.parameterIndex = in.parameterIndex;
        m.isMeter = in.isMeter;
        m.name = in.name;
        m.compactName = in.compactName;
        m.label = "";
        m.bounds = in.bounds;
        m.colour = TKVColour::fromRgb (in.colour);
        m.secondColour = TKVColour::fromRgb (in.secondColour);
        m.elementKind = in.elementKind;
        // Six of the seven rows have no keys and end up with an empty map.
        for (const auto& [key, colours] : in.colourKeys)
            m.colourKeys.emplace (key, toTriples (colours));
        // The key comes from the literal, not from m, because m is moved from in the same call.
        table.emplace (in.id, std::move (m));
    }
    return table;
}
} // namespace

// The product's tables are built before every other static object (priority
// 200 comes before the default), because static objects in other files read
// them while the plug-in loads.
__attribute__ ((init_priority (200))) const TKVCheckedMap<int32_t, TKVMeterDescription> meterDescriptions =
    buildMeterDescriptions();
