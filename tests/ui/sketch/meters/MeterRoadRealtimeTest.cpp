#include "tests/ui/sketch/MeterRoadTestSupport.h"

#include "support/AudioThreadGuard.h"
#include "core/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

using namespace juce;

// The writer side: blocks that feed every meter key allocate nothing, free
// nothing and take no lock, also while the render side replaces every ring
// and drains.
TEST (MeterRoadRealtime, FeedingTheMetersAllocatesNothingAndTakesNoLock)
{
    QMR_REQUIRE_ALLOCATION_COUNTING();
    proctest::IsolatedFolders folders;
    ScopedJuceInitialiser_GUI gui;
    for (const int blockSize : { 64, 256, 2048 })
    {
        proctest::ProductProcessor processor;
        processor.prepareToPlay (48000.0, blockSize);
        const auto* published = processor.mAudioParamsForUI[1].read();
        ASSERT_NE (published, nullptr);
        const auto hub = published->meterMessaging;
        const auto params = TKSketchAudioParams::from (*published);
        meterroad::RenderSide render;
        render.rebuild (*hub, params);

        meterroad::SignalBlocks input (1.0);
        AudioBuffer<float> buffer (2, blockSize);
        MidiBuffer midi;
        processor.processBlock (buffer, midi); // settles what the first block sets up

        std::atomic<bool> done { false };
        std::atomic<int> blocks { 0 };
        audioguard::Counts counts;
        std::thread audio ([&] {
            audioguard::Scope guard;
            for (int b = 0; b < 200; ++b)
            {
                input.next (buffer);
                processor.processBlock (buffer, midi);
                if (b == 100)
                    processor.mParameters[7]->setValue (1.0f); // another VU feed
                blocks.store (b + 1, std::memory_order_release);
            }
            counts = guard.counts();
            done.store (true);
        });
        uint32_t throwing = 0;
        int rebuiltAt = 0;
        for (int frame = 0; ! done.load(); ++frame)
        {
            // A rebuild drops what the old rings hold: they are drained first, and replaced
            // again only once a whole block went into them (else a loaded machine that runs
            // the audio thread's blocks in one burst can leave nothing to deliver).
            throwing += hub->processMessages();
            const int written = blocks.load (std::memory_order_acquire);
            if (frame % 8 == 0 && written > rebuiltAt)
            {
                rebuiltAt = written;
                render.rebuild (*hub, params);
            }
            std::this_thread::yield();
        }
        audio.join();
        throwing += render.finish (*hub);
        render.expectClean (throwing, ("realtime, blocks of " + std::to_string (blockSize)).c_str());

        EXPECT_EQ (counts.allocations, 0u) << blockSize;
        EXPECT_EQ (counts.frees, 0u) << blockSize;
        EXPECT_EQ (counts.locks, 0u) << blockSize;
    }
}
