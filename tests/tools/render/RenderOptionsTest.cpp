/*
 * Checks how command-line words become a RenderOptions value. One test reads options back field by
 * field, one reads the values left when only the plug-in path is given, and one expects
 * std::invalid_argument for each bad line. The words start at the plug-in path, with no program
 * name before it.
 */
#include "tools/render/RenderOptions.h"

#include <gtest/gtest.h>

#include <stdexcept>

using qmr::render::RenderOptions;

namespace
{
RenderOptions parse (std::initializer_list<const char*> args)
{
    juce::StringArray a;
    for (auto* s : args)
        a.add (s);
    return RenderOptions::parse (a);
}
} // namespace

TEST (RenderOptions, ReadsAFullCommandLine)
{
    // Each string is one argument, as a shell passes it after quoting, so "0 cc 1 7 1" keeps its
    // spaces.
    const auto o = parse (
        { "plug.vst3",  "--in",       "a.wav",        "--out", "b.wav",        "--rate",     "96000",
          "--channels", "1",          "--block",      "64,1",  "--block",      "8192",       "--seconds",
          "2.5",        "--bits",     "24",           "--set", "3=0.25",       "--set-text", "Master On/Off=Off",
          "--midi",     "0 cc 1 7 1", "--save-state", "s.bin", "--load-state", "t.bin",      "--instances",
          "32" });
    EXPECT_EQ (o.pluginPath, "plug.vst3");
    EXPECT_EQ (o.inputPath, "a.wav");
    EXPECT_EQ (o.outputPath, "b.wav");
    EXPECT_EQ (*o.sampleRate, 96000.0);
    EXPECT_EQ (*o.numChannels, 1);
    // A repeated --block appends: "64,1" and then "8192" give three sizes, and the default 512 is
    // not among them.
    EXPECT_EQ (o.blockSizes, (std::vector<int> { 64, 1, 8192 }));
    EXPECT_DOUBLE_EQ (o.seconds, 2.5);
    EXPECT_EQ (o.bitDepth, 24);
    // Stops here on a wrong count, because the lines below index both entries.
    ASSERT_EQ (o.settings.size(), 2u);
    EXPECT_EQ (o.settings[0].key, "3");
    EXPECT_FALSE (o.settings[0].isText);
    EXPECT_EQ (o.settings[1].key, "Master On/Off");
    EXPECT_EQ (o.settings[1].value, "Off");
    EXPECT_TRUE (o.settings[1].isText);
    EXPECT_TRUE (o.midiText.contains ("0 cc 1 7 1"));
    EXPECT_EQ (o.saveStatePath, "s.bin");
    EXPECT_EQ (o.loadStatePath, "t.bin");
    EXPECT_EQ (o.instances, 32);
}

TEST (RenderOptions, DefaultsAreOneBlockSizeAndTheTestSignal)
{
    const auto o = parse ({ "p.so" });
    EXPECT_EQ (o.blockSizes, std::vector<int> { 512 });
    // An empty optional tells "not asked for" from a chosen rate.
    EXPECT_FALSE (o.sampleRate.has_value());
    EXPECT_TRUE (o.inputPath.isEmpty());
    EXPECT_TRUE (o.outputPath.isEmpty());
    EXPECT_EQ (o.instances, 1);
}

TEST (RenderOptions, RefusesBadArguments)
{
    // Near misses mark the limits: 65 instances are refused while 32 pass above, and "3=1.5" has a
    // value too high where 0.25 is accepted.
    const std::vector<std::vector<const char*>> bad = {
        {},
        { "p", "q" },
        { "p", "--rate" },
        { "p", "--rate", "fast" },
        { "p", "--rate", "0" },
        { "p", "--block", "0" },
        { "p", "--block", "64,,2" },
        { "p", "--channels", "3" },
        { "p", "--bits", "20" },
        { "p", "--instances", "0" },
        { "p", "--instances", "65" },
        { "p", "--set", "3" },
        { "p", "--set", "3=1.5" },
        { "p", "--set", "=0.5" },
        { "p", "--midi-file", "/nonexistent/file" },
        { "p", "--frobnicate" },
    };
    for (const auto& args : bad)
    {
        juce::StringArray a;
        for (auto* s : args)
            a.add (s);
        // Names the failing row, since the loop shares one expectation.
        SCOPED_TRACE (a.joinIntoString (" "));
        EXPECT_THROW (RenderOptions::parse (a), std::invalid_argument);
    }
}
