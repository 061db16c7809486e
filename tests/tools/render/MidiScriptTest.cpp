#include "tools/render/MidiScript.h"

#include <gtest/gtest.h>

#include <stdexcept>

using qmr::render::MidiScript;

namespace
{
std::vector<std::pair<int, juce::MidiMessage>> events (const juce::MidiBuffer& midi)
{
    std::vector<std::pair<int, juce::MidiMessage>> out;
    for (const auto m : midi)
        out.emplace_back (m.samplePosition, m.getMessage());
    return out;
}
} // namespace

TEST (MidiScript, ParsesEveryKindWithTimesInSamplesAndSeconds)
{
    const auto midi = MidiScript::parse ("0 cc 1 7 100; 24000 on 2 60 99\n0.5s off 2 60 # done\n"
                                         "1s bend 16 16383; 2s polyat 3 64 5",
                                         48000.0);
    const auto e = events (midi);
    ASSERT_EQ (e.size(), 5u);

    EXPECT_EQ (e[0].first, 0);
    EXPECT_TRUE (e[0].second.isController());
    EXPECT_EQ (e[0].second.getControllerNumber(), 7);
    EXPECT_EQ (e[0].second.getControllerValue(), 100);
    EXPECT_EQ (e[0].second.getChannel(), 1);

    EXPECT_EQ (e[1].first, 24000);
    EXPECT_TRUE (e[1].second.isNoteOn());
    EXPECT_EQ (e[1].second.getChannel(), 2);
    EXPECT_EQ (e[1].second.getVelocity(), 99);

    EXPECT_EQ (e[2].first, 24000);
    EXPECT_TRUE (e[2].second.isNoteOff());

    EXPECT_EQ (e[3].first, 48000);
    EXPECT_TRUE (e[3].second.isPitchWheel());
    EXPECT_EQ (e[3].second.getPitchWheelValue(), 16383);
    EXPECT_EQ (e[3].second.getChannel(), 16);

    EXPECT_EQ (e[4].first, 96000);
    EXPECT_TRUE (e[4].second.isAftertouch());
    EXPECT_EQ (e[4].second.getAfterTouchValue(), 5);
}

TEST (MidiScript, EmptyAndCommentOnlyTextGivesNoEvents)
{
    EXPECT_TRUE (MidiScript::parse ("", 44100.0).isEmpty());
    EXPECT_TRUE (MidiScript::parse ("  # nothing\n;;\n", 44100.0).isEmpty());
}

TEST (MidiScript, RefusesBadEventsWithTheirNumber)
{
    const char* bad[] = {
        "0 cc 0 7 1", // channel below 1
        "0 cc 17 7 1", // channel above 16
        "0 cc 1 128 1", // controller out of range
        "0 cc 1 7", // missing value
        "0 cc 1 7 1 2", // extra value
        "0 on 1 60 0", // note-on with velocity 0
        "0 bend 1 16384", // bend out of range
        "-5 cc 1 7 1", // negative time
        "1.5.2s cc 1 7 1", // bad seconds
        "0 sysex 1 2 3", // unknown kind
        "x cc 1 7 1", // not a time
        "0 cc", // too short
    };
    for (auto* text : bad)
    {
        SCOPED_TRACE (text);
        try
        {
            MidiScript::parse (juce::String ("0 cc 1 1 1; ") + text, 48000.0);
            ADD_FAILURE() << "accepted";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_NE (std::string (e.what()).find ("MIDI event 2"), std::string::npos) << e.what();
        }
    }
}
