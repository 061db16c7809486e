// A control's painter data across threads: the message thread changes the
// display state, the value text and the animations while the render thread
// paints.
#include "platform/skia/SkCanvas.h"
#include "platform/skia/SkSurface.h"
#include "tests/ui/toolkit/ControlTestSupport.h"

#include <atomic>
#include <thread>

using namespace juce;
using controltest::ControlFixture;

// The render thread paints without a pause until told to stop, while this thread runs through
// display, value, typing and lock changes, so the two overlap across many updates.
TEST_F (ControlFixture, PaintingWhileTheControlPublishes)
{
    TKVControl::Options options;
    options.typedEntryKind = 1;
    auto control = make (TKVControlDescription::forIndex (2), options);
    auto painter = control->getPainter();
    std::atomic<bool> done { false };
    std::atomic<int> frames { 0 };

    std::thread render ([&] {
        auto surface = SkSurface::MakeRasterN32Premul (56, 315);
        while (! done.load())
        {
            surface->getCanvas()->clear (0);
            painter->paint (surface->getCanvas());
            const auto& data = painter->readData();
            // The data may hold no text yet, but text that is there must be complete at any moment
            // it is read.
            if (data.textData != nullptr)
            {
                EXPECT_TRUE (data.textData->first.isReady());
            }
            frames.fetch_add (1);
        }
    });

    const TKVLanguage::Language languages[] = { TKVLanguage::English, TKVLanguage::Hebrew, TKVLanguage::Japanese };
    // Runs at least 400 rounds and goes on until 50 frames are painted, so a slow render thread
    // still overlaps the updates.
    for (int i = 0; i < 400 || frames.load() < 50; ++i)
    {
        // The periods 3, 2 and 5 share no factor, so the combinations repeat only after 30 rounds.
        control->setDisplaySettings ({ languages[i % 3], i % 2, (i % 5) != 0 });
        control->value = float (i % 100) / 100.0f;
        if (i % 7 == 0)
            control->appendTypedText ("1");
        if (i % 11 == 0)
            control->cancelTypedEntry();
        control->setLocked ((i % 4) == 0);
        control->deactivatedBy[0] = (i % 9) < 4;
        control->updateInactiveState();
        control->rebuildValueText();
        control->updateFrame (true);
    }
    // Must come before the join, or the render loop would never end.
    done = true;
    render.join();
    EXPECT_GT (frames.load(), 0);
}
