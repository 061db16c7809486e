// The drawing description: decompress and parse, the overlay load and merge
// (once, inside a render-thread paint), and a full repaint of each layout
// layer after a change (the hitch on a theme, language or size change).
// Peak memory counts the C++ heap between the start and end of one call.
#include "product/TKVProductStrings.h"
#include "resources/TKVEmbeddedArtwork.h"
#include "ui/toolkit/drawing/TKDrawingJSON.h"
#include "ui/toolkit/widgets/TKVLayoutComponent.h"
#include "tests/support/TreePaths.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<size_t> gLive { 0 }, gPeak { 0 };

void noteAllocation (size_t bytes)
{
    const size_t live = gLive.fetch_add (bytes) + bytes;
    for (size_t peak = gPeak.load(); live > peak && ! gPeak.compare_exchange_weak (peak, live);)
    {
    }
}
} // namespace

// Counting heap: each block carries its size in front.
void* operator new (size_t bytes)
{
    auto* block = static_cast<size_t*> (std::malloc (bytes + 16));
    if (block == nullptr)
        throw std::bad_alloc();
    *block = bytes;
    noteAllocation (bytes);
    return reinterpret_cast<char*> (block) + 16;
}
void operator delete (void* p) noexcept
{
    if (p == nullptr)
        return;
    auto* block = reinterpret_cast<size_t*> (static_cast<char*> (p) - 16);
    gLive.fetch_sub (*block);
    std::free (block);
}
void* operator new[] (size_t bytes)
{
    return operator new (bytes);
}
void operator delete[] (void* p) noexcept
{
    operator delete (p);
}
void operator delete (void* p, size_t) noexcept
{
    operator delete (p);
}
void operator delete[] (void* p, size_t) noexcept
{
    operator delete (p);
}

namespace
{
// Peak heap growth of one call, in megabytes.
template <typename F>
double peakMegabytes (F&& call)
{
    const size_t base = gLive.load();
    gPeak.store (base);
    call();
    return double (gPeak.load() - base) / (1024.0 * 1024.0);
}

void DescriptionDecompressAndParse (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (
            juce::decompressJson (TKVEmbeddedArtwork::description, TKVEmbeddedArtwork::descriptionSize));
    state.counters["peak_MB"] = peakMegabytes (
        [] { juce::decompressJson (TKVEmbeddedArtwork::description, TKVEmbeddedArtwork::descriptionSize); });
    state.counters["gzip_kB"] = double (TKVEmbeddedArtwork::descriptionSize) / 1024.0;
}
BENCHMARK (DescriptionDecompressAndParse)->Unit (benchmark::kMillisecond);

// Points the data folder at one holding the overlay the build made.
struct OverlayFolder
{
    juce::TemporaryFile folder;
    OverlayFolder()
    {
        setInstalledDataRoot (folder.getFile());
        const juce::File target { juce::String (translationOverlayPath()) };
        target.getParentDirectory().createDirectory();
        juce::File (QMR_ARTWORK_OVERLAY).copyFileTo (target);
    }
    ~OverlayFolder()
    {
        resetInstalledDataRoot();
        folder.getFile().deleteRecursively();
    }
};

void OverlayLoadAndMerge (benchmark::State& state)
{
    OverlayFolder overlay;
    const auto embedded = juce::decompressJson (TKVEmbeddedArtwork::description, TKVEmbeddedArtwork::descriptionSize);
    for (auto _ : state)
    {
        state.PauseTiming();
        auto description = juce::TKDrawingJSON::fromDocument (embedded);
        state.ResumeTiming();
        juce::TKDrawingJSON::loadTranslationsOnce (*description, juce::TKVLanguage::Japanese);
        state.PauseTiming();
        description.reset();
        state.ResumeTiming();
    }
    auto description = juce::TKDrawingJSON::fromDocument (embedded);
    state.counters["peak_MB"] = peakMegabytes (
        [&] { juce::TKDrawingJSON::loadTranslationsOnce (*description, juce::TKVLanguage::Japanese); });
}
BENCHMARK (OverlayLoadAndMerge)->Unit (benchmark::kMillisecond);

// Args: advanced, scale, theme. Each iteration changes the hidden set (to a
// parameter that draws nothing), so both drawings are rebuilt, then paints.
void LayerRepaintAfterAChange (benchmark::State& state)
{
    // Never shut down: at exit JUCE would delete its objects after statics they use are gone.
    static const auto* gui = new juce::ScopedJuceInitialiser_GUI();
    (void) gui;
    OverlayFolder overlay;
    const bool advanced = state.range (0) != 0;
    const float scale = float (state.range (1));
    juce::TKVLayoutComponent layer (juce::TKVLanguage::Japanese, int (state.range (2)), advanced);
    layer.setBounds (0, 0, 692, 482);
    juce::Image target (juce::Image::ARGB, int (692 * scale), int (482 * scale), true, juce::SoftwareImageType());
    auto paint = [&] {
        juce::Graphics g (target);
        g.addTransform (juce::AffineTransform::scale (scale));
        layer.paintEntireComponent (g, false);
    };
    paint();
    bool flip = false;
    for (auto _ : state)
    {
        layer.setHiddenParameters (flip ? std::set<unsigned> {} : std::set<unsigned> { 99 });
        flip = ! flip;
        paint();
    }
    state.SetLabel (std::string (advanced ? "advanced" : "basic") + (state.range (2) ? " dark" : " light"));
}
BENCHMARK (LayerRepaintAfterAChange)->ArgsProduct ({ { 0, 1 }, { 1, 2 }, { 0, 1 } })->Unit (benchmark::kMillisecond);

// The same paint without a change: the drawings are only replayed.
void LayerRepaintUnchanged (benchmark::State& state)
{
    // Never shut down: at exit JUCE would delete its objects after statics they use are gone.
    static const auto* gui = new juce::ScopedJuceInitialiser_GUI();
    (void) gui;
    const float scale = float (state.range (0));
    juce::TKVLayoutComponent layer (juce::TKVLanguage::English, 0, true);
    layer.setBounds (0, 0, 692, 482);
    juce::Image target (juce::Image::ARGB, int (692 * scale), int (482 * scale), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (target);
        g.addTransform (juce::AffineTransform::scale (scale));
        layer.paintEntireComponent (g, false);
    }
}
BENCHMARK (LayerRepaintUnchanged)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
} // namespace
