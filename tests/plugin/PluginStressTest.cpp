/*
 * Runs the built plug-in files under hostile conditions: parameter changes, audio and state
 * restores on separate threads, damaged state chunks, odd block sizes and MIDI controllers mapped
 * through a restored state. Tests load their own instances through the fixture, since several need
 * a second one for comparison. Parameter results are read back from the saved state's XML, so
 * those checks pass through getState as a host's would. The random generators have fixed seeds,
 * though the interleaving of the threads still varies from run to run.
 */
#include "tools/render/HostedPlugin.h"
#include "tools/render/RenderSession.h"

#include <juce_events/juce_events.h>

#include "support/PluginFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <random>
#include <thread>

using namespace qmr::render;

namespace
{
using qmrtest::Deliverable;
using qmrtest::deliverables;

// One NaN or infinity in any channel is enough to fail; an empty buffer passes.
bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (c, i)))
                return false;
    return true;
}

// The generator is taken by reference and advances, so successive calls give different noise while
// a fixed seed repeats the whole sequence.
void fillNoise (juce::AudioBuffer<float>& b, std::mt19937& rng)
{
    std::uniform_real_distribution<float> d (-1.0f, 1.0f);
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (c, i, d (rng));
}

// The plug-in's own chunk with one attribute of its "PluginState" changed.
juce::MemoryBlock withPluginStateAttribute (const juce::MemoryBlock& chunk, const juce::String& name,
                                            const juce::String& value)
{
    // Decodes the chunk to XML, edits it and encodes it again, so the result is well formed and
    // only the attribute's content is unusual. A chunk that does not decode gives an empty block,
    // and one without a "PluginState" child comes back with nothing changed.
    auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    if (xml == nullptr)
        return {};
    if (auto* state = xml->getChildByName ("PluginState"))
        state->setAttribute (name, value);
    juce::MemoryBlock out;
    juce::AudioProcessor::copyXmlToBinary (*xml, out);
    return out;
}

// Reads the attribute "_1" for index 1 from the root of a newly saved state. An undecodable chunk
// or a missing attribute gives -1, which lies outside the 0 to 1 range of the parameters and so
// fails the callers' comparisons.
float savedValue (HostedPlugin& plugin, int index)
{
    const auto chunk = plugin.getState();
    auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    return xml == nullptr ? -1.0f : (float) xml->getDoubleAttribute ("_" + juce::String (index), -1.0);
}

class PluginStress : public ::testing::TestWithParam<Deliverable>
{
protected:
    static void SetUpTestSuite() { juceInit = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    static void TearDownTestSuite() { juceInit.reset(); }

    std::unique_ptr<HostedPlugin> load() { return HostedPlugin::load (juce::File (GetParam().path)); }
    // Decided by the label's text, so renaming that label would skip the tests that depend on it.
    bool isVst3() const { return juce::String (GetParam().label) == "VST3"; }

    static std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInit;
};

std::unique_ptr<juce::ScopedJuceInitialiser_GUI> PluginStress::juceInit;
} // namespace

