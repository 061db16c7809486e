/*
 * Feeds XML text, bare or wrapped as a binary state chunk, to a check that tells whether its
 * elements may nest deeper than a limit, here 64. The answer is an upper estimate: markup that
 * might hide depth must come out as deep, while ordinary state must pass.
 */
#include "core/XmlNestingCheck.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <string>

using juce::XmlNestingCheck;

namespace
{
// Writes all the opening strings before the closing ones, so the depth equals the number of
// levels.
std::string nested (int levels, const std::string& open = "<a>", const std::string& close = "</a>")
{
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += open;
    for (int i = 0; i < levels; ++i)
        text += close;
    return text;
}

juce::MemoryBlock binaryOf (const std::string& text)
{
    // The layout copyXmlToBinary writes: magic, length, text and its NUL.
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size() + 1);
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}
} // namespace

TEST (XmlNestingCheck, BoundsTheDepthWhateverHidesIt)
{
    struct Case
    {
        const char* label;
        std::string text;
        bool deep;
    };
    // The limit itself passes: 64 levels are fine, 65 are not. In the rows with fake closes, a
    // check that took each hidden "</a>" for a real one would fall back to depth 0 after every tag
    // and miss 30000 levels.
    const Case cases[] = {
        { "a state chunk",
          R"(<?xml version="1.0" encoding="UTF-8"?><MYPLUGINSETTINGS _0="1.0"><PluginState MidiMap="[[[1,7],1]]"/></MYPLUGINSETTINGS>)",
          false },
        { "at the limit", nested (64), false },
        { "one past", nested (65), true },
        { "deep", nested (30000), true },
        // Close tags inside quotes, comments or CDATA are no closes to the parser.
        { "fake closes in quotes", nested (30000, "<a x=\"</a>\">"), true },
        { "fake closes in comments", nested (30000, "<a><!--</a>-->"), true },
        { "self-closing look-alike", nested (30000, "<a x=\"/>\">"), true },
        { "space after the bracket", nested (30000, "< a>"), true },
        { "unclosed", std::string (30000, '<'), true },
        { "NUL ends the text", std::string ("<a>") + '\0' + nested (100), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (XmlNestingCheck::mayNestDeeperThan (c.text.data(), c.text.size(), 64), c.deep) << c.label;

    // A null pointer gives false even with a length other than zero.
    EXPECT_FALSE (XmlNestingCheck::mayNestDeeperThan (nullptr, 10, 64));
}

TEST (XmlNestingCheck, ReadsTheTextOfABinaryChunkAsTheProcessorDoes)
{
    const auto deep = nested (30000);
    const auto chunk = binaryOf (deep);
    EXPECT_TRUE (XmlNestingCheck::binaryMayNestDeeperThan (chunk.getData(), (int) chunk.getSize(), 64));

    // The length field limits the text; a chunk the processor would not read passes.
    auto limited = chunk;
    *reinterpret_cast<uint32_t*> (static_cast<char*> (limited.getData()) + 4) = 100;
    // Offset 4 is the length field behind the four-byte magic. 100 bytes hold 33 whole "<a>" tags
    // and one more bracket, well below 64.
    EXPECT_FALSE (XmlNestingCheck::binaryMayNestDeeperThan (limited.getData(), (int) limited.getSize(), 64));
    auto wrongMagic = chunk;
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    EXPECT_FALSE (XmlNestingCheck::binaryMayNestDeeperThan (wrongMagic.getData(), (int) wrongMagic.getSize(), 64));
    // Eight bytes are just the magic and the length, with no text behind them.
    EXPECT_FALSE (XmlNestingCheck::binaryMayNestDeeperThan (chunk.getData(), 8, 64));

    juce::MemoryBlock ours;
    juce::XmlElement root ("MYPLUGINSETTINGS");
    root.setAttribute ("_0", 1.0);
    // The root takes ownership in addChildElement, so there is no delete.
    auto* child = new juce::XmlElement ("PluginState");
    // JUCE escapes the angle brackets when it writes an attribute, so these are not tags.
    child->setAttribute ("MidiMap", "[\"<a><b>\"]");
    root.addChildElement (child);
    juce::AudioProcessor::copyXmlToBinary (root, ours);
    EXPECT_FALSE (XmlNestingCheck::binaryMayNestDeeperThan (ours.getData(), (int) ours.getSize(), 64));
}
