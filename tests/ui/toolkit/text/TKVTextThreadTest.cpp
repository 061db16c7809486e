// Text built on one thread and drawn on another, as the message thread hands lines and
// paragraphs to the render thread; typefaces and clones asked for from several threads at once.
#include "support/TKVTextTestSupport.h"

#include "ui/toolkit/text/TKVParagraph.h"
#include "ui/toolkit/text/TKVShapedLine.h"

#include <atomic>
#include <memory>
#include <thread>

using namespace juce;

namespace
{
// Line and paragraph travel under a single pointer, so the drawing thread sees both from the same
// iteration or neither.
struct Frame
{
    std::unique_ptr<TKVShapedLine> line;
    std::shared_ptr<TKVParagraph> paragraph;
};
} // namespace

TEST (TextThreads, LinesAndParagraphsHandedOverWhole)
{
    // Both threads reach this only through std::atomic_load and std::atomic_store. It is empty
    // until the first store, so the render loop has to poll past null.
    std::shared_ptr<const Frame> slot;
    std::atomic<bool> done { false };
    std::atomic<int> drawn { 0 };

    std::thread render ([&] {
        sktest::Raster r (200, 60);
        while (! done.load())
        {
            // The copy keeps this frame alive through both draws even if the builder replaces the
            // slot in between. Whichever thread drops the last reference destroys the frame.
            const std::shared_ptr<const Frame> f = std::atomic_load (&slot);
            if (! f)
                continue;
            f->line->draw (r.canvas(), 0, 0, 200, 20, 1.0f);
            f->paragraph->drawCentred (r.canvas(), 0, 20, 200, 60);
            drawn.fetch_add (1);
        }
    });
    for (int i = 0; i < 60; ++i)
    {
        auto f = std::make_shared<Frame>();
        f->line = TKVShapedLine::make (std::to_string (i), TKVFontSpec (kNumbers, 14, 0xff000000));
        f->line->addRun ("dB", TKVFontSpec (kTextRegular, 10, 0xff000000));
        f->line->alpha = 0.5f;
        f->paragraph = std::make_shared<TKVParagraph>();
        f->paragraph->reset (i % 2 == 0);
        f->paragraph->addText ("Frame " + std::to_string (i) + " \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xe6\x97\xa5",
                               TKVFontSpec (kTextItalic, 12, 0xff000000, 1));
        f->paragraph->layout (180);
        // Everything is built and laid out before the store. Afterwards the frame is const, and f
        // has been moved from, so the builder cannot touch it again.
        std::atomic_store (&slot, std::shared_ptr<const Frame> (std::move (f)));
        std::this_thread::yield();
    }
    // Sixty frames can be published faster than five are drawn. The slot keeps the last one, which
    // the loop redraws until the count is reached.
    while (drawn.load() < 5)
        std::this_thread::yield();
    done.store (true);
    render.join();
    EXPECT_GE (drawn.load(), 5);
}

TEST (TextThreads, TypefacesAndClonesFromSeveralThreads)
{
    TKVTypefaces set (tktest::textFontSource(), tktest::text2FontSource());
    std::vector<std::thread> threads;
    // Each thread writes its own row, at t * kNumFontIds + id, so no lock is needed around the
    // elements.
    std::vector<const SkTypeface*> seen (4 * kNumFontIds);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([&, t] {
            for (int id = 0; id < kNumFontIds; ++id)
            {
                seen[size_t (t * kNumFontIds + id)] = set.get (id).get();
                // All four threads ask for the same id and weight pairs, such as id 2 at 302, so
                // requests for one clone can coincide.
                const sk_sp<SkTypeface> clone = set.get (
                    id, { { SkSetFourByteTag ('w', 'g', 'h', 't'), 300.0f + float (id) } });
                SkFont font (clone, 12);
                EXPECT_GT (font.measureText ("42", 2, SkTextEncoding::kUTF8), 0) << id;
            }
        });
    for (auto& th : threads)
        th.join();
    for (int t = 1; t < 4; ++t)
        for (int id = 0; id < kNumFontIds; ++id)
            EXPECT_EQ (seen[size_t (t * kNumFontIds + id)], seen[size_t (id)]) << "one typeface per id";
}
