/*
 * Shapes strings with real fonts and checks the runs, the bounds, the placement and the drawn
 * pixels. Shaping turns a string and a font spec into a blob of glyph runs with cap-height bounds;
 * draw origins, line transforms and the drawing helpers are then checked against those bounds.
 * Many expected values are computed from the fonts' metrics or from the bounds themselves, so they
 * follow the faces in use. The iterator makers are static and shared by every shaping call, so the
 * test that replaces them has to put them back before anything else is shaped.
 */
#include "support/TKVTextTestSupport.h"

#include "ui/toolkit/text/TKVShapedLine.h"
#include "ui/toolkit/text/TKVShapedText.h"
#include "ui/toolkit/text/TKVTextHelpers.h"

using namespace juce;

namespace
{
// Shapes the text and returns the width of its bounds, which span the whole advance, side bearings
// included. The large default size makes differences in kerning or digit width stand clear of the
// tolerances.
float advance (const std::string& text, int fontId, float size = 40)
{
    TKVShapedText t;
    t.shape (text, TKVFontSpec (fontId, size));
    return t.getBounds().width();
}

// Skia gives the cap height as a positive distance while y grows downwards, so callers subtract it
// from the baseline or negate it to get a top edge.
float capHeight (const SkFont& font)
{
    SkFontMetrics m;
    font.getMetrics (&m);
    return m.fCapHeight;
}

// Restores the standard iterator makers after a test replaced one.
struct MakersGuard
{
    // Being a destructor, this also runs when a failed ASSERT returns from the test early, so a
    // replaced maker can't reach the next case or test.
    ~MakersGuard() { TKVShapedText::iteratorMakers() = SkShaper::IteratorMakers(); }
};
} // namespace

// The narrow numbers (id 5) take stylistic set 1 (narrow digits) and no kerning; the other
// faces tabular digits and kerning.
TEST (ShapedText, FeaturesPerFontId)
{
    const float wide = advance ("0123456789", 4), narrow = advance ("0123456789", 5);
    // A ratio, so it doesn't depend on the size: if the digits took 200 px in id 4, id 5 would
    // have to take between 152 and 160 px.
    EXPECT_NEAR (narrow / wide, 0.78f, 0.02f);
    EXPECT_FLOAT_EQ (advance ("0123456789", 3), wide);
    // Kerning pairs close up in ids 3 and 4, not in id 5.
    const float kerned = advance ("AVAT", 4), unkerned = advance ("AVAT", 5);
    EXPECT_LT (kerned, unkerned - 2.0f);
    // The text faces kern as well: shaped advance below the sum of nominal advances.
    const TKVFontSpec text (0, 40);
    // measureText adds up nominal advances without kerning, which makes it the unkerned reference.
    const float nominal = text.font.measureText ("AVAT", 4, SkTextEncoding::kUTF8);
    EXPECT_LT (advance ("AVAT", 0), nominal - 2.0f);
    // The control: with no kerning between the H's both measures must agree, so the gap found for
    // "AVAT" comes from kerning and not from a different scale.
    EXPECT_NEAR (advance ("HHHH", 0), text.font.measureText ("HHHH", 4, SkTextEncoding::kUTF8), 0.01f);
}

