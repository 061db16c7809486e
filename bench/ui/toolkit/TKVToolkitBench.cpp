// The message thread's node tree per tick, and a full repaint of an
// editor-sized JUCE-image layer.
#include "tests/support/StubAudioProcessor.h"
#include "ui/toolkit/base/TKVComponent.h"
#include "ui/toolkit/drawing/TKVTempJuceSkiaComponent.h"

#include "platform/skia/SkPath.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
struct Editor : juce::AudioProcessorEditor
{
    explicit Editor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (&p) {}
};

// An editor of 692 x 482 with 60 components in three levels: ten panels,
// each with two controls and a plain group holding two labels.
struct EditorTree
{
    // Declared before the editor, which is built from it; members go in reverse order, so the
    // processor outlives the editor.
    teststub::StubAudioProcessor processor;
    Editor editor { processor };
    std::vector<std::unique_ptr<juce::Component>> owned;

    EditorTree()
    {
        editor.setSize (692, 482);
        for (int p = 0; p < 10; ++p)
        {
            // Two rows of five panels: p = 7 lands in column 2, row 1, at x = 276, y = 241.
            auto* panel = add (editor, std::make_unique<juce::TKVComponent>(),
                               { (p % 5) * 138, (p / 5) * 241, 130, 230 });
            add (*panel, std::make_unique<juce::TKVComponent>(), { 10, 10, 110, 60 });
            add (*panel, std::make_unique<juce::TKVComponent>(), { 10, 80, 110, 60 });
            auto* group = add (*panel, std::make_unique<juce::Component>(), { 0, 150, 130, 80 });
            add (*group, std::make_unique<juce::TKVComponent>(), { 10, 5, 110, 30 });
            add (*group, std::make_unique<juce::TKVComponent>(), { 10, 40, 110, 30 });
        }
    }

    ~EditorTree()
    {
        // A parent is pushed before its children, so walking backwards deletes each child while
        // its parent still exists. A vector's own destructor promises no such order.
        for (auto it = owned.rbegin(); it != owned.rend(); ++it)
            it->reset();
    }

    // Ownership goes to the vector, since addAndMakeVisible by reference takes none. The returned
    // pointer stays valid when the vector grows, because only the unique_ptrs move and not the
    // components.
    juce::Component* add (juce::Component& parent, std::unique_ptr<juce::Component> c, juce::Rectangle<int> bounds)
    {
        c->setBounds (bounds);
        parent.addAndMakeVisible (*c);
        owned.push_back (std::move (c));
        return owned.back().get();
    }
};

void collectRenderNodes (benchmark::State& state)
{
    // Built outside the timed loop, so only the collection is measured.
    EditorTree tree;
    std::vector<juce::TKVSkiaComponent::RenderNode> nodes;
    size_t count = 0;
    for (auto _ : state)
    {
        nodes.clear(); // the top level keeps its capacity from tick to tick
        juce::TKVSkiaComponent::collectRenderNodes (nodes, tree.editor, {});
        benchmark::DoNotOptimize (nodes.data());
        count = nodes.size();
    }
    state.counters["components"] = double (tree.owned.size());
    state.counters["topNodes"] = double (count);
}
BENCHMARK (collectRenderNodes)->Unit (benchmark::kMicrosecond);

// A background layer: panel, grid of rounded boxes, outlines and curves.
struct Layer : juce::TKVTempJuceSkiaComponent
{
    void paintSkia (SkCanvas* c) override
    {
        SkPaint fill;
        fill.setAntiAlias (true);
        fill.setColor (0xfff7f7f7);
        c->drawRect (SkRect::MakeWH (692, 482), fill);
        SkPaint box;
        box.setAntiAlias (true);
        SkPaint outline;
        outline.setAntiAlias (true);
        outline.setStyle (SkPaint::kStroke_Style);
        outline.setStrokeWidth (1.5f);
        outline.setColor (0x40000000);
        for (int i = 0; i < 30; ++i)
        {
            // Rows of six: i = 17 is column 5, row 2, so x = 12 + 560 = 572 and y = 12 + 184 =
            // 196.
            const SkRect r = SkRect::MakeXYWH (float (12 + (i % 6) * 112), float (12 + (i / 6) * 92), 100, 80);
            // The factor runs from 4 to 11, giving greys from 0x404040 to 0xb0b0b0; below 16 no
            // channel carries into the next. The box i = 7 gets 0xffb0b0b0.
            box.setColor (0xff000000u | uint32_t (0x101010 * (i % 8 + 4)));
            c->drawRoundRect (r, 6, 6, box);
            c->drawRoundRect (r, 6, 6, outline);
        }
        SkPath curve;
        curve.moveTo (0, 400);
        // Points every 8 px from 0 to 688, as 696 would pass the edge; y swings between 360 and
        // 440.
        for (int x = 0; x <= 692; x += 8)
            curve.lineTo (float (x), 400.0f + 40.0f * std::sin (float (x) * 0.03f));
        // The paint keeps its stroke style from the boxes, so the open curve is drawn as a line
        // and not filled.
        outline.setColor (0xff19b05f);
        outline.setStrokeWidth (2.0f);
        c->drawPath (curve, outline);
    }
};

void tempJuceSkiaRepaint (benchmark::State& state)
{
    const float s = float (state.range (0));
    Layer layer;
    layer.setSize (692, 482);
    juce::Image target (juce::Image::ARGB, int (692 * s), int (482 * s), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        // A new context for each pass, because addTransform accumulates: with a shared one at
        // scale 2, the second pass would draw at 4.
        juce::Graphics g (target);
        g.addTransform (juce::AffineTransform::scale (s));
        layer.paintEntireComponent (g, false);
    }
    state.counters["pixels"] = double (layer.image.getWidth()) * double (layer.image.getHeight());
}
BENCHMARK (tempJuceSkiaRepaint)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
} // namespace
