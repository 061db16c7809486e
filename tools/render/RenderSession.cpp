/*
 * Cuts a signal into blocks of cycling sizes, passes each block with its own MIDI through the
 * plug-in in place, and joins the results into an output as long as the input.
 */
#include "tools/render/RenderSession.h"

#include <algorithm>
#include <stdexcept>

namespace qmr::render
{

juce::AudioBuffer<float> RenderSession::run (HostedPlugin& plugin, const juce::AudioBuffer<float>& input,
                                             const std::vector<int>& blockSizes, const juce::MidiBuffer& midi)
{
    if (blockSizes.empty() || *std::min_element (blockSizes.begin(), blockSizes.end()) < 1)
        throw std::runtime_error ("block sizes must be at least 1");

    const int channels = input.getNumChannels();
    const int length = input.getNumSamples();
    const int maxBlock = *std::max_element (blockSizes.begin(), blockSizes.end());

    juce::AudioBuffer<float> output (channels, length);
    juce::AudioBuffer<float> block (channels, maxBlock);
    juce::MidiBuffer blockMidi;
    blockMidi.ensureSize (4096);

    size_t which = 0;
    for (int pos = 0; pos < length;)
    {
        // The last block shrinks to what remains: sizes 64 and 100 over 200 samples give blocks of
        // 64, 100 and 36.
        const int n = std::min (blockSizes[which], length - pos);
        which = (which + 1) % blockSizes.size();

        // Stays within the storage allocated for maxBlock, so changing sizes does not reallocate.
        block.setSize (channels, n, false, false, true);
        for (int c = 0; c < channels; ++c)
            block.copyFrom (c, 0, input, c, pos, n);

        blockMidi.clear();
        // Takes the events from pos up to pos + n and makes their positions relative to the block.
        blockMidi.addEvents (midi, pos, n, -pos);

        plugin.process (block, blockMidi);

        for (int c = 0; c < channels; ++c)
            output.copyFrom (c, pos, block, c, 0, n);
        pos += n;
    }

    return output;
}

} // namespace qmr::render
