#pragma once

#include "tools/render/HostedPlugin.h"

namespace qmr::render
{

// A plug-in hosted through JUCE's plug-in formats: what every such format does
// the same way. A format that differs overrides the call.
class JuceHostedPlugin : public HostedPlugin
{
public:
    ~JuceHostedPlugin() override;

    juce::String getName() override;
    juce::String getProgramName() override;
    void prepare (double sampleRate, int maxBlockSize, int numChannels) override;
    void release() override;
    int getLatencySamples() override;
    void reset() override;
    void setBypass (bool bypassed) override;
    void setTransport (double bpm) override;
    int getNumParameters() override;
    ParameterInfo getParameterInfo (int index) override;
    void setParameter (int index, float normalisedValue) override;
    bool setParameterFromText (int index, const juce::String& text) override;
    void process (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi) override;
    juce::MemoryBlock getState() override;
    void setState (const juce::MemoryBlock& state) override;
    bool openEditor() override;
    std::chrono::steady_clock::time_point getEditorShownAt() override { return mEditorShownAt; }
    void closeEditor() override;
    void idleEditor() override;
    unsigned long getEditorWindow() override;
    void setEditorWindowSize (int width, int height) override;
    void setEditorScale (float scale) override;

protected:
    JuceHostedPlugin() = default;

    // Takes the instance, and the format it was made by when the instance refers
    // to the format's data; the format is kept until the instance is gone.
    void adopt (std::unique_ptr<juce::AudioPluginInstance> instance,
                std::unique_ptr<juce::AudioPluginFormat> format = nullptr);

    // Gives the main input and output bus numChannels each; throws if the plug-in refuses.
    virtual void applyBusesLayout (int numChannels);
    // The parameter's ID for getParameterInfo.
    virtual juce::String parameterId (int index, juce::AudioProcessorParameter& p);

    juce::AudioPluginInstance& instance() { return *mInstance; }
    juce::AudioProcessorParameter& parameter (int index);
    bool isPrepared() const { return mPrepared; }
    double getPreparedSampleRate() const { return mSampleRate; }
    int getPreparedBlockSize() const { return mBlockSize; }

private:
    // The transport the plug-in sees while it processes a block.
    struct Transport : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override;
        double bpm = 0.0;
        double sampleRate = 48000.0;
        juce::int64 samples = 0;
    };

    std::unique_ptr<juce::AudioPluginFormat> mFormat;
    std::unique_ptr<juce::AudioPluginInstance> mInstance;
    // The format's editor: a desktop window of the host's JUCE that embeds the plug-in's view.
    std::unique_ptr<juce::AudioProcessorEditor> mEditor;
    std::chrono::steady_clock::time_point mEditorShownAt {};
    juce::MidiBuffer mEvents;
    Transport mTransport;
    double mSampleRate = 48000.0;
    int mBlockSize = 512;
    bool mPrepared = false;
};

} // namespace qmr::render
