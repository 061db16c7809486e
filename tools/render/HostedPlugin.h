#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <memory>

namespace qmr::render
{

struct ParameterInfo
{
    juce::String id;
    juce::String name;
    float defaultValue = 0.0f;
    float value = 0.0f;
    juce::String text;
    int numSteps = 0; // 0: the format does not say
    bool automatable = true;
};

// A loaded plug-in as the render host drives it. Failures throw std::runtime_error.
class HostedPlugin
{
public:
    virtual ~HostedPlugin() = default;

    // Loads a .vst3 bundle (through JUCE's hosting) or a VST 2.4 .so (through our loader).
    static std::unique_ptr<HostedPlugin> load (const juce::File& file);

    // Opens what the command line names: "lv2:" and an LV2 plug-in URI (through
    // JUCE's hosting), or else a file as for load, relative to the working directory.
    static std::unique_ptr<HostedPlugin> open (const juce::String& pluginArgument);
    static constexpr const char* lv2Prefix = "lv2:";

    virtual juce::String getFormatName() const = 0;
    virtual juce::String getName() = 0;
    // The name of the current program as the format reports it; empty when it has none.
    virtual juce::String getProgramName() { return {}; }

    virtual void prepare (double sampleRate, int maxBlockSize, int numChannels) = 0;
    virtual void release() = 0;
    virtual int getLatencySamples() = 0;
    // Returns the plug-in to its initial processing state, as hosts do on a transport jump.
    virtual void reset() {}
    // The host's own bypass of the plug-in.
    virtual void setBypass (bool) {}
    // A running transport at this tempo, from position 0 at the next block on
    // and advancing with every processed block; 0 takes it away again (the default).
    virtual void setTransport (double) {}

    virtual int getNumParameters() = 0;
    virtual ParameterInfo getParameterInfo (int index) = 0;
    virtual void setParameter (int index, float normalisedValue) = 0;
    virtual bool setParameterFromText (int index, const juce::String& text) = 0;

    // Processes the buffer in place; MIDI positions are relative to the block.
    virtual void process (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi) = 0;

    virtual juce::MemoryBlock getState() = 0;
    virtual void setState (const juce::MemoryBlock& state) = 0;

    // The editor, in a window of the host's at (X11HostWindow::left, X11HostWindow::top). Message
    // thread only; process may run on another thread meanwhile.
    // Opens it, or returns false when the plug-in has none.
    virtual bool openEditor() { return false; }
    // When the last openEditor, the editor built, began to show its window (setVisible); the
    // clock's epoch when it is not known.
    virtual std::chrono::steady_clock::time_point getEditorShownAt() { return {}; }
    virtual void closeEditor() {}
    // Gives the host's and the plug-in's event loops their turn: call it often while the editor is open.
    virtual void idleEditor() {}
    // The X window that holds the editor as its first child; 0 while it is closed.
    virtual unsigned long getEditorWindow() { return 0; }
    // Resizes the window that holds the editor, as when its user drags the window's edge.
    virtual void setEditorWindowSize (int, int) {}
    // The host's display scale for the editor (1 is 100 %), as a host passes it.
    virtual void setEditorScale (float) {}

    // The index of the parameter with this ID, or else with this name; -1 if none.
    int findParameter (const juce::String& idOrName);
};

} // namespace qmr::render
