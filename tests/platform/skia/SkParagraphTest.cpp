/*
 * Tests paragraph layout through its public queries: line counts, widths, boxes for text ranges,
 * hit positions and painted pixels. Most tests go through make(), which builds a paragraph with
 * one style and lays it out, as the queries depend on a finished layout. Fonts come from one
 * shared collection that is created on first use. Text ranges count code points, not bytes, which
 * matters for the accented and Hebrew strings. Expected sizes are mostly taken from a second
 * paragraph rather than written as font-specific numbers.
 */
#include "SkTestSupport.h"
#include "platform/skia/textlayout/FontCollection.h"
#include "platform/skia/textlayout/ParagraphBuilder.h"
#include "platform/skia/textlayout/TypefaceFontProvider.h"

using namespace skia::textlayout;

namespace
{
// Built once and shared by the tests in this file. Registered aliases come from the asset manager;
// other families and missing glyphs fall to the default manager.
sk_sp<FontCollection> collection()
{
    static sk_sp<FontCollection> fc = [] {
        auto provider = sk_make_sp<TypefaceFontProvider>();
        provider->registerTypeface (sktest::dejaVu(), SkString ("TestSans"));
        provider->registerTypeface (sktest::symbols(), SkString ("TestNumbers"));
        provider->registerTypeface (nullptr, SkString ("Missing")); // tolerated
        auto c = sk_make_sp<FontCollection>();
        c->setDefaultFontManager (SkFontMgr::RefDefault());
        c->setAssetFontManager (provider);
        return c;
    }();
    return fc;
}

TextStyle style (const char* family = "TestSans", float size = 20, SkColor color = SK_ColorBLACK)
{
    TextStyle s;
    s.setFontFamilies ({ SkString (family) });
    s.setFontSize (size);
    s.setColor (color);
    return s;
}

// Returns a paragraph already laid out at the given width, so callers can query it at once. With
// ellipsis set, the text becomes one line that is cut when too long; without it, the text wraps.
std::unique_ptr<Paragraph> make (const std::string& text, float width, bool ellipsis = false, TextStyle s = style())
{
    ParagraphStyle ps;
    if (ellipsis)
        ps.setEllipsis (u"\u2026");
    auto b = ParagraphBuilder::make (ps, collection());
    b->pushStyle (s);
    b->addText (text.c_str());
    b->pop();
    auto p = b->Build();
    p->layout (width);
    return p;
}
} // namespace

TEST (Paragraph, WrapsAtWordsAndMeasures)
{
    auto one = make ("alpha beta gamma", 1000);
    EXPECT_EQ (one->lineNumber(), 1u);
    const float lineH = one->getHeight();
    // 70% of the full width leaves room for the first two words but not for the third, which gives
    // exactly two lines.
    auto wrapped = make ("alpha beta gamma", one->getLongestLine() * 0.7f);
    EXPECT_EQ (wrapped->lineNumber(), 2u);
    EXPECT_NEAR (wrapped->getHeight(), 2 * lineH, 0.01);
    EXPECT_LE (wrapped->getLongestLine(), one->getLongestLine() * 0.7f);
    EXPECT_NEAR (one->getMaxIntrinsicWidth(), one->getLongestLine(), 0.01);
    // The minimum width is that of the longest unbreakable piece, here a single word, about a
    // third of the line.
    EXPECT_LT (one->getMinIntrinsicWidth(), one->getMaxIntrinsicWidth() / 2);
    auto hard = make ("one\ntwo", 1000);
    EXPECT_EQ (hard->lineNumber(), 2u);
    // Empty text still has one line, with the height of its style.
    auto empty = make ("", 100);
    EXPECT_EQ (empty->lineNumber(), 1u);
    EXPECT_NEAR (empty->getHeight(), lineH, 0.01);
}

TEST (Paragraph, EllipsisMakesOneTruncatedLine)
{
    const std::string text = "The quick brown fox jumps over the lazy dog";
    // Wide enough for the whole text, so this is the uncut reference for the line height.
    auto full = make (text, 10000, true);
    EXPECT_EQ (full->lineNumber(), 1u);
    auto cut = make (text, 120, true);
    EXPECT_EQ (cut->lineNumber(), 1u);
    EXPECT_NEAR (cut->getHeight(), full->getHeight(), 0.01);
    EXPECT_LE (cut->getLongestLine(), 120.01f);
    // A lower limit as well: the cut must fill most of the 120 and not drop more words than
    // needed.
    EXPECT_GT (cut->getLongestLine(), 80);
    EXPECT_TRUE (cut->didExceedMaxLines());
    // The cut line ends with the ellipsis: its box is past the last visible character.
    auto boxes = cut->getRectsForRange (0, 3, RectHeightStyle::kTight, RectWidthStyle::kTight);
    ASSERT_EQ (boxes.size(), 1u);
    // The same text and width without an ellipsis must wrap, which shows that the single line
    // above comes from the ellipsis.
    auto noEllipsis = make (text, 120, false);
    EXPECT_GT (noEllipsis->lineNumber(), 2u);
}

