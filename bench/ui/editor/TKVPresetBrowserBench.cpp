// The preset browser with 100 and 1,000 user presets, every section open: showing it (the files read again and the
// list rebuilt), one preset load by the arrow key, the list's layout at the same and at a new
// width, a frame's paint of every visible layer, and the memory after 100 show and hide cycles.
#include "tests/core/PresetTestSupport.h"
#include "ui/editor/TKVPresetView.h"

#include "platform/skia/SkCanvas.h"
#include "platform/skia/SkSurface.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
std::string userPresets (int count)
{
    // A comma goes before each entry but the first, so a count of 0 still gives an empty,
    // well-formed array. For i = 1 the entry is named "Preset 1" with uuid "u1"; the index keeps
    // the uuids distinct.
    std::string text = R"({"MXK7": {"sections": [{"section": "User", "presets": [)";
    for (int i = 0; i < count; ++i)
        text += std::string (i ? "," : "") + R"({"name": "Preset )" + std::to_string (i)
            + R"(", "note": "a note", "uuid": "u)" + std::to_string (i) + R"(", "values": {"1": 1}})";
    return text + "]}]}}";
}

const char* const factory = R"({"MXK7": {"sections": [{"section": "Bus", "presets": [
    {"name": "Glue", "uuid": "f1", "values": {"1": 1}}, {"name": "Smash", "uuid": "f2", "values": {"1": 2}}]}]}})";

// A shown, laid-out browser over preset files on disk, shared by the benchmarks below. Member
// order matters: gui is built first and destroyed last, and processor precedes the controller,
// which is given its raw pointer.
struct Browser
{
    explicit Browser (int presets)
    {
        // Both files must be on disk, and the folders attached, before initialisePresetFiles runs.
        folders.writeFactory (factory);
        folders.writeUser (userPresets (presets));
        controller = std::make_shared<juce::TKVPresetController> (&processor);
        folders.attach (*controller);
        controller->initialisePresetFiles();
        view = std::make_unique<juce::TKVPresetView> (controller);
        view->setBounds (0, 0, 430, 430);
        view->setVisible (true);
        // No message loop runs here, so the pending asynchronous update is run by hand; the
        // headers are fetched only after it.
        view->handleUpdateNowIfNeeded();
        // Every section open: the flags outlive the rebuilds.
        for (const auto& header : view->getList()->getHeaders())
            if (! header->isOpen())
                header->toggleOpen();
    }
    // The view goes before the controller and the processor, as reverse member order would also
    // have it.
    ~Browser() { view.reset(); }

    juce::ScopedJuceInitialiser_GUI gui;
    presettest::Folders folders;
    presettest::Processor processor;
    std::shared_ptr<juce::TKVPresetController> controller;
    std::unique_ptr<juce::TKVPresetView> view;
};

