#include "tools/render/Vst3HostedPlugin.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <dlfcn.h>

#include <stdexcept>

namespace qmr::render
{

Vst3HostedPlugin::Vst3HostedPlugin (const juce::File& bundle)
{
#if defined(__SANITIZE_ADDRESS__)
    // The module stays mapped after JUCE unloads it, so that the leak checker can name its frames.
    const auto binary =
        bundle.getChildFile ("Contents/x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so");
    dlopen (binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
#endif
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());
    if (types.isEmpty())
        throw std::runtime_error ("no VST3 plug-in found in " + bundle.getFullPathName().toStdString());

    juce::String error;
    auto created = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
    if (created == nullptr)
        throw std::runtime_error ("cannot create the VST3 plug-in: " + error.toStdString());
    adopt (std::move (created));
}

namespace
{
Steinberg::Vst::IComponent* componentOf (juce::AudioPluginInstance& instance)
{
    struct ComponentOf : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;
    instance.getExtensions (visitor);
    return visitor.component;
}
} // namespace

int Vst3HostedPlugin::getLatencySamples()
{
    // A plug-in announces a new latency with restartComponent, which JUCE's
    // hosting only takes in from its message loop; this host runs none, so
    // it asks the component's audio processor, as a host does on that call.
    if (auto* component = componentOf (instance()))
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
    return instance().getLatencySamples();
}

// JUCE's hosting lists programs only behind a program-change parameter, which
// a plug-in with one program lacks: the name is asked of the unit information
// the way hosts and the SDK's validator do (first program list, program 0).
juce::String Vst3HostedPlugin::getProgramName()
{
    auto* component = componentOf (instance());
    if (component == nullptr)
        return {};
    Steinberg::Vst::IUnitInfo* units = nullptr;
    if (component->queryInterface (Steinberg::Vst::IUnitInfo::iid, reinterpret_cast<void**> (&units))
            != Steinberg::kResultOk
        || units == nullptr)
        return {};
    juce::String name;
    Steinberg::Vst::ProgramListInfo list {};
    if (units->getProgramListCount() > 0 && units->getProgramListInfo (0, list) == Steinberg::kResultOk)
    {
        Steinberg::Vst::String128 text {};
        if (units->getProgramName (list.id, 0, text) == Steinberg::kResultOk)
            name = juce::String (
                juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
    }
    units->release();
    return name;
}

// JUCE's VST3 hosting wraps the component's state in an XML record of its own;
// the state file holds only the plug-in's chunk, the same bytes in every format.
juce::MemoryBlock Vst3HostedPlugin::getState()
{
    const auto wrapped = JuceHostedPlugin::getState();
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
    JuceHostedPlugin::setState (wrapped);
}

} // namespace qmr::render
