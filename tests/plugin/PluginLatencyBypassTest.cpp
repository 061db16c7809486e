/*
 * Loads the built plug-in files through HostedPlugin and compares what they report and play with
 * the latency of a product chain built directly in the test. The parameterised fixture gives each
 * test a newly loaded plug-in prepared at 48 kHz, and its render helper feeds one signal to both
 * channels block by block, with a hook that may switch the power between blocks. The plug-in keeps
 * running from one render call to the next, which lets a test play a fade out before it measures.
 * Two plain tests stand outside the fixture: one reads the latency from the render command's text,
 * the other carries a saved state between formats.
 */
#include "dsp/chain/product/QMR0712DSP.h"
#include "tools/render/HostedPlugin.h"

#include <juce_events/juce_events.h>

#include "support/PluginFiles.h"
#include "support/TreePaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace qmr::render;

namespace
{
using qmrtest::Deliverable;
using qmrtest::deliverables;

constexpr double rate = 48000.0;
constexpr int block = 256;
// The product chain's latency for a stereo configuration at fs.
int chainLatency (double fs)
{
    // The chain exists only to be asked for its latency. Its block size and channel count match
    // what the tests pass to prepare, so both sides are configured alike.
    QMRAbstractDSP::HostConfig c;
    c.blockSize = block;
    c.sampleRate = fs;
    c.numInputs = c.numOutputs = 2;
    c.channelTypes = { 1, 2 };
    return QMR0712DSP (c, 0).getLatencySamples();
}

// Computed while the globals initialise, so this chain is constructed before SetUpTestSuite makes
// the JUCE initialiser.
const int expectedLatency = chainLatency (rate);
constexpr int masterOnOff = 0;

class PluginLatencyBypass : public ::testing::TestWithParam<Deliverable>
{
protected:
    // One initialiser serves the whole suite: it exists before the first SetUp loads a plug-in and
    // goes after the last TearDown has destroyed one.
    static void SetUpTestSuite() { juceInit = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    static void TearDownTestSuite() { juceInit.reset(); }

    void SetUp() override
    {
        // A new instance per test keeps a power change in one test from reaching the next.
        plugin = HostedPlugin::load (juce::File (GetParam().path));
        plugin->prepare (rate, block, 2);
    }
    void TearDown() override
    {
        plugin->release();
        plugin.reset();
    }

    // Runs `input` (the same on both channels) through the plug-in in host
    // blocks; before block b, `before (b)` may change parameters. Returns
    // both output channels one after the other.
    template <typename BeforeBlock>
    std::vector<std::vector<float>> render (const std::vector<float>& input, BeforeBlock before)
    {
        std::vector<std::vector<float>> out (2);
        juce::AudioBuffer<float> buffer (2, block);
        const juce::MidiBuffer midi;
        // b counts host blocks while start counts samples, so block b begins at sample b * 256. An
        // input of 600 samples gives blocks of 256, 256 and 88.
        for (size_t start = 0, b = 0; start < input.size(); start += block, ++b)
        {
            before (b);
            const int n = (int) std::min<size_t> (block, input.size() - start);
            // Shrinks for a short last block without reallocating. Old contents need not survive,
            // because the loop below writes each sample of both channels.
            buffer.setSize (2, n, false, false, true);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (c, i, input[start + (size_t) i]);
            // The buffer is processed in place, so the output is read from where the input was.
            plugin->process (buffer, midi);
            for (int c = 0; c < 2; ++c)
                out[(size_t) c].insert (out[(size_t) c].end(), buffer.getReadPointer (c),
                                        buffer.getReadPointer (c) + n);
        }
        return out;
    }

    std::vector<std::vector<float>> render (const std::vector<float>& input)
    {
        return render (input, [] (size_t) {});
    }

    void setPower (bool on) { plugin->setParameter (masterOnOff, on ? 1.0f : 0.0f); }

    std::unique_ptr<HostedPlugin> plugin;
    static std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInit;
};

std::unique_ptr<juce::ScopedJuceInitialiser_GUI> PluginLatencyBypass::juceInit;

std::vector<float> impulseAt (size_t position, size_t length)
{
    // position must be below length, as the write is not checked.
    std::vector<float> x (length, 0.0f);
    x[position] = 1.0f;
    return x;
}

float largestStep (const std::vector<float>& x)
{
    // Stays 0 for fewer than two samples, where there is no neighbour to compare.
    float step = 0.0f;
    for (size_t i = 1; i < x.size(); ++i)
        step = std::max (step, std::abs (x[i] - x[i - 1]));
    return step;
}
} // namespace

TEST_P (PluginLatencyBypass, AnImpulseComesOutDelayedByTheReportedLatencyProcessedAndBypassed)
{
    ASSERT_EQ (plugin->getLatencySamples(), expectedLatency);

    for (const double fs : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (fs);
        // SetUp has already prepared the plug-in at 48 kHz, so it is released before each new
        // rate. The latency in samples is then asked for again, since it may differ between rates.
        plugin->release();
        plugin->prepare (fs, block, 2);
        const int latency = chainLatency (fs);
        ASSERT_EQ (plugin->getLatencySamples(), latency);
        // The tape's wow: up to about 4 samples at 48 kHz on top of the
        // latency, through an interpolator that may start 3 samples early.
        const int wow = (int) std::ceil (fs * 8.4e-5);

        // The impulse sits mid-block, so a wrong delay cannot hide at a block edge.
        const size_t at = 1000;
        for (bool on : { true, false })
        {
            SCOPED_TRACE (on ? "processed" : "bypassed");
            // Set before the quarter second of silence below, so the change of state and its fade
            // are over when the impulse arrives. At 48 kHz the silence is 12000 samples, against
            // 2560 for a fade of ten blocks.
            setPower (on);
            render (std::vector<float> ((size_t) (fs * 0.25), 0.0f)); // past any fade
            // The four extra blocks leave 1024 samples after the expected arrival, room for the
            // wow and for a delay that is too long to still show up as a misplaced peak.
            const auto out = render (impulseAt (at, at + (size_t) latency + 4 * block));
            for (const auto& channel : out)
            {
                // Compared by magnitude, because processing may turn the largest excursion
                // negative.
                const auto peak = std::max_element (channel.begin(), channel.end(),
                                                    [] (float a, float b) { return std::abs (a) < std::abs (b); });
                if (! on)
                {
                    // The dry path is the input delayed, to the bit.
                    EXPECT_EQ ((size_t) (peak - channel.begin()), at + (size_t) latency);
                    EXPECT_EQ (*peak, 1.0f);
                    for (size_t i = 0; i < channel.size(); ++i)
                    {
                        if (i != at + (size_t) latency)
                        {
                            ASSERT_EQ (channel[i], 0.0f) << "sample " << i;
                        }
                    }
                    continue;
                }
                // Processed: the impulse starts at the latency, moved only by
                // the wow; nothing of it comes out earlier.
                ASSERT_GT (std::abs (*peak), 0.01f);
                // The onset is the first sample to reach 1 % of the peak. The search needs no
                // bounds check: it stops at the peak at the latest.
                size_t onset = 0;
                while (std::abs (channel[onset]) < 0.01f * std::abs (*peak))
                    ++onset;
                // Signed arithmetic, so an impulse that comes out too early gives a small or
                // negative number instead of wrapping round. At 48 kHz wow is ceil (4.032) = 5, so
                // the allowed onset runs from latency - 3 to latency + 5.
                EXPECT_GE ((int) onset - (int) at, latency - 3);
                EXPECT_LE ((int) onset - (int) at, latency + wow);
                // Adding 3 on the left avoids an unsigned subtraction. Unlike the onset search,
                // this limit is absolute, so it also catches faint output ahead of the impulse.
                for (size_t i = 0; i + 3 < at + (size_t) latency; ++i)
                    ASSERT_LT (std::abs (channel[i]), 1e-4f) << "sample " << i;
            }
        }
    }
}

TEST_P (PluginLatencyBypass, TogglingMasterOnOffGivesNoStepLargerThanTheSignalsOwn)
{
    // A 1 kHz sine and the blocks before which "Master On/Off" flips,
    // including flips back inside a running fade (a fade lasts ten blocks).
    std::vector<float> sine ((size_t) rate);
    // At 48 samples per period and amplitude 0.5, the sine's own largest step is about 0.065.
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (double) i / rate);
    // Block numbers, starting from power on: off at 20, on at 40, off again at 43 after only three
    // blocks of fade, and so on. The count is odd, so the run ends bypassed.
    const std::vector<size_t> flips { 20, 40, 43, 47, 90, 91, 140 };

