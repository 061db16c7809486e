// Many instances of both plug-in files in one process, as in a session full
// of them: processed on several threads at once while the host's thread
// creates, re-prepares and destroys others. Every render must equal, from
// its first sample, what one instance alone renders from the same input.

#include "tools/render/HostedPlugin.h"
#include "tools/render/RenderSession.h"
#include "tools/render/TestSignal.h"
#include "support/TreePaths.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

using namespace qmr::render;

namespace
{
const char* const formatPaths[] = { QMR_VST3_PATH, QMR_VST2_PATH };
const char* const formatNames[] = { "VST3", "VST" };
constexpr int numFormats = 2;

const double rates[] = { 44100.0, 96000.0 };
constexpr int numRates = 2;

// What an instance renders with: the defaults without a transport, and
// another order with the stages pushed harder under a running transport.
struct Setting
{
    std::vector<std::pair<int, float>> values;
    double bpm;
};
const Setting settings[] = { { {}, 0.0 }, { { { 2, 0.8f }, { 3, 0.7f }, { 4, 0.9f }, { 9, 0.6f } }, 120.0 } };
constexpr int numSettings = 2;

constexpr int numInstances = 32;
constexpr int numAudioThreads = 4;
constexpr int blockSize = 256;
constexpr double renderSeconds = 0.05;
// Slots the host's thread rebuilds in the first session, at the least.
constexpr int minRebuilds = 12;

struct Render
{
    int format = 0;
    int rate = 0;
    int setting = 0;
};

juce::AudioBuffer<float> makeInput (int rate)
{
    return TestSignal::make (rates[rate], 2, renderSeconds);
}

std::unique_ptr<HostedPlugin> create (const Render& r)
{
    auto plugin = HostedPlugin::load (juce::File (formatPaths[r.format]));
    for (const auto& [index, value] : settings[r.setting].values)
        plugin->setParameter (index, value);
    plugin->prepare (rates[r.rate], blockSize, 2);
    plugin->setTransport (settings[r.setting].bpm);
    return plugin;
}

// The first sample (channel-major) where two renders differ, or -1.
int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return 0;
    int first = -1;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (std::memcmp (a.getReadPointer (c, i), b.getReadPointer (c, i), sizeof (float)) != 0)
            {
                if (first < 0 || i < first)
                    first = i;
                break;
            }
    return first;
}

// One instance slot of the session. The audio threads take a slot only
// while nobody holds its lock; the host's thread holds it to rebuild the slot.
struct Slot
{
    std::mutex lock;
    std::unique_ptr<HostedPlugin> plugin;
    Render render;
    const juce::AudioBuffer<float>* input = nullptr;
    juce::AudioBuffer<float> output;
    juce::AudioBuffer<float> block { 2, blockSize };
    int position = 0;
    bool done = false;
};

class PluginMultiInstance : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        juceInit = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        for (int r = 0; r < numRates; ++r)
            inputs[(size_t) r] = makeInput (r);
        // The references: each render made by one instance, alone.
        for (int f = 0; f < numFormats; ++f)
            for (int r = 0; r < numRates; ++r)
                for (int s = 0; s < numSettings; ++s)
                {
                    const Render render { f, r, s };
                    auto plugin = create (render);
                    references[key (render)] = RenderSession::run (*plugin, inputs[(size_t) r], { blockSize }, {});
                }
    }

    static void TearDownTestSuite()
    {
        references.clear();
        juceInit.reset();
    }

    static int key (const Render& r) { return (r.format * numRates + r.rate) * numSettings + r.setting; }

    static std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInit;
    static std::array<juce::AudioBuffer<float>, numRates> inputs;
    static std::map<int, juce::AudioBuffer<float>> references;
};

std::unique_ptr<juce::ScopedJuceInitialiser_GUI> PluginMultiInstance::juceInit;
std::array<juce::AudioBuffer<float>, numRates> PluginMultiInstance::inputs;
std::map<int, juce::AudioBuffer<float>> PluginMultiInstance::references;
} // namespace

TEST_F (PluginMultiInstance, BothFormatsRenderTheSameFromTheFirstSample)
{
    for (int r = 0; r < numRates; ++r)
        for (int s = 0; s < numSettings; ++s)
        {
            SCOPED_TRACE (testing::Message() << rates[r] << " Hz, setting " << s);
            const auto& vst3 = references[key ({ 0, r, s })];
            EXPECT_EQ (firstDifference (vst3, references[key ({ 1, r, s })]), -1);
            EXPECT_GT (vst3.getMagnitude (0, vst3.getNumSamples()), 0.01f);
        }
}

