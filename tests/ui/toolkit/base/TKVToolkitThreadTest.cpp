// Message thread against render thread: painter swaps, dirty marks and
// colour writes while another thread updates scaffolds from published
// frames and paints; components die while their nodes are still in use.
#include "tests/ui/toolkit/ToolkitTestSupport.h"
#include "ui/toolkit/handover/QMRDataMover.h"
#include "ui/toolkit/look/TKVColorPalette.h"
#include "ui/toolkit/look/TKVLookAndFeel.h"

#include "platform/skia/SkSurface.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using juce::TKVSkiaComponent;

namespace
{
// Draws with the colours of its scaffold and its own data.
struct ColourPainter : TKVSkiaComponent::PainterBase
{
    explicit ColourPainter (uint32_t c) : PainterBase (1), colour (c) {}
    void paint (SkCanvas* canvas) override
    {
        SkPaint p;
        p.setColor (colour ^ findColour (juce::TKVColorPalette::accentColourId));
        canvas->drawRect (SkRect::MakeWH (4, 4), p);
        animations[0].tick();
        painted.fetch_add (1);
    }
    const uint32_t colour;
    std::atomic<int> painted { 0 };
};

struct Frame
{
    std::vector<TKVSkiaComponent::RenderNode> nodes;
};

// The render thread's part: copy each node into its scaffold, then repaint
// every dirty scaffold of the tree with its current painter.
int renderFrame (const Frame& frame, SkCanvas* canvas)
{
    int repaints = 0;
    std::function<void (const TKVSkiaComponent::RenderNode&)> paintTree =
        [&] (const TKVSkiaComponent::RenderNode& node) {
            auto& scaffold = *node.scaffold;
            if (scaffold.dirty.exchange (false))
                if (auto painter = scaffold.painter.load())
                {
                    painter->paint (canvas);
                    ++repaints;
                }
            scaffold.structureChanged = false;
            for (const auto& child : scaffold.children)
                paintTree (child);
        };
    for (const auto& node : frame.nodes)
    {
        node.scaffold->update (node);
        paintTree (node);
    }
    return repaints;
}
} // namespace

TEST (ToolkitThreads, PainterSwapsAndDirtyMarksAgainstUpdateAndPaint)
{
    toolkittest::Processor processor;
    toolkittest::Editor editor (processor);
    editor.setSize (200, 200);
    std::vector<std::unique_ptr<juce::TKVComponent>> components;
    for (int i = 0; i < 6; ++i)
    {
        auto c = toolkittest::skia ("c" + std::to_string (i), { (i % 3) * 60, (i / 3) * 60, 50, 50 });
        c->setPainter (std::make_shared<ColourPainter> (uint32_t (i)));
        editor.addAndMakeVisible (*c);
        components.push_back (std::move (c));
    }
    auto child = toolkittest::skia ("child", { 5, 5, 20, 20 });
    child->setPainter (std::make_shared<ColourPainter> (99));
    components[0]->addAndMakeVisible (*child);

    QMRDataMover<Frame> frames;
    std::atomic<bool> stop { false };
    std::atomic<int> rendered { 0 };
    std::thread render ([&] {
        std::vector<uint32_t> pixels (64 * 64);
        auto surface = SkSurface::MakeRasterDirect (SkImageInfo::MakeN32Premul (64, 64), pixels.data(), 64 * 4);
        while (! stop.load())
        {
            renderFrame (frames.read(), surface->getCanvas());
            rendered.fetch_add (1);
        }
    });

    for (int tick = 0; tick < 400; ++tick)
    {
        auto& target = *components[size_t (tick) % components.size()];
        if (tick % 3 == 0)
            target.setPainter (std::make_shared<ColourPainter> (uint32_t (tick)));
        target.markDirty();
        target.getScaffold()->setColour (juce::TKVColorPalette::accentColourId, 0xff000000u | uint32_t (tick));
        if (tick % 7 == 0)
            target.getScaffold()->setColour (0x3001000 + tick, 0xffffffffu);
        if (tick == 200)
            child.reset(); // its scaffold lives on in the published frames
        {
            auto frame = frames.write();
            frame->nodes.clear();
            TKVSkiaComponent::collectRenderNodes (frame->nodes, editor, {});
        }
        if (tick % 50 == 0)
            std::this_thread::yield();
    }
    while (rendered.load() < 10)
        std::this_thread::yield();
    stop.store (true);
    render.join();
    EXPECT_GT (rendered.load(), 0);
}

// A reader handed an older record than one it has seen (possible when the
// fresh flag is kept apart from the middle slot) sees the sequence fall.
TEST (ToolkitThreads, DataMoverCarriesWholeRecordsFromOneWriterToOneReader)
{
    struct Record
    {
        int sequence = 0;
        std::vector<int> values; // every value equals the sequence
    };
    QMRDataMover<Record> mover;
    constexpr int publishes = 20000;
    std::atomic<bool> done { false };
    std::thread writer ([&] {
        for (int i = 1; i <= publishes; ++i)
        {
            auto handle = mover.write();
            handle->sequence = i;
            handle->values.assign (size_t (1 + i % 13), i);
        }
        done.store (true);
    });
    int last = 0, torn = 0, falls = 0;
    while (! done.load() || mover.hasNewRecord())
    {
        const Record& r = mover.read();
        for (int v : r.values)
            torn += v != r.sequence;
        falls += r.sequence < last;
        last = r.sequence;
    }
    writer.join();
    EXPECT_EQ (torn, 0);
    EXPECT_EQ (falls, 0);
    EXPECT_EQ (mover.read().sequence, publishes);
}

TEST (ToolkitThreads, SharedLookAndFeelFromManyThreadsIsOneObject)
{
    auto held = juce::TKVLookAndFeel::getShared();
    std::vector<std::thread> threads;
    std::atomic<int> same { 0 };
    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([&] {
            for (int i = 0; i < 200; ++i)
            {
                auto scaffold = std::make_shared<TKVSkiaComponent::Scaffold>();
                same.fetch_add (scaffold->lookAndFeel == held ? 1 : 0);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ (same.load(), 800);
}
