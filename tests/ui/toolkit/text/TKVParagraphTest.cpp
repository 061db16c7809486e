#include "support/TKVTextTestSupport.h"

#include "ui/toolkit/text/TKVParagraph.h"

using namespace juce;
namespace tl = skia::textlayout;

namespace
{
TKVFontSpec spec (int id, float size, SkColor colour, int justification)
{
    return TKVFontSpec (id, size, colour, justification);
}

std::vector<tl::LineMetrics> lines (const TKVParagraph& p)
{
    std::vector<tl::LineMetrics> m;
    p.getParagraph()->getLineMetrics (m);
    return m;
}
} // namespace

TEST (Paragraph, WithoutRunsPaintsNothingAndNeedsNoLayout)
{
    TKVParagraph p;
    sktest::Raster r (60, 30);
    EXPECT_NO_THROW (p.drawCentred (r.canvas(), 0, 0, 60, 30)); // never reset
    p.reset (false);
    p.layout (100);
    EXPECT_EQ (p.getParagraph(), nullptr);
    EXPECT_NO_THROW (p.drawCentred (r.canvas(), 0, 0, 60, 30));
    EXPECT_EQ (r.countAlpha (1), 0);
    EXPECT_TRUE (p.isEmpty());
}

TEST (Paragraph, PaintingAfterNewRunsWithoutLayoutThrows)
{
    TKVParagraph p;
    p.reset (false);
    p.addText ("Gain", spec (0, 14, 0xff000000, 0));
    sktest::Raster r (60, 30);
    p.layout (60);
    EXPECT_NO_THROW (p.drawCentred (r.canvas(), 0, 0, 60, 30));
    p.addText (" more", spec (0, 14, 0xff000000, 0));
    try
    {
        p.drawCentred (r.canvas(), 0, 0, 60, 30);
        FAIL() << "no throw";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ (e.what(), "QMRChecked: value not valid");
    }
    p.layout (60);
    EXPECT_NO_THROW (p.drawCentred (r.canvas(), 0, 0, 60, 30));
}

// A layout at the same width keeps the paragraph; a new width or new runs build it again
// from the same builder, with the same text.
TEST (Paragraph, RebuildsOnlyForANewWidth)
{
    TKVParagraph p;
    p.reset (false);
    p.addText ("Tape saturation rises with the input level", spec (0, 14, 0xff000000, 0));
    p.layout (300);
    const tl::Paragraph* first = p.getParagraph();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (lines (p).size(), 1u);
    p.layout (300);
    EXPECT_EQ (p.getParagraph(), first);
    p.layout (90);
    EXPECT_NE (p.getParagraph(), first);
    EXPECT_GT (lines (p).size(), 2u);
    EXPECT_FLOAT_EQ (p.getLayoutWidth().get(), 90);
    p.layout (300);
    EXPECT_EQ (lines (p).size(), 1u) << "the builder still holds the whole text";
}

// The whole paragraph takes the alignment of the last run added (1 after a reset).
TEST (Paragraph, AlignmentOfTheLastRun)
{
    struct Case
    {
        std::vector<int> justifications;
        int expected; // 0 left, 1 centre, 2 right
    };
    const Case cases[] = { { {}, 0 }, { { 0 }, 0 }, { { 2 }, 2 }, { { 0, 1 }, 1 }, { { 1, 2, 0 }, 0 }, { { 7 }, 0 } };
    for (const Case& c : cases)
    {
        TKVParagraph p;
        p.reset (false);
        EXPECT_EQ (p.getAlignment(), 1);
        p.addText ("Mix", spec (0, 14, 0xff000000, 0));
        for (int j : c.justifications)
            p.addText (" in", spec (0, 14, 0xff000000, j));
        p.layout (200);
        const auto m = lines (p);
        ASSERT_EQ (m.size(), 1u);
        const double slack = 200 - m[0].fWidth;
        const double expectedLeft = c.expected == 0 ? 0 : c.expected == 1 ? slack / 2 : slack;
        EXPECT_NEAR (m[0].fLeft, expectedLeft, 0.5) << "case " << c.justifications.size();
    }
}