// Left-to-right paragraph with a Hebrew word: the Latin run comes first, the Hebrew glyphs are
// laid out right to left; characters the face lacks come from the system fallback.
TEST (ShapedText, MixedDirectionAndFallback)
{
    TKVShapedText t;
    t.shape ("Mix \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d 12", TKVFontSpec (0, 20)); // "Mix שלום 12"
    const auto& runs = t.getBlob()->runs();
    // At least three, for Latin, Hebrew and digits; the shaper may split further, for instance at
    // a space.
    ASSERT_GE (runs.size(), 3u);
    EXPECT_EQ (runs[0].utf8.substr (0, 3), "Mix");
    EXPECT_EQ (runs[0].font.getTypeface(), getTypeface (0).get());
    // In UTF-8 these Hebrew letters start with the byte 0xd7. The cast is needed because a signed
    // char would hold that byte as a negative number and the comparison would fail.
    const SkTextBlob::Run* hebrew = nullptr;
    for (const auto& r : runs)
        if (! r.utf8.empty() && (unsigned char) r.utf8[0] == 0xd7)
            hebrew = &r;
    ASSERT_NE (hebrew, nullptr);
    EXPECT_EQ (tktest::familyOf (hebrew->font.getTypeface()), "DejaVu Sans");
    ASSERT_EQ (hebrew->glyphs.size(), 4u);
    // Clusters are relative to the run; the first glyph drawn (leftmost) is the last letter.
    EXPECT_GT (hebrew->clusters.front(), hebrew->clusters.back());
    // Positions rise from left to right while clusters fall. With two bytes to a letter, the four
    // glyphs carry the offsets 6, 4, 2 and 0.
    EXPECT_LT (hebrew->positions.front().fX, hebrew->positions.back().fX);
    EXPECT_GT (hebrew->positions.front().fX, runs[0].positions.back().fX);

    TKVShapedText cjk;
    cjk.shape ("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e 3 dB", TKVFontSpec (0, 20)); // "日本語 3 dB"
    const auto& cr = cjk.getBlob()->runs();
    ASSERT_GE (cr.size(), 2u);
    EXPECT_EQ (tktest::familyOf (cr[0].font.getTypeface()), "WenQuanYi Micro Hei");
    // The requested face must come back for the Latin tail: fallback covers just the characters
    // that need it, not the rest of the string.
    EXPECT_EQ (cr.back().font.getTypeface(), getTypeface (0).get());
    for (const auto& r : cr)
        for (SkGlyphID g : r.glyphs)
            EXPECT_NE (g, 0) << "no missing glyph";
}

// Bounds measure the caps: from the origin's baseline up the largest cap height of the runs'
// fonts, across the whole advance.
TEST (ShapedText, CapHeightBounds)
{
    const TKVFontSpec spec (2, 24);
    TKVShapedText t;
    t.shape ("Output -3.5", spec, 10, 50);
    const SkRect b = t.getBounds();
    EXPECT_FLOAT_EQ (b.fLeft, 10);
    // The "p" reaches below the baseline, yet the bottom stays at the origin's y of 50: descenders
    // don't enter the bounds.
    EXPECT_FLOAT_EQ (b.fBottom, 50);
    EXPECT_NEAR (b.fTop, 50 - capHeight (spec.font), 1e-4);
    // With a fallback run of taller caps the largest cap height wins.
    TKVShapedText mixed;
    mixed.shape ("a\xe6\x97\xa5", TKVFontSpec (0, 24));
    // Takes the largest cap height over all runs, the Latin one included. The text is shaped at
    // the origin, so the top edge is exactly the negative of this value.
    float fallbackCap = 0;
    for (const auto& r : mixed.getBlob()->runs())
        fallbackCap = std::max (fallbackCap, capHeight (r.font));
    EXPECT_FLOAT_EQ (-mixed.getBounds().fTop, fallbackCap);

    // Drawn, the caps of "H" fill the bounds' height.
    sktest::Raster r (200, 80);
    TKVShapedText h;
    h.shape ("HHH", TKVFontSpec (0, 40, 0xff000000, 0));
    h.draw (r.canvas(), 20, 60);
    // "H" is flat at the cap height and at the baseline, so its ink should meet both edges of the
    // bounds to within a pixel of antialiasing.
    const SkIRect ink = tktest::inkBounds (r, 128);
    EXPECT_NEAR (ink.fTop, 60 - h.getBounds().height(), 1.0);
    EXPECT_NEAR (ink.fBottom, 60, 1.0);
}

