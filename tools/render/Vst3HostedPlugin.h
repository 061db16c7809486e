/*
 * Declares the VST3 kind of hosted plug-in: it is built from a bundle and overrides the latency,
 * program name and state calls it inherits.
 */
#pragma once

#include "tools/render/JuceHostedPlugin.h"

namespace qmr::render
{

// A VST3 plug-in hosted through JUCE.
class Vst3HostedPlugin : public JuceHostedPlugin
{
public:
    explicit Vst3HostedPlugin (const juce::File& bundle);

    juce::String getFormatName() const override { return "VST3"; }
    int getLatencySamples() override;
    juce::String getProgramName() override;
    juce::MemoryBlock getState() override;
    void setState (const juce::MemoryBlock& state) override;
};

} // namespace qmr::render
