#include "core/TKVAudioProcessor.h"

#include "product/TKVParameterDescription.h"
#include "product/TKVParameterRange.h"

namespace juce
{

TKVAudioProcessor::TKVAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", AudioChannelSet::stereo(), true)
                          .withOutput ("Output", AudioChannelSet::stereo(), true))
{
    for (uint32_t i = 0; i < numProductParameters; ++i)
    {
        const auto& row = getParameterDescription (i);
        NormalisableRange<float> range (
            getParameterMinimum (i), getParameterMaximum (i),
            [i] (float, float, float normalised) { return convertFrom0to1 (i, normalised); },
            [i] (float, float, float value) { return convertTo0to1 (i, value); },
            [i] (float, float, float value) { return snapToLegalValue (i, value); });
        addParameter (new AudioParameterFloat (ParameterID { String (row.getParameterId()), row.versionHint }, row.name,
                                               range, row.defaultValue));
    }
}

TKVAudioProcessor::~TKVAudioProcessor() = default;

const String TKVAudioProcessor::getName() const { return "Qmr MX-704 3 K7"; }

void TKVAudioProcessor::prepareToPlay (double, int) {}
void TKVAudioProcessor::releaseResources() {}

bool TKVAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainInputChannelSet() == AudioChannelSet::stereo()
        && layouts.getMainOutputChannelSet() == AudioChannelSet::stereo();
}

void TKVAudioProcessor::processBlock (AudioBuffer<float>&, MidiBuffer&) {}
void TKVAudioProcessor::processBlock (AudioBuffer<double>&, MidiBuffer&) {}

void TKVAudioProcessor::getStateInformation (MemoryBlock& destData)
{
    XmlElement xml ("MYPLUGINSETTINGS");
    for (auto* p : getParameters())
        if (auto* withId = dynamic_cast<AudioProcessorParameterWithID*> (p))
            xml.setAttribute ("_" + withId->paramID, p->getValue());
    copyXmlToBinary (xml, destData);
}

void TKVAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (auto xml = getXmlFromBinary (data, sizeInBytes))
        for (auto* p : getParameters())
            if (auto* withId = dynamic_cast<AudioProcessorParameterWithID*> (p))
                if (xml->hasAttribute ("_" + withId->paramID))
                    p->setValueNotifyingHost ((float) xml->getDoubleAttribute ("_" + withId->paramID));
}

} // namespace juce