// A failed iterator prints its line on standard output and shaping goes on.
TEST (ShapedText, IteratorThatCannotBeMadePrintsItsLine)
{
    // Each row replaces a single maker with one that returns null and leaves the other three
    // alone, so exactly one line is expected.
    struct Case
    {
        const char* line;
        void (*fail) (SkShaper::IteratorMakers&);
    };
    const Case cases[] = {
        { "no bidi\n",
          [] (SkShaper::IteratorMakers& m) { m.bidi = [] (const char*, size_t, uint8_t) { return nullptr; }; } },
        { "no lang\n",
          [] (SkShaper::IteratorMakers& m) { m.language = [] (const char*, size_t) { return nullptr; }; } },
        { "no script\n",
          [] (SkShaper::IteratorMakers& m) {
              m.script = [] (const char*, size_t, SkFourByteTag) { return nullptr; };
          } },
        { "no font\n",
          [] (SkShaper::IteratorMakers& m) {
              m.font = [] (const char*, size_t, const SkFont&, sk_sp<SkFontMgr>, const char*, SkFontStyle) {
                  return nullptr;
              };
          } },
    };
    // Measured before any maker is replaced, as the reference for the shaping that goes on without
    // an iterator.
    const float expected = advance ("Level 12", 0, 20);
    for (const Case& c : cases)
    {
        MakersGuard guard;
        c.fail (TKVShapedText::iteratorMakers());
        // Only the shaping call lies inside the capture, and the whole output is compared, so a
        // repeated or additional message fails too.
        testing::internal::CaptureStdout();
        TKVShapedText t;
        t.shape ("Level 12", TKVFontSpec (0, 20));
        EXPECT_EQ (testing::internal::GetCapturedStdout(), c.line);
        ASSERT_TRUE (t.getBlob()) << c.line;
        EXPECT_NEAR (t.getBounds().width(), expected, 0.01f) << c.line;
    }
    // The last guard is gone by now. Silence here shows that the standard makers are back and
    // print nothing.
    testing::internal::CaptureStdout();
    TKVShapedText quiet;
    quiet.shape ("Level 12", TKVFontSpec (0, 20));
    EXPECT_EQ (testing::internal::GetCapturedStdout(), "");
}

TEST (ShapedText, DrawOriginTable)
{
    TKVShapedText t;
    t.shape ("Gain", TKVFontSpec (0, 20, 0xff000000, 0), 5, 0); // bounds (5, -c, 5 + w, 0)
    const SkRect b = t.getBounds();
    const float w = b.width(), h = b.height();
    // Justification places the text across: 0 left, 2 right, other values centred. Mode places it
    // vertically: 0 top, 2 bottom, other values centred. The y is a baseline, so the height is
    // added when aligning to the top, and the 5 taken off x cancels the offset the text was shaped
    // with. With w = 40 and h = 14 the centred rows give x = 100 + 80 - 5 = 175 and y = 200 + 23 +
    // 14 = 237.
    struct Case
    {
        int justification, mode;
        float x, y;
    };
    // Rectangle (100, 200) - (300, 260).
    const Case cases[] = {
        { 0, 0, 100 - 5, 200 + h },
        { 2, 2, 300 - (5 + w), 260 },
        { 1, 1, 100 + (200 - w) / 2 - 5, 200 + (60 - h) / 2 + h },
        { 7, 5, 100 + (200 - w) / 2 - 5, 200 + (60 - h) / 2 + h },
        { 0, 2, 95, 260 },
        { 2, 0, 300 - (5 + w), 200 + h },
    };
    for (const Case& c : cases)
    {
        // Justification is part of the font spec, so each row needs a text shaped anew, while the
        // mode is just an argument.
        TKVShapedText u;
        u.shape ("Gain", TKVFontSpec (0, 20, 0xff000000, c.justification), 5, 0);
        const SkPoint o = u.getDrawOrigin (100, 200, 300, 260, c.mode);
        EXPECT_NEAR (o.fX, c.x, 1e-3) << c.justification << "/" << c.mode;
        EXPECT_NEAR (o.fY, c.y, 1e-3) << c.justification << "/" << c.mode;
    }
    // Mode 0, justification 0: the bounds' top left corner on the rectangle's.
    const SkPoint o = t.getDrawOrigin (100, 200, 300, 260, 0);
    EXPECT_FLOAT_EQ (b.fLeft + o.fX, 100);
    EXPECT_FLOAT_EQ (b.fTop + o.fY, 200);
}

