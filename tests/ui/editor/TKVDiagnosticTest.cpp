// The diagnostics report's text: both forms from a fact table and fake meters, the rows' styles,
// the load, frame-rate and latency texts at their edges, and missing facts.
#include "ui/editor/TKVDiagnostic.h"
#include "ui/sketch/gpu/GPUInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using juce::CPUUsage;
using juce::String;
using juce::TKVDiagnostic;

namespace
{
// Puts a reading straight into mUsage, so no measuring takes place and each test picks the exact
// value that the formatters load. The function passed to the constructor just returns 0.
std::shared_ptr<CPUUsage> meterAt (float usage)
{
    auto m = std::make_shared<CPUUsage> ([] { return std::int64_t (0); });
    m->mUsage.store (usage);
    return m;
}

// A table as the editor gives it after an audio set-up, in the full form.
TKVDiagnostic::Facts fullFacts()
{
    // All facts are texts, numbers included: the latency in milliseconds is worked out from "64"
    // and "44.1". The single space under "model" is what the full form gives for an unknown
    // device, and it shows up as two spaces after "Model:" in the report.
    return {
        { "architecture", "x86_64" },
        { "version", "3.14.0" },
        { "format", "VST3" },
        { "sampleRate", "44.1" },
        { "bufferSize", "512" },
        { "channels", "Stereo -> Stereo" },
        { "latency", "64" },
        { "scale", "2.00" },
        { "numFactoryPresets", "40" },
        { "numUserPresets", "3" },
        { "prefsTest", "Passed" },
        { "daw", "REAPER" },
        { "setting", "https://example/mx-704/3.14.0" },
        { "model", " " },
        { "os", "Linux" },
        { "processor", "Some CPU" },
        { "cores", "8" },
        { "preferences", "Always Open Advanced Pane: Disabled\nWindow Size: Standard (1.0x)\n" },
    };
}

// Serves the tests that compare whole reports, where the build identifier and the GPU name appear.
// The formatter tests use plain TEST, as their results depend on neither.
class DiagnosticText : public testing::Test
{
protected:
    void SetUp() override
    {
        // buildIdentifier() hands out a reference to a shared string, so the old text is saved
        // before the assignment overwrites it for the whole process, and TearDown writes it back.
        saved = TKVDiagnostic::buildIdentifier();
        TKVDiagnostic::buildIdentifier() = "0123abc";
        // The GPU name differs between machines, so the expected texts are built from the same
        // source as the report.
        gpu = String::fromUTF8 (juce::getGPUInfo().adapterName.c_str());
    }
    void TearDown() override { TKVDiagnostic::buildIdentifier() = saved; }
    String saved, gpu;
};
} // namespace

TEST (DiagnosticFormats, MaxFrameRate)
{
    // The rate is 6000 / usage, usage being a percentage of one frame at 60 per second: 100 gives
    // 60, 12 gives 500, and 7 gives 857.14, shown as 857. Exactly 1000 (usage 6) is still printed
    // as a number; above it, as with 5 (1200), and for 0, where the division has no result, the
    // text is "1000+".
    const std::pair<float, const char*> cases[] = {
        { 5.0f, "1000+" }, { 12.0f, "500" },      { 7.0f, "857" },
        { 0.0f, "1000+" }, { 6.0f, "1000" },      { 100.0f, "60" },
        { 250.0f, "24" },  { 1.0e-30f, "1000+" }, { std::numeric_limits<float>::infinity(), "0" },
    };
    for (const auto& [usage, text] : cases)
        EXPECT_EQ (TKVDiagnostic::formatMaxFrameRate (meterAt (usage)), text) << usage;
    EXPECT_EQ (TKVDiagnostic::formatMaxFrameRate (meterAt (-1.0f)), "Loading...") << "nothing published";
    EXPECT_EQ (TKVDiagnostic::formatMaxFrameRate (nullptr), "Loading...");
    // NaN compares false with everything, so a check for a negative usage alone would let it
    // through to the division.
    EXPECT_EQ (TKVDiagnostic::formatMaxFrameRate (meterAt (std::nanf (""))), "Loading...");
}

TEST (DiagnosticFormats, AudioLoad)
{
    // One decimal, and no upper limit: 99.96 rounds up to "100.0%", and a load of 250 is shown as
    // it is.
    const std::pair<float, const char*> cases[] = {
        { 12.345f, "12.3%" },
        { 0.0f, "0.0%" },
        { 99.96f, "100.0%" },
        { 250.0f, "250.0%" },
    };
    for (const auto& [usage, text] : cases)
        EXPECT_EQ (TKVDiagnostic::formatAudioLoad (meterAt (usage)), text) << usage;
    EXPECT_EQ (TKVDiagnostic::formatAudioLoad (meterAt (-1.0f)), "Loading...");
    EXPECT_EQ (TKVDiagnostic::formatAudioLoad (nullptr), "Loading...");
}

TEST (DiagnosticFormats, LatencyMilliseconds)
{
    struct Case
    {
        const char* samples;
        const char* kHz;
        const char* ms;
    };
    // Samples divided by kHz gives milliseconds, cut to one leading digit: 64 / 44.1 = 1.45
    // becomes "1", 32 / 96 = 0.333 becomes "0.3" and 1 / 96 = 0.0104 becomes "0.01". A rate of 0
    // gives "?" even for 0 samples, while 0 samples at a real rate is a true "0".
    for (const Case& c :
         { Case { "64", "44.1", "1" }, Case { "32", "96", "0.3" }, Case { "0", "48", "0" }, Case { "1", "96", "0.01" },
           Case { "4800", "48", "100" }, Case { "96", "192", "0.5" }, Case { "64", "0", "?" }, Case { "0", "0", "?" } })
        EXPECT_EQ (TKVDiagnostic::formatLatencyMilliseconds (c.samples, c.kHz), c.ms) << c.samples << " @ " << c.kHz;
}

