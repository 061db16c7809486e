#include "plugin/PluginEntry.h"

#include "core/TKVAudioProcessor.h"
#include "dsp/chain/product/QMR0712DSP.h"
#include "ui/editor/TKVAudioProcessorEditor.h"

#include <exception>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // A processor that cannot be built is reported here, then the exception
    // goes to the format wrapper, which gives the host no instance.
    try
    {
        juce::TKVAudioProcessorEditor::installHooks();
        // The product's signal processor, without oversampling.
        return new juce::TKVAudioProcessor (
            [] (const QMRAbstractDSP::HostConfig& config) { return std::make_shared<QMR0712DSP> (config, 0u); });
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
