// The list's painters on a render thread while the message thread loads presets, opens and
// closes sections, lays the rows out at new widths, changes the default and drags.
#include "PresetBrowserTestSupport.h"
#include "ui/editor/TKVPresetComponent.h"

#include "platform/skia/SkCanvas.h"
#include "platform/skia/SkSurface.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace juce;

namespace
{
class PresetListThread : public qmrtest::DesktopFixture
{
};

// Copies the shared pointers, so a scaffold stays alive for the render thread even if its
// component goes. Rows made after this call are not in the list.
void collectPainters (const TKVPresetComponent& list, std::vector<std::shared_ptr<TKVSkiaComponent::Scaffold>>& out)
{
    for (const auto& header : list.getHeaders())
    {
        out.push_back (header->getScaffold());
        out.push_back (header->getButton().getScaffold());
        if (auto* overlay = header->getOverlay())
            out.push_back (overlay->getScaffold());
        for (const auto& row : header->getRows())
            out.push_back (row->getScaffold());
    }
}
} // namespace

TEST_F (PresetListThread, PaintersReadOnlyWhatTheMessageThreadPublishes)
{
    presetbrowsertest::PresetSetup s;
    TKVPresetComponent list (s.controller);
    list.layoutRows (300);
    // Opened first, so that the rows of every section are there to be collected.
    for (const auto& header : list.getHeaders())
        if (! header->isOpen())
            header->toggleOpen();

    std::vector<std::shared_ptr<TKVSkiaComponent::Scaffold>> scaffolds;
    collectPainters (list, scaffolds);
    // Written before the render thread exists, so it cannot race with it.
    for (const auto& sc : scaffolds)
        sc->geometry.bounds = { 0, 0, 300, 60 };

    std::atomic<bool> stop { false };
    std::atomic<int> frames { 0 };
    // Captures by reference, so the thread must be joined before any of these locals go.
    std::thread render ([&] {
        auto surface = SkSurface::MakeRasterN32Premul (600, 120);
        while (! stop.load())
        {
            for (const auto& sc : scaffolds)
            {
                SkCanvas* c = surface->getCanvas();
                // The canvas is reused; without the reset the scale of 2 would be 4 at the second
                // painter.
                c->resetMatrix();
                c->clear (0);
                c->scale (2.0f, 2.0f);
                // Loaded once into a local, so the painter tested for null is the one that paints,
                // even if another is published meanwhile.
                if (const auto painter = sc->painter.load())
                    painter->paint (c);
            }
            frames.fetch_add (1);
        }
    });

    const auto count = unsigned (s.controller->getPresets().size());
    auto* user = list.getHeaders().front().get();
    for (int i = 0; i < 60; ++i)
    {
        s.controller->loadPreset (unsigned (i) % count, 1, true);
        // Alternating widths defeat the cached text, so new paragraphs are published while the
        // other thread draws.
        list.layoutRows (i % 2 == 0 ? 260 : 300);
        list.getHeaders().back()->toggleOpen();
        if (auto* overlay = user->getOverlay())
        {
            overlay->startDrag (0);
            overlay->setDragOffset ({ 0, i % 40 });
            overlay->updateIndicator();
            overlay->endDrag();
        }
        // Runs at 0, 20 and 40, making presets 0, 1 and 2 the default in turn.
        if (i % 20 == 0)
            s.controller->setDefaultPreset (unsigned (i / 20));
    }
    // The loop above may end before the thread has drawn much.
    while (frames.load() < 5)
        std::this_thread::yield();
    stop.store (true);
    render.join();
    EXPECT_GE (frames.load(), 5);
}
