// Ring changes on the message thread while the render thread compares the
// published record with the painted one and paints it.
#include "ui/toolkit/widgets/TKVFocusRingParent.h"

#include "platform/skia/SkTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace juce;

namespace
{
// Runs two loops against each other: the test's own thread changes the ring and moves the focus,
// while a second thread fetches the current record, compares it and paints when the dirty flag is
// set. They meet in the overlay's record and flag and in two atomics.
struct RingControl : TKVComponent, TKVFocusRing
{
    RingControl() : TKVFocusRing (4) {}
};
} // namespace

TEST (FocusRingThreads, RingChangesWhileTheRenderThreadComparesAndPaints)
{
    ScopedJuceInitialiser_GUI gui;
    Component editor;
    RingControl control;
    TKVComponent plain;
    TKVFocusRingParent overlay;
    editor.setBounds (0, 0, 300, 200);
    for (auto* c : std::initializer_list<Component*> { &control, &plain, &overlay })
        editor.addAndMakeVisible (*c);
    control.setBounds (40, 30, 80, 40);
    plain.setBounds (200, 30, 40, 40);

    std::atomic<bool> stop { false };
    std::atomic<int> frames { 0 };
    std::thread render ([&] {
        sktest::Raster r (140, 100);
        while (! stop.load())
        {
            const auto ring = overlay.getRing();
            overlay.updateRingData (ring != nullptr ? *ring : TKVFocusRingParent::noRing());
            if (overlay.getScaffold()->dirty.exchange (false))
                overlay.getPainter()->paint (r.canvas());
            frames.fetch_add (1);
        }
    });

    // Also waits for 100 render loops, so a thread that starts late still overlaps with the
    // changes.
    for (int tick = 0; tick < 3000 || frames.load() < 100; ++tick)
    {
        control.setRing ({ 0, 0, float (60 + tick % 20), 40 }, float (tick % 5), 0xff000000u | uint32_t (tick));
        if (tick % 50 == 0)
            control.changeRing ([tick] (TKVFocusRing::Data& d) { d.shape = (tick / 50) % 4; });
        // Swapping every 200 ticks makes the render thread meet the null ring too.
        overlay.setFocusedComponent ((tick / 200) % 2 == 0 ? static_cast<Component*> (&control) : &plain);
        overlay.updateFrame (false);
    }
    stop = true;
    // The thread uses locals by reference, so it must end before they do.
    render.join();
    EXPECT_GT (frames.load(), 0);
}
