/*
 * Runs RenderSession over a plug-in that records its calls, then checks the record and the
 * returned audio. The input is silent, so each output sample holds the number of the block that
 * produced it. The same plug-in also serves the parameter lookup test.
 */
#include "tools/render/RenderSession.h"

#include <gtest/gtest.h>

using namespace qmr::render;

namespace
{
// Records what the host hands it and adds the block index so the output shows the blocks.
class RecordingPlugin : public HostedPlugin
{
public:
    std::vector<int> blockSizes;
    std::vector<std::pair<int, int>> midi; // absolute position from the block start + offset

    juce::String getFormatName() const override { return "test"; }
    juce::String getName() override { return "recorder"; }
    void prepare (double, int, int) override {}
    void release() override {}
    int getLatencySamples() override { return 0; }
    int getNumParameters() override { return 2; }
    ParameterInfo getParameterInfo (int index) override
    {
        ParameterInfo p;
        p.id = juce::String (index);
        p.name = index == 0 ? "Gain" : "Mix";
        return p;
    }
    void setParameter (int, float) override {}
    bool setParameterFromText (int, const juce::String&) override { return true; }
    void process (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& events) override
    {
        // Event positions count from the block's start, so the samples already processed are
        // added: offset 3 in the block starting at 60 is recorded as 63. This must come before
        // mPosition advances.
        for (const auto m : events)
            midi.emplace_back (m.samplePosition + mPosition, m.getMessage().getControllerValue());
        // Recorded before the loop, so the size is already 1 in the first block and that block
        // adds 1, not 0.
        blockSizes.push_back (buffer.getNumSamples());
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, buffer.getSample (c, i) + (float) blockSizes.size());
        mPosition += buffer.getNumSamples();
    }
    juce::MemoryBlock getState() override { return {}; }
    void setState (const juce::MemoryBlock&) override {}

private:
    // Nothing sets this back to zero, so each run needs a new plug-in.
    int mPosition = 0;
};
} // namespace

TEST (RenderSession, CyclesBlockSizesAndCoversTheWholeInput)
{
    RecordingPlugin plugin;
    juce::AudioBuffer<float> input (2, 100);
    // JUCE does not clear a new buffer, and the sample checks rely on zeros.
    input.clear();
    const auto out = RenderSession::run (plugin, input, { 7, 1, 30 }, {});
    EXPECT_EQ (out.getNumSamples(), 100);
    // One round is 38 samples and two are 76; 7 and 1 more make 84, so the last block is cut from
    // 30 to 16.
    EXPECT_EQ (plugin.blockSizes, (std::vector<int> { 7, 1, 30, 7, 1, 30, 7, 1, 16 }));
    EXPECT_EQ (out.getSample (0, 0), 1.0f);
    EXPECT_EQ (out.getSample (1, 7), 2.0f);
    EXPECT_EQ (out.getSample (0, 99), 9.0f);
}

TEST (RenderSession, DeliversMidiAtItsSamplePositionWithinTheRightBlock)
{
    RecordingPlugin plugin;
    juce::AudioBuffer<float> input (1, 64);
    input.clear();
    juce::MidiBuffer midi;
    // These positions sit at block edges: 9 ends the first block, 10 starts the second and 63 ends
    // the short last one. The controller value repeats the position, so a swapped event would
    // show.
    for (int pos : { 0, 9, 10, 63 })
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, pos), pos);
    RenderSession::run (plugin, input, { 10 }, midi);
    EXPECT_EQ (plugin.midi, (std::vector<std::pair<int, int>> { { 0, 0 }, { 9, 9 }, { 10, 10 }, { 63, 63 } }));
}

TEST (HostedPlugin, FindsParametersByIdThenByName)
{
    RecordingPlugin plugin;
    // "1" is the id of "Mix", while "Gain" matches no id and is found by name.
    EXPECT_EQ (plugin.findParameter ("1"), 1);
    EXPECT_EQ (plugin.findParameter ("Gain"), 0);
    EXPECT_EQ (plugin.findParameter ("Nope"), -1);
}
