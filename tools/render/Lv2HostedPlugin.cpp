#include "tools/render/Lv2HostedPlugin.h"

#include <cmath>
#include <stdexcept>
#include <vector>

namespace qmr::render
{

bool Lv2HostedPlugin::isWellFormedUri (const juce::String& uri)
{
    const int colon = uri.indexOfChar (':');
    if (colon <= 0 || colon == uri.length() - 1)
        return false;
    if (! juce::CharacterFunctions::isLetter (uri[0])
        || ! uri.substring (0, colon).containsOnly (
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-."))
        return false;
    for (auto p = uri.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c <= 32 || c == 127 || juce::String ("<>\"{}|\\^`").containsChar (c))
            return false;
    }
    return true;
}

Lv2HostedPlugin::Lv2HostedPlugin (const juce::String& uri)
{
    if (uri.isEmpty())
        throw std::runtime_error ("no LV2 plug-in URI given after 'lv2:'");
    if (! isWellFormedUri (uri))
        throw std::runtime_error ("not an LV2 plug-in URI: '" + uri.toStdString() + "'");

    // The format owns the plug-in world the instance refers to: it must outlive it.
    auto format = std::make_unique<juce::LV2PluginFormat>();
    juce::OwnedArray<juce::PluginDescription> types;
    format->findAllTypesForFile (types, uri);
    if (types.isEmpty())
        throw std::runtime_error ("no LV2 plug-in with the URI " + uri.toStdString()
                                  + " is installed (searched ~/.lv2, /usr/lib/lv2, /usr/local/lib/lv2)");

    juce::String error;
    auto created = format->createInstanceFromDescription (*types[0], 48000.0, 512, error);
    if (created == nullptr)
        throw std::runtime_error ("cannot create the LV2 plug-in " + uri.toStdString() + ": " + error.toStdString());
    adopt (std::move (created), std::move (format));
}

void Lv2HostedPlugin::applyBusesLayout (int numChannels)
{
    const auto set = juce::AudioChannelSet::canonicalChannelSet (numChannels);
    juce::AudioProcessor::BusesLayout layout = instance().getBusesLayout();
    if (layout.inputBuses.isEmpty() || layout.outputBuses.isEmpty())
        throw std::runtime_error ("the plug-in has no audio input or output");
    layout.inputBuses.getReference (0) = set;
    layout.outputBuses.getReference (0) = set;
    // Ports in no port group come as discrete channels: a main bus of the right
    // width serves as it is.
    const auto current = instance().getBusesLayout();
    const bool fits = current.getMainInputChannels() == numChannels && current.getMainOutputChannels() == numChannels;
    if (! instance().setBusesLayout (layout) && ! fits)
        throw std::runtime_error ("the plug-in does not support " + std::to_string (numChannels) + " channels");
    // The host's buffer holds the main bus only.
    if (instance().getTotalNumInputChannels() != numChannels || instance().getTotalNumOutputChannels() != numChannels)
        throw std::runtime_error ("the plug-in has more buses than the main input and output");
}

void Lv2HostedPlugin::prepare (double sampleRate, int maxBlockSize, int numChannels)
{
    // JUCE's LV2 hosting makes a new instance in prepareToPlay and gives it the values of the
    // control ports, which take parameter changes only in a processed block.
    auto& params = instance().getParameters();
    std::vector<float> values;
    values.reserve ((size_t) params.size());
    for (auto* p : params)
        values.push_back (p->getValue());

    JuceHostedPlugin::prepare (sampleRate, maxBlockSize, numChannels);

    for (int i = 0; i < params.size(); ++i)
        if (params[i]->getValue() != values[(size_t) i])
            params[i]->setValue (values[(size_t) i]);
    flushParameters();
}

// A run of no samples hands the parameters to the control ports and updates the
// plug-in's output controls (its latency among them); LV2 allows it explicitly.
void Lv2HostedPlugin::flushParameters()
{
    if (! isPrepared())
        return;
    juce::AudioBuffer<float> none (
        juce::jmax (instance().getTotalNumInputChannels(), instance().getTotalNumOutputChannels()), 0);
    juce::MidiBuffer midi;
    instance().processBlock (none, midi);
}

// LV2 has no reset call: activation after deactivation starts the plug-in afresh.
void Lv2HostedPlugin::reset()
{
    if (! isPrepared())
        return;
    prepare (getPreparedSampleRate(), getPreparedBlockSize(), instance().getTotalNumOutputChannels());
}

juce::String Lv2HostedPlugin::parameterId (int index, juce::AudioProcessorParameter& p)
{
    auto id = JuceHostedPlugin::parameterId (index, p);
    // JUCE marks a control port's symbol with "sym:"; the symbol alone is what LV2 tools show.
    if (id.startsWith ("sym:"))
        id = id.substring (4);
    if (id.isEmpty())
        id = juce::String (index);
    return id;
}

// JUCE's LV2 parameters read any text as a number and an unknown label as the
// default; only a listed label, On/Off for a switch or a plain number is taken here.
bool Lv2HostedPlugin::setParameterFromText (int index, const juce::String& text)
{
    auto& p = parameter (index);
    const auto labels = p.getAllValueStrings();
    const auto t = text.trim();
    if (p.isBoolean() && (t.equalsIgnoreCase ("on") || t.equalsIgnoreCase ("off")))
    {
        p.setValueNotifyingHost (t.equalsIgnoreCase ("on") ? 1.0f : 0.0f);
        return true;
    }
    if (! labels.isEmpty())
    {
        if (! labels.contains (t))
            return false;
    }
    else if (t.isEmpty() || ! t.containsOnly ("0123456789.eE+-") || ! std::isfinite (t.getDoubleValue()))
    {
        return false;
    }
    return JuceHostedPlugin::setParameterFromText (index, t);
}

void Lv2HostedPlugin::process (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi)
{
    // An LV2 instance must not run before it is activated.
    if (! isPrepared())
        throw std::runtime_error ("the LV2 plug-in was not prepared");
    JuceHostedPlugin::process (buffer, midi);
}

// The state holds the control ports, so the parameters go to them first; an
// instance that was never prepared is prepared for it and released again.
juce::MemoryBlock Lv2HostedPlugin::getState()
{
    const bool wasPrepared = isPrepared();
    if (! wasPrepared)
        prepare (getPreparedSampleRate(), getPreparedBlockSize(),
                 juce::jmax (1, instance().getMainBusNumOutputChannels()));
    flushParameters();
    auto state = JuceHostedPlugin::getState();
    if (! wasPrepared)
        release();
    return state;
}

} // namespace qmr::render
