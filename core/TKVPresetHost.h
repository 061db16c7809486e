#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace juce
{

// What the preset controller needs of the processor and its plug-in state.
class TKVPresetHost
{
public:
    virtual ~TKVPresetHost();

    // The host parameters; entries 0..11 are the product's parameters in row order.
    virtual const Array<AudioProcessorParameter*>& getPresetParameters() const = 0;

    // Channel counts of the main buses; 0 for a bus that does not exist.
    virtual int getPresetInputChannels() const = 0;
    virtual int getPresetOutputChannels() const = 0;

    // The plug-in state's "LastPresetRecorded" (may be empty).
    virtual String getLastPresetRecorded() const = 0;

    // The lock flag per parameter index from the plug-in state.
    virtual std::array<bool, 12> getParameterLockStates() const = 0;
};

} // namespace juce
