/*
 * Checks how font ids turn into Skia typefaces, family names, variation clones and paragraph
 * fonts. The table fontRows states what each id must give; a parameterised test and several loops
 * walk it through the free functions, which share one set of typefaces. Tests that count clones or
 * need absent font files build their own TKVTypefaces, so the shared set does not affect them.
 * Pointer equality is the main tool: the same pointer means one shared object, a different one
 * means a clone or a fallback.
 */
#include "support/TKVTextTestSupport.h"

#include "platform/skia/textlayout/FontCollection.h"
#include "resources/TKVEmbeddedFonts.h"
#include "ui/toolkit/text/TKVFontSpec.h"
#include "ui/toolkit/text/TKVParagraph.h"
#include "ui/toolkit/text/TKVTypefaces.h"

#include <map>

using namespace juce;

namespace
{
constexpr SkFourByteTag kWght = SkSetFourByteTag ('w', 'g', 'h', 't');
constexpr SkFourByteTag kWdth = SkSetFourByteTag ('w', 'd', 't', 'h');
constexpr SkFourByteTag kSlnt = SkSetFourByteTag ('s', 'l', 'n', 't');

// Selects which group of checks a table row gets: axis values for the text faces, the address of
// the wrapped bytes for the embedded ones.
enum class Source
{
    Text,
    Text2,
    Symbols,
    PluginSymbols,
    CustomEmbed
};

struct FontRow
{
    int id;
    const char* family;
    Source source;
    float wght, wdth, slnt; // for Source::Text
};

// Rows are listed by id from 0 to 13 without gaps, and the out-of-range test relies on 14 being
// the first id past the end. The zeros in rows that are not Source::Text are placeholders that no
// check reads.
const FontRow fontRows[] = {
    { 0, "TKVTextRegular", Source::Text, 600, 90, 0 },
    { 1, "TKVTextItalic", Source::Text, 500, 90, -10 },
    { 2, "TKVTextBold", Source::Text, 800, 100, 0 },
    { 3, "TKVSymbols", Source::Symbols, 0, 0, 0 },
    { 4, "TKVNumbers", Source::Symbols, 0, 0, 0 },
    { 5, "TKVNumbersNarrow", Source::Symbols, 0, 0, 0 },
    { 6, "TKVPluginSymbols", Source::PluginSymbols, 0, 0, 0 },
    { 7, "TKVTextBoldNarrow", Source::Text, 800, 60, 0 },
    { 8, "TKVTextBoldNumbers", Source::Text, 800, 50, 0 },
    { 9, "TKVTextNarrowest", Source::Text, 500, 50, -10 },
    { 10, "TKVTextTableNumbers", Source::Text, 550, 80, 0 },
    { 11, "TKVSwissNumbers", Source::Text, 700, 50, 0 },
    { 12, "TKVCustomEmbed", Source::CustomEmbed, 0, 0, 0 },
    { 13, "TKVTextVariable", Source::Text2, 0, 0, 0 },
};

void PrintTo (const FontRow& row, std::ostream* os)
{
    *os << row.family;
}

// Returns the face's position on one axis, or -1000 when the face does not report it. Zero would
// not do for that case, because it is a real expected slant in the table.
float coordinate (const SkTypeface& tf, SkFourByteTag axis)
{
    SkFontArguments::VariationPosition::Coordinate c[8];
    const int n = tf.getVariationDesignPosition (c, 8);
    // The returned count is the number of axes the face has, which may exceed the buffer, or
    // negative on failure. The two conditions keep the loop inside the array in either case.
    for (int i = 0; i < n && i < 8; ++i)
        if (c[i].axis == axis)
            return c[i].value;
    return -1000;
}

// Measures at a fixed size of 40, so two results differ only because of the typeface.
float advanceOf (const sk_sp<SkTypeface>& tf, const char* text)
{
    SkFont font (tf, 40);
    return font.measureText (text, std::strlen (text), SkTextEncoding::kUTF8);
}
} // namespace

class FontTable : public testing::TestWithParam<FontRow>
{
};

