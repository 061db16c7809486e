/*
 * Shapes short UTF-8 strings and checks the runs that come back: order, bidi level, font, clusters
 * and advance. shape() builds the font, bidi, script and language iterators and runs the shaper
 * with a Recorder as its handler. The shaper writes straight into vectors that Recorder sizes in
 * runBuffer, so their contents count only once shaping has returned. The last test leaves the
 * shaper out and fills a text blob buffer by hand.
 */
#include "SkTestSupport.h"
#include "platform/skia/SkShaper.h"
#include "platform/skia/SkTextBlobBuilder.h"
#include <cstring>

namespace
{
// One shaped run. begin, size and the clusters are byte offsets and lengths in the UTF-8 text, not
// character counts, and the three vectors each hold one entry per glyph.
struct Recorded
{
    uint8_t level;
    size_t begin, size;
    std::vector<SkGlyphID> glyphs;
    std::vector<SkPoint> positions;
    std::vector<uint32_t> clusters;
    SkScalar advance;
    // Not owned; the tests only compare it by address.
    SkTypeface* typeface;
};

class Recorder : public SkShaper::RunHandler
{
public:
    std::vector<Recorded> runs;
    std::vector<std::string> calls;
    // Start of the next run on the line. It moves on after a run is committed, so positions from
    // different runs can be compared with each other.
    SkPoint pen {};
    void beginLine() override { calls.push_back ("beginLine"); }
    void runInfo (const RunInfo& i) override
    {
        calls.push_back ("runInfo");
        (void) i;
    }
    void commitRunInfo() override { calls.push_back ("commitRunInfo"); }
    Buffer runBuffer (const RunInfo& i) override
    {
        calls.push_back ("runBuffer");
        // The vectors get their full size here and must not be resized afterwards, as the shaper
        // holds raw pointers into them. Growing runs later is harmless: moving a vector keeps its
        // storage.
        runs.push_back ({ i.fBidiLevel, i.utf8Range.begin(), i.utf8Range.size(), std::vector<SkGlyphID> (i.glyphCount),
                          std::vector<SkPoint> (i.glyphCount), std::vector<uint32_t> (i.glyphCount), i.fAdvance.fX,
                          i.fFont.getTypefaceOrDefault() });
        auto& r = runs.back();
        // The null stands for the separate glyph offsets, which this handler does not ask for.
        return { r.glyphs.data(), r.positions.data(), nullptr, r.clusters.data(), pen };
    }
    void commitRunBuffer (const RunInfo& i) override
    {
        calls.push_back ("commitRunBuffer");
        pen.fX += i.fAdvance.fX;
    }
    void commitLine() override { calls.push_back ("commitLine"); }
};

void shape (const std::string& text, const SkFont& font, Recorder& rec,
            const std::vector<SkShaper::Feature>& feats = {})
{
    // With 0xFE the text itself decides the paragraph direction: a string that starts in Hebrew
    // becomes a right-to-left paragraph. Zyyy is the ISO 15924 code for the common script.
    auto it = SkShaper::MakeIterators (text.data(), text.size(), font, SkFontMgr::RefDefault(), "Times",
                                       SkFontStyle (700, 5, SkFontStyle::kUpright_Slant), 0xFE,
                                       SkSetFourByteTag ('Z', 'y', 'y', 'y'));
    // Drops cached results, so a test does not depend on what was shaped before it.
    SkShaper::PurgeCaches();
    // A width of 5000 is far more than these strings need and keeps them on one line.
    SkShaper::MakePrimitive()->shape (text.data(), text.size(), *it.font, *it.bidi, *it.script, *it.language,
                                      feats.data(), feats.size(), 5000, &rec);
}
} // namespace

TEST (SkShaper, HandlerCallOrderAndClusters)
{
    Recorder rec;
    shape ("Gain 12 dB", SkFont (sktest::dejaVu(), 20), rec);
    // The run is announced and committed before its buffer is requested, and commitLine closes the
    // line.
    const std::vector<std::string> expected = { "beginLine", "runInfo",         "commitRunInfo",
                                                "runBuffer", "commitRunBuffer", "commitLine" };
    EXPECT_EQ (rec.calls, expected);
    ASSERT_EQ (rec.runs.size(), 1u);
    EXPECT_EQ (rec.runs[0].glyphs.size(), 10u);
    // In ASCII text one glyph stands for one byte, so glyph 5 maps to byte 5.
    EXPECT_EQ (rec.runs[0].clusters[5], 5u);
    EXPECT_FLOAT_EQ (rec.runs[0].positions[0].fX, 0);
    // The tolerance leaves room for kerning and rounding, which plain measuring may treat
    // differently.
    EXPECT_NEAR (rec.runs[0].advance,
                 SkFont (sktest::dejaVu(), 20).measureText ("Gain 12 dB", 10, SkTextEncoding::kUTF8), 1.5);
}

TEST (SkShaper, MixedDirectionRunsInVisualOrder)
{
    // "ab " then Hebrew alef-bet-gimel: two runs, the Hebrew at level 1, drawn right of the Latin.
    const std::string text = "ab \xD7\x90\xD7\x91\xD7\x92";
    Recorder rec;
    shape (text, SkFont (sktest::dejaVu(), 20), rec);
    ASSERT_EQ (rec.runs.size(), 2u);
    EXPECT_EQ (rec.runs[0].level, 0);
    EXPECT_EQ (rec.runs[1].level, 1);
    // "ab " takes three bytes and each Hebrew letter two, so the letters start at bytes 3, 5 and
    // 7.
    EXPECT_EQ (rec.runs[1].begin, 3u);
    // Right-to-left glyphs come in visual order: the last letter first.
    EXPECT_EQ (rec.runs[1].clusters.front(), 7u);
    EXPECT_EQ (rec.runs[1].clusters.back(), 3u);
    EXPECT_GT (rec.runs[1].positions[0].fX, rec.runs[0].positions.back().fX);
}

