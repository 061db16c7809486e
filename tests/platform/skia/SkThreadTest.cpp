// Typefaces, fonts, font managers and the font collection are shared between threads; each
// thread shapes, lays out and draws with its own shaper, paragraph and surface.
#include "SkTestSupport.h"
#include "platform/skia/SkShaper.h"
#include "platform/skia/SkTextBlobBuilder.h"
#include "platform/skia/textlayout/ParagraphBuilder.h"
#include "platform/skia/textlayout/TypefaceFontProvider.h"
#include <thread>

using namespace skia::textlayout;

// Four threads do the same work on shared font objects and must end with identical pixels and
// heights.
TEST (SkThreads, SharedTypefacesAndCollectionUnderConcurrentUse)
{
    auto tf = sktest::textVariable();
    auto provider = sk_make_sp<TypefaceFontProvider>();
    provider->registerTypeface (tf, SkString ("Shared"));
    auto fc = sk_make_sp<FontCollection>();
    fc->setAssetFontManager (provider);
    fc->setDefaultFontManager (SkFontMgr::RefDefault());

    // The captures are references to locals of the test, which stay alive because the threads are
    // joined before it ends.
    auto work = [&] (int seed, std::vector<uint32_t>* pixels, float* height) {
        sktest::Raster r (120, 40);
        for (int i = 0; i < 20; ++i)
        {
            ParagraphStyle ps;
            auto b = ParagraphBuilder::make (ps, fc);
            TextStyle ts;
            ts.setFontFamilies ({ SkString ("Shared") });
            ts.setFontSize (14);
            ts.setColor (SK_ColorBLACK);
            b->pushStyle (ts);
            // The Hangul syllable brings font fallback into the concurrent work if the shared font
            // lacks it.
            b->addText ("Threads share typefaces 123 \xED\x95\x9C");
            auto p = b->Build();
            p->layout (100);
            *height = p->getHeight();
            r.canvas()->clear (SK_ColorWHITE);
            p->paint (r.canvas(), 2, 2);
            // Weights run from 300 to 600 by seed. The clone is never painted, so the seed must
            // not affect the pixels; c has to outlive the makeClone call that points to it.
            const SkFontArguments::VariationPosition::Coordinate c { SkSetFourByteTag ('w', 'g', 'h', 't'),
                                                                     float (300 + seed * 100) };
            auto clone = tf->makeClone (SkFontArguments().setVariationDesignPosition ({ &c, 1 }));
            SkFont f (clone, 12);
            SkPath path;
            f.getPath (f.unicharToGlyph ('g'), &path);
        }
        r.surface->pixels();
        *pixels = r.pixels;
    };
    const int n = 4;
    // Sized before any thread starts, since the threads keep pointers to the elements.
    std::vector<std::vector<uint32_t>> px (n);
    std::vector<float> heights (n);
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i)
        threads.emplace_back (work, i, &px[size_t (i)], &heights[size_t (i)]);
    // Joining also makes the threads' writes visible to the comparisons below.
    for (auto& t : threads)
        t.join();
    // Thread 0 is the reference, and the match has to be exact.
    for (int i = 1; i < n; ++i)
    {
        EXPECT_EQ (px[size_t (i)], px[0]);
        EXPECT_EQ (heights[size_t (i)], heights[0]);
    }
}
