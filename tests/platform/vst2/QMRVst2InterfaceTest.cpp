// The VST 2.4 interface the wrapper and the render host compile against: the numbers and
// layouts hosts use, none of the fst header's placeholders.
#include <pluginterfaces/vst2.x/aeffectx.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <string>

namespace
{
// One row of the table: a printable name, the number the header compiles to and the number it must
// be. Both numbers are long, so enum constants and field offsets fit one table and compare without
// a sign mismatch.
struct Number
{
    const char* name;
    long value;
    long expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Number's namespace.
// Without it a failing row would print as raw bytes.
void PrintTo (const Number& n, std::ostream* os)
{
    *os << n.name;
}

class QMRVst2Interface : public ::testing::TestWithParam<Number>
{
};

// The # operator takes the argument before macro expansion, so the row keeps the identifier even
// where the header defines it as a macro. QMR_NUMBER (effIdle, 53) becomes Number { "effIdle",
// (long) effIdle, 53 }.
#define QMR_NUMBER(name, expected)   \
    Number                           \
    {                                \
#name, (long) name, expected \
    }

// Host callback and dispatcher opcodes are separate number spaces, so audioMasterEndEdit and
// effSetBypass can both be 44. The AEffect offsets count 8-byte pointers and hold for a 64-bit
// build.
const Number numbers[] = {
    // Host callback opcodes the JUCE wrapper sends.
    QMR_NUMBER (audioMasterAutomate, 0),
    QMR_NUMBER (audioMasterVersion, 1),
    QMR_NUMBER (audioMasterWantMidi, 6),
    QMR_NUMBER (audioMasterGetTime, 7),
    QMR_NUMBER (audioMasterProcessEvents, 8),
    QMR_NUMBER (audioMasterIOChanged, 13),
    QMR_NUMBER (audioMasterSizeWindow, 15),
    QMR_NUMBER (audioMasterGetCurrentProcessLevel, 23),
    QMR_NUMBER (audioMasterVendorSpecific, 35),
    QMR_NUMBER (audioMasterCanDo, 37),
    QMR_NUMBER (audioMasterUpdateDisplay, 42),
    QMR_NUMBER (audioMasterBeginEdit, 43),
    QMR_NUMBER (audioMasterEndEdit, 44),
    // Dispatcher opcodes the fst header had not identified.
    QMR_NUMBER (effConnectInput, 31),
    QMR_NUMBER (effConnectOutput, 32),
    QMR_NUMBER (effSetBypass, 44),
    QMR_NUMBER (effGetTailSize, 52),
    QMR_NUMBER (effIdle, 53),
    QMR_NUMBER (effKeysRequired, 57),
    QMR_NUMBER (effBeginSetProgram, 67),
    QMR_NUMBER (effEndSetProgram, 68),
    QMR_NUMBER (effGetNumMidiInputChannels, 78),
    QMR_NUMBER (effGetNumMidiOutputChannels, 79),
    // Constants the wrapper reads or writes.
    QMR_NUMBER (kSpeakerArrStereoSurround, 2),
    QMR_NUMBER (kSpeakerArr51, 15),
    QMR_NUMBER (kSpeakerArr81Music, 27),
    QMR_NUMBER (kSpeakerC, 3),
    QMR_NUMBER (kSpeakerLfe2, 19),
    QMR_NUMBER (kVstPinIsActive, 1),
    QMR_NUMBER (kVstPinIsStereo, 2),
    QMR_NUMBER (kVstPinUseSpeaker, 4),
    QMR_NUMBER (kVstSmpte24fps, 0),
    QMR_NUMBER (kVstSmpte60fps, 13),
    QMR_NUMBER (kVstAutomationReading, 128),
    // Field offsets hosts fill in.
    Number { "VstTimeInfo::smpteOffset", (long) offsetof (VstTimeInfo, smpteOffset), 72 },
    Number { "VstTimeInfo::smpteFrameRate", (long) offsetof (VstTimeInfo, smpteFrameRate), 76 },
    Number { "VstTimeInfo::flags", (long) offsetof (VstTimeInfo, flags), 84 },
    Number { "VstMidiEvent::midiData", (long) offsetof (VstMidiEvent, midiData), 24 },
    Number { "VstMidiEvent::noteOffVelocity", (long) offsetof (VstMidiEvent, noteOffVelocity), 29 },
    Number { "VstMidiSysexEvent::sysexDump", (long) offsetof (VstMidiSysexEvent, sysexDump), 32 },
    Number { "AEffect::initialDelay", (long) offsetof (AEffect, initialDelay), 80 },
    Number { "AEffect::uniqueID", (long) offsetof (AEffect, uniqueID), 112 },
};
#undef QMR_NUMBER
} // namespace

// Runs once per row, so a wrong number fails under its own name and the other rows still report.
TEST_P (QMRVst2Interface, HasTheValueHostsUse)
{
    EXPECT_EQ (GetParam().value, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P (Names, QMRVst2Interface, ::testing::ValuesIn (numbers),
                          [] (const ::testing::TestParamInfo<Number>& p) {
                              // Test names may hold only letters, digits and underscores, and must
                              // be unique. VstTimeInfo::flags becomes VstTimeInfo__flags, so two
                              // rows must not differ in punctuation alone.
                              std::string name (p.param.name);
                              for (auto& c : name)
                                  if (! std::isalnum ((unsigned char) c))
                                      c = '_';
                              return name;
                          });