// The outline is stroked under the fill; with an alignment rectangle the text is placed in it.
TEST (ShapedText, DrawOutlineThenFillAndAlign)
{
    TKVShapedText t;
    t.shape ("HI", TKVFontSpec (2, 40, 0xffffffff, 1, 0xffff0000, 4));
    sktest::Raster r (160, 100);
    const SkRect drawn = t.draw (r.canvas(), 0, 0, 0, 0, 160, 100);
    EXPECT_NEAR (drawn.centerX(), 80, 0.01f);
    EXPECT_NEAR (drawn.centerY(), 50, 0.01f);
    int white = 0, red = 0;
    r.surface->pixels();
    for (uint32_t px : r.pixels)
    {
        // Skips the antialiased outer edge, where partial coverage would blur the count.
        if (sktest::Raster::a (px) < 250)
            continue;
        // White and red both have a full red channel, so green is what tells the fill from the
        // outline.
        white += sktest::Raster::g (px) > 240 && sktest::Raster::r (px) > 240;
        red += sktest::Raster::r (px) > 240 && sktest::Raster::g (px) < 20;
    }
    EXPECT_GT (white, 100) << "the fill covers the inner half of the stroke";
    EXPECT_GT (red, 100);
    // A stroke 4 wide is centred on the glyph's edge and so reaches 2 px outwards. The returned
    // bounds measure the caps without it, hence the ink starts above them.
    const SkIRect ink = tktest::inkBounds (r, 128);
    EXPECT_NEAR (ink.fTop, drawn.fTop - 2, 1.5) << "half the outline width above the caps";
}

TEST (ShapedText, TextPathFollowsTheGlyphs)
{
    TKVShapedText t;
    t.shape ("HH", TKVFontSpec (0, 40, 0xff000000, 0));
    const SkRect p = t.getTextPath ({ 10, 50 }).getBounds();
    EXPECT_NEAR (p.fBottom, 50, 0.5);
    EXPECT_NEAR (p.fTop, 50 - t.getBounds().height(), 0.5);
    // Strict comparisons: the side bearings of "H" keep the outline inside the advance at both
    // ends.
    EXPECT_GT (p.fLeft, 10);
    EXPECT_LT (p.fRight, 10 + t.getBounds().width());
    // A text that was never shaped gives an empty path instead of failing.
    EXPECT_TRUE (TKVShapedText().getTextPath ({ 0, 0 }).isEmpty());
}

TEST (ShapedLine, TwoRunsContinueAtTheAdvance)
{
    auto line = TKVShapedLine::make ("12", TKVFontSpec (4, 20));
    EXPECT_TRUE (line->isReady());
    line->addRun ("dB", TKVFontSpec (0, 12));
    const auto& runs = line->getRuns();
    ASSERT_EQ (runs.size(), 2u);
    // The second run starts where the first one's advance ends, with no gap added, although the
    // two differ in face and size.
    EXPECT_FLOAT_EQ (runs[1].getBounds().fLeft, runs[0].getBounds().fRight);
    EXPECT_FLOAT_EQ (line->getAdvance(), runs[0].getBounds().width() + runs[1].getBounds().width());
    const SkRect b = line->getBounds();
    EXPECT_FLOAT_EQ (b.fLeft, 0);
    EXPECT_FLOAT_EQ (b.fRight, line->getAdvance());
    // Tops are negative, so the smaller one belongs to the run with the taller caps. Both runs
    // share the baseline at 0.
    EXPECT_FLOAT_EQ (b.fTop, std::min (runs[0].getBounds().fTop, runs[1].getBounds().fTop));
    EXPECT_FLOAT_EQ (b.fBottom, 0);
    EXPECT_EQ (TKVShapedLine().getBounds(), SkRect::MakeLTRB (0, 0, 0, 0));
}

