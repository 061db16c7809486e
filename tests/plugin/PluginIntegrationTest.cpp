/*
 * Loads the built plug-ins through HostedPlugin and checks their parameters, state and sound, then
 * drives the same plug-ins through the render host command. The parameterized tests take a fresh
 * instance, prepare it, send a TestSignal through RenderSession and release it, so that results
 * can be compared between instances, formats and block patterns. The command tests judge a run by
 * its exit code, its printed text and the files it writes. JUCE must be initialised while a
 * plug-in is loaded in this process: the fixture holds that for its suite, and the last test for
 * itself.
 */
#include "product/TKVParameterDescription.h"
#include "product/range/TKVParameterRange.h"
#include "tests/tools/render/RenderHostRun.h"
#include "tools/render/HostedPlugin.h"
#include "tools/render/RenderSession.h"
#include "tools/render/TestSignal.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include "support/PluginFiles.h"
#include "support/TreePaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace qmr::render;

namespace
{
using qmrtest::Deliverable;
using qmrtest::deliverables;

class PluginIntegration : public ::testing::TestWithParam<Deliverable>
{
protected:
    // One initialiser serves the whole suite, so JUCE is not started and shut down around each
    // test. It is released here in the teardown and not at static destruction, when other statics
    // may already be gone.
    static void SetUpTestSuite() { juceInit = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    static void TearDownTestSuite() { juceInit.reset(); }

    // Each call loads the deliverable under test anew, so a test can compare instances that share
    // no settings.
    std::unique_ptr<HostedPlugin> load() { return HostedPlugin::load (juce::File (GetParam().path)); }

    static std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInit;
};

std::unique_ptr<juce::ScopedJuceInitialiser_GUI> PluginIntegration::juceInit;

// True for an empty buffer too, so callers that need sound check the length as well.
bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (c, i)))
                return false;
    return true;
}
} // namespace

TEST_P (PluginIntegration, ExposesTheTwelveProductParameters)
{
    auto plugin = load();
    EXPECT_EQ (plugin->getName(), "Qmr MX-704 3 K7");
    // A format may add parameters of its own after the twelve, so the count is a lower bound.
    ASSERT_GE (plugin->getNumParameters(), 12);

    for (uint32_t i = 0; i < numProductParameters; ++i)
    {
        const auto p = plugin->getParameterInfo ((int) i);
        const auto& row = getParameterDescription (i);
        SCOPED_TRACE (row.name);
        // The id is the index in decimal, so the fourth row has the id 3. Moving a row changes its
        // id.
        EXPECT_EQ (p.id, juce::String (i));
        EXPECT_EQ (p.name, row.name);
        // The table holds plain values and the host sees 0 to 1, so the default is converted
        // before the comparison. A fresh instance must also stand at that default.
        EXPECT_NEAR (p.defaultValue, convertTo0to1 (i, row.defaultValue), 1.0e-6);
        EXPECT_NEAR (p.value, p.defaultValue, 1.0e-6);
    }
}

TEST_P (PluginIntegration, TheOneProgramHasTheProductName)
{
    auto plugin = load();
    EXPECT_EQ (plugin->getProgramName(), "MX-704");
}

TEST_P (PluginIntegration, RendersFiniteAudioOfTheInputLength)
{
    auto plugin = load();
    for (double rate : { 44100.0, 96000.0 })
    {
        const auto input = TestSignal::make (rate, 2, 0.5);
        // The sizes mix single samples, odd lengths and the full 8192 the plug-in is prepared for.
        // No block is larger than that.
        const std::vector<int> blocks { 512, 1, 333, 8192, 64 };
        plugin->prepare (rate, 8192, 2);
        const auto output = RenderSession::run (*plugin, input, blocks, {});
        EXPECT_EQ (output.getNumChannels(), 2);
        EXPECT_EQ (output.getNumSamples(), input.getNumSamples());
        EXPECT_TRUE (allFinite (output));
        // Released inside the loop, so the same instance is prepared again at the second rate.
        plugin->release();
    }
}

