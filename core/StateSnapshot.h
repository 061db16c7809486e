#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace juce
{

class TKVPresetController;

// The normalised values of some parameters together with the preset
// selection and modified flag of a moment.
struct StateSnapshot
{
    struct Entry
    {
        int32_t index = 0;
        float value = 0.0f;

        friend bool operator== (const Entry& a, const Entry& b) { return a.index == b.index && a.value == b.value; }
        friend bool operator!= (const Entry& a, const Entry& b) { return ! (a == b); }
    };

    StateSnapshot (AudioProcessor* processor, std::weak_ptr<TKVPresetController> presetController);

    // Every parameter 0..11 with its current normalised value, the label and the modified flag.
    void capture (const String& label);
    // The controller's modified flag, or true without a controller.
    void capturePresetModified();

    void appendEntry (int32_t index, float value);
    // Changes the first entry with that index, or appends one.
    void setEntry (int32_t index, float value);
    bool hasEntry (int32_t index) const;

    // Sets and reports every value, then brings back the preset selection
    // (with a label) or the modified flag.
    void apply() const;

    // Same entries in the same order and the same label.
    bool hasSameValues (const StateSnapshot& other) const;

    AudioProcessor* mProcessor = nullptr;
    std::vector<Entry> mValues;
    String mLabel;
    bool mPresetModified = false;
    std::weak_ptr<TKVPresetController> mPresetController;
};

} // namespace juce
