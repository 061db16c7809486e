#pragma once

#include "tools/render/JuceHostedPlugin.h"

namespace qmr::render
{

// An LV2 plug-in hosted through JUCE, found by its URI among the installed
// bundles (~/.lv2, /usr/lib/lv2, /usr/local/lib/lv2). Its latency is the
// plug-in's latency port as of prepare or the last processed block.
class Lv2HostedPlugin : public JuceHostedPlugin
{
public:
    explicit Lv2HostedPlugin (const juce::String& uri);

    // A URI with a scheme and no blanks, quotes or angle brackets.
    static bool isWellFormedUri (const juce::String& uri);

    juce::String getFormatName() const override { return "LV2"; }
    void prepare (double sampleRate, int maxBlockSize, int numChannels) override;
    void reset() override;
    bool setParameterFromText (int index, const juce::String& text) override;
    void process (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi) override;
    juce::MemoryBlock getState() override;

protected:
    void applyBusesLayout (int numChannels) override;
    juce::String parameterId (int index, juce::AudioProcessorParameter& p) override;

private:
    void flushParameters();
};

} // namespace qmr::render
