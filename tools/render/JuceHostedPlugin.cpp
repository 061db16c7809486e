/*
 * Drives one juce::AudioPluginInstance through JUCE's common interface, for format classes that
 * create the instance and hand it in with adopt. Calls such as prepare and process use the
 * instance without a null check, so adopt must come first. prepare records the rate and block size
 * and marks the instance prepared until release; process then copies the events, runs the block
 * and moves the transport on. The editor is owned here too, but belongs to the instance's
 * processor, so it is closed before the instance goes.
 */
#include "tools/render/JuceHostedPlugin.h"

#include "tools/render/X11HostWindow.h"

#include <cmath>
#include <stdexcept>

namespace juce
{
// JUCE's one-message step of its message loop (Linux).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace qmr::render
{

JuceHostedPlugin::~JuceHostedPlugin()
{
    // The order matters: the editor refers to the instance, and resources are released while the
    // instance still exists. The explicit reset is needed because members die in reverse order of
    // declaration, which would destroy mTransport while the instance may still hold it as its play
    // head.
    closeEditor();
    release();
    mInstance.reset();
}

void JuceHostedPlugin::adopt (std::unique_ptr<juce::AudioPluginInstance> instance,
                              std::unique_ptr<juce::AudioPluginFormat> format)
{
    // The old instance goes before its format is replaced, because it may still use the format's
    // data.
    mInstance.reset();
    mFormat = std::move (format);
    mInstance = std::move (instance);
}

juce::String JuceHostedPlugin::getName()
{
    return mInstance->getName();
}

juce::String JuceHostedPlugin::getProgramName()
{
    return mInstance->getProgramName (mInstance->getCurrentProgram());
}

void JuceHostedPlugin::prepare (double sampleRate, int maxBlockSize, int numChannels)
{
    // Releasing first means the bus layout is never changed on a prepared instance. If
    // applyBusesLayout throws, mPrepared stays false, so a later release does not call
    // releaseResources a second time.
    release();
    applyBusesLayout (numChannels);
    mInstance->setRateAndBufferSizeDetails (sampleRate, maxBlockSize);
    mInstance->prepareToPlay (sampleRate, maxBlockSize);
    // Reserves room up front so that copying a block's events in process seldom has to allocate on
    // the audio thread.
    mEvents.ensureSize (4096);
    mSampleRate = sampleRate;
    mBlockSize = maxBlockSize;
    mPrepared = true;
}

void JuceHostedPlugin::applyBusesLayout (int numChannels)
{
    const auto set = juce::AudioChannelSet::canonicalChannelSet (numChannels);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    if (! mInstance->setBusesLayout (layout))
        throw std::runtime_error ("the plug-in does not support " + std::to_string (numChannels) + " channels");
}

void JuceHostedPlugin::release()
{
    // Safe to repeat: the flag lets releaseResources through once per prepare, and the null check
    // covers a destructor that runs before adopt.
    if (mPrepared && mInstance != nullptr)
        mInstance->releaseResources();
    mPrepared = false;
}

int JuceHostedPlugin::getLatencySamples()
{
    return mInstance->getLatencySamples();
}

void JuceHostedPlugin::reset()
{
    mInstance->reset();
}

void JuceHostedPlugin::setTransport (double bpm)
{
    mTransport.bpm = bpm;
    mTransport.samples = 0;
    // The instance keeps a pointer to mTransport rather than a copy, so later changes of tempo and
    // position reach it without another call.
    mInstance->setPlayHead (bpm > 0.0 ? &mTransport : nullptr);
}

juce::Optional<juce::AudioPlayHead::PositionInfo> JuceHostedPlugin::Transport::getPosition() const
{
    PositionInfo info;
    const double seconds = (double) samples / sampleRate;
    info.setIsPlaying (true);
    info.setBpm (bpm);
    info.setTimeSignature (TimeSignature { 4, 4 });
    info.setTimeInSamples (samples);
    info.setTimeInSeconds (seconds);
    // Quarter notes since position 0: at 120 bpm and 48000 Hz, sample 24000 is 0.5 s, and 0.5 *
    // 120 / 60 gives 1.0.
    info.setPpqPosition (seconds * bpm / 60.0);
    info.setPpqPositionOfLastBarStart (0.0);
    return info;
}

void JuceHostedPlugin::setBypass (bool bypassed)
{
    // A plug-in without a bypass parameter is left as it is; the caller gets no sign of it.
    if (auto* bypass = mInstance->getBypassParameter())
        bypass->setValueNotifyingHost (bypassed ? 1.0f : 0.0f);
}

int JuceHostedPlugin::getNumParameters()
{
    return mInstance->getParameters().size();
}

juce::AudioProcessorParameter& JuceHostedPlugin::parameter (int index)
{
    auto& params = mInstance->getParameters();
    if (! juce::isPositiveAndBelow (index, params.size()))
        throw std::runtime_error ("no parameter with index " + std::to_string (index));
    return *params[index];
}

juce::String JuceHostedPlugin::parameterId (int index, juce::AudioProcessorParameter& p)
{
    // Only hosted parameters carry an ID of their own; others get their index as text, which lasts
    // only as long as the parameter order does.
    if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (&p))
        return hosted->getParameterID();
    return juce::String (index);
}

ParameterInfo JuceHostedPlugin::getParameterInfo (int index)
{
    auto& p = parameter (index);
    ParameterInfo info;
    info.id = parameterId (index, p);
    info.name = p.getName (1024);
    info.defaultValue = p.getDefaultValue();
    info.value = p.getValue();
    info.text = p.getCurrentValueAsText();
    info.numSteps = p.getNumSteps();
    info.automatable = p.isAutomatable();
    return info;
}

void JuceHostedPlugin::setParameter (int index, float normalisedValue)
{
    parameter (index).setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, normalisedValue));
}