TEST_P (PluginStress, SurvivesParameterStormsBadStatesAndOddBlocks)
{
    auto plugin = load();
    const int numParameters = plugin->getNumParameters();
    const auto goodState = plugin->getState();
    std::mt19937 rng (1234);

    // The same instance goes through all the rates, carrying along whatever the previous round of
    // storms and restores left in it.
    for (double rate : { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        const int prepared = 256;
        plugin->prepare (rate, prepared, 2);

        std::atomic<bool> running { true };
        std::vector<std::thread> automation;
        for (int t = 0; t < 3; ++t)
            automation.emplace_back ([&, t] {
                // Each thread owns its generator, because std::mt19937 must not be shared between
                // threads without a lock.
                std::mt19937 local ((unsigned) (t + 1));
                std::uniform_real_distribution<float> value (0.0f, 1.0f);
                while (running.load())
                    plugin->setParameter ((int) (local() % (unsigned) std::min (numParameters, 12)), value (local));
            });

        // A plain bool is enough: only the audio thread touches it while running, and this thread
        // reads it after the join.
        bool finite = true;
        std::thread audio ([&] {
            std::mt19937 local (99);
            // No size exceeds the prepared 256. The single-sample blocks and the 7 make block
            // boundaries fall at irregular positions.
            const int sizes[] = { 1, 64, 256, 7, 1, 128, 256 };
            juce::AudioBuffer<float> block (2, prepared);
            for (int round = 0; round < 300; ++round)
            {
                const int n = sizes[round % 7];
                block.setSize (2, n, false, false, true);
                fillNoise (block, local);
                juce::MidiBuffer midi;
                if (round % 5 == 0)
                    midi.addEvent (juce::MidiMessage::controllerEvent (1, (int) (local() % 128), (int) (local() % 128)),
                                   0);
                // Bypass is on for rounds 41 to 49 of each fifty, so it switches both ways several
                // times during the 300 rounds.
                plugin->setBypass (round % 50 > 40);
                plugin->process (block, midi);
                // Once false it stays false, so a later good block cannot hide an earlier bad one.
                finite = finite && allFinite (block);
                if (round == 150)
                    plugin->reset();
            }
        });

        // State restores from the host's thread while audio runs.
        for (int i = 0; i < 40; ++i)
        {
            juce::MemoryBlock bad = goodState;
            switch (i % 5)
            {
                // Cuts the chunk at a random length, from empty to one byte short of complete.
                case 0: bad.setSize ((size_t) (rng() % goodState.getSize())); break;
                case 1:
                    // Overwrites up to eight random bytes and keeps the length, so much of the
                    // chunk still looks genuine.
                    for (int k = 0; k < 8; ++k)
                        static_cast<char*> (bad.getData())[rng() % bad.getSize()] = (char) rng();
                    break;
                case 2:
                {
                    // Pure noise of 0 to 299 bytes, with no relation to a real chunk.
                    bad.setSize (rng() % 300);
                    for (size_t k = 0; k < bad.getSize(); ++k)
                        static_cast<char*> (bad.getData())[k] = (char) rng();
                }
                break;
                case 3:
                    // Valid XML around a map whose entries have the usual shape but name targets
                    // such as 99 and -3. This gets past the decoding of the chunk, where random
                    // damage may be turned away.
                    bad = withPluginStateAttribute (goodState, "MidiMap", "[[[1,7],99],[[9,1],1],[[1,8],-3]]");
                    break;
                default: bad = goodState; break;
            }
            plugin->setState (bad);
            (void) plugin->getState();
        }

        // The audio thread ends by itself after its 300 rounds, so it is joined first and
        // automation keeps running beside it throughout. Clearing the flag must come before the
        // automation joins, which would otherwise wait for ever.
        audio.join();
        running = false;
        for (auto& t : automation)
            t.join();
        EXPECT_TRUE (finite);

        // Controllers after the corrupt map reach no parameter and crash nothing.
        juce::AudioBuffer<float> block (2, 64);
        fillNoise (block, rng);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 3);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 8, 100), 9);
        plugin->process (block, midi);
        EXPECT_TRUE (allFinite (block));
        plugin->release();
    }
}

TEST_P (PluginStress, MappedControllersFromARestoredStateMoveTheirParameter)
{
    auto plugin = load();
    plugin->prepare (48000.0, 128, 2);
    // Maps controller 7 to parameter 1 and controller 8 to parameter 6, leaving the rest of the
    // plug-in's current state as it is.
    plugin->setState (withPluginStateAttribute (plugin->getState(), "MidiMap", "[[[1,7],1],[[1,8],6]]"));

    juce::AudioBuffer<float> block (2, 128);
    block.clear();
    juce::MidiBuffer none;
    plugin->process (block, none);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 127), 10);
    plugin->process (block, midi);
    // The top controller value, 127, has to arrive as exactly full scale, 1.0.
    EXPECT_FLOAT_EQ (savedValue (*plugin, 1), 1.0f);

    // Any channel; each value the host hears back agrees with the parameter.
    midi.clear();
    midi.addEvent (juce::MidiMessage::controllerEvent (3, 8, 0), 0);
    plugin->process (block, midi);
    EXPECT_FLOAT_EQ (savedValue (*plugin, 6), 0.0f);
    // Parameter 1 keeps its value, so controller 8 moved its own target alone.
    EXPECT_FLOAT_EQ (savedValue (*plugin, 1), 1.0f);
}

