#pragma once

#include <atomic>

namespace juce
{

// The face of a parameter that the editor polls for changes.
class TKVAudioParameterUI
{
public:
    virtual ~TKVAudioParameterUI();

    // True once after each stored change, with the new and the previous normalised value.
    virtual bool pollValueChange (float& newNormalised, float& previousNormalised) = 0;
    virtual float getNormalisedValue() const = 0;

    // Set by every stored value change, cleared by pollValueChange.
    std::atomic<bool> mUiChanged { false };
};

} // namespace juce
