// The product controls' painters on a render thread while the message thread pushes values,
// value texts and thumbs: the hand-overs must be race-free (run under ThreadSanitizer).
#include "platform/skia/SkTestSupport.h"
#include "tests/ui/toolkit/ControlTestSupport.h"
#include "tests/ui/toolkit/ProductControls.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using ControlsThreads = controltest::ControlFixture;

// Both threads share the product controls: this one pushes a new value, text flag and animation
// into each control per tick, while the other paints them all in a loop.
TEST_F (ControlsThreads, PaintersReadWhileTheMessageThreadUpdates)
{
    controltest::ProductControls product;
    product.show (-1.0f, juce::TKVLanguage::English, 0);
    std::atomic<bool> stop { false };
    std::atomic<int> frames { 0 };
    std::thread render ([&] {
        sktest::Raster r (692, 482);
        while (! stop.load())
        {
            r.canvas()->clear (0xFFF7F7F7);
            product.paint (r.canvas());
            frames.fetch_add (1);
        }
    });
    // At least 200 ticks, then more until 20 frames have been painted.
    for (int tick = 0; tick < 200 || frames.load() < 20; ++tick)
    {
        // Climbs from 0.0 to 1.0 in tenths and drops back to 0.0 at tick 11.
        const float v = float (tick % 11) / 10.0f;
        for (size_t i = 0; i < product.controls.size(); ++i)
        {
            auto& c = *product.controls[i];
            product.parameters[i]->setValue (v);
            c.value.store (v);
            c.textDirty.store (true);
            juce::triggerAnimation (c.getPainter()->animations, juce::TKVControl::valueAnimation);
            c.updateFrame (true);
        }
        // Bounds the wait for a slow render thread, so that the frame count below is still checked
        // instead of the loop hanging.
        if (tick > 5000)
            break;
    }
    stop.store (true);
    render.join();
    EXPECT_GT (frames.load(), 0);
}