TEST_F (PluginMultiInstance, ManyInstancesOnSeveralThreadsRenderAsOneAlone)
{
    std::mt19937 rng (44);
    std::mutex reportLock;
    std::vector<std::string> mismatches;
    std::atomic<int> completed { 0 };

    // A render ends: its output must be the reference.
    auto finish = [&] (Slot& slot) {
        const int at = firstDifference (slot.output, references[key (slot.render)]);
        if (at >= 0)
        {
            std::ostringstream text;
            text << formatNames[slot.render.format] << " at " << rates[slot.render.rate] << " Hz, setting "
                 << slot.render.setting << ": first difference at sample " << at;
            const std::lock_guard<std::mutex> guard (reportLock);
            mismatches.push_back (text.str());
        }
        slot.done = true;
        completed.fetch_add (1);
    };

    auto start = [] (Slot& slot) {
        slot.plugin->setTransport (settings[slot.render.setting].bpm);
        slot.input = &inputs[(size_t) slot.render.rate];
        slot.output.setSize (2, slot.input->getNumSamples());
        slot.output.clear();
        slot.position = 0;
        slot.done = false;
    };

    // Two sessions: all instances made, run and (in the first) rebuilt, then all closed.
    for (int session = 0; session < 2; ++session)
    {
        const int rebuilds = session == 0 ? minRebuilds : 0;
        std::array<Slot, numInstances> slots;
        for (int i = 0; i < numInstances; ++i)
        {
            slots[(size_t) i].render = { i % numFormats, (i / numFormats) % numRates, (i / 6) % numSettings };
            slots[(size_t) i].plugin = create (slots[(size_t) i].render);
            start (slots[(size_t) i]);
        }

        // The host's audio threads: each cycle processes one block of every
        // slot, whichever thread takes it.
        std::atomic<bool> running { true };
        std::atomic<unsigned> next { 0 };
        std::vector<std::thread> audio;
        std::atomic<int> reprepared { 0 };
        for (int t = 0; t < numAudioThreads; ++t)
            audio.emplace_back ([&] {
                juce::MidiBuffer midi;
                int idle = 0;
                while (running.load())
                {
                    auto& slot = slots[next.fetch_add (1) % numInstances];
                    std::unique_lock<std::mutex> guard (slot.lock, std::try_to_lock);
                    if (! guard.owns_lock() || slot.done)
                    {
                        // A whole round without work: let the host's thread catch up.
                        if (++idle >= numInstances)
                        {
                            std::this_thread::sleep_for (std::chrono::milliseconds (1));
                            idle = 0;
                        }
                        continue;
                    }
                    idle = 0;
                    const int n = std::min (blockSize, slot.input->getNumSamples() - slot.position);
                    slot.block.setSize (2, n, false, false, true);
                    for (int c = 0; c < 2; ++c)
                        slot.block.copyFrom (c, 0, *slot.input, c, slot.position, n);
                    slot.plugin->process (slot.block, midi);
                    for (int c = 0; c < 2; ++c)
                        slot.output.copyFrom (c, slot.position, slot.block, c, 0, n);
                    slot.position += n;
                    if (slot.position < slot.input->getNumSamples())
                        continue;
                    finish (slot);
                    // Every other finished VST 2.4 render is re-prepared here, at
                    // another rate, as a host does when it relocates during
                    // processing (JUCE's VST3 hosting prepares on its message thread).
                    if (slot.render.format == 1 && reprepared.fetch_add (1) % 2 == 0)
                    {
                        slot.render.rate = (slot.render.rate + 1) % numRates;
                        slot.plugin->prepare (rates[slot.render.rate], blockSize, 2);
                        start (slot);
                    }
                }
            });

        // The host's own thread rebuilds slots while the others run: a
        // finished one (or now and then one half-way) is re-prepared at
        // another rate, or closed and opened again, maybe in the other format.
        const int target = completed.load() + numInstances;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes (5);
        int operation = 0;
        while ((completed.load() < target || operation < rebuilds) && std::chrono::steady_clock::now() < deadline)
        {
            auto& slot = slots[rng() % numInstances];
            const std::lock_guard<std::mutex> guard (slot.lock);
            if (! slot.done && rng() % 4 != 0)
                continue;
            auto render = slot.render;
            switch (operation++ % 3)
            {
                case 0:
                    render.rate = (render.rate + 1) % numRates;
                    slot.plugin->prepare (rates[render.rate], blockSize, 2);
                    break;
                case 1:
                    slot.plugin.reset();
                    render.format = 1 - render.format;
                    slot.plugin = create (render);
                    break;
                default:
                    slot.plugin.reset();
                    render.setting = 1 - render.setting;
                    slot.plugin = create (render);
                    break;
            }
            slot.render = render;
            start (slot);
        }

        running = false;
        for (auto& t : audio)
            t.join();
        EXPECT_GE (completed.load(), target) << "the session did not finish in time";
        EXPECT_GE (operation, rebuilds);
    }

    for (const auto& m : mismatches)
        ADD_FAILURE() << m;
    EXPECT_TRUE (mismatches.empty());
}