// Every id has its family name, its source and (for the text instances) its axis values; the
// embedded faces wrap the program's bytes without copying them.
TEST_P (FontTable, IdGivesItsTypefaceAndFamily)
{
    const FontRow row = GetParam();
    EXPECT_EQ (getFontFamilyName (row.id).str(), row.family);
    const sk_sp<SkTypeface> tf = getTypeface (row.id);
    // These two stop the test early, since the checks in the switch dereference the typeface and
    // its data.
    ASSERT_TRUE (tf);
    ASSERT_FALSE (tf->isEmpty());
    EXPECT_EQ (tf.get(), getTypeface (row.id).get()) << "made once";
    switch (row.source)
    {
        case Source::Text:
            EXPECT_EQ (tktest::familyOf (tf.get()), "TKV Text");
            EXPECT_FLOAT_EQ (coordinate (*tf, kWght), row.wght);
            EXPECT_FLOAT_EQ (coordinate (*tf, kWdth), row.wdth);
            EXPECT_FLOAT_EQ (coordinate (*tf, kSlnt), row.slnt);
            break;
        case Source::Text2:
            EXPECT_EQ (tktest::familyOf (tf.get()), "TKV Text Two");
            EXPECT_FLOAT_EQ (coordinate (*tf, kWght), 400) << "used as it is";
            break;
        case Source::Symbols:
            EXPECT_EQ (tf->data()->data(), static_cast<const void*> (TKVEmbeddedFonts::symbolsFont));
            EXPECT_EQ (tf->data()->size(), TKVEmbeddedFonts::symbolsFontSize);
            break;
        case Source::PluginSymbols:
            EXPECT_EQ (tf->data()->data(), static_cast<const void*> (TKVEmbeddedFonts::pluginSymbolsFont));
            break;
        case Source::CustomEmbed:
            EXPECT_EQ (tf->data()->data(), static_cast<const void*> (TKVEmbeddedFonts::customEmbedFont));
            EXPECT_EQ (tktest::familyOf (tf.get()), "TKV Custom Embed");
            break;
    }
}

INSTANTIATE_TEST_SUITE_P (Ids, FontTable, testing::ValuesIn (fontRows),
                          [] (const testing::TestParamInfo<FontRow>& p) { return std::string (p.param.family); });

TEST (Typefaces, SharedObjectsAndOutOfRangeIds)
{
    // Ids 3, 4 and 5 differ in family name but share one typeface object, while text ids with
    // different axis values get separate ones.
    EXPECT_EQ (getTypeface (3).get(), getTypeface (4).get());
    EXPECT_EQ (getTypeface (4).get(), getTypeface (5).get());
    EXPECT_NE (getTypeface (0).get(), getTypeface (1).get());
    // One past the last id, one below the first and one far outside: each falls back to id 0 for
    // both the typeface and the name.
    for (int id : { 14, -1, 1000 })
    {
        EXPECT_EQ (getTypeface (id).get(), getTypeface (0).get()) << id;
        EXPECT_EQ (getFontFamilyName (id).str(), "TKVTextRegular") << id;
    }
}

// Clone coordinates reach the face: advances follow weight and width.
TEST (Typefaces, CloneCoordinatesChangeAdvances)
{
    const char* text = "Hamburgefonts 0123";
    // Measures id 0 cloned at the given weight and width. The spec's own size does not matter
    // here, because only its typeface is passed on.
    auto at = [&] (float w, float wd) {
        return advanceOf (
            TKVFontSpec (0, 40, 0xff000000, 1, 0xff111111, 0, { { kWght, w }, { kWdth, wd } }).font.refTypeface(),
            text);
    };
    const float regular = at (400, 100), bold = at (900, 100), narrow = at (400, 50);
    // The margins keep rounding from deciding the result: if regular measured 400, bold would have
    // to exceed 412 and narrow stay under 280.
    EXPECT_GT (bold, regular * 1.03f);
    EXPECT_LT (narrow, regular * 0.7f);
    // An axis the face lacks is ignored; the second text font has weight only.
    const sk_sp<SkTypeface> two = TKVFontSpec (13, 40, 0, 1, 0, 0, { { kWdth, 50 } }).font.refTypeface();
    EXPECT_FLOAT_EQ (advanceOf (two, text), advanceOf (getTypeface (13), text));
}

// With no coordinates the spec must hold the very object getTypeface returns, not an equal clone.
// The rendering settings are the same for every id.
TEST (Typefaces, SpecWithoutCoordinatesUsesTheIdsTypeface)
{
    for (const FontRow& row : fontRows)
    {
        const TKVFontSpec spec (row.id, 14);
        EXPECT_EQ (spec.font.getTypeface(), getTypeface (row.id).get()) << row.id;
        EXPECT_EQ (spec.font.getEdging(), SkFont::Edging::kSubpixelAntiAlias);
        EXPECT_EQ (spec.font.getHinting(), SkFontHinting::kNone);
        EXPECT_TRUE (spec.font.isSubpixel());
        EXPECT_FLOAT_EQ (spec.font.getSize(), 14);
    }
}