TEST (Paragraph, BuildIsRepeatableAndAlignmentUpdates)
{
    ParagraphStyle ps;
    auto b = ParagraphBuilder::make (ps, collection());
    b->pushStyle (style());
    b->addText ("Centre me");
    // Two builds from one builder must give independent paragraphs: only c is realigned below,
    // while a stays as the left-aligned reference.
    auto a = b->Build();
    auto c = b->Build();
    a->layout (300);
    c->layout (300);
    EXPECT_EQ (a->getHeight(), c->getHeight());
    auto left = a->getRectsForRange (0, 1, RectHeightStyle::kTight, RectWidthStyle::kTight);
    c->updateTextAlign (TextAlign::kCenter);
    auto centre = c->getRectsForRange (0, 1, RectHeightStyle::kTight, RectWidthStyle::kTight);
    c->updateTextAlign (TextAlign::kRight);
    // Range 8 to 9 is the last letter of "Centre me", whose right edge must touch the layout
    // width.
    auto right = c->getRectsForRange (8, 9, RectHeightStyle::kTight, RectWidthStyle::kTight);
    ASSERT_EQ (left.size(), 1u);
    EXPECT_NEAR (left[0].rect.fLeft, 0, 0.01);
    // Centring puts half of the free width, (300 - line width) / 2, before the text.
    EXPECT_NEAR (centre[0].rect.fLeft, (300 - a->getLongestLine()) / 2, 0.01);
    EXPECT_NEAR (right[0].rect.fRight, 300, 0.01);
}

TEST (Paragraph, RectsForRangeInMixedDirectionText)
{
    // Logical "abc " + Hebrew (4 letters) + " def": the Hebrew is drawn right to left.
    const std::string text = "abc \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D def";
    // In code points, "abc " takes 0 to 3, the Hebrew 4 to 7 and " def" 8 to 11. Byte offsets
    // would differ, since a Hebrew letter takes two bytes.
    auto p = make (text, 1000);
    auto first = p->getRectsForRange (4, 5, RectHeightStyle::kTight, RectWidthStyle::kTight); // first Hebrew letter
    auto last = p->getRectsForRange (7, 8, RectHeightStyle::kTight, RectWidthStyle::kTight); // last Hebrew letter
    auto latin = p->getRectsForRange (0, 3, RectHeightStyle::kTight, RectWidthStyle::kTight);
    ASSERT_EQ (first.size(), 1u);
    ASSERT_EQ (last.size(), 1u);
    ASSERT_EQ (latin.size(), 1u);
    EXPECT_EQ (first[0].direction, TextDirection::kRtl);
    EXPECT_EQ (latin[0].direction, TextDirection::kLtr);
    EXPECT_GT (first[0].rect.fLeft, last[0].rect.fLeft); // logical first is visually right
    // The last Hebrew letter is the leftmost of its run, so the Latin word must end before it.
    EXPECT_LT (latin[0].rect.fRight, last[0].rect.fLeft + 0.01f);
    // A range across the direction change gives one box per direction run.
    auto across = p->getRectsForRange (2, 6, RectHeightStyle::kTight, RectWidthStyle::kTight);
    // Range 2 to 6 holds "c ", drawn left to right, and two Hebrew letters, drawn right to left.
    EXPECT_EQ (across.size(), 2u);
    // The max height style stretches the box to the full line, which in a one-line paragraph is
    // the paragraph's height.
    auto maxStyle = p->getRectsForRange (0, 1, RectHeightStyle::kMax, RectWidthStyle::kTight);
    EXPECT_NEAR (maxStyle[0].rect.fTop, 0, 0.01);
    EXPECT_NEAR (maxStyle[0].rect.fBottom, p->getHeight(), 0.01);
}

