// The text editor and the viewport: a keystroke on the message thread (rebuild, layout at width
// 10000 and publication), the focused editor's painter per frame, and a viewport scroll frame.
#include "BenchFonts.h"

#include "platform/skia/SkSurface.h"
#include "ui/toolkit/widgets/TKVTextEditor.h"
#include "ui/toolkit/widgets/TKVViewport.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace juce;

namespace
{
void initialise()
{
    // Never shut down: at exit JUCE would delete its objects after statics they use are gone.
    static const auto* gui = new ScopedJuceInitialiser_GUI();
    (void) gui;
    benchfonts::useInstalledFonts();
}

String textOf (int length)
{
    const String words ("warm tape hiss under a bright clipper ");
    String s;
    while (s.length() < length)
        s += words;
    return s.substring (0, length);
}

struct Surface
{
    std::vector<uint32_t> pixels;
    sk_sp<SkSurface> surface;
    Surface (int w, int h) : pixels (size_t (w) * size_t (h))
    {
        surface = SkSurface::MakeRasterDirect (SkImageInfo::Make (w, h, kBGRA_8888_SkColorType, kPremul_SkAlphaType),
                                               pixels.data(), size_t (w) * 4);
    }
};
} // namespace

// One key typed or deleted at the end of a text of range(0) characters; the text keeps its length.
static void BM_EditorKeystroke (benchmark::State& state)
{
    initialise();
    TKVTextEditor editor;
    editor.setSize (220, 24);
    editor.setText (textOf (int (state.range (0))));
    editor.moveCaret (editor.getTotalNumChars(), false);
    const KeyPress typed ('x', ModifierKeys(), 'x'), backspace (KeyPress::backspaceKey);
    bool type = true;
    for (auto _ : state)
    {
        editor.keyPressed (type ? typed : backspace);
        type = ! type;
    }
}
BENCHMARK (BM_EditorKeystroke)->Arg (40)->Arg (200)->Unit (benchmark::kMicrosecond);

// The focused editor's painter, as the render thread calls it every frame while the caret blinks.
static void BM_EditorPaintFrame (benchmark::State& state)
{
    initialise();
    const int scale = int (state.range (0));
    TKVTextEditor editor;
    editor.setSize (220, 24);
    editor.setText (textOf (40));
    editor.moveCaret (12, false);
    auto& node = editor.getScaffold()->geometry;
    node.bounds = { 0, 0, 220, 24 };
    node.focusState = 1;
    Surface s (220 * scale, 24 * scale);
    SkCanvas* canvas = s.surface->getCanvas();
    canvas->scale (float (scale), float (scale));
    for (auto _ : state)
    {
        canvas->drawColor (0, SkBlendMode::kSrc);
        editor.getPainter()->paint (canvas);
    }
}
BENCHMARK (BM_EditorPaintFrame)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);

// One wheel notch on a viewport (content moved, bars updated, render nodes collected) and the two
// bars' painters.
static void BM_ViewportScrollFrame (benchmark::State& state)
{
    initialise();
    Component parent;
    parent.setVisible (true);
    parent.setSize (300, 300);
    TKVViewport viewport;
    parent.addAndMakeVisible (viewport);
    viewport.setSize (300, 300);
    auto content = std::make_shared<Component>();
    content->setSize (600, 4000);
    viewport.setViewedComponent (content);
    auto source = Desktop::getInstance().getMainMouseSource();
    const MouseEvent event (source, { 150, 150 }, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &viewport, &viewport,
                            Time::getCurrentTime(), { 150, 150 }, Time::getCurrentTime(), 1, false);
    MouseWheelDetails down {}, up {};
    down.deltaY = -50.0f / 256.0f;
    up.deltaY = 50.0f / 256.0f;
    Surface bar (8, 300);
    std::vector<TKVSkiaComponent::RenderNode> nodes;
    int step = 0;
    for (auto _ : state)
    {
        viewport.useMouseWheel (event, (step++ / 40) % 2 == 0 ? down : up);
        nodes.clear();
        TKVSkiaComponent::collectRenderNodes (nodes, parent, {});
        viewport.getVerticalScrollBar().getPainter()->paint (bar.surface->getCanvas());
        viewport.getHorizontalScrollBar().getPainter()->paint (bar.surface->getCanvas());
        benchmark::DoNotOptimize (nodes.size());
    }
}
BENCHMARK (BM_ViewportScrollFrame)->Unit (benchmark::kMicrosecond);