// Specs with the same id and coordinates share one clone; other coordinates or another id
// make another; the cache stays bounded.
TEST (Typefaces, CloneCacheKeyedByIdAndCoordinates)
{
    // A set of its own, so that the clone count starts at zero whatever other tests have
    // requested.
    TKVTypefaces set (tktest::textFontSource(), tktest::text2FontSource());
    const TKVVariationCoordinates bold { { kWght, 900 } };
    const sk_sp<SkTypeface> a = set.get (0, bold);
    EXPECT_NE (a.get(), set.get (0).get());
    EXPECT_EQ (a.get(), set.get (0, bold).get());
    EXPECT_NE (a.get(), set.get (1, bold).get());
    EXPECT_NE (a.get(), set.get (0, { { kWght, 901 } }).get());
    EXPECT_EQ (set.get (0, {}).get(), set.get (0).get());
    // The three entries are id 0 at 900, id 1 at 900 and id 0 at 901. The repeated request reused
    // the first, and empty coordinates return the plain typeface without adding an entry.
    EXPECT_EQ (set.cachedCloneCount(), 3u);
    // Weights 300 to 599 make 300 distinct keys, enough to fill the cache, so the count must stop
    // exactly at the limit.
    for (int i = 0; i < 300; ++i)
        set.get (2, { { kWght, 300.0f + float (i) } });
    EXPECT_EQ (set.cachedCloneCount(), TKVTypefaces::maxCachedClones);

    // The shared set behind the specs caches too.
    const TKVFontSpec s1 (7, 12, 0, 1, 0, 0, bold), s2 (7, 30, 0xffffffff, 0, 0, 2, bold);
    // Size, colour and the other arguments differ between the two specs; only the id and the
    // coordinates agree, so those alone choose the clone.
    EXPECT_EQ (s1.font.getTypeface(), s2.font.getTypeface());
}

// A missing installed file gives empty typefaces for its ids (no clone), and fonts made from
// them draw with the system's default face.
TEST (Typefaces, MissingInstalledFontFallsBackToTheDefault)
{
    TKVTypefaces set ("/nonexistent/.textv.1", "/nonexistent/.text2v.1");
    // The ids whose table rows have Source::Text or Source::Text2, the ones read from the two
    // paths above.
    for (int id : { 0, 1, 2, 7, 8, 9, 10, 11, 13 })
    {
        const sk_sp<SkTypeface> tf = set.get (id);
        ASSERT_TRUE (tf) << id;
        EXPECT_TRUE (tf->isEmpty()) << id;
        EXPECT_EQ (set.get (id, { { kWght, 700 } }).get(), tf.get()) << "no clone of an empty face";
        const SkFont font (tf, 20);
        EXPECT_EQ (tktest::familyOf (font.getTypefaceOrDefault()), tktest::familyOf (SkTypeface::MakeDefault().get()));
        // Glyph 0 is the missing-glyph entry, so any other value shows that the substituted face
        // really maps the letter.
        EXPECT_NE (font.unicharToGlyph ('A'), 0);
    }
    EXPECT_FALSE (set.get (3)->isEmpty()) << "embedded faces do not depend on the installed files";
}

// The collection knows the registered families, not id 10 and 12; such a family falls back
// through the default manager.
TEST (Typefaces, CollectionRegistersTheFamiliesTheParagraphsName)
{
    const sk_sp<skia::textlayout::FontCollection> fc = getFontCollection();
    ASSERT_EQ (fc.get(), getFontCollection().get());
    for (const FontRow& row : fontRows)
    {
        const auto found = fc->findTypefaces ({ SkString (row.family) }, SkFontStyle());
        ASSERT_EQ (found.size(), 1u) << row.family;
        // An unregistered family still yields one typeface through the fallback, so the size check
        // above cannot tell the cases apart; only the pointer can.
        if (row.id == 10 || row.id == 12)
            EXPECT_NE (found[0].get(), getTypeface (row.id).get()) << row.family;
        else
            EXPECT_EQ (found[0].get(), getTypeface (row.id).get()) << row.family;
    }
    const auto fallback = fc->findTypefaces ({ SkString ("TKVTextTableNumbers") }, SkFontStyle());
    // A null family asks the manager for its default. Family names are compared because the two
    // lookups need not return the same object.
    EXPECT_EQ (tktest::familyOf (fallback[0].get()),
               tktest::familyOf (SkFontMgr::RefDefault()->legacyMakeTypeface (nullptr, SkFontStyle()).get()));
}
