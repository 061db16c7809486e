#include "core/TKVAudioProcessor.h"
#include "dsp/chain/product/QMR0712DSP.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The product's signal processor, without oversampling.
    return new juce::TKVAudioProcessor ([] (const QMRAbstractDSP::HostConfig& config) {
        return std::make_shared<QMR0712DSP> (config, 0u);
    });
}
