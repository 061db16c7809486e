#include "tools/render/Lv2HostedPlugin.h"
#include "tools/render/RenderSession.h"
#include "tools/render/TestSignal.h"

#ifdef QMR_RENDER_PATH
#include "tests/tools/render/RenderHostRun.h"
#include "support/TreePaths.h"
#endif

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using namespace qmr::render;

namespace
{
constexpr const char* calfCompressor = "http://calf.sourceforge.net/plugins/Compressor";

// The Calf compressor, or nullptr when it is not installed (the peers are not on CI machines).
std::unique_ptr<HostedPlugin> openCalfCompressor()
{
    try
    {
        return HostedPlugin::open (juce::String (HostedPlugin::lv2Prefix) + calfCompressor);
    }
    catch (const std::runtime_error& e)
    {
        if (juce::String (e.what()).contains ("is installed"))
            return nullptr;
        throw;
    }
}

class Lv2HostedPluginTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI mJuce;
};

// Each test gets a fresh Calf compressor and is skipped when it is not installed.
class Lv2CalfCompressorTest : public Lv2HostedPluginTest
{
protected:
    void SetUp() override
    {
        mPlugin = openCalfCompressor();
        if (mPlugin == nullptr)
            GTEST_SKIP() << "Calf Compressor (calf-plugins) not installed";
    }

    std::unique_ptr<HostedPlugin> mPlugin;
};
} // namespace

TEST (Lv2HostedPlugin, AcceptsOnlyWellFormedUris)
{
    const struct
    {
        const char* uri;
        bool ok;
    } cases[] = {
        { "http://calf.sourceforge.net/plugins/Compressor", true },
        { "urn:example:plug-1", true },
        { "x-y.z+w:a", true },
        { "", false },
        { "nonsense", false },
        { "http:", false },
        { ":path", false },
        { "1http://a", false },
        { "ht tp://a", false },
        { "http://a b", false },
        { "http://a\tb", false },
        { "http://a<b>", false },
        { "http://a\"b", false },
        { "http://a\nb", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Lv2HostedPlugin::isWellFormedUri (c.uri), c.ok) << "'" << c.uri << "'";
}

TEST_F (Lv2HostedPluginTest, RejectsBadAndUnknownUrisWithAMessage)
{
    const struct
    {
        const char* argument;
        const char* message;
    } cases[] = {
        { "lv2:", "no LV2 plug-in URI given" },
        { "lv2:nonsense", "not an LV2 plug-in URI: 'nonsense'" },
        { "lv2:http://a b", "not an LV2 plug-in URI" },
        { "lv2:http://example.invalid/no-such-plugin",
          "no LV2 plug-in with the URI http://example.invalid/no-such-plugin is installed" },
    };
    for (const auto& c : cases)
    {
        try
        {
            HostedPlugin::open (c.argument);
            ADD_FAILURE() << c.argument << " was opened";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_TRUE (juce::String (e.what()).contains (c.message)) << e.what();
        }
    }
}

TEST_F (Lv2CalfCompressorTest, RendersTheCalfCompressorToAFiniteSignalOfTheInputsLength)
{
    EXPECT_EQ (mPlugin->getFormatName(), "LV2");
    EXPECT_EQ (mPlugin->getName(), "Calf Compressor");

    const double rate = 48000.0;
    const auto input = TestSignal::make (rate, 2, 1.5);
    mPlugin->prepare (rate, 512, 2);
    const auto output = RenderSession::run (*mPlugin, input, { 512, 100, 7 }, {});

    ASSERT_EQ (output.getNumChannels(), 2);
    ASSERT_EQ (output.getNumSamples(), input.getNumSamples());
    double difference = 0.0;
    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < output.getNumSamples(); ++i)
        {
            ASSERT_TRUE (std::isfinite (output.getSample (c, i))) << "channel " << c << " sample " << i;
            difference += std::abs (output.getSample (c, i) - input.getSample (c, i));
        }
        EXPECT_GT (output.getRMSLevel (c, 0, output.getNumSamples()), 0.01f) << "channel " << c;
        // The last half second, after the compressor has settled, is not silent either.
        EXPECT_GT (output.getRMSLevel (c, output.getNumSamples() - 24000, 24000), 0.01f) << "channel " << c;
    }
    EXPECT_GT (difference / output.getNumSamples(), 1.0e-4) << "the compressor left the signal untouched";
    EXPECT_EQ (mPlugin->getLatencySamples(), 0);
    mPlugin->release();
}

TEST_F (Lv2CalfCompressorTest, SetsCalfParametersBySymbolNameAndText)
{
    const int threshold = mPlugin->findParameter ("threshold");
    ASSERT_GE (threshold, 0);
    EXPECT_EQ (mPlugin->findParameter ("Threshold"), threshold);
    const int detection = mPlugin->findParameter ("Detection");
    ASSERT_GE (detection, 0);
    const int bypass = mPlugin->findParameter ("bypass");
    ASSERT_GE (bypass, 0);

    const struct
    {
        int index;
        const char* text;
        bool taken;
        const char* shownAfter; // the parameter's text afterwards when taken
    } cases[] = {
        { threshold, "0.5", true, "0.5" },        { threshold, "abc", false, nullptr },
        { threshold, "", false, nullptr },        { detection, "Peak", true, "Peak" },
        { detection, "Loudest", false, nullptr }, { bypass, "On", true, "On" },
        { bypass, "off", true, "Off" },           { bypass, "maybe", false, nullptr },
    };
    for (const auto& c : cases)
    {
        const auto before = mPlugin->getParameterInfo (c.index).value;
        EXPECT_EQ (mPlugin->setParameterFromText (c.index, c.text), c.taken) << "'" << c.text << "'";
        const auto after = mPlugin->getParameterInfo (c.index);
        if (c.taken)
            EXPECT_EQ (after.text, c.shownAfter) << "'" << c.text << "'";
        else
            EXPECT_EQ (after.value, before) << "'" << c.text << "' changed the parameter";
    }
}

