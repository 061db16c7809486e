#include "tools/render/Vst3HostedPlugin.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <stdexcept>

namespace qmr::render
{

Vst3HostedPlugin::Vst3HostedPlugin (const juce::File& bundle)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());
    if (types.isEmpty())
        throw std::runtime_error ("no VST3 plug-in found in " + bundle.getFullPathName().toStdString());

    juce::String error;
    mInstance = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
    if (mInstance == nullptr)
        throw std::runtime_error ("cannot create the VST3 plug-in: " + error.toStdString());
}

Vst3HostedPlugin::~Vst3HostedPlugin()
{
    release();
}

juce::String Vst3HostedPlugin::getName()
{
    return mInstance->getName();
}

void Vst3HostedPlugin::prepare (double sampleRate, int maxBlockSize, int numChannels)
{
    release();
    const auto set = juce::AudioChannelSet::canonicalChannelSet (numChannels);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    if (! mInstance->setBusesLayout (layout))
        throw std::runtime_error ("the plug-in does not support " + std::to_string (numChannels) + " channels");
    mInstance->setRateAndBufferSizeDetails (sampleRate, maxBlockSize);
    mInstance->prepareToPlay (sampleRate, maxBlockSize);
    mPrepared = true;
}

void Vst3HostedPlugin::release()
{
    if (mPrepared && mInstance != nullptr)
        mInstance->releaseResources();
    mPrepared = false;
}

int Vst3HostedPlugin::getLatencySamples()
{
    // A plug-in announces a new latency with restartComponent, which JUCE's
    // hosting only takes in from its message loop; this host runs none, so
    // it asks the component's audio processor, as a host does on that call.
    struct ComponentOf : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;
    mInstance->getExtensions (visitor);
    if (auto* component = visitor.component)
    {
        Steinberg::Vst::IAudioProcessor* processor = nullptr;
        if (component->queryInterface (Steinberg::Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&processor))
                == Steinberg::kResultOk
            && processor != nullptr)
        {
            const auto latency = processor->getLatencySamples();
            processor->release();
            return static_cast<int> (latency);
        }
    }
    return mInstance->getLatencySamples();
}

void Vst3HostedPlugin::reset()
{
    mInstance->reset();
}

void Vst3HostedPlugin::setBypass (bool bypassed)
{
    if (auto* bypass = mInstance->getBypassParameter())
        bypass->setValueNotifyingHost (bypassed ? 1.0f : 0.0f);
}

int Vst3HostedPlugin::getNumParameters()
{
    return mInstance->getParameters().size();
}

juce::AudioProcessorParameter& Vst3HostedPlugin::parameter (int index)
{
    auto& params = mInstance->getParameters();
    if (! juce::isPositiveAndBelow (index, params.size()))
        throw std::runtime_error ("no parameter with index " + std::to_string (index));
    return *params[index];
}

ParameterInfo Vst3HostedPlugin::getParameterInfo (int index)
{
    auto& p = parameter (index);
    ParameterInfo info;
    if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (&p))
        info.id = hosted->getParameterID();
    else
        info.id = juce::String (index);
    info.name = p.getName (1024);
    info.defaultValue = p.getDefaultValue();
    info.value = p.getValue();
    info.text = p.getCurrentValueAsText();
    info.numSteps = p.getNumSteps();
    info.automatable = p.isAutomatable();
    return info;
}

void Vst3HostedPlugin::setParameter (int index, float normalisedValue)
{
    parameter (index).setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, normalisedValue));
}

bool Vst3HostedPlugin::setParameterFromText (int index, const juce::String& text)
{
    auto& p = parameter (index);
    const float value = p.getValueForText (text);
    if (! std::isfinite (value))
        return false;
    p.setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, value));
    return true;
}

void Vst3HostedPlugin::process (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi)
{
    juce::MidiBuffer events (midi);
    mInstance->processBlock (buffer, events);
}

// JUCE's VST3 hosting wraps the component's state in an XML record of its own;
// the state file holds only the plug-in's chunk, the same bytes in every format.
juce::MemoryBlock Vst3HostedPlugin::getState()
{
    juce::MemoryBlock wrapped;
    mInstance->getStateInformation (wrapped);
    juce::MemoryBlock chunk;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (wrapped.getData(), (int) wrapped.getSize()))
        if (auto* component = xml->getChildByName ("IComponent"))
            chunk.fromBase64Encoding (component->getAllSubText());
    return chunk;
}

void Vst3HostedPlugin::setState (const juce::MemoryBlock& state)
{
    juce::XmlElement xml ("VST3PluginState");
    xml.createNewChildElement ("IComponent")->addTextElement (state.toBase64Encoding());
    juce::MemoryBlock wrapped;
    juce::AudioProcessor::copyXmlToBinary (xml, wrapped);
    mInstance->setStateInformation (wrapped.getData(), (int) wrapped.getSize());
}

} // namespace qmr::render
