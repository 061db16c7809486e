#pragma once

#include "product/TKVCheckedMap.h"
#include "product/TKVColour.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// An element of the editor that is not a parameter control: a level or
// gain-reduction meter, the sidebar or the soft-clip display. Copies are deep.
struct TKVMeterDescription
{
    int32_t id = 0;
    int32_t parameterIndex = 0; // the parameter at whose slider a meter is drawn
    bool isMeter = false;
    const char* name = "";
    const char* compactName = "";
    const char* label = "";
    juce::Rectangle<float> bounds;
    TKVColour colour;
    TKVColour secondColour;
    int32_t elementKind = 0; // 0 meter, 1 sidebar, 2 soft-clip display, 4 moves with the advanced pane
    std::map<std::string, std::vector<float>> colourKeys; // two RGB triples each
};

// The meter and element table by identifier; at() throws "invalid map<K, T> key".
extern const TKVCheckedMap<int32_t, TKVMeterDescription> meterDescriptions;
