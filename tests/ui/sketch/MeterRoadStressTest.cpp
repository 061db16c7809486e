#include "MeterRoadTestSupport.h"

#include "core/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace juce;

namespace
{
// The product's processor renders the test signal on an audio thread of its
// own, as a host would, until told to stop.
class AudioThread
{
public:
    AudioThread (TKVAudioProcessor& p, int blockSize)
        : processor (p), input (2.0), buffer (2, blockSize), thread ([this] { run(); })
    {
    }
    ~AudioThread() { stop(); }

    void stop()
    {
        running.store (false);
        if (thread.joinable())
            thread.join();
    }
    uint64_t blocks() const { return processed.load(); }
    void waitForBlocks (uint64_t n) const
    {
        const uint64_t target = blocks() + n;
        while (blocks() < target)
            std::this_thread::yield();
    }

private:
    void run()
    {
        MidiBuffer midi;
        while (running.load())
        {
            input.next (buffer);
            processor.processBlock (buffer, midi);
            processed.fetch_add (1);
        }
    }

    TKVAudioProcessor& processor;
    meterroad::SignalBlocks input;
    AudioBuffer<float> buffer;
    std::atomic<bool> running { true };
    std::atomic<uint64_t> processed { 0 };
    std::thread thread;
};
} // namespace

// The render side rebuilds its sketch (clears, registers all keys, enables)
// and drains while the product chain writes meter data: no race, no use of a
// freed ring, every record of its key's type with plausible values.
TEST (MeterRoadStress, ProductChainFeedsSketchRebuildsCleanly)
{
    proctest::IsolatedFolders folders;
    ScopedJuceInitialiser_GUI gui;
    proctest::ProductProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    const auto* published = processor.mAudioParamsForUI[1].read();
    ASSERT_NE (published, nullptr);
    const std::shared_ptr<MeterMessaging> hub = published->meterMessaging;
    ASSERT_NE (hub, nullptr);
    const auto params = TKSketchAudioParams::from (*published);
    ASSERT_GT (params.processingBlockSize, 0);

    meterroad::RenderSide render;
    uint32_t throwing = 0;
    {
        AudioThread audio (processor, 256);
        audio.waitForBlocks (4);
        auto* vuMode = processor.mParameters[7];
        for (int round = 0; round < 120; ++round)
        {
            render.rebuild (*hub, params);
            if (round % 40 == 39) // the VU meter's feed follows its mode
                vuMode->setValueNotifyingHost (static_cast<float> ((round / 40) % 3) / 2.0f);
            if (round % 10 == 5) // the rings fill up: the drain takes the newest only
                audio.waitForBlocks (50);
            for (int frame = 0; frame < 4; ++frame)
            {
                if (frame == 2)
                    audio.waitForBlocks (1);
                throwing += hub->processMessages();
                std::this_thread::yield();
            }
        }
        audio.stop();
    }
    throwing += render.finish (*hub);
    render.expectClean (throwing, "stress");
    EXPECT_EQ (hub->getNumRetiredStores(), 0u);
}