TEST_F (Lv2CalfCompressorTest, KeepsParametersSetBeforePrepare)
{
    // Mix at 0 passes the dry signal: the setting must reach the instance that prepare makes.
    const int mix = mPlugin->findParameter ("mix");
    ASSERT_GE (mix, 0);
    mPlugin->setParameter (mix, 0.0f);
    const auto input = TestSignal::make (48000.0, 2, 0.5);
    mPlugin->prepare (48000.0, 256, 2);
    EXPECT_EQ (mPlugin->getParameterInfo (mix).value, 0.0f);
    const auto output = RenderSession::run (*mPlugin, input, { 256 }, {});
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_NEAR (output.getSample (c, i), input.getSample (c, i), 1.0e-5f)
                << "channel " << c << " sample " << i;
}

TEST_F (Lv2CalfCompressorTest, ResetStartsTheCalfCompressorAfreshAndUnpreparedProcessingIsRefused)
{
    juce::AudioBuffer<float> block (2, 64);
    EXPECT_THROW (mPlugin->process (block, {}), std::runtime_error);

    const auto input = TestSignal::make (48000.0, 2, 0.5);
    mPlugin->prepare (48000.0, 512, 2);
    const auto first = RenderSession::run (*mPlugin, input, { 512 }, {});
    const auto carriedOn = RenderSession::run (*mPlugin, input, { 512 }, {});
    mPlugin->reset();
    const auto afterReset = RenderSession::run (*mPlugin, input, { 512 }, {});
    bool carriedOnDiffers = false;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            ASSERT_EQ (afterReset.getSample (c, i), first.getSample (c, i)) << "channel " << c << " sample " << i;
            carriedOnDiffers = carriedOnDiffers || carriedOn.getSample (c, i) != first.getSample (c, i);
        }
    // Without the reset the compressor's envelope carries over from the first pass.
    EXPECT_TRUE (carriedOnDiffers);
}

TEST_F (Lv2CalfCompressorTest, RestoresTheCalfStateIntoANewInstance)
{
    const int ratio = mPlugin->findParameter ("ratio");
    ASSERT_GE (ratio, 0);
    mPlugin->setParameter (ratio, 0.75f);
    const auto state = mPlugin->getState();
    ASSERT_GT (state.getSize(), 0u);

    auto restored = openCalfCompressor();
    ASSERT_NE (restored, nullptr);
    ASSERT_NE (restored->getParameterInfo (ratio).value, mPlugin->getParameterInfo (ratio).value);
    restored->setState (state);
    EXPECT_NEAR (restored->getParameterInfo (ratio).value, 0.75f, 1.0e-4f);
}

#ifdef QMR_RENDER_PATH
TEST (RenderHostLv2Command, ExitsWithOneAndAMessageForABadUri)
{
    const struct
    {
        const char* argument;
        const char* message;
    } cases[] = {
        { "lv2:", "qmr-render: error: no LV2 plug-in URI given after 'lv2:'" },
        { "lv2:not a uri", "qmr-render: error: not an LV2 plug-in URI: 'not a uri'" },
        { "lv2:http://example.invalid/no-such-plugin",
          "qmr-render: error: no LV2 plug-in with the URI http://example.invalid/no-such-plugin is installed" },
    };
    for (const auto& c : cases)
    {
        const auto r = runHost ({ c.argument, "--out", "/tmp/qmr-render-lv2-never-written.wav" });
        EXPECT_EQ (r.exitCode, 1) << c.argument << "\n" << r.output;
        EXPECT_TRUE (r.output.contains (c.message)) << r.output;
    }
    EXPECT_FALSE (juce::File ("/tmp/qmr-render-lv2-never-written.wav").exists());
}

TEST (RenderHostLv2Command, RendersThroughTheCalfCompressor)
{
    const auto wav = juce::File::createTempFile (".wav");
    const auto r = runHost ({ juce::String ("lv2:") + calfCompressor, "--out", wav.getFullPathName(), "--seconds",
                              "0.5", "--block", "256,33", "--set", "ratio=0.5", "--set-text", "Detection=Peak" });
    if (r.exitCode == 1 && r.output.contains ("is installed"))
        GTEST_SKIP() << "Calf Compressor (calf-plugins) not installed";
    EXPECT_EQ (r.exitCode, 0) << r.output;
    EXPECT_TRUE (r.output.contains ("format: LV2")) << r.output;
    EXPECT_TRUE (r.output.contains ("latency: 0")) << r.output;
    EXPECT_TRUE (r.output.contains ("param id=ratio name=\"Ratio\"")) << r.output;
    EXPECT_TRUE (r.output.contains ("name=\"Detection\" default=0.000000 value=1.000000 text=\"Peak\"")) << r.output;
    EXPECT_TRUE (r.output.contains ("rendered: 24000 samples, 2 channels, 48000 Hz")) << r.output;
    EXPECT_GT (wav.getSize(), 24000 * 2 * 4);
    wav.deleteFile();
}

TEST (RenderHostLv2Command, UsageNamesTheLv2Form)
{
    const auto r = runHost ({ "--help" });
    EXPECT_EQ (r.exitCode, 0);
    EXPECT_TRUE (r.output.contains ("lv2:URI")) << r.output;
}
#endif
