// The three threads around the sketch host: the message thread writes
// settings, parameter pairs and highlight maps and passes drops and focus
// changes; the render thread rebuilds, drains and renders; the product
// processor writes meter data on an audio thread. Run under ThreadSanitizer.
#include "ui/sketch/meters/TKVSketchPublic.h"

#include "core/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST (SketchHostThreads, SettingsPairsAndMetersCrossWithoutRaces)
{
    proctest::IsolatedFolders folders;
    juce::ScopedJuceInitialiser_GUI gui;
    proctest::ProductProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    const auto* record = processor.mAudioParamsForUI[1].read();
    ASSERT_NE (record, nullptr);
    ASSERT_NE (record->meterMessaging, nullptr);
    const std::shared_ptr<MeterMessaging> hub = record->meterMessaging;
    const TKSketchAudioParams params = TKSketchAudioParams::from (*record);

    TKVSketchPublic host (processor, false);
    std::atomic<int> frames { 0 };
    auto audio = std::make_unique<proctest::AudioThread> (processor);

    std::thread render ([&] {
        auto changed = params;
        for (int f = 0; f < 400; ++f)
        {
            if (f % 50 == 49)
                changed.latency = (changed.latency + 1) % 3; // rebuild now and then
            host.setAudioConfig (changed, hub);
            host.processMeterMessages();
            host.applyPendingSettingsAndRender (1.0f);
            host.renderSketch();
            frames.fetch_add (1);
        }
    });

    for (int i = 0; frames.load() < 400; ++i)
    {
        host.pendingDarkMode.set (i & 1);
        host.pendingLanguage.set (i % 13);
        host.pendingMetering.set ((i & 2) != 0);
        host.pendingIndex.set (i % 12 - 1);
        host.pendingAdvancedPane.set ((i & 4) != 0);
        host.writeParameterPair (i % 12, float (i % 100) / 100.0f, float ((i + 7) % 100) / 100.0f);
        if (i % 16 == 0)
            host.publishHighlights ({ { optoGainReductionMeterId, { { 0, (i & 32) != 0 } } } });
        if (i % 8 == 0)
        {
            host.focusLost (juce::Component::focusChangedDirectly);
            host.filesDropped ({ "x.wav" }, 1, 1);
            (void) host.isInterestedInFileDrag ({ "x.wav" });
        }
        std::this_thread::yield();
    }
    render.join();
    audio.reset();
    EXPECT_NE (host.getSketch(), nullptr);
    EXPECT_FALSE (hub->disabled.load());
}