TEST_F (DiagnosticText, PanelFormWithoutAnAudioSetUp)
{
    const TKVDiagnostic::Facts facts = {
        { "architecture", "x86_64" },  { "version", "3.14.0" },   { "format", "VST3" },      { "scale", "1.00" },
        { "numFactoryPresets", "40" }, { "numUserPresets", "0" }, { "prefsTest", "Passed" },
    };
    // Missing facts are treated in two ways: channels and buffer size keep their row with "?", but
    // the latency row is dropped. The preset counts are in the table and still do not appear, as
    // the panel form has no row for them.
    const auto runs = TKVDiagnostic::makeTextRuns (facts, nullptr, nullptr, true);
    EXPECT_EQ (TKVDiagnostic::toPlainText (runs),
               "MX-704 Info\n"
               "Architecture: x86_64\n"
               "Build: 0123abc\n"
               "Channels: ?\n"
               "DSP Usage: Loading...\n"
               "GPU: "
                   + gpu
                   + "\n"
                     "Max FPS: Loading...\n"
                     "Format: VST3\n"
                     "HiDPI: 1.00x\n"
                     "Max Buffer Size: ?\n"
                     "Version: 3.14.0\n"
                     "Click to Copy to Clipboard");
    // The same facts in the other form: the sample rate row exists only here, and it keeps its
    // unit after the "?".
    const auto clipboard = TKVDiagnostic::toPlainText (TKVDiagnostic::makeTextRuns (facts, nullptr, nullptr, false));
    EXPECT_TRUE (clipboard.contains ("\nSample Rate: ? kHz\n"));
    EXPECT_FALSE (clipboard.contains ("Latency"));
}

TEST_F (DiagnosticText, ClipboardFormIsThePlainReport)
{
    // The audio meter comes before the frame meter; swapped, both rows would still look plausible.
    // 3.25 is exact in binary and so a true tie at one decimal, which is expected to come out as
    // 3.2. The frame value 12 gives 6000 / 12 = 500.
    const auto runs = TKVDiagnostic::makeTextRuns (fullFacts(), meterAt (3.25f), meterAt (12.0f), false);
    EXPECT_EQ (TKVDiagnostic::toPlainText (runs),
               "# MX-704 Info\n"
               "Architecture: x86_64\n"
               "Build: 0123abc\n"
               "Channels: Stereo -> Stereo\n"
               "DSP Usage: 3.2%\n"
               "GPU: "
                   + gpu
                   + "\n"
                     "Max FPS: 500\n"
                     "DAW: REAPER\n"
                     "Format: VST3\n"
                     "HiDPI: 2.00x\n"
                     "Latency: 64 (1 ms)\n"
                     "Max Buffer Size: 512\n"
                     "Presets: 40 (Factory), 3 (User)\n"
                     "Version: 3.14.0\n"
                     "Sample Rate: 44.1 kHz\n"
                     "Settings: https://example/mx-704/3.14.0\n"
                     "\n"
                     "### System Info\n"
                     "Model:  \n"
                     "OS: Linux\n"
                     "Processor: Some CPU\n"
                     "Processor Cores: 8\n"
                     "\n"
                     "### Preferences\n"
                     "Always Open Advanced Pane: Disabled\n"
                     "Window Size: Standard (1.0x)\n"
                     "\n"
                     "### Tests\n"
                     "Prefs Test: Passed\n");
}

TEST_F (DiagnosticText, RunStyles)
{
    // Null meters are enough: they change the text of two rows to "Loading...", and no style
    // checked here depends on that.
    const auto runs = TKVDiagnostic::makeTextRuns (fullFacts(), nullptr, nullptr, true);
    struct Want
    {
        const char* text;
        int fontId, justification;
    };
    // Heading, one row, the latency row with its aside, the closing line.
    const Want head[] = { { "MX-704 Info\n", 1, 1 }, { "Architecture: ", 0, 0 }, { "x86_64", 2, 0 }, { "\n", 0, 0 } };
    for (size_t i = 0; i < std::size (head); ++i)
    {
        EXPECT_EQ (runs[i].text, head[i].text);
        EXPECT_EQ (runs[i].spec.fontId, head[i].fontId) << i;
        EXPECT_EQ (runs[i].spec.justification, head[i].justification) << i;
    }
    // The row is searched for by its label, so rows added before it do not break the test. If the
    // label is missing, latency ends at runs.size() and the ASSERT stops the test before the
    // indexing below.
    size_t latency = 0;
    while (latency < runs.size() && runs[latency].text != "Latency: ")
        ++latency;
    ASSERT_LT (latency + 3, runs.size());
    EXPECT_EQ (runs[latency + 1].spec.fontId, 2);
    EXPECT_EQ (runs[latency + 2].text, " (1 ms)");
    // The aside shares font 1 with the heading but not its justification: it stays 0, as in the
    // rest of the row.
    EXPECT_EQ (runs[latency + 2].spec.fontId, 1);
    EXPECT_EQ (runs[latency + 2].spec.justification, 0);
    EXPECT_EQ (runs.back().text, "Click to Copy to Clipboard");
    EXPECT_EQ (runs.back().spec.justification, 1);
    // Size, colour and outline are the same for each run, so the rows differ only in font and
    // justification. The colour is opaque black, with alpha in the top byte.
    for (const auto& run : runs)
    {
        EXPECT_EQ (run.spec.size, 14.0f);
        EXPECT_EQ (run.spec.textColour, 0xff000000u);
        EXPECT_EQ (run.spec.outlineWidth, 0.0f);
    }
}