TEST_P (PluginStress, AutomationAndStateRoundTrip)
{
    auto plugin = load();
    plugin->prepare (44100.0, 512, 2);
    const float values[] = { 0.2f, 0.9f };
    plugin->setParameter (1, values[0]);
    plugin->setParameter (6, values[1]);
    const auto state = plugin->getState();

    auto other = load();
    // This instance is never prepared, so the state has to restore without a sample rate or block
    // size.
    other->setState (state);
    EXPECT_NEAR (savedValue (*other, 1), values[0], 0.01f);
    EXPECT_NEAR (savedValue (*other, 6), values[1], 0.01f);
}

TEST_P (PluginStress, BlocksLongerThanPreparedPassThrough)
{
    if (! isVst3())
        GTEST_SKIP() << "the VST 2.4 render host refuses blocks beyond the prepared size";
    auto plugin = load();
    plugin->prepare (48000.0, 256, 2);
    std::mt19937 rng (7);
    juce::AudioBuffer<float> block (2, 4096);
    fillNoise (block, rng);
    // A copy taken before processing, which overwrites the block in place; the reference needs the
    // same untouched noise.
    const juce::AudioBuffer<float> input (block);
    juce::MidiBuffer midi;
    // Placed far beyond the prepared 256 samples, so the event's position has to survive the long
    // block as well.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 64), 3000);
    plugin->process (block, midi);
    ASSERT_TRUE (allFinite (block));

    // The same signal in blocks of the prepared size through a fresh instance.
    auto reference = load();
    reference->prepare (48000.0, 256, 2);
    juce::AudioBuffer<float> expected (input);
    for (int start = 0; start < 4096; start += 256)
    {
        // Refers to 256 samples inside expected without copying them, so processing a part writes
        // its result straight into the full-length buffer.
        juce::AudioBuffer<float> part (expected.getArrayOfWritePointers(), 2, start, 256);
        juce::MidiBuffer partMidi;
        // Exactly one part holds the event: sample 3000 falls in the one starting at 2816, at
        // offset 184.
        if (start <= 3000 && 3000 < start + 256)
            partMidi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 64), 3000 - start);
        reference->process (part, partMidi);
    }

    // Counted rather than asserted per sample, so a mismatch gives one failure showing its extent
    // instead of thousands.
    int differences = 0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4096; ++i)
            differences += block.getSample (c, i) != expected.getSample (c, i);
    EXPECT_EQ (differences, 0);
    // Guards against two silent outputs passing as equal.
    EXPECT_GT (block.getMagnitude (0, 4096), 0.1f);
    reference->release();
    plugin->release();
}

TEST_P (PluginStress, CorruptWrapperDataAtTheEndOfAStateIsIgnored)
{
    if (! isVst3())
        GTEST_SKIP() << "the private data trailer belongs to the VST3 wrapper";
    auto plugin = load();
    plugin->setParameter (1, 0.3f);
    auto chunk = plugin->getState();

    // The chunk followed by a private data trailer whose size field lies.
    for (uint64_t size :
         { (uint64_t) 0xFFFFFFFFFFFF0000ull, (uint64_t) 0x7FFFFFFFull, (uint64_t) chunk.getSize() + 100 })
    {
        // The sizes try different ways to go wrong: one is negative when read as signed 64-bit,
        // one is the largest signed 32-bit value, and one is just 100 bytes more than the chunk
        // holds.
        juce::MemoryBlock corrupt (chunk);
        corrupt.append (&size, sizeof (size));
        // strlen leaves out the terminating zero, so the trailer is 8 bytes of size followed by 15
        // characters.
        corrupt.append ("JUCEPrivateData", std::strlen ("JUCEPrivateData"));
        // A fresh instance for each size, so a value restored in an earlier pass cannot satisfy
        // the check.
        auto fresh = load();
        fresh->setState (corrupt);
        EXPECT_NEAR (savedValue (*fresh, 1), 0.3f, 0.01f) << size;
    }
}

INSTANTIATE_TEST_SUITE_P (Deliverables, PluginStress, ::testing::ValuesIn (deliverables),
                          [] (const ::testing::TestParamInfo<Deliverable>& p) { return std::string (p.param.label); });