// The second field of statm is the resident size in pages. With 4096-byte pages each counts as 4
// KiB, so 25,600 pages give 102,400. If the file can't be read the result is 0.
long residentKiB()
{
    std::ifstream statm ("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf (_SC_PAGESIZE) / 1024);
}

void show (benchmark::State& state)
{
    Browser b (int (state.range (0)));
    for (auto _ : state)
    {
        // Hiding first makes the next setVisible a real change, since JUCE ignores a call that
        // leaves visibility as it was. The update is then run at once, so its cost falls inside
        // the iteration.
        b.view->setVisible (false);
        b.view->setVisible (true);
        b.view->handleUpdateNowIfNeeded();
    }
    state.SetLabel (std::to_string (state.range (0)) + " presets, files read and list rebuilt");
}

void arrowLoad (benchmark::State& state)
{
    Browser b (int (state.range (0)));
    auto* list = b.view->getList();
    b.controller->loadPreset (0, 1, true);
    bool down = true;
    for (auto _ : state)
    {
        // Down and up alternate, so the selection steps back and forth instead of travelling
        // towards the end of the list as iterations add up.
        list->keyPressed (juce::KeyPress (down ? juce::KeyPress::downKey : juce::KeyPress::upKey));
        down = ! down;
    }
    state.SetLabel (std::to_string (state.range (0)) + " presets, one step");
}

void layout (benchmark::State& state)
{
    Browser b (int (state.range (0)));
    auto* list = b.view->getList();
    const bool newWidth = state.range (1) != 0;
    int width = 430;
    for (auto _ : state)
    {
        // Switching between 430 and 429 gives each call a width different from the one before;
        // otherwise 430 is passed each time.
        if (newWidth)
            width = width == 430 ? 429 : 430;
        list->layoutRows (width);
    }
    state.SetLabel (std::to_string (state.range (0)) + (newWidth ? " presets, new width" : " presets, cached text"));
}

// Draws a node and then its children, so children land on top. Translations add up through the
// recursion: a child at x 10 in a parent at x 20 draws at 30. Clips intersect, so a child can't
// paint outside its parent, and save and restore keep both from leaking into the next sibling.
void paintNode (SkCanvas* canvas, const juce::TKVSkiaComponent::RenderNode& node)
{
    canvas->save();
    canvas->translate (float (node.geometry.bounds.getX()), float (node.geometry.bounds.getY()));
    canvas->clipRect (
        SkRect::MakeWH (float (node.geometry.bounds.getWidth()), float (node.geometry.bounds.getHeight())));
    // The painter is loaded once, so the null test and the call use the same one. A node without a
    // painter still has its children drawn.
    if (const auto painter = node.scaffold->painter.load())
        painter->paint (canvas);
    for (const auto& child : node.children)
        paintNode (canvas, child);
    canvas->restore();
}

void framePaint (benchmark::State& state)
{
    Browser b (int (state.range (0)));
    const float scale = float (state.range (1));
    b.view->setTopLeftPosition (0, 0);
    // The node tree is built once before the loop, so iterations measure painting alone.
    const auto node = juce::TKVSkiaComponent::makeRenderNode (*b.view, b.view->getLocalBounds().toFloat());
    node.scaffold->update (node);
    // One side serves for width and height because the view is 430 by 430. Scale 2 gives 860 by
    // 860 pixels at 3,440 bytes a row. The surface draws straight into the vector, which must
    // therefore outlive it and not be resized.
    const int pw = int (430 * scale);
    std::vector<uint32_t> pixels (size_t (pw) * size_t (pw));
    auto surface = SkSurface::MakeRasterDirect (SkImageInfo::Make (pw, pw, kBGRA_8888_SkColorType, kPremul_SkAlphaType),
                                                pixels.data(), size_t (pw) * 4);
    for (auto _ : state)
    {
        SkCanvas* c = surface->getCanvas();
        // The scale call multiplies the current matrix, so without this reset a second frame at
        // scale 2 would be drawn at 4.
        c->resetMatrix();
        c->clear (0);
        c->scale (scale, scale);
        paintNode (c, node);
        benchmark::DoNotOptimize (pixels.data());
    }
    state.SetLabel (std::to_string (state.range (0)) + " presets, every visible layer, scale "
                    + std::to_string (int (scale)));
}

void showHideMemory (benchmark::State& state)
{
    Browser b (int (state.range (0)));
    long before = 0, after = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < 5; ++i) // warm up the caches
        {
            b.view->setVisible (false);
            b.view->setVisible (true);
            b.view->handleUpdateNowIfNeeded();
        }
        // Taken after the five warm-up cycles, so memory they claim once isn't counted as growth.
        before = residentKiB();
        for (int i = 0; i < 100; ++i)
        {
            b.view->setVisible (false);
            b.view->setVisible (true);
            b.view->handleUpdateNowIfNeeded();
        }
        after = residentKiB();
    }
    // The difference is signed and falls below zero if pages were given back during the cycles.
    state.counters["rss_growth_KiB"] = double (after - before);
    state.counters["connections"] = double (b.controller->mPresetLoaded.getConnectionCount());
    state.SetLabel (std::to_string (state.range (0)) + " presets, 100 show and hide cycles");
}
} // namespace

BENCHMARK (show)->Arg (100)->Arg (1000)->Unit (benchmark::kMillisecond);
BENCHMARK (arrowLoad)->Arg (100)->Arg (1000)->Unit (benchmark::kMicrosecond);
// The second argument picks the width: 0 repeats the same one, 1 alternates.
BENCHMARK (layout)
    ->Args ({ 100, 0 })
    ->Args ({ 1000, 0 })
    ->Args ({ 100, 1 })
    ->Args ({ 1000, 1 })
    ->Unit (benchmark::kMicrosecond);
BENCHMARK (framePaint)->Args ({ 1000, 1 })->Args ({ 1000, 2 })->Unit (benchmark::kMicrosecond);
// One iteration is enough, as it holds all the cycles itself; before and after keep only the last
// iteration's readings.
BENCHMARK (showHideMemory)->Arg (100)->Arg (1000)->Iterations (1)->Unit (benchmark::kMillisecond);
