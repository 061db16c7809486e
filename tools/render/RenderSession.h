#pragma once

#include "tools/render/HostedPlugin.h"

#include <vector>

namespace qmr::render
{

// Runs a whole signal through a prepared plug-in, block by block.
class RenderSession
{
public:
    // blockSizes are used in turn, cycling; MIDI positions are absolute sample indices.
    static juce::AudioBuffer<float> run (HostedPlugin& plugin, const juce::AudioBuffer<float>& input,
                                         const std::vector<int>& blockSizes, const juce::MidiBuffer& midi);
};

} // namespace qmr::render
