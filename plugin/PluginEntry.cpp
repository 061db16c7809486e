#include "plugin/PluginEntry.h"

#include "core/TKVAudioProcessor.h"

#include <exception>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // A processor that cannot be built is reported here, then the exception
    // goes to the format wrapper, which gives the host no instance.
    try
    {
        return new juce::TKVAudioProcessor();
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog (juce::String ("MX-704: the plug-in cannot be created: ") + e.what());
        throw;
    }
    catch (...)
    {
        juce::Logger::writeToLog ("MX-704: the plug-in cannot be created: unknown error");
        throw;
    }
}
