// A plain JUCE effect for host checks beside the product: it passes its input
// through and reports a fixed latency (QMR_CONTROL_LATENCY samples) when prepared.
#include "support/StubAudioProcessor.h"

namespace
{
class ControlProcessor : public teststub::StubAudioProcessor
{
public:
    ControlProcessor()
        : StubAudioProcessor (BusesProperties()
                                  .withInput ("Input", juce::AudioChannelSet::stereo())
                                  .withOutput ("Output", juce::AudioChannelSet::stereo()))
    {
    }

    const juce::String getName() const override { return JucePlugin_Name; }
    void prepareToPlay (double, int) override { setLatencySamples (QMR_CONTROL_LATENCY); }
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ControlProcessor();
}
