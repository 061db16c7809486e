// Theme changes on the message thread while the render thread reads colours through scaffolds:
// every read is the light or the dark value of its id, never a torn or foreign one.
#include "ui/toolkit/base/TKVSkiaComponent.h"
#include "ui/toolkit/look/TKVLookAndFeel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace juce;

TEST (PaletteThreads, ThemeChangesAgainstRenderThreadReads)
{
    auto laf = TKVLookAndFeel::getShared();
    auto scaffold = std::make_shared<TKVSkiaComponent::Scaffold>();
    ASSERT_EQ (scaffold->lookAndFeel, laf);

    const auto light = TKVColorPalette::getDefaultColours (0, true);
    const auto dark = TKVColorPalette::getDefaultColours (1, true);
    // The reader pairs light[i] with dark[i] under one index, so the two tables have to be equally
    // long.
    ASSERT_EQ (light.size(), dark.size());

    std::atomic<bool> done { false };
    std::atomic<int> wrong { 0 };
    std::atomic<int> reads { 0 };
    std::thread render ([&] {
        while (! done.load())
            for (size_t i = 0; i < light.size(); ++i)
            {
                const auto c = scaffold->findColour (light[i].id);
                // Mismatches are only counted on this thread; the check follows the join, so a
                // failure cannot leave the thread running.
                wrong.fetch_add (c != light[i].colour && c != dark[i].colour ? 1 : 0);
                reads.fetch_add (1);
            }
    });

    for (int i = 0; i < 400; ++i)
    {
        laf->setTheme (i % 2);
        // A component-local override published while the other thread reads.
        scaffold->setColour (TKVColorPalette::panelColourId, (i % 2) == 0 ? light[1].colour : dark[1].colour);
    }
    // The 400 changes can end before the render thread has run at all; waiting for 1000 reads
    // keeps the test from passing on none.
    while (reads.load() < 1000)
        std::this_thread::yield();
    // Set before the join, as the reader leaves its loop only on this flag.
    done = true;
    render.join();
    laf->setTheme (2);
    EXPECT_EQ (wrong.load(), 0);
}

TEST (PaletteThreads, SettingTheHeldColourPublishesNothing)
{
    auto scaffold = std::make_shared<TKVSkiaComponent::Scaffold>();
    scaffold->setColour (0x1234, 0xff010203);
    // The later checks compare against this loaded value to see whether a new palette took its
    // place.
    const auto first = scaffold->palette.load();
    scaffold->setColour (0x1234, 0xff010203);
    EXPECT_EQ (scaffold->palette.load(), first) << "same colour: nothing published";
    scaffold->setColour (0x1234, 0xff040506);
    EXPECT_EQ (scaffold->palette.load(), first) << "held id: changed in place";
    EXPECT_EQ (scaffold->findColour (0x1234), 0xff040506u);
    scaffold->setColour (0x1235, 0xff070809);
    EXPECT_NE (scaffold->palette.load(), first) << "a new id: a new palette";
    EXPECT_EQ (first->find (0x1235).second, false) << "the old one is left as it was";
    EXPECT_EQ (scaffold->findColour (0x1234), 0xff040506u);
    // An id that was never set reads as 0.
    EXPECT_EQ (scaffold->findColour (0x7777777), 0u);
}
