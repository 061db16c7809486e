#pragma once

#include "tools/render/HostedPlugin.h"

#include <memory>
#include <vector>

struct AEffect;

namespace qmr::render
{

class X11HostWindow;

// A VST 2.4 plug-in driven directly through its binary interface: the library
// is opened, VSTPluginMain called, and the dispatcher and process calls used.
// Everything runs on the calling thread, but process may run on another while
// the editor is open: effEditOpen gets an X window of the host's, and effEditIdle
// runs the plug-in's event loop.
class Vst2HostedPlugin : public HostedPlugin
{
public:
    explicit Vst2HostedPlugin (const juce::File& library);
    ~Vst2HostedPlugin() override;

    juce::String getFormatName() const override { return "VST"; }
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
    void closeEditor() override;
    void idleEditor() override;
    unsigned long getEditorWindow() override;
    void setEditorWindowSize (int width, int height) override;

    double getHostSampleRate() const { return mSampleRate; }
    int getHostBlockSize() const { return mBlockSize; }
    // The transport for audioMasterGetTime, or null when the host gives none.
    const void* getTimeInfo();
    // audioMasterSizeWindow: the plug-in resizes the window that holds its editor.
    bool sizeEditorWindow (int width, int height);

private:
    intptr_t dispatch (int opcode, int index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f);
    void checkIndex (int index) const;
    void sendMidi (const juce::MidiBuffer& midi);

    void* mLibrary = nullptr;
    AEffect* mEffect = nullptr;
    std::vector<float> mDefaults;
    double mSampleRate = 48000.0;
    int mBlockSize = 512;
    int mNumChannels = 2;
    bool mResumed = false;
    double mTransportBpm = 0.0;
    double mTransportSamples = 0.0;
    std::vector<unsigned char> mTimeInfo;
    std::unique_ptr<X11HostWindow> mEditorWindow;

    // Event storage, sized in prepare so that process does not allocate.
    std::vector<unsigned char> mEventHeader;
    std::vector<unsigned char> mEventStorage;
    size_t mMaxEvents = 0;
    std::vector<float*> mInputs, mOutputs;
    juce::AudioBuffer<float> mScratch, mOutputBuffer;
};

} // namespace qmr::render
