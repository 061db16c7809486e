// The shared look and feel: measuring and drawing a 20-item menu, a tooltip, the paragraph
// cache and the render thread's colour look-up.
#include "product/TKVProductStrings.h"
#include "ui/toolkit/base/TKVSkiaComponent.h"
#include "ui/toolkit/look/TKVLookAndFeel.h"

#include "BenchFonts.h"

#include <benchmark/benchmark.h>

using namespace juce;
using benchfonts::useInstalledFonts;

namespace
{

std::vector<PopupMenu::Item> twentyItems()
{
    static const char* const texts[] = { "Undo",        "Redo",        "MIDI Learn",   "Preferences", "User Manual",
                                         "Copy as URL", "Diagnostics", "Reset Meters", "Language",    "Load Preset" };
    std::vector<PopupMenu::Item> items;
    for (int i = 0; i < 20; ++i)
    {
        PopupMenu::Item item (texts[i % 10]);
        item.itemID = i + 1;
        item.isTicked = i % 3 == 0;
        item.isEnabled = i % 5 != 4;
        items.push_back (item);
    }
    return items;
}
} // namespace

// One show of a 20-item menu: every item measured, then drawn into the window's image at the
// scale (the paragraphs come from the warm cache, as on every show after the first).
static void BM_MenuMeasureAndDraw (benchmark::State& state)
{
    useInstalledFonts();
    ScopedJuceInitialiser_GUI gui;
    auto laf = TKVLookAndFeel::getShared();
    const auto items = twentyItems();
    const int scale = int (state.range (0));
    const PopupMenu::Options options;
    Image window (Image::ARGB, 200 * scale, 20 * 24 * scale, true);
    for (auto _ : state)
    {
        int width = 0, height = 0, total = 0;
        for (const auto& item : items)
        {
            laf->getIdealPopupMenuItemSizeWithOptions (item.text, false, 22, width, height, options);
            total += height;
        }
        Graphics g (window);
        g.addTransform (AffineTransform::scale (float (scale)));
        int y = 0;
        for (const auto& item : items)
        {
            laf->drawPopupMenuItemWithOptions (g, { 0, y, 200, 22 }, item.itemID == 3, item, options);
            y += 22;
        }
        benchmark::DoNotOptimize (total);
    }
    state.SetLabel ("one show, scale " + std::to_string (scale));
}
BENCHMARK (BM_MenuMeasureAndDraw)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);

static void BM_TooltipDraw (benchmark::State& state)
{
    useInstalledFonts();
    ScopedJuceInitialiser_GUI gui;
    auto laf = TKVLookAndFeel::getShared();
    const String tip ("Drag up or down to change the value");
    const auto bounds = laf->getTooltipBounds (tip, { 100, 100 }, { 0, 0, 1920, 1080 });
    Image image (Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);
    for (auto _ : state)
    {
        Graphics g (image);
        laf->drawTooltip (g, tip, bounds.getWidth(), bounds.getHeight());
    }
}
BENCHMARK (BM_TooltipDraw)->Unit (benchmark::kMicrosecond);

// A hit returns the stored paragraph; a miss (two texts alternating in a cache of one) lays a
// new one out.
static void BM_ParagraphCacheHit (benchmark::State& state)
{
    useInstalledFonts();
    TKVParagraphCache cache (20);
    cache.getPlain ("Preferences", 0xd9000000);
    for (auto _ : state)
        benchmark::DoNotOptimize (cache.getPlain ("Preferences", 0xd9000000));
}
BENCHMARK (BM_ParagraphCacheHit);

static void BM_ParagraphCacheMiss (benchmark::State& state)
{
    useInstalledFonts();
    TKVParagraphCache cache (1);
    bool flip = false;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (cache.getPlain (flip ? "Preferences" : "Diagnostics", 0xd9000000));
        flip = ! flip;
    }
}
BENCHMARK (BM_ParagraphCacheMiss);

// The render thread's look-up: the component palette misses, the shared palette holds the id.
static void BM_ScaffoldFindColour (benchmark::State& state)
{
    auto scaffold = std::make_shared<TKVSkiaComponent::Scaffold>();
    scaffold->setColour (TKVColorPalette::accentColourId, 0xff102030);
    int i = 0;
    const int ids[] = { PopupMenu::backgroundColourId, TKVColorPalette::textColourId, TKVColorPalette::accentColourId,
                        TooltipWindow::textColourId };
    for (auto _ : state)
        benchmark::DoNotOptimize (scaffold->findColour (ids[i++ & 3]));
}
BENCHMARK (BM_ScaffoldFindColour);