TEST_P (PluginIntegration, StateRestoresInTheOtherFormat)
{
    auto plugin = load();
    // Two values away from the rest, while parameter 2 is left alone to show that untouched values
    // come back as their defaults.
    plugin->setParameter (1, 0.25f);
    plugin->setParameter (3, 0.125f);
    const auto state = plugin->getState();
    ASSERT_GT (state.getSize(), 0u);

    // Every format restores the same values from the one chunk.
    std::vector<float> expected;
    // The list includes the format that wrote the chunk, so its own round trip is covered along
    // with the crossing to the other one.
    for (const auto& other : deliverables)
    {
        SCOPED_TRACE (other.label);
        auto restored = HostedPlugin::load (juce::File (other.path));
        restored->setState (state);
        std::vector<float> values;
        for (int i = 0; i < 12; ++i)
            values.push_back (restored->getParameterInfo (i).value);
        // The stored value may be rounded on its way through the state, so 0.01 is allowed here.
        // Between the formats the limit is 1.0e-6, since both read the same chunk.
        EXPECT_NEAR (values[1], 0.25f, 0.01f);
        EXPECT_NEAR (values[3], 0.125f, 0.01f);
        EXPECT_NEAR (values[2], restored->getParameterInfo (2).defaultValue, 1.0e-6);
        // The first format fills the expected values and is then compared with itself. The later
        // ones are compared with it.
        if (expected.empty())
            expected = values;
        for (int i = 0; i < 12; ++i)
            EXPECT_NEAR (values[(size_t) i], expected[(size_t) i], 1.0e-6) << "parameter " << i;
    }
}

TEST_P (PluginIntegration, DeeplyNestedStateIsRefusedAndTheStateStays)
{
    auto plugin = load();
    plugin->setParameter (1, 0.25f);
    // Read back instead of assuming 0.25, so the later comparison can be exact. The chunk gives _1
    // as 0.75, so a chunk taken in part would show as a change.
    const float before = plugin->getParameterInfo (1).value;

    // About 200 KB: enough nesting to overflow the stack of an XML parser.
    juce::String text = R"(<?xml version="1.0" encoding="UTF-8"?><MYPLUGINSETTINGS _1="0.75"><PluginState>)";
    // Built in one piece: appending to a String copies it each time.
    text << juce::String::repeatedString ("<a>", 30000) << juce::String::repeatedString ("</a>", 30000);
    text << "</PluginState></MYPLUGINSETTINGS>";
    juce::MemoryBlock chunk;
    {
        // The inner block ends the stream before the chunk is used, because the stream trims the
        // memory block to the written size when it is destroyed. The false means that it starts
        // from the beginning of the block and does not append.
        juce::MemoryOutputStream out (chunk, false);
        out.writeInt (0x21324356);
        // The length counts the closing zero byte, and the write below copies that byte too. The
        // two must stay in step.
        out.writeInt (text.getNumBytesAsUTF8() + 1);
        out.write (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
    }
    plugin->setState (chunk);
    EXPECT_EQ (plugin->getParameterInfo (1).value, before);

    // The instance goes on as before.
    plugin->prepare (48000.0, 512, 2);
    const auto input = TestSignal::make (48000.0, 2, 0.1);
    EXPECT_TRUE (allFinite (RenderSession::run (*plugin, input, { 512 }, {})));
    plugin->release();
}

TEST_P (PluginIntegration, AFreshInstanceSoundsTheSameInEveryBlockPattern)
{
    const auto input = TestSignal::make (48000.0, 2, 0.4);
    // The first pattern gives the reference. The others go down to single samples and to a mix of
    // odd sizes, none above the 1024 the plug-in is prepared for.
    const std::vector<std::vector<int>> patterns = { { 1024 }, { 64 }, { 1 }, { 1000, 7, 333, 1, 64, 1024, 129 } };
    juce::AudioBuffer<float> reference;
    for (const auto& pattern : patterns)
    {
        // A new instance for each pattern, so nothing carried over from an earlier render can hide
        // or cause a difference.
        auto plugin = load();
        plugin->prepare (48000.0, 1024, 2);
        const auto out = RenderSession::run (*plugin, input, pattern, {});
        plugin->release();
        if (reference.getNumSamples() == 0)
        {
            reference = out;
            continue;
        }
        float d = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < out.getNumSamples(); ++i)
                d = std::max (d, std::abs (out.getSample (c, i) - reference.getSample (c, i)));
        // 5e-7 is about -126 dB of full scale, which leaves room for float rounding but not for an
        // audible dependence on the block size.
        EXPECT_LE (d, 5e-7f) << "blocks of " << pattern[0] << (pattern.size() > 1 ? " and others" : "");
    }
}

