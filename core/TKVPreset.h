#pragma once

#include "core/base/QMRChecked.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace juce
{

// One listed preset: where it is listed, its texts and its normalised values.
struct TKVPreset
{
    uint32_t section = 0;
    String name;
    String note;
    String uuid;
    std::vector<QMRChecked<float>> values; // one per parameter index 0..11; invalid where the file gave no number
    int32_t isUser = 0; // 1 user file, 0 factory file
};

// One listed section: a run of consecutive presets of one file.
struct TKVPresetSection
{
    String name;
    bool isOpen = false;
    int32_t firstIndex = 0;
    int32_t count = 0;
    int32_t endIndex = 0;
    int32_t kind = 0;
};

// One preset file to read: its kind (1 user, 0 factory) and its path.
struct TKVPresetFile
{
    int32_t kind = 0;
    String path;
};

} // namespace juce
