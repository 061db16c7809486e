#pragma once

#include "tools/render/HostedPlugin.h"

namespace qmr::render
{

// A VST3 plug-in hosted through JUCE.
class Vst3HostedPlugin : public HostedPlugin
{
public:
    explicit Vst3HostedPlugin (const juce::File& bundle);
    ~Vst3HostedPlugin() override;

    juce::String getFormatName() const override { return "VST3"; }
    juce::String getName() override;
    void prepare (double sampleRate, int maxBlockSize, int numChannels) override;
    void release() override;
    int getLatencySamples() override;
    void reset() override;
    void setBypass (bool bypassed) override;
    int getNumParameters() override;
    ParameterInfo getParameterInfo (int index) override;
    void setParameter (int index, float normalisedValue) override;
    bool setParameterFromText (int index, const juce::String& text) override;
    void process (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi) override;
    juce::MemoryBlock getState() override;
    void setState (const juce::MemoryBlock& state) override;

private:
    juce::AudioProcessorParameter& parameter (int index);

    std::unique_ptr<juce::AudioPluginInstance> mInstance;
    bool mPrepared = false;
};

} // namespace qmr::render