TEST_P (PluginIntegration, NonFiniteInputIsSilenceProcessedOffAndBypassed)
{
    auto clean = TestSignal::make (48000.0, 2, 0.5);
    // With blocks of 512 this is sample 324 of the 24th block: 23 x 512 = 11776, and 12100 - 11776
    // = 324. The three bad values stay inside that block.
    const int at = 12000 + 100; // mid-block
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };
    for (int k = 0; k < 3; ++k)
        clean.setSample (0, at + k, 0.0f); // what the burst must be taken as
    // The two inputs differ in those three samples of the first channel alone, so a difference in
    // the output comes from how they are treated.
    auto burst = clean;
    for (int k = 0; k < 3; ++k)
        burst.setSample (0, at + k, bad[k]);

    enum class State
    {
        processing,
        masterOff,
        hostBypass
    };
    for (const auto state : { State::processing, State::masterOff, State::hostBypass })
    {
        SCOPED_TRACE (static_cast<int> (state));
        // Renders the given input on a new instance, then the clean signal on the same instance
        // after a release and a prepare. The second render shows whether the burst left something
        // behind.
        const auto render = [&] (const juce::AudioBuffer<float>& in) {
            auto plugin = load();
            // Parameter 0 is set before the prepare, so the first block already runs with it off.
            // The host's bypass is set after each prepare.
            if (state == State::masterOff)
                plugin->setParameter (0, 0.0f);
            plugin->prepare (48000.0, 512, 2);
            if (state == State::hostBypass)
                plugin->setBypass (true);
            auto out = RenderSession::run (*plugin, in, { 512 }, {});
            // Suspend and resume: the instance goes on sounding.
            plugin->release();
            plugin->prepare (48000.0, 512, 2);
            if (state == State::hostBypass)
                plugin->setBypass (true);
            const auto again = RenderSession::run (*plugin, clean, { 512 }, {});
            plugin->release();
            return std::make_pair (out, again);
        };
        const auto [out, again] = render (burst);
        // This has to come before the comparison: std::max (d, NaN) gives back d, so a NaN in the
        // output would not show in the difference.
        ASSERT_TRUE (allFinite (out));
        const auto [expected, expectedAgain] = render (clean);
        float d = 0.0f, e = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < out.getNumSamples(); ++i)
            {
                d = std::max (d, std::abs (out.getSample (c, i) - expected.getSample (c, i)));
                e = std::max (e, std::abs (again.getSample (c, i) - expectedAgain.getSample (c, i)));
            }
        // Exact equality, since both renders take the same steps and the burst must count as plain
        // zeros in each of the three states.
        EXPECT_EQ (d, 0.0f);
        EXPECT_EQ (e, 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P (Deliverables, PluginIntegration, ::testing::ValuesIn (deliverables),
                          [] (const ::testing::TestParamInfo<Deliverable>& p) { return std::string (p.param.label); });

// Covers the way through the command line: render to a file, set a parameter by name, send MIDI,
// save the state, then load that state in a second run.
TEST (RenderHostCommand, RendersAndDescribesBothFormats)
{
    const auto dir = juce::File::createTempFile ("qmr-render-test");
    ASSERT_TRUE (dir.createDirectory());
    for (const auto& d : deliverables)
    {
        SCOPED_TRACE (d.label);
        const auto wav = dir.getChildFile (juce::String (d.label) + ".wav");
        const auto state = dir.getChildFile (juce::String (d.label) + ".state");
        const auto r = runHost ({ d.path, "--out", wav.getFullPathName(), "--seconds", "0.25", "--rate", "44100",
                                  "--block", "100,7", "--set", "Input=0.75", "--midi", "0 cc 1 7 64; 0.1s on 1 60 90",
                                  "--save-state", state.getFullPathName() });
        EXPECT_EQ (r.exitCode, 0) << r.output;
        EXPECT_TRUE (r.output.contains ("param id=1 name=\"Input\"")) << r.output;
        // 0.25 s at 44100 Hz is 11025 samples. At two channels of 4 bytes that is 88200 bytes of
        // audio, and the file must be larger because of its header.
        EXPECT_TRUE (r.output.contains ("rendered: 11025 samples, 2 channels")) << r.output;
        EXPECT_GT (wav.getSize(), 11025 * 2 * 4);
        EXPECT_GT (state.getSize(), 0);

        const auto again = runHost ({ d.path, "--load-state", state.getFullPathName() });
        EXPECT_EQ (again.exitCode, 0) << again.output;
        // The default stays at 0.5 while the value is 0.75, so the number came from the saved
        // state and not from a fresh instance.
        EXPECT_TRUE (again.output.contains ("name=\"Input\" default=0.500000 value=0.750000")) << again.output;
    }
    dir.deleteRecursively();
}

// Exit code 2 stands for a command line that cannot be used, such as a block size of 0 or no
// plug-in. Code 1 stands for a readable command that then fails on a plug-in, a parameter name or
// a file.
TEST (RenderHostCommand, ReportsBadInputWithANonZeroExit)
{
    EXPECT_EQ (runHost ({ "--block", "0", QMR_VST2_PATH }).exitCode, 2);
    EXPECT_EQ (runHost ({}).exitCode, 2);

    const auto missing = runHost ({ "/nonexistent/plug.vst3" });
    EXPECT_EQ (missing.exitCode, 1);
    EXPECT_TRUE (missing.output.contains ("plug-in not found")) << missing.output;

    // The file exists but is no library, so this reaches the loading step, which the missing path
    // above does not.
    const auto notAPlugin = juce::File::createTempFile (".so");
    notAPlugin.replaceWithText ("not a library");
    const auto bad = runHost ({ notAPlugin.getFullPathName() });
    EXPECT_EQ (bad.exitCode, 1);
    EXPECT_TRUE (bad.output.contains ("cannot open the VST 2.4 library")) << bad.output;
    notAPlugin.deleteFile();

    // An unknown parameter name must fail the run and not be skipped, and the same goes for an
    // input or a state file that is not there.
    EXPECT_EQ (runHost ({ QMR_VST2_PATH, "--set", "Nope=0.5" }).exitCode, 1);
    EXPECT_EQ (runHost ({ QMR_VST2_PATH, "--in", "/nonexistent.wav", "--out", "/tmp/x.wav" }).exitCode, 1);
    EXPECT_EQ (runHost ({ QMR_VST2_PATH, "--load-state", "/nonexistent.state" }).exitCode, 1);
}

// The render host runs many instances at once and finds them all equal.
TEST (RenderHostCommand, ManyInstancesAtOnceRenderAsTheFirst)
{
    for (const auto& d : deliverables)
    {
        SCOPED_TRACE (d.label);
        const auto wav = juce::File::createTempFile (".wav");
        const auto r = runHost ({ d.path, "--out", wav.getFullPathName(), "--seconds", "0.1", "--rate", "96000",
                                  "--block", "256,17", "--set", "Ordering=0.6", "--instances", "16" });
        EXPECT_EQ (r.exitCode, 0) << r.output;
        // The count includes the first instance, so 16 of 16 means that none differed.
        EXPECT_TRUE (r.output.contains ("instances: 16 of 16 rendered the first one's output")) << r.output;
        wav.deleteFile();
    }
}

// Separate runs of the render host give one render, to the bit from the first
// sample, and it is the render of an instance in this process.
TEST (RenderHostCommand, EveryRunRendersTheSameFromTheFirstSample)
{
    // This test is outside the fixture and also loads plug-ins here, so it needs an initialiser of
    // its own, declared first so that it outlives them.
    juce::ScopedJuceInitialiser_GUI juceInit;
    const auto dir = juce::File::createTempFile ("qmr-render-runs");
    ASSERT_TRUE (dir.createDirectory());
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    for (const auto& d : deliverables)
    {
        SCOPED_TRACE (d.label);
        auto plugin = HostedPlugin::load (juce::File (d.path));
        plugin->prepare (48000.0, 512, 2);
        // The runs below give only the length, so this rate, channel count and signal have to
        // match the command's defaults.
        const auto expected = RenderSession::run (*plugin, TestSignal::make (48000.0, 2, 0.1), { 512 }, {});

        for (int run = 0; run < 4; ++run)
        {
            SCOPED_TRACE (run);
            const auto wav = dir.getChildFile (juce::String (d.label) + juce::String (run) + ".wav");
            const auto r = runHost ({ d.path, "--out", wav.getFullPathName(), "--seconds", "0.1" });
            ASSERT_EQ (r.exitCode, 0) << r.output;
            std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (wav));
            ASSERT_NE (reader, nullptr);
            juce::AudioBuffer<float> rendered (2, (int) reader->lengthInSamples);
            reader->read (&rendered, 0, rendered.getNumSamples(), 0, true, true);
            // The lengths must agree before the loop, which reads both buffers by the expected
            // length.
            ASSERT_EQ (rendered.getNumSamples(), expected.getNumSamples());
            // Stays -1 while the samples are equal. The loop ends after the first sample that
            // differs, so a failure prints where the renders part.
            int first = -1;
            for (int i = 0; i < expected.getNumSamples() && first < 0; ++i)
                for (int c = 0; c < 2; ++c)
                    if (rendered.getSample (c, i) != expected.getSample (c, i))
                        first = i;
            EXPECT_EQ (first, -1);
        }
    }
    dir.deleteRecursively();
}
