/*
 * Verifies that the processor's block callbacks neither use the heap nor take locks on the audio
 * thread, apart from a small lock allowance when mapped MIDI is reported to the host.
 * processGuarded() runs each block on a new thread with counting armed only there, so the test's
 * own allocations stay out of the figures. The first test shows that the counters work at all,
 * since a zero elsewhere would otherwise prove nothing. The others run one block to settle the
 * processor before they check any counts.
 */
#include "support/AudioThreadGuard.h"
#include "ProcessorTestSupport.h"

#include <thread>

using namespace juce;
using namespace proctest;
using P = ProductProcessor;

namespace
{
class ProcessorRealtime : public ProcessorSuite
{
protected:
    // Runs the block on a thread of its own, as a host's audio thread would.
    static audioguard::Counts processGuarded (P& p, AudioBuffer<float>& buffer, MidiBuffer& midi, bool bypass = false)
    {
        audioguard::Counts counts;
        std::thread audio ([&] {
            audioguard::Scope guard;
            if (bypass)
                p.processBlockBypassed (buffer, midi);
            else
                p.processBlock (buffer, midi);
            // Taken while the guard still exists, because counting is armed only for its lifetime.
            // The join below makes the result visible to the caller.
            counts = guard.counts();
        });
        audio.join();
        return counts;
    }
};
} // namespace

TEST_F (ProcessorRealtime, TheGuardSeesAllocationsAndLocks)
{
    QMR_REQUIRE_ALLOCATION_COUNTING();
    audioguard::Counts counts;
    std::thread t ([&] {
        audioguard::Scope guard;
        auto* v = new std::vector<int> (100);
        delete v;
        std::mutex m;
        m.lock();
        m.unlock();
        counts = guard.counts();
    });
    t.join();
    // The vector object and its storage for 100 ints are separate allocations, hence at least two
    // of each.
    EXPECT_GE (counts.allocations, 2u);
    EXPECT_GE (counts.frees, 2u);
    EXPECT_EQ (counts.locks, 1u);
}

TEST_F (ProcessorRealtime, BlocksAllocateNothingAndTakeNoLock)
{
    P p;
    p.prepareToPlay (48000.0, 256);

    // A map in place and one block to settle what the first block sets up.
    auto map = p.mPluginState.getMidiMap();
    // The keys are message type and number, the value is a parameter index: controller 7 drives
    // parameter 1.
    map[{ P::controller, 7 }] = 1;
    map[{ P::note, 60 }] = 0;
    p.mPluginState.setMidiMap (map);
    p.midiMapUpdated();

    AudioBuffer<float> buffer (2, 1024);
    buffer.clear();
    MidiBuffer midi;
    midi.ensureSize (4096);
    processGuarded (p, buffer, midi);

    struct Case
    {
        const char* label;
        int samples;
        bool bypass;
        bool withMidi;
    };
    for (const auto& c : { Case { "plain", 256, false, false }, Case { "bypassed", 256, true, false },
                           Case { "one sample", 1, false, false }, Case { "longer than prepared", 1000, false, false },
                           Case { "empty", 0, false, false }, Case { "unmapped MIDI", 256, false, true } })
    {
        // The last argument keeps the existing storage. The buffer was made with 1024 samples, so
        // even the 1000-sample case fits.
        buffer.setSize (2, c.samples, false, false, true);
        midi.clear();
        // Uses controllers 20 to 27, none of them mapped. The last event lies at sample 31 * 7 =
        // 217, inside the 256-sample block.
        if (c.withMidi)
            for (int i = 0; i < 32; ++i)
                midi.addEvent (MidiMessage::controllerEvent (1, 20 + i % 8, i), i * 7);
        const auto counts = processGuarded (p, buffer, midi, c.bypass);
        EXPECT_EQ (counts.allocations, 0u) << c.label;
        EXPECT_EQ (counts.frees, 0u) << c.label;
        EXPECT_EQ (counts.locks, 0u) << c.label;
    }
}

TEST_F (ProcessorRealtime, MappedMidiAllocatesNothing)
{
    P p;
    p.prepareToPlay (48000.0, 512);
    auto map = p.mPluginState.getMidiMap();
    map[{ P::controller, 7 }] = 1;
    p.mPluginState.setMidiMap (map);
    p.midiMapUpdated();

    AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    MidiBuffer midi;
    midi.ensureSize (4096);
    processGuarded (p, buffer, midi);

    // The value differs from event to event, and the last one lies at 63 * 8 = 504, inside the
    // 512-sample block.
    for (int i = 0; i < 64; ++i)
        midi.addEvent (MidiMessage::controllerEvent (1, 7, i), i * 8);
    const auto counts = processGuarded (p, buffer, midi);
    EXPECT_EQ (counts.allocations, 0u);
    EXPECT_EQ (counts.frees, 0u);
    // The report to the host is the one hand-over to the message thread: at
    // most the work thread's own lock (wait for idle, then trigger) when no
    // update was pending.
    EXPECT_LE (counts.locks, 2u);

    // Learning allocates nothing either.
    p.mMidiLearnTarget = 3;
    p.mMidiLearn = true;
    midi.clear();
    midi.addEvent (MidiMessage::controllerEvent (1, 40, 64), 3);
    // Delivers what the mapped blocks left for the message thread, so the learning block does not
    // start with that update pending.
    deliverAsync (p);
    const auto learned = processGuarded (p, buffer, midi);
    EXPECT_EQ (learned.allocations, 0u);
    // Nothing was delivered to the message thread since the block, so the audio thread's own map
    // must already hold the new entry.
    EXPECT_EQ (p.getAudioThreadMidiMap().get (P::controller, 40), 3);
}