    // The processed sine alone, for its own largest step.
    const auto processed = render (sine);
    // Only the second half counts, so that the start of the processing does not inflate the
    // allowed step.
    const std::vector<float> settled (processed[0].begin() + (long) rate / 2, processed[0].end());
    const float processedStep = largestStep (settled);

    // Mirrors the plug-in's power state, which the first render left untouched. If the two
    // disagreed, each flip would go the wrong way and the dry-level checks below would fail.
    bool on = true;
    const auto out = render (sine, [&] (size_t b) {
        if (std::find (flips.begin(), flips.end(), b) != flips.end())
        {
            on = ! on;
            setPower (on);
        }
    });

    // The delayed dry path and the processed path stay aligned, so the mix
    // moves between two sines; misaligned or switched hard it would jump.
    const float own = std::max (largestStep (sine), processedStep);
    for (const auto& channel : out)
    {
        // The 5 % margin covers the mix of the two paths during a fade; a hard switch between
        // unequal samples can exceed it.
        EXPECT_LE (largestStep (channel), own * 1.05f);
        const auto peakIn = [&] (size_t from, size_t to) {
            float p = 0.0f;
            for (size_t i = from; i < to; ++i)
                p = std::max (p, std::abs (channel[i]));
            return p;
        };
        // Both states were reached: processed, then dry at full level.
        EXPECT_GT (peakIn (15 * block, 20 * block), 0.2f);
        // Power goes off at block 20 and the fade takes ten blocks, so from block 32 the output is
        // dry until the flip at 40.
        EXPECT_NEAR (peakIn (32 * block, 40 * block), 0.5f, 1e-3f);
        EXPECT_NEAR (peakIn (160 * block, 180 * block), 0.5f, 1e-3f); // ends dry
    }
}