bool JuceHostedPlugin::setParameterFromText (int index, const juce::String& text)
{
    auto& p = parameter (index);
    const float value = p.getValueForText (text);
    // A conversion to NaN or infinity counts as a refusal and leaves the parameter alone. A finite
    // result is clamped instead: 1.5 sets 1.0 and returns true.
    if (! std::isfinite (value))
        return false;
    p.setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, value));
    return true;
}

void JuceHostedPlugin::process (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi)
{
    // The plug-in may write to the events it is given; the host's stay as they are.
    mEvents.clear();
    // The length of -1 takes all events from sample 0 on, and the offset of 0 keeps their
    // positions.
    mEvents.addEvents (midi, 0, -1, 0);
    // getPosition divides by this rate, so it is set before the plug-in can ask.
    mTransport.sampleRate = mSampleRate;
    mInstance->processBlock (buffer, mEvents);
    // Moved on only after the block, so during processBlock the plug-in sees the position of the
    // block's first sample.
    mTransport.samples += buffer.getNumSamples();
}

juce::MemoryBlock JuceHostedPlugin::getState()
{
    juce::MemoryBlock state;
    mInstance->getStateInformation (state);
    return state;
}

void JuceHostedPlugin::setState (const juce::MemoryBlock& state)
{
    mInstance->setStateInformation (state.getData(), (int) state.getSize());
}

bool JuceHostedPlugin::openEditor()
{
    closeEditor();
    if (! mInstance->hasEditor())
        return false;
    // createEditorIfNeeded hands over ownership, so mEditor must delete the editor; closing the
    // previous one above makes sure a new one is built.
    mEditor.reset (mInstance->createEditorIfNeeded());
    if (mEditor == nullptr)
        return false;
    mEditor->setTopLeftPosition (X11HostWindow::left, X11HostWindow::top);
    // Taken after the editor is built but before its window is created, so time measured from here
    // leaves out construction and includes addToDesktop.
    mEditorShownAt = std::chrono::steady_clock::now();
    mEditor->addToDesktop (0);
    mEditor->setVisible (true);
    return true;
}

void JuceHostedPlugin::closeEditor()
{
    mEditor.reset();
}

void JuceHostedPlugin::idleEditor()
{
    // A bounded turn: the editor's timers keep the queue from ever running dry for long.
    for (int i = 0; i < 256 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

unsigned long JuceHostedPlugin::getEditorWindow()
{
    // A peer exists only while the editor is on the desktop. On Linux its native handle is the X
    // window's number carried in a pointer, hence the cast through an integer.
    auto* peer = mEditor != nullptr ? mEditor->getPeer() : nullptr;
    return peer != nullptr ? (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
}

void JuceHostedPlugin::setEditorWindowSize (int width, int height)
{
    if (mEditor != nullptr)
        mEditor->setSize (width, height);
}

void JuceHostedPlugin::setEditorScale (float scale)
{
    if (mEditor != nullptr)
        mEditor->setScaleFactor (scale);
}

} // namespace qmr::render