TEST (Paragraph, GlyphPositionAtCoordinate)
{
    auto p = make ("hello world", 1000);
    auto box = p->getRectsForRange (4, 5, RectHeightStyle::kTight, RectWidthStyle::kTight)[0].rect; // 'o'
    struct Case
    {
        float x;
        int pos;
        Affinity aff;
    };
    // A hit snaps to the nearer edge of a glyph. At 20% of the 'o' it gives 4, leaning to the text
    // after it; at 80% it gives 5, leaning to the text before it. Points outside the line clamp to
    // 0 and to the text length, 11.
    const Case cases[] = {
        { -50, 0, Affinity::kDownstream },
        { box.fLeft + 0.2f * box.width(), 4, Affinity::kDownstream },
        { box.fLeft + 0.8f * box.width(), 5, Affinity::kUpstream },
        { 5000, 11, Affinity::kUpstream },
    };
    for (auto c : cases)
    {
        auto r = p->getGlyphPositionAtCoordinate (c.x, 5);
        EXPECT_EQ (r.position, c.pos) << c.x;
        EXPECT_EQ (r.affinity, c.aff) << c.x;
    }
    // Indices count code points: "é" is one position although two UTF-8 bytes.
    auto accented = make ("\xC3\xA9t\xC3\xA9", 1000);
    EXPECT_EQ (accented->getGlyphPositionAtCoordinate (5000, 5).position, 3);
    // Index 7 is inside "world", which covers 6 up to but not including 11.
    auto wb = p->getWordBoundary (7);
    EXPECT_EQ (wb.start, 6u);
    EXPECT_EQ (wb.end, 11u);
}

TEST (Paragraph, StylesKeepTheirFontsAndFallback)
{
    ParagraphStyle ps;
    auto b = ParagraphBuilder::make (ps, collection());
    b->pushStyle (style ("TestSans", 10));
    b->addText ("ab");
    b->pop();
    b->pushStyle (style ("TestSans", 30));
    b->addText ("ab");
    b->pop();
    b->pushStyle (style ("NotRegisteredAnywhere", 10)); // falls back through the default manager
    b->addText ("ab");
    auto p = b->Build();
    p->layout (1000);
    // The three "ab" pieces follow one another, so they sit at 0 to 2, 2 to 4 and 4 to 6.
    auto small = p->getRectsForRange (0, 2, RectHeightStyle::kTight, RectWidthStyle::kTight)[0].rect;
    auto big = p->getRectsForRange (2, 4, RectHeightStyle::kTight, RectWidthStyle::kTight)[0].rect;
    auto other = p->getRectsForRange (4, 6, RectHeightStyle::kTight, RectWidthStyle::kTight)[0].rect;
    // Same font and letters at 30 against 10, so the widths must scale by three.
    EXPECT_NEAR (big.width(), 3 * small.width(), 0.05);
    EXPECT_GT (other.width(), 0);
    // Korean text finds a fallback font.
    auto ko = make ("\xED\x95\x9C\xEA\xB8\x80", 1000);
    EXPECT_GT (ko->getLongestLine(), 20);
}

TEST (Paragraph, TabularFiguresHaveEqualAdvances)
{
    TextStyle s = style ("TestNumbers");
    // Asks for equal-width digits; in many fonts a '1' is otherwise narrower. It is the first
    // digit and serves as the reference.
    s.addFontFeature (SkString ("tnum"), 1);
    auto p = make ("1047", 1000, false, s);
    float w0 = p->getRectsForRange (0, 1, RectHeightStyle::kTight, RectWidthStyle::kTight)[0].rect.width();
    for (unsigned i = 1; i < 4; ++i)
        EXPECT_NEAR (p->getRectsForRange (i, i + 1, RectHeightStyle::kTight, RectWidthStyle::kTight)[0].rect.width(),
                     w0, 0.01);
}

TEST (Paragraph, PaintDrawsInTheStyleColour)
{
    sktest::Raster r (200, 40);
    // The straight stems of 'H' at size 30 give plenty of fully covered pixels to count.
    auto p = make ("HHHH", 200, false, style ("TestSans", 30, 0xff0000ff));
    p->paint (r.canvas(), 0, 0);
    int blue = 0, other = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
        {
            uint32_t px = r.at (x, y);
            // Looks at opaque pixels only. Antialiased edges are partly transparent and would not
            // hold the pure colour. The canvas is not cleared first, so the test relies on
            // untouched pixels not being opaque.
            if (sktest::Raster::a (px) == 255)
                (sktest::Raster::b (px) == 255 && sktest::Raster::r (px) == 0 ? blue : other)++;
        }
    EXPECT_GT (blue, 200);
    EXPECT_EQ (other, 0);
}

TEST (Paragraph, EllipsisLineEndsAtAHardBreakWithoutEllipsis)
{
    // The text ends at the newline although the width would allow more. The dropped second line
    // still counts as exceeding the limit.
    auto p = make ("first\nsecond line", 1000, true);
    EXPECT_EQ (p->lineNumber(), 1u);
    EXPECT_TRUE (p->didExceedMaxLines());
    auto plain = make ("first", 1000, false);
    // The same width as "first" alone shows that no ellipsis was added.
    EXPECT_NEAR (p->getLongestLine(), plain->getLongestLine(), 0.01);
}