// The label becomes part of the test name, so labels must be unique and made of characters
// GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P (Deliverables, PluginLatencyBypass, ::testing::ValuesIn (deliverables),
                          [] (const ::testing::TestParamInfo<Deliverable>& p) { return std::string (p.param.label); });

TEST (RenderHostLatency, TheCommandDescribesTheChainLatencyInBothFormats)
{
    for (const auto& d : deliverables)
    {
        SCOPED_TRACE (d.label);
        juce::ChildProcess host;
        ASSERT_TRUE (host.start (juce::StringArray { QMR_RENDER_PATH, d.path, "--rate", "44100" },
                                 juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
        // Reading comes before waiting: a child that filled its output pipe with nobody reading
        // would block and never exit.
        const auto text = host.readAllProcessOutput();
        host.waitForProcessToFinish (60000);
        EXPECT_EQ (host.getExitCode(), 0u) << text;
        // The newline closes the number, so an expected 12 does not match a reported 120.
        EXPECT_TRUE (text.contains ("latency: " + juce::String (chainLatency (44100.0)) + "\n")) << text;
    }
}

TEST (PluginStateSound, StateSavedInOneFormatRestoresTheSameSoundInTheOther)
{
    juce::ScopedJuceInitialiser_GUI juce;
    std::vector<float> input (94 * block); // whole blocks
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = (float) (0.6 * std::sin (0.031 * (double) i)
                            + 0.3 * std::sin (0.0021 * (double) i * (double) (i % 977)));

    auto renderWith = [&] (const char* path, const juce::MemoryBlock* state) {
        auto plugin = HostedPlugin::load (juce::File (path));
        if (state != nullptr)
            plugin->setState (*state);
        else
            for (int p = 1; p <= 9; ++p)
                plugin->setParameter (p, 0.1f * (float) p);
        // Parameters or state go in before prepare and the first block, so both renders have their
        // settings from the first sample.
        plugin->prepare (rate, block, 2);
        std::vector<float> out;
        juce::AudioBuffer<float> buffer (2, block);
        const juce::MidiBuffer midi;
        for (size_t start = 0; start < input.size(); start += block)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                    buffer.setSample (c, i, input[start + (size_t) i]);
            plugin->process (buffer, midi);
            // Only the left channel is kept for the comparison.
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
        }
        auto state2 = plugin->getState();
        plugin->release();
        return std::make_pair (out, state2);
    };

    for (const auto& from : deliverables)
        for (const auto& to : deliverables)
        {
            // Both directions are tested, as each ordered pair of different labels is visited.
            if (std::string (from.label) == to.label)
                continue;
            SCOPED_TRACE (std::string (from.label) + " to " + to.label);
            const auto [original, state] = renderWith (from.path, nullptr);
            const auto [restored, unused] = renderWith (to.path, &state);
            ASSERT_EQ (original.size(), restored.size());
            float diff = 0.0f, level = 0.0f;
            for (size_t i = 0; i < original.size(); ++i)
            {
                diff = std::max (diff, std::abs (original[i] - restored[i]));
                level = std::max (level, std::abs (original[i]));
            }
            // Two silent renders would agree perfectly, so the original must also be audible.
            EXPECT_GT (level, 0.05f);
            EXPECT_LE (diff, 1e-5f);
        }
}
