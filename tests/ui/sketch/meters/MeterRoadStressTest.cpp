#include "tests/ui/sketch/MeterRoadTestSupport.h"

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
        : processor (p),
          input (2.0),
          buffer (2, blockSize),
          thread ([this] { run(); })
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

// Rebuilds of the render side (clear, register all keys, enable) and its
// drains, while the audio thread writes.
uint32_t rebuildAndDrain (AudioThread& audio, TKVAudioProcessor& processor, MeterMessaging& hub,
                          const TKSketchAudioParams& params, meterroad::RenderSide& render, int rounds)
{
    uint32_t throwing = 0;
    audio.waitForBlocks (4);
    auto* vuMode = processor.mParameters[7];
    for (int round = 0; round < rounds; ++round)
    {
        render.rebuild (hub, params);
        if (round % 40 == 39) // the VU meter's feed follows its mode
            vuMode->setValueNotifyingHost (static_cast<float> ((round / 40) % 3) / 2.0f);
        if (round % 10 == 5) // the rings fill up: the drain takes the newest only
            audio.waitForBlocks (50);
        for (int frame = 0; frame < 4; ++frame)
        {
            if (frame == 2)
                audio.waitForBlocks (1);
            throwing += hub.processMessages();
            std::this_thread::yield();
        }
    }
    return throwing;
}

struct Published
{
    std::shared_ptr<MeterMessaging> hub;
    TKSketchAudioParams params;
};

// What the render thread takes after a preparation.
Published takePublished (TKVAudioProcessor& processor)
{
    const auto* record = processor.mAudioParamsForUI[1].read();
    if (record == nullptr || record->meterMessaging == nullptr)
        return {};
    return { record->meterMessaging, TKSketchAudioParams::from (*record) };
}
} // namespace

// The render side rebuilds its sketch and drains while the product chain
// writes meter data, then the host prepares again (a new DSP with a new hub)
// and the render side moves over: no race, no use of a freed ring or hub,
// every record of its key's type with plausible values.
TEST (MeterRoadStress, ProductChainFeedsSketchRebuildsCleanly)
{
    proctest::IsolatedFolders folders;
    ScopedJuceInitialiser_GUI gui;
    proctest::ProductProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    Published first = takePublished (processor);
    ASSERT_NE (first.hub, nullptr);
    ASSERT_GT (first.params.processingBlockSize, 0);

    meterroad::RenderSide render;
    uint32_t throwing = 0;
    {
        AudioThread audio (processor, 256);
        throwing += rebuildAndDrain (audio, processor, *first.hub, first.params, render, 120);
        audio.stop();
    }
    EXPECT_EQ (first.hub->getNumRetiredStores(), 0u);

    // A new configuration: the render side clears the old hub, which lets
    // its elements go, and moves to the new one.
    processor.prepareToPlay (96000.0, 512);
    Published second = takePublished (processor);
    ASSERT_NE (second.hub, nullptr);
    ASSERT_NE (second.hub, first.hub);
    EXPECT_EQ (second.params.processingBlockSize, 512);
    throwing += render.finish (*first.hub);
    EXPECT_TRUE (render.allReleased());
    EXPECT_FALSE (first.hub->hasListeners.load());
    first = {};
    {
        AudioThread audio (processor, 512);
        throwing += rebuildAndDrain (audio, processor, *second.hub, second.params, render, 40);
        audio.stop();
    }
    throwing += render.finish (*second.hub);
    render.expectClean (throwing, "stress");
}
