#include "SkTestSupport.h"
#include "platform/skia/SkFont.h"
#include "platform/skia/SkFontMgr.h"
#include <fstream>
#include <iterator>

namespace
{
constexpr SkFourByteTag kWght = SkSetFourByteTag ('w', 'g', 'h', 't');
constexpr SkFourByteTag kWdth = SkSetFourByteTag ('w', 'd', 't', 'h');
constexpr SkFourByteTag kSlnt = SkSetFourByteTag ('s', 'l', 'n', 't');

sk_sp<SkTypeface> instance (const sk_sp<SkTypeface>& base, float w, float wd, float sl)
{
    const SkFontArguments::VariationPosition::Coordinate c[3] = { { kWght, w }, { kWdth, wd }, { kSlnt, sl } };
    return base->makeClone (SkFontArguments().setCollectionIndex (0).setVariationDesignPosition ({ c, 3 }));
}

float advance (const sk_sp<SkTypeface>& tf, const char* text)
{
    return SkFont (tf, 20).measureText (text, strlen (text), SkTextEncoding::kUTF8);
}
} // namespace

TEST (SkTypeface, FileAndMemoryAndFailure)
{
    auto fromFile = sktest::textVariable();
    ASSERT_TRUE (fromFile);
    std::ifstream in (sktest::sourcePath ("resources/fonts/TKVPluginSymbols.otf"), std::ios::binary);
    static std::vector<char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    auto data = SkData::MakeWithProc (
        bytes.data(), bytes.size(), [] (const void*, void*) {}, nullptr);
    EXPECT_EQ (data->data(), bytes.data()); // wrapped, not copied
    auto fromData = SkTypeface::MakeFromData (data, 0);
    ASSERT_TRUE (fromData);
    SkString name;
    fromData->getFamilyName (&name);
    EXPECT_STREQ (name.c_str(), "TKV Plugin Symbols");
    EXPECT_EQ (SkTypeface::MakeFromFile ("/nonexistent/font.ttf"), nullptr);
    EXPECT_EQ (SkTypeface::MakeFromData (SkData::MakeWithCopy ("junk", 4)), nullptr);
    // A font without a typeface draws with the default one.
    SkFont none (nullptr, 12);
    EXPECT_NE (none.getTypefaceOrDefault(), nullptr);
}

TEST (SkTypeface, VariationCoordinatesClampAndIgnoreUnknownAxes)
{
    auto base = sktest::textVariable();
    ASSERT_TRUE (base);
    SkFontArguments::VariationPosition::Coordinate got[3];
    ASSERT_EQ (base->getVariationDesignPosition (got, 3), 3);
    EXPECT_FLOAT_EQ (got[0].value, 400);
    const SkFontArguments::VariationPosition::Coordinate c[3] = { { kWght, 2000 },
                                                                  { kSlnt, -40 },
                                                                  { SkSetFourByteTag ('o', 'p', 's', 'z'), 12 } };
    auto clone = base->makeClone (SkFontArguments().setVariationDesignPosition ({ c, 3 }));
    ASSERT_TRUE (clone);
    EXPECT_NE (clone.get(), base.get());
    ASSERT_EQ (clone->getVariationDesignPosition (got, 3), 3);
    EXPECT_EQ (got[0].axis, kWght);
    EXPECT_FLOAT_EQ (got[0].value, 900);
    EXPECT_FLOAT_EQ (got[1].value, 100);
    EXPECT_FLOAT_EQ (got[2].value, -15);
}

TEST (SkTypeface, AxesChangeAdvancesAndOutlines)
{
    auto base = sktest::textVariable();
    const float regular = advance (instance (base, 400, 100, 0), "Hamburg");
    EXPECT_GT (advance (instance (base, 800, 100, 0), "Hamburg"), regular * 1.05f);
    EXPECT_LT (advance (instance (base, 800, 50, 0), "Hamburg"), regular * 0.8f);
    EXPECT_NEAR (advance (instance (base, 400, 100, -10), "Hamburg"), regular, 0.01f);
    // Slant leans the top of the 'l' to the right.
    SkFont upright (instance (base, 400, 100, 0), 100), slanted (instance (base, 400, 100, -10), 100);
    SkPath a, b;
    upright.getPath (upright.unicharToGlyph ('l'), &a);
    slanted.getPath (slanted.unicharToGlyph ('l'), &b);
    EXPECT_GT (b.getBounds().fRight, a.getBounds().fRight + 5);
}

