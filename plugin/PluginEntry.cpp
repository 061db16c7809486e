#include "core/TKVAudioProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new juce::TKVAudioProcessor();
}
