// The shared description and the overlay asked for from several threads at once.
#include "tests/ui/toolkit/DrawingTestSupport.h"

#include "ui/toolkit/drawing/TKDrawingData.h"
#include "ui/toolkit/drawing/TKDrawingJSON.h"
#include "ui/toolkit/drawing/TKVHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using juce::TKDrawingJSON;
namespace Lang = juce::TKVLanguage;

namespace
{
// Each thread writes only its own slot of got, and the slots are read after the joins, so the test
// needs no lock of its own.
TEST (TKDrawingJSONCache, EditorsOpenedAtOnceShareOneDescription)
{
    juce::TKVWeakCache<TKDrawingJSON> cache;
    std::shared_ptr<TKDrawingJSON> got[4];
    std::vector<std::thread> threads;
    for (auto& g : got)
        threads.emplace_back ([&cache, &g] { g = TKDrawingJSON::load (cache); });
    for (auto& t : threads)
        t.join();
    for (const auto& g : got)
        EXPECT_EQ (g, got[0]);
    // Whichever thread did the loading must have given the cache's lock back.
    EXPECT_FALSE (cache.isLocked());
}

TEST (TranslationOverlay, TwoThreadsAskingAtOnceLoadItOnceAndBothSeeIt)
{
    drawingtest::TemporaryDataRoot root;
    root.writeOverlay (drawingtest::gzip (drawingtest::kValidOverlay));
    for (int round = 0; round < 20; ++round)
    {
        // A fresh description each round, because an overlay already read would leave nothing to
        // race for.
        const auto description = TKDrawingJSON::fromDocument (drawingtest::baseDocument());
        const juce::TKDrawingData data (description);
        std::atomic<bool> go { false };
        size_t seen[2] = {};
        auto ask = [&] (int k, Lang::Language language) {
            // Holds both threads until go is set, so that their requests overlap as closely as
            // possible.
            while (! go.load())
                std::this_thread::yield();
            // The threads use different routes and languages, yet both depend on the same overlay.
            seen[k] = k == 0 ? juce::buildLabelDrawing (data, language, 0, false, {}).items.size()
                             : juce::TKVHelpers::getParameterLabels (*description, 3, language, 0).items.size();
        };
        std::thread a (ask, 0, Lang::Korean), b (ask, 1, Lang::Japanese);
        go = true;
        a.join();
        b.join();
        EXPECT_EQ (seen[0], 1u);
        EXPECT_EQ (seen[1], 1u);
        // One read in total: the later thread waits for or reuses the first one's result.
        EXPECT_EQ (description->overlayReads(), 1);
    }
}
} // namespace