TEST (SkFont, MetricsCapHeightPositive)
{
    for (auto tf : { sktest::textVariable(), sktest::symbols(), sktest::boldCff(), sktest::dejaVu() })
    {
        SkFont f (tf, 20);
        SkFontMetrics m;
        float spacing = f.getMetrics (&m);
        EXPECT_GT (m.fCapHeight, 10);
        EXPECT_LT (m.fCapHeight, 20);
        EXPECT_LT (m.fAscent, 0);
        EXPECT_GT (m.fDescent, 0);
        EXPECT_NEAR (spacing, m.fDescent - m.fAscent + m.fLeading, 1e-4);
        // Cap height matches the top of the 'H' outline.
        SkPath h;
        ASSERT_TRUE (f.getPath (f.unicharToGlyph ('H'), &h));
        EXPECT_NEAR (-h.getBounds().fTop, m.fCapHeight, 0.5);
    }
}

TEST (SkFont, SymbolsFontCarriesUnitAndIconGlyphs)
{
    auto tf = sktest::symbols();
    const SkUnichar cps[] = { 0xE800, 0xE801, 0xE802, 0xE803, 0xE804, 0xE805, 0xE806, 0xE808, 0xE809,
                              0xEB00, 0xEB06, 0xEC00, 0xEC06, 0xE104, 0xE110, 0xE111, 0xE113, 0xE114,
                              0xE118, 0xE11B, 0xE11C, 0xE11D, 0xE11E, 0xE11F, 0xE120, 0xE207, 0xE208,
                              0xE238, 0xE23A, 0xE23B, 0xE80A, 0xE80B, 0xE80C, 0xE80D, 0xE906, 0xE907,
                              0x266F, 0x266D, 0x2714, 0x2022, 0x2026, '0',    '9',    'A',    'z' };
    SkFont f (tf, 16);
    for (SkUnichar c : cps)
    {
        SkGlyphID g = tf->unicharToGlyph (c);
        EXPECT_NE (g, 0) << std::hex << c;
        SkPath p;
        EXPECT_TRUE (f.getPath (g, &p)) << std::hex << c;
    }
    // Product symbols in the CFF font.
    auto ps = sktest::pluginSymbols();
    for (char c : { 'A', 'D', 'G' })
        EXPECT_NE (ps->unicharToGlyph (c), 0);
}

TEST (SkFont, MeasureAndGlyphs)
{
    SkFont f (sktest::dejaVu(), 10);
    SkGlyphID g[4];
    EXPECT_EQ (f.textToGlyphs ("ab\xC3\xA9", 4, SkTextEncoding::kUTF8, g, 4), 3);
    SkRect bounds;
    float w = f.measureText ("HH", 2, SkTextEncoding::kUTF8, &bounds);
    float w1 = f.measureText ("H", 1, SkTextEncoding::kUTF8);
    EXPECT_FLOAT_EQ (w, 2 * w1);
    EXPECT_GT (bounds.width(), w1);
    EXPECT_LT (bounds.fTop, -6);
}

TEST (SkFontMgr, FallbackFindsKoreanJapaneseArabicHebrew)
{
    auto mgr = SkFontMgr::RefDefault();
    for (SkUnichar c : { 0xD55C, 0x3042, 0x0627, 0x05D0 })
    {
        auto tf = mgr->matchFamilyStyleCharacter (nullptr, SkFontStyle(), nullptr, 0, c);
        ASSERT_TRUE (tf) << std::hex << c;
        EXPECT_NE (tf->unicharToGlyph (c), 0);
    }
    EXPECT_EQ (mgr->matchFamilyStyle ("NoSuchFamilyAnywhere", SkFontStyle()), nullptr);
    EXPECT_TRUE (mgr->legacyMakeTypeface (nullptr, SkFontStyle()));
}