TEST (ShapedLine, TransformTable)
{
    auto line = TKVShapedLine::make ("-12.5", TKVFontSpec (0, 20));
    const SkRect b = line->getBounds();
    // The target is given as x, y, width and height, unlike the edges getDrawOrigin takes: its
    // right edge is 210 and its centre (110, 40). The bounds are scaled first and then moved, so
    // each translation is the target's anchor minus the scaled anchor of the line. In the row with
    // scale 0.5, a right edge at 50 would give 210 - 25 = 185. Justification 1 is left and 2 is
    // right; 0, 4 and 36 centre.
    struct Case
    {
        int justification;
        float scale;
        float tx, ty;
    };
    // Target (10, 20, 200, 40).
    const Case cases[] = {
        { 1, 1, 10 - b.fLeft, 20 + 20 - b.centerY() },
        { 2, 1, 210 - b.fRight, 40 - b.centerY() },
        { 4, 1, 110 - b.centerX(), 40 - b.centerY() },
        { 0, 2, 110 - 2 * b.centerX(), 40 - 2 * b.centerY() },
        { 1, 2, 10 - 2 * b.fLeft, 40 - 2 * b.centerY() },
        { 2, 0.5f, 210 - 0.5f * b.fRight, 40 - 0.5f * b.centerY() },
        { 36, 1.5f, 110 - 1.5f * b.centerX(), 40 - 1.5f * b.centerY() },
    };
    for (const Case& c : cases)
    {
        // The transform reads this field at each call, so one line serves every row without being
        // shaped again.
        line->justification = c.justification;
        const SkMatrix m = line->getTransform (10, 20, 200, 40, c.scale);
        EXPECT_FLOAT_EQ (m.getScaleX(), c.scale);
        EXPECT_FLOAT_EQ (m.getScaleY(), c.scale);
        EXPECT_NEAR (m.getTranslateX(), c.tx, 1e-4) << c.justification << " x" << c.scale;
        EXPECT_NEAR (m.getTranslateY(), c.ty, 1e-4) << c.justification << " x" << c.scale;
    }
}

// The line alpha goes through a layer rounded to a multiple of 1/255; a line not ready draws
// nothing.
TEST (ShapedLine, LayerAlphaTable)
{
    // The peak is alpha times 255, rounded to the nearest whole number: 0.5 gives 127.5 and so
    // 128, 0.25 gives 63.75 and so 64, and 0.999 gives 254.7 and so 255.
    struct Case
    {
        float alpha;
        unsigned peak;
    };
    const Case cases[] = { { 1.0f, 255 }, { 0.5f, 128 }, { 0.25f, 64 }, { 0.999f, 255 }, { 0.0f, 0 } };
    for (const Case& c : cases)
    {
        // The inside of a filled square is fully covered, so the highest alpha found is the
        // layer's own and not the result of antialiasing.
        auto line = TKVShapedLine::make ("\xe2\x96\xa0", TKVFontSpec (2, 60, 0xffffffff)); // a filled square
        line->alpha = c.alpha;
        sktest::Raster r (100, 100);
        line->draw (r.canvas(), 0, 0, 100, 100, 1);
        r.surface->pixels();
        unsigned peak = 0;
        for (uint32_t px : r.pixels)
            peak = std::max (peak, sktest::Raster::a (px));
        EXPECT_EQ (peak, c.peak) << c.alpha;
        // A fresh Skia canvas has a save count of 1. A higher count would mean a layer left open,
        // which would catch whatever is drawn next.
        EXPECT_EQ (r.canvas()->getSaveCount(), 1) << "restored";
    }
    // make leaves a line ready, as the two-run test checks, so the state has to be turned off by
    // hand.
    auto notReady = TKVShapedLine::make ("HH", TKVFontSpec (0, 30));
    notReady->setReady (false);
    sktest::Raster r (100, 60);
    notReady->draw (r.canvas(), 0, 0, 100, 60, 1);
    EXPECT_EQ (r.countAlpha (1), 0);
}

