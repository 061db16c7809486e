// The editor's two threads at once: ticks collect and publish trees while the render thread
// composites them; components change, move and die between frames.
#include "support/CompositingTestWindow.h"
#include "tests/ui/sketch/CompositingTestSupport.h"
#include <gtest/gtest.h>
#include <random>

using namespace juce;
using comptest::Fill;

TEST (CompositingThreads, TicksPublishWhileTheRenderThreadComposites)
{
    auto w = std::make_unique<qmrtest::CompositingTestWindow> (96, 64, 1.0f, qmrtest::CompositingTestWindow::ticking);
    std::vector<std::unique_ptr<Fill>> boxes;
    std::mt19937 rng (7);
    // The scaffolds of destroyed components; their GPU objects are the render thread's to read.
    std::vector<std::shared_ptr<TKVSkiaComponent::Scaffold>> gone;
    int tick = 0;
    w->onTick = [&] {
        ++tick;
        // Add, restyle, move and destroy components between frames.
        if (boxes.size() < 12)
        {
            auto b = std::make_unique<Fill> (int (rng() % 80), int (rng() % 50), 4 + int (rng() % 12),
                                             4 + int (rng() % 12), 0xff000000u | rng());
            if (! boxes.empty() && rng() % 2)
                boxes[rng() % boxes.size()]->addAndMakeVisible (*b);
            else
                w->root().addAndMakeVisible (*b);
            boxes.push_back (std::move (b));
        }
        const size_t i = rng() % boxes.size();
        Fill& b = *boxes[i];
        switch (rng() % 5)
        {
            case 0: b.setTopLeftPosition (int (rng() % 80), int (rng() % 50)); break;
            case 1: b.setAlpha (b.getAlpha() < 1.0f ? 1.0f : 0.5f); break;
            case 2:
                b.painter->colour = 0xff000000u | rng();
                b.markDirty();
                break;
            case 3: b.setPainter (std::make_shared<comptest::FillPainter> (0xff00ff00)); break;
            default:
                // Its scaffold lives on in published frames; its GPU objects are only flagged.
                gone.push_back (b.getScaffold());
                boxes.erase (boxes.begin() + long (i));
                break;
        }
    };
    ASSERT_TRUE (w->window().waitForFrames (120));
    EXPECT_GE (w->framesComposited(), 100);
    w->onTick = nullptr;
    w.reset(); // the context closes: everything left is released on the render thread
    for (const auto& scaffold : gone)
    {
        EXPECT_TRUE (scaffold->texture.expired());
        EXPECT_TRUE (scaffold->renderTarget.expired());
    }
    boxes.clear();
}
