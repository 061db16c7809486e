#include "support/TKVTextTestSupport.h"

#include "ui/toolkit/widgets/TKVTextBlock.h"

#include <juce_events/juce_events.h>

using namespace juce;
namespace tl = skia::textlayout;

namespace
{
const std::string kText = "The tape stage adds gentle saturation and a soft roll-off of the highs; "
                          "drive it harder for more colour.";

std::shared_ptr<TKVParagraph> published (const TKVTextBlock& b)
{
    return b.getPainter()->paragraph.load();
}
} // namespace

class TextBlock : public testing::Test
{
protected:
    ScopedJuceInitialiser_GUI gui;
};

TEST_F (TextBlock, LayoutBeforeAnyTextChangesNothing)
{
    TKVTextBlock block;
    block.setBounds (3, 4, 50, 60);
    block.getScaffold()->dirty.store (false);
    block.setBoundsAndLayout (10, 10, 300, 20, 5);
    EXPECT_EQ (block.getBounds(), Rectangle<int> (3, 4, 50, 60));
    EXPECT_EQ (published (block), nullptr);
    EXPECT_FALSE (block.getScaffold()->dirty.load());
}

// Laid out to 300 with inset 20, the block wraps at 280 and is as tall as the paragraph plus
// the extra height; bounds are truncated toward zero.
TEST_F (TextBlock, WrapsAtWidthMinusInsetAndSizesToContent)
{
    TKVTextBlock block;
    block.addText (kText);
    block.getScaffold()->dirty.store (false);
    block.setBoundsAndLayout (10.7f, 20.9f, 300.6f, 20.0f, 8.5f);
    const std::shared_ptr<TKVParagraph> p = published (block);
    ASSERT_NE (p, nullptr);
    ASSERT_TRUE (p->isLaidOut());
    EXPECT_FLOAT_EQ (p->getLayoutWidth().get(), 280.6f);
    std::vector<tl::LineMetrics> lines;
    p->getParagraph()->getLineMetrics (lines);
    EXPECT_GE (lines.size(), 2u);
    for (const auto& l : lines)
        EXPECT_LE (l.fWidth, 280.6);
    EXPECT_EQ (block.getBounds(), Rectangle<int> (10, 20, 300, int (p->getHeight() + 8.5f)));
    EXPECT_TRUE (block.getScaffold()->dirty.load());

    // The same text in a wider block takes fewer lines.
    TKVTextBlock wide;
    wide.addText (kText);
    wide.setBoundsAndLayout (0, 0, 600, 20, 0);
    EXPECT_LT (wide.getHeight(), block.getHeight() - 8);
}

// Runs keep the TKVFontSpec they were added in; the next text after a layout starts a new paragraph
// and only it shows; the painter keeps the previous one until then.
TEST_F (TextBlock, NextTextAfterLayoutStartsAfresh)
{
    TKVTextBlock block;
    block.setFont (TKVFontSpec (kTextBold, 20, 0xffff0000, 0));
    block.addText ("First ");
    block.setFont (TKVFontSpec (kTextRegular, 10, 0xff0000ff, 0));
    block.addText ("second");
    block.setBoundsAndLayout (0, 0, 400, 0, 0);
    const std::shared_ptr<TKVParagraph> first = published (block);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getParagraph()->text(), "First second");

    block.addText ("Only this");
    EXPECT_EQ (published (block), first) << "shown until the next layout";
    block.setBoundsAndLayout (0, 0, 400, 0, 0);
    const std::shared_ptr<TKVParagraph> second = published (block);
    ASSERT_NE (second, first);
    EXPECT_EQ (second->getParagraph()->text(), "Only this");

    // The painter paints the published paragraph at (0, 0) in its run's colour.
    sktest::Raster r (400, 40);
    block.getPainter()->paint (r.canvas());
    const SkIRect ink = tktest::inkBounds (r, 128);
    EXPECT_LT (ink.fLeft, 3);
    r.surface->pixels();
    bool blue = false;
    for (uint32_t px : r.pixels)
        blue |= sktest::Raster::b (px) > 200 && sktest::Raster::r (px) < 40;
    EXPECT_TRUE (blue);
}

TEST_F (TextBlock, PainterWithoutAParagraphDrawsNothing)
{
    TKVTextBlock block;
    sktest::Raster r (50, 20);
    block.getPainter()->paint (r.canvas());
    EXPECT_EQ (r.countAlpha (1), 0);
}

// Parts are joined by a space unless they end in a line break, which starts a new line.
TEST_F (TextBlock, TextLinesJoinPartsWithSpacesAndKeepTheirLineBreaks)
{
    const auto lineCount = [] (const std::vector<std::string>& parts) {
        TKVTextBlock block;
        block.addTextLines (parts);
        block.setBoundsAndLayout (0, 0, 2000, 0, 0);
        std::vector<tl::LineMetrics> lines;
        published (block)->getParagraph()->getLineMetrics (lines);
        return lines.size();
    };
    const auto width = [] (const std::vector<std::string>& parts) {
        TKVTextBlock block;
        block.addTextLines (parts);
        block.setBoundsAndLayout (0, 0, 2000, 0, 0);
        return published (block)->getParagraph()->getLongestLine();
    };
    EXPECT_EQ (lineCount ({ "Copy and paste this URL into any", "MX-704", "to instantly set all controls." }), 1u);
    EXPECT_EQ (lineCount ({ "Copy and paste this URL into any\n", "MX-704", "to instantly set all controls." }), 2u);
    EXPECT_GT (width ({ "MX-704", "to" }), width ({ "MX-704to" }));
}