// Symbol text returns its bounds before placement and draws centred in the rectangle.
TEST (TextHelpers, SymbolTextAndScaledSymbol)
{
    sktest::Raster r (120, 80);
    const std::string digits = "88";
    const SkRect b = TKVHelpers::drawSymbolText (r.canvas(), 20, 10, 100, 70, digits, 30, 0xff000000);
    // The expected bounds rest on the helper setting its text in font id 3 at the size passed in.
    const TKVFontSpec sym (3, 30);
    EXPECT_FLOAT_EQ (b.fLeft, 0);
    EXPECT_FLOAT_EQ (b.fBottom, 0);
    EXPECT_FLOAT_EQ (b.fTop, -capHeight (sym.font));
    EXPECT_FLOAT_EQ (b.fRight, sym.font.measureText ("88", 2, SkTextEncoding::kUTF8));
    const SkIRect ink = tktest::inkBounds (r, 128);
    // The rectangle runs from 20 to 100 and from 10 to 70, so its centre is (60, 40), even though
    // the returned bounds still sit at the origin.
    EXPECT_NEAR ((ink.fLeft + ink.fRight) / 2.0, 60, 1.5);
    EXPECT_NEAR ((ink.fTop + ink.fBottom) / 2.0, 40, 1.5);

    // Scaled symbols grow about their centre.
    SkIRect inks[2];
    for (int i = 0; i < 2; ++i)
    {
        sktest::Raster s (120, 80);
        const SkRect sb = TKVHelpers::drawScaledSymbol (s.canvas(), 20, 10, 100, 70, "\xee\xa0\x83", 20, 0xff000000,
                                                        i == 0 ? 1.0f : 2.0f); // the dB unit glyph
        EXPECT_FLOAT_EQ (sb.fLeft, 0);
        inks[i] = tktest::inkBounds (s, 100);
    }
    EXPECT_NEAR (inks[1].width(), 2 * inks[0].width(), 3);
    EXPECT_NEAR (inks[1].height(), 2 * inks[0].height(), 3);
    // Left plus right is twice the centre, so equal sums mean the symbol grew evenly to both
    // sides; the tolerance of 3 allows the centre to move by 1.5 px.
    EXPECT_NEAR (inks[1].fLeft + inks[1].fRight, inks[0].fLeft + inks[0].fRight, 3);
}

TEST (TextHelpers, DrawShapedTextPlacesByMode)
{
    for (int mode : { 0, 1, 2 })
    {
        sktest::Raster r (200, 100);
        const SkRect b = TKVHelpers::drawShapedText (r.canvas(), 0, 10, 200, 90, "HELLO",
                                                     TKVFontSpec (0, 24, 0xff000000, 2), mode);
        // These bounds are returned after placement, unlike those of drawSymbolText; justification
        // 2 puts their right edge on the rectangle's.
        EXPECT_NEAR (b.fRight, 200, 1e-3);
        // With bounds 18 high, the top would be 10 in mode 0, 90 - 18 = 72 in mode 2 and 50 - 9 =
        // 41 in mode 1.
        const float expectedTop = mode == 0 ? 10.0f : mode == 2 ? 90.0f - b.height() : 50.0f - b.height() / 2;
        EXPECT_NEAR (b.fTop, expectedTop, 1e-3) << mode;
        const SkIRect ink = tktest::inkBounds (r, 128);
        EXPECT_NEAR (ink.fTop, b.fTop, 1.0) << mode;
    }
}