TEST (SkShaper, RightToLeftParagraphPutsLatinOnTheLeft)
{
    const std::string text = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D abc";
    Recorder rec;
    shape (text, SkFont (sktest::dejaVu(), 20), rec);
    ASSERT_GE (rec.runs.size(), 2u);
    EXPECT_EQ (rec.runs[0].level, 2); // Latin inside a right-to-left paragraph
    // Four Hebrew letters of two bytes and a space put the Latin at byte 9. It comes last in the
    // text but first in the runs, because runs arrive from left to right.
    EXPECT_EQ (rec.runs[0].begin, 9u);
}

TEST (SkShaper, FallbackFontsForOtherScripts)
{
    // The literal is split because a hex escape takes in every hex digit that follows, and B is
    // one.
    const std::string text = "A\xED\x95\x9C"
                             "B"; // A, Hangul han, B
    Recorder rec;
    auto latin = sktest::symbols();
    shape (text, SkFont (latin, 20), rec);
    ASSERT_EQ (rec.runs.size(), 3u);
    EXPECT_EQ (rec.runs[0].typeface, latin.get());
    EXPECT_NE (rec.runs[1].typeface, latin.get());
    // Glyph 0 means the font lacks the character, so the fallback font must really contain the
    // syllable.
    EXPECT_NE (rec.runs[1].glyphs[0], 0);
    EXPECT_EQ (rec.runs[2].typeface, latin.get());
}

TEST (SkShaper, FeaturesApplyToTheirByteRange)
{
    auto tf = sktest::symbols();
    SkFont f (tf, 20);
    const SkFourByteTag ss01 = SkSetFourByteTag ('s', 's', '0', '1');
    Recorder plain, narrow, half;
    shape ("0000", f, plain);
    // The fields are tag, value, first byte and end byte. An end of 100 runs past the four bytes
    // of text and still covers all of it.
    shape ("0000", f, narrow, { { ss01, 1, 0, 100 } });
    shape ("0000", f, half, { { ss01, 1, 0, 2 } });
    EXPECT_NEAR (narrow.runs[0].advance, plain.runs[0].advance * 0.78f, 0.5f);
    EXPECT_GT (half.runs[0].advance, narrow.runs[0].advance + 1);
    // Two of the four zeros are narrowed, so the advance should be near 0.89 of the plain one,
    // clear of both others.
    EXPECT_LT (half.runs[0].advance, plain.runs[0].advance - 1);
}

TEST (SkShaper, MissingIteratorsPrintTheirLine)
{
    testing::internal::CaptureStdout();
    // The message is printed while the iterators are built, so the capture has to surround this
    // call.
    auto it = SkShaper::MakeIterators ("abc", 3, SkFont (sktest::dejaVu(), 10), SkFontMgr::RefDefault(), "Times",
                                       SkFontStyle(), 0x90 /* not a valid paragraph level */,
                                       SkSetFourByteTag ('Z', 'y', 'y', 'y'));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ (out, "no bidi\n");
    // Even the iterator that was reported must be non-null, since shape dereferences all four.
    ASSERT_TRUE (it.bidi && it.font && it.script && it.language);
    Recorder rec;
    SkShaper::MakePrimitive()->shape ("abc", 3, *it.font, *it.bidi, *it.script, *it.language, nullptr, 0, 5000, &rec);
    EXPECT_EQ (rec.runs.size(), 1u); // shaping goes on
}

TEST (SkTextBlobBuilder, RunsKeepTextAndClusters)
{
    SkTextBlobBuilder b;
    EXPECT_EQ (b.make(), nullptr);
    SkFont f (sktest::dejaVu(), 12);
    // Room for two glyphs and three bytes of text. The buffer belongs to the builder and has to be
    // filled before make().
    const auto& buf = b.allocRunTextPos (f, 2, 3, nullptr);
    buf.glyphs[0] = f.unicharToGlyph ('a');
    buf.glyphs[1] = f.unicharToGlyph ('b');
    buf.points()[1] = { 7, 0 };
    // The length was given above, so no terminator is copied.
    std::memcpy (buf.utf8text, "abc", 3);
    buf.clusters[1] = 2;
    auto blob = b.make();
    ASSERT_TRUE (blob);
    ASSERT_EQ (blob->runs().size(), 1u);
    EXPECT_EQ (blob->runs()[0].utf8, "abc");
    EXPECT_EQ (blob->runs()[0].clusters[1], 2u);
    SkTextBlob::Iter it (*blob);
    SkTextBlob::Iter::ExperimentalRun run;
    ASSERT_TRUE (it.experimentalNext (&run));
    EXPECT_EQ (run.count, 2);
    EXPECT_FLOAT_EQ (run.positions[1].fX, 7);
    EXPECT_FALSE (it.experimentalNext (&run));
    // y grows downwards from the baseline, so letters that rise above it give a negative top.
    EXPECT_LT (blob->bounds().fTop, 0);
}