// Runs keep their own family, size and colour.
TEST (Paragraph, RunsKeepTheirOwnSpecs)
{
    TKVParagraph p;
    p.reset (false);
    p.addText ("HH", spec (0, 30, 0xffff0000, 0));
    p.addText ("HH", spec (12, 15, 0xff0000ff, 0));
    p.layout (400);
    sktest::Raster r (200, 50);
    p.getParagraph()->paint (r.canvas(), 0, 0);
    const auto boxA = p.getParagraph()->getRectsForRange (0, 2, tl::RectHeightStyle::kTight,
                                                          tl::RectWidthStyle::kTight);
    const auto boxB = p.getParagraph()->getRectsForRange (2, 4, tl::RectHeightStyle::kTight,
                                                          tl::RectWidthStyle::kTight);
    ASSERT_EQ (boxA.size(), 1u);
    ASSERT_EQ (boxB.size(), 1u);
    // Font size shows in the advances: 30 px against 15 px.
    EXPECT_GT (boxA[0].rect.width(), boxB[0].rect.width() * 1.6f);
    int red = 0, blue = 0;
    r.surface->pixels();
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
        {
            const uint32_t px = r.at (x, y);
            if (sktest::Raster::a (px) < 200)
                continue;
            if (sktest::Raster::r (px) > 200 && sktest::Raster::b (px) < 50)
                red += x < int (boxA[0].rect.fRight);
            if (sktest::Raster::b (px) > 200 && sktest::Raster::r (px) < 50)
                blue += x >= int (boxB[0].rect.fLeft);
        }
    EXPECT_GT (red, 20);
    EXPECT_GT (blue, 10);
    // Each run's family: the bold face (id 12) is wider than the text regular at one size.
    TKVParagraph q;
    q.reset (false);
    q.addText ("HHHH", spec (0, 20, 0xff000000, 0));
    q.addText ("HHHH", spec (12, 20, 0xff000000, 0));
    q.layout (400);
    const auto a = q.getParagraph()->getRectsForRange (0, 4, tl::RectHeightStyle::kTight, tl::RectWidthStyle::kTight);
    const auto b = q.getParagraph()->getRectsForRange (4, 8, tl::RectHeightStyle::kTight, tl::RectWidthStyle::kTight);
    EXPECT_GT (std::abs (a[0].rect.width() - b[0].rect.width()), 1.0f);
}

// Digits are set with tabular figures: each has the same advance, in every face.
TEST (Paragraph, DigitsAreTabular)
{
    for (int id : { 0, 2, 4, 9, 13 })
    {
        TKVParagraph p;
        p.reset (false);
        p.addText ("1234567890", spec (id, 20, 0xff000000, 0));
        p.layout (1000);
        float first = -1;
        for (unsigned i = 0; i < 10; ++i)
        {
            const auto box = p.getParagraph()->getRectsForRange (i, i + 1, tl::RectHeightStyle::kTight,
                                                                 tl::RectWidthStyle::kTight);
            ASSERT_EQ (box.size(), 1u);
            if (first < 0)
                first = box[0].rect.width();
            EXPECT_NEAR (box[0].rect.width(), first, 0.01f) << "id " << id << " digit " << i;
        }
    }
}

// With ellipsis the paragraph is one line cut with "…"; without, it wraps.
TEST (Paragraph, EllipsisCutsToOneLine)
{
    const std::string text = "Optical compression with a slow, musical release";
    for (bool ellipsis : { false, true })
    {
        TKVParagraph p;
        p.reset (ellipsis);
        p.addText (text, spec (0, 14, 0xff000000, 0));
        p.layout (120);
        const auto m = lines (p);
        if (! ellipsis)
        {
            EXPECT_GT (m.size(), 1u);
            continue;
        }
        ASSERT_EQ (m.size(), 1u);
        EXPECT_LE (m[0].fWidth, 120.5);
        EXPECT_TRUE (p.getParagraph()->didExceedMaxLines() || m[0].fEndIndex < text.size());
    }
}

// Painted centred in the rectangle on the layout width and the paragraph height, plus offsets.
TEST (Paragraph, DrawCentredPlacesTheBlock)
{
    TKVParagraph p;
    p.reset (false);
    p.addText ("HHHH", spec (0, 20, 0xff000000, 0));
    p.layout (80);
    const float h = p.getHeight();
    sktest::Raster r (200, 100);
    p.drawCentred (r.canvas(), 20, 10, 180, 90);
    const SkIRect ink = tktest::inkBounds (r, 128);
    // Left-aligned text starts at the block's left: 20 + 80 - 40.
    EXPECT_NEAR (ink.fLeft, 60, 2);
    const auto m = lines (p);
    const float top = 10 + 40 - h / 2;
    EXPECT_NEAR (ink.fBottom, top + m[0].fBaseline, 1.5);

    sktest::Raster moved (200, 100);
    p.xOffset = 7;
    p.yOffset = -5;
    p.drawCentred (moved.canvas(), 20, 10, 180, 90);
    const SkIRect ink2 = tktest::inkBounds (moved, 128);
    EXPECT_EQ (ink2.fLeft - ink.fLeft, 7);
    EXPECT_EQ (ink2.fTop - ink.fTop, -5);
}

// The first run's colour is the paragraph's text colour, also in a laid-out copy; a reset clears it.
TEST (Paragraph, TextColourIsTheFirstRuns)
{
    TKVParagraph p;
    p.reset (true);
    EXPECT_EQ (p.getTextColour(), 0u);
    p.addText ("Vocal", spec (0, 14, 0xD9000000u, 1));
    p.addText (" Lift", spec (0, 14, 0xFFFF0000u, 1));
    EXPECT_EQ (p.getTextColour(), 0xD9000000u);
    p.layout (120);
    EXPECT_EQ (p.copyLaidOut()->getTextColour(), 0xD9000000u);
    p.reset (true);
    EXPECT_EQ (p.getTextColour(), 0u);
}
