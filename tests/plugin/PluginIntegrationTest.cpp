#include "product/TKVParameterDescription.h"
#include "product/range/TKVParameterRange.h"
#include "tests/tools/render/RenderHostRun.h"
#include "tools/render/HostedPlugin.h"
#include "tools/render/RenderSession.h"
#include "tools/render/TestSignal.h"

#include <juce_events/juce_events.h>

#include "support/PluginFiles.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace qmr::render;

namespace
{
using qmrtest::Deliverable;
using qmrtest::deliverables;

class PluginIntegration : public ::testing::TestWithParam<Deliverable>
{
protected:
    static void SetUpTestSuite() { juceInit = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    static void TearDownTestSuite() { juceInit.reset(); }

    std::unique_ptr<HostedPlugin> load() { return HostedPlugin::load (juce::File (GetParam().path)); }

    static std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInit;
};

std::unique_ptr<juce::ScopedJuceInitialiser_GUI> PluginIntegration::juceInit;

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
    ASSERT_GE (plugin->getNumParameters(), 12);

    for (uint32_t i = 0; i < numProductParameters; ++i)
    {
        const auto p = plugin->getParameterInfo ((int) i);
        const auto& row = getParameterDescription (i);
        SCOPED_TRACE (row.name);
        EXPECT_EQ (p.id, juce::String (i));
        EXPECT_EQ (p.name, row.name);
        EXPECT_NEAR (p.defaultValue, convertTo0to1 (i, row.defaultValue), 1.0e-6);
        EXPECT_NEAR (p.value, p.defaultValue, 1.0e-6);
    }
}

TEST_P (PluginIntegration, RendersFiniteAudioOfTheInputLength)
{
    auto plugin = load();
    for (double rate : { 44100.0, 96000.0 })
    {
        const auto input = TestSignal::make (rate, 2, 0.5);
        const std::vector<int> blocks { 512, 1, 333, 8192, 64 };
        plugin->prepare (rate, 8192, 2);
        const auto output = RenderSession::run (*plugin, input, blocks, {});
        EXPECT_EQ (output.getNumChannels(), 2);
        EXPECT_EQ (output.getNumSamples(), input.getNumSamples());
        EXPECT_TRUE (allFinite (output));
        plugin->release();
    }
}

TEST_P (PluginIntegration, StateRestoresInTheOtherFormat)
{
    auto plugin = load();
    plugin->setParameter (1, 0.25f);
    plugin->setParameter (3, 0.125f);
    const auto state = plugin->getState();
    ASSERT_GT (state.getSize(), 0u);

    // Every format restores the same values from the one chunk.
    std::vector<float> expected;
    for (const auto& other : deliverables)
    {
        SCOPED_TRACE (other.label);
        auto restored = HostedPlugin::load (juce::File (other.path));
        restored->setState (state);
        std::vector<float> values;
        for (int i = 0; i < 12; ++i)
            values.push_back (restored->getParameterInfo (i).value);
        EXPECT_NEAR (values[1], 0.25f, 0.01f);
        EXPECT_NEAR (values[3], 0.125f, 0.01f);
        EXPECT_NEAR (values[2], restored->getParameterInfo (2).defaultValue, 1.0e-6);
        if (expected.empty())
            expected = values;
        for (int i = 0; i < 12; ++i)
            EXPECT_NEAR (values[(size_t) i], expected[(size_t) i], 1.0e-6) << "parameter " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (Deliverables, PluginIntegration, ::testing::ValuesIn (deliverables),
                          [] (const ::testing::TestParamInfo<Deliverable>& p) { return std::string (p.param.label); });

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
        EXPECT_TRUE (r.output.contains ("rendered: 11025 samples, 2 channels")) << r.output;
        EXPECT_GT (wav.getSize(), 11025 * 2 * 4);
        EXPECT_GT (state.getSize(), 0);

        const auto again = runHost ({ d.path, "--load-state", state.getFullPathName() });
        EXPECT_EQ (again.exitCode, 0) << again.output;
        EXPECT_TRUE (again.output.contains ("name=\"Input\" default=0.500000 value=0.750000")) << again.output;
    }
    dir.deleteRecursively();
}

TEST (RenderHostCommand, ReportsBadInputWithANonZeroExit)
{
    EXPECT_EQ (runHost ({ "--block", "0", QMR_VST2_PATH }).exitCode, 2);
    EXPECT_EQ (runHost ({}).exitCode, 2);

    const auto missing = runHost ({ "/nonexistent/plug.vst3" });
    EXPECT_EQ (missing.exitCode, 1);
    EXPECT_TRUE (missing.output.contains ("plug-in not found")) << missing.output;

    const auto notAPlugin = juce::File::createTempFile (".so");
    notAPlugin.replaceWithText ("not a library");
    const auto bad = runHost ({ notAPlugin.getFullPathName() });
    EXPECT_EQ (bad.exitCode, 1);
    EXPECT_TRUE (bad.output.contains ("cannot open the VST 2.4 library")) << bad.output;
    notAPlugin.deleteFile();

    EXPECT_EQ (runHost ({ QMR_VST2_PATH, "--set", "Nope=0.5" }).exitCode, 1);
    EXPECT_EQ (runHost ({ QMR_VST2_PATH, "--in", "/nonexistent.wav", "--out", "/tmp/x.wav" }).exitCode, 1);
    EXPECT_EQ (runHost ({ QMR_VST2_PATH, "--load-state", "/nonexistent.state" }).exitCode, 1);
}
