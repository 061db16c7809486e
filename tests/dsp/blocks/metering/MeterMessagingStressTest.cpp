#include "dsp/blocks/metering/MeterMessaging.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// The audio thread pushes while the render thread keeps clearing,
// re-registering (which replaces every store) and draining.
TEST (MeterMessagingStress, StoresAreReplacedWhilePushesRun)
{
    MeterMessaging hub (7, 46);
    std::atomic<bool> stop { false };
    std::atomic<uint64_t> pushed { 0 };
    std::thread audio ([&] {
        QMRAudioBuffer<float> block (2);
        block.setSize (64);
        while (! stop.load())
        {
            for (int id = 0; id < 7; ++id)
            {
                if (hub.pushValue (id, 0.5f))
                    pushed.fetch_add (1, std::memory_order_relaxed);
                hub.pushBlock (5, 0, block, 64);
            }
        }
    });
    uint64_t delivered = 0;
    // At least 300 rounds, and on until the audio thread has been scheduled
    // long enough to push (a loaded machine may start it late).
    for (int round = 0; round < 300 || (pushed.load() < 100 && round < 1000000); ++round)
    {
        hub.clearListeners();
        for (int id = 0; id < 5; ++id)
            hub.addListener<SharedMeterTypes::DataPoint<float>> ({ id, 0 }, [&] (const MeterData& d) {
                delivered += dynamic_cast<const SharedMeterTypes::DataPoint<float>&> (d).value > 0.0f ? 1 : 0;
            });
        hub.addListener<SharedMeterTypes::QMRAudioBufferMeter<float>> (
            { 5, 0 }, [] (const MeterData&) {}, 2u, 64u);
        hub.enable();
        for (int k = 0; k < 5; ++k)
        {
            hub.processMessages();
            std::this_thread::yield();
        }
    }
    stop.store (true);
    audio.join();
    hub.processMessages();
    EXPECT_GT (pushed.load(), 0u);
    EXPECT_GT (delivered, 0u);
}
