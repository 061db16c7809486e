/*
 * Finds typefaces through fontconfig and hands out one shared object per font file and index. Each
 * lookup locks the mutex, builds a request with makePattern, lets fontconfig choose, and passes
 * the chosen font to typefaceFor, which loads it or reuses the cached one. Patterns and sets from
 * fontconfig are owned by the lookup that asked for them and destroyed before it returns a result.
 * The base class's plain fallback and the process-wide default manager are defined at the end.
 */
#include "platform/skia/SkFontMgr.h"

#include <fontconfig/fontconfig.h>
#include <map>
#include <mutex>
#include <string>
#include <strings.h>

namespace
{
class FontMgrFontconfig final : public SkFontMgr
{
public:
    FontMgrFontconfig() { fConfig = FcInitLoadConfigAndFonts(); }
    ~FontMgrFontconfig() override
    {
        if (fConfig)
            FcConfigDestroy (fConfig);
    }

    sk_sp<SkTypeface> matchFamilyStyle (const char family[], const SkFontStyle& style) const override
    {
        std::lock_guard<std::mutex> g (fMutex);
        FcPattern* pat = makePattern (family, style);
        FcResult res;
        FcPattern* match = FcFontMatch (fConfig, pat, &res);
        // The match is a pattern of its own, so the request can go before the result is examined.
        FcPatternDestroy (pat);
        if (! match)
            return nullptr;
        sk_sp<SkTypeface> tf;
        // Fontconfig answers with its closest font even when the family isn't installed. The name
        // check turns such a substitute into null, while a null or empty family accepts whatever
        // was chosen.
        if (! family || ! *family || familyMatches (match, family))
            tf = typefaceFor (match);
        // This must come after typefaceFor, which reads the file name from memory owned by the
        // pattern.
        FcPatternDestroy (match);
        return tf;
    }

    sk_sp<SkTypeface> matchFamilyStyleCharacter (const char family[], const SkFontStyle& style, const char* bcp47[],
                                                 int bcp47Count, SkUnichar ch) const override
    {
        std::lock_guard<std::mutex> g (fMutex);
        FcPattern* pat = makePattern (family, style);
        FcCharSet* cs = FcCharSetCreate();
        FcCharSetAddChar (cs, FcChar32 (ch));
        FcPatternAddCharSet (pat, FC_CHARSET, cs);
        // Walks backwards, so of the given languages the last is added first: "en", "ja" adds "ja"
        // and then "en". Null and empty entries are skipped.
        for (int i = bcp47Count - 1; i >= 0; --i)
            if (bcp47[i] && *bcp47[i])
                FcPatternAddString (pat, FC_LANG, reinterpret_cast<const FcChar8*> (bcp47[i]));
        FcConfigSubstitute (fConfig, pat, FcMatchPattern);
        FcDefaultSubstitute (pat);
        FcResult res;
        // Asks for the whole list, best match first and untrimmed, because the character set in
        // the request is a preference and not a filter.
        FcFontSet* set = FcFontSort (fConfig, pat, FcFalse, nullptr, &res);
        sk_sp<SkTypeface> tf;
        if (set)
        {
            for (int i = 0; i < set->nfont && ! tf; ++i)
            {
                FcCharSet* fcs = nullptr;
                // Coverage is therefore checked font by font. If typefaceFor yields null for a
                // font that has the character, the loop goes on to the next candidate.
                if (FcPatternGetCharSet (set->fonts[i], FC_CHARSET, 0, &fcs) == FcResultMatch
                    && FcCharSetHasChar (fcs, FcChar32 (ch)))
                    tf = typefaceFor (set->fonts[i]);
            }
            FcFontSetDestroy (set);
        }
        // The pattern holds its own reference to the set, so both have to be released.
        FcCharSetDestroy (cs);
        FcPatternDestroy (pat);
        return tf;
    }

    // Unlike matchFamilyStyle, this keeps fontconfig's substitute when the family is missing, and
    // a null or empty name asks for "sans-serif".
    sk_sp<SkTypeface> legacyMakeTypeface (const char family[], SkFontStyle style) const override
    {
        std::lock_guard<std::mutex> g (fMutex);
        FcPattern* pat = makePattern (family && *family ? family : "sans-serif", style);
        FcResult res;
        FcPattern* match = FcFontMatch (fConfig, pat, &res);
        FcPatternDestroy (pat);
        if (! match)
            return nullptr;
        sk_sp<SkTypeface> tf = typefaceFor (match);
        FcPatternDestroy (match);
        return tf;
    }

private:
    // The caller owns the returned pattern and must destroy it.
    FcPattern* makePattern (const char family[], const SkFontStyle& style) const
    {
        FcPattern* pat = FcPatternCreate();
        if (family && *family)
            FcPatternAddString (pat, FC_FAMILY, reinterpret_cast<const FcChar8*> (family));
        int w = style.weight();
        // Fontconfig has its own weight scale, so the number is sorted into the band around each
        // named weight. 450 still counts as regular and 451 as medium.
        int fcw = w <= 150 ? FC_WEIGHT_THIN
            : w <= 250     ? FC_WEIGHT_EXTRALIGHT
            : w <= 350     ? FC_WEIGHT_LIGHT
            : w <= 450     ? FC_WEIGHT_REGULAR
            : w <= 550     ? FC_WEIGHT_MEDIUM
            : w <= 650     ? FC_WEIGHT_DEMIBOLD
            : w <= 750     ? FC_WEIGHT_BOLD
            : w <= 850     ? FC_WEIGHT_EXTRABOLD
                           : FC_WEIGHT_BLACK;
        FcPatternAddInteger (pat, FC_WEIGHT, fcw);
        static const int widths[] = { FC_WIDTH_ULTRACONDENSED, FC_WIDTH_EXTRACONDENSED, FC_WIDTH_CONDENSED,
                                      FC_WIDTH_SEMICONDENSED,  FC_WIDTH_NORMAL,         FC_WIDTH_SEMIEXPANDED,
                                      FC_WIDTH_EXPANDED,       FC_WIDTH_EXTRAEXPANDED,  FC_WIDTH_ULTRAEXPANDED };
        // Clamps to 1..9 and shifts to a table index: 5 gives index 4, the normal width, while 0
        // gives index 0 and 12 gives index 8.
        int wi = std::max (1, std::min (9, style.width())) - 1;
        FcPatternAddInteger (pat, FC_WIDTH, widths[wi]);
        FcPatternAddInteger (pat, FC_SLANT,
                             style.slant() == SkFontStyle::kUpright_Slant      ? FC_SLANT_ROMAN
                                 : style.slant() == SkFontStyle::kItalic_Slant ? FC_SLANT_ITALIC
                                                                               : FC_SLANT_OBLIQUE);
        FcPatternAddBool (pat, FC_SCALABLE, FcTrue);
        // The order matters: configuration rules see the request first, then the defaults fill in
        // only what is still unset.
        FcConfigSubstitute (fConfig, pat, FcMatchPattern);
        FcDefaultSubstitute (pat);
        return pat;
    }

    static bool familyMatches (FcPattern* font, const char* family)
    {
        // These names are aliases that resolve to a font with some other family name, so comparing
        // names would wrongly reject the match.
        static const char* generic[] = { "sans-serif", "serif", "monospace", "sans", "mono", "system-ui" };
        for (auto* gname : generic)
            if (strcasecmp (family, gname) == 0)
                return true;
        FcChar8* fam = nullptr;
        // A font can list several family names, for instance in different languages, and a match
        // on one is enough, ignoring case.
        for (int i = 0; FcPatternGetString (font, FC_FAMILY, i, &fam) == FcResultMatch; ++i)
            if (strcasecmp (reinterpret_cast<const char*> (fam), family) == 0)
                return true;
        return false;
    }

    // One typeface object per file and index, so runs in one font compare equal.
    sk_sp<SkTypeface> typefaceFor (FcPattern* font) const
    {
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString (font, FC_FILE, 0, &file) != FcResultMatch)
            return nullptr;
        FcPatternGetInteger (font, FC_INDEX, 0, &index);
        // The key uses the full index but loading uses only its low 16 bits: index 0x20001 is
        // cached under "#131073" and loads face 1.
        std::string key = std::string (reinterpret_cast<const char*> (file)) + "#" + std::to_string (index);
        auto it = fCache.find (key);
        if (it != fCache.end())
            return it->second;
        sk_sp<SkTypeface> tf = SkTypeface::MakeFromFile (reinterpret_cast<const char*> (file), index & 0xffff);
        // The result is stored even when it is null, so a file that failed to load isn't tried
        // again.
        fCache[key] = tf;
        return tf;
    }

    FcConfig* fConfig = nullptr;
    // Guards fCache and the fontconfig calls. It isn't recursive, so the private helpers rely on
    // the caller's lock and a public lookup must not call another.
    mutable std::mutex fMutex;
    // Entries are never removed, so a typeface stays alive at least as long as the manager.
    mutable std::map<std::string, sk_sp<SkTypeface>> fCache;
};
} // namespace

// Default for managers with no fallback of their own: the result can be null, just as from
// matchFamilyStyle.
sk_sp<SkTypeface> SkFontMgr::legacyMakeTypeface (const char familyName[], SkFontStyle style) const
{
    return matchFamilyStyle (familyName, style);
}

sk_sp<SkFontMgr> SkFontMgr::RefDefault()
{
    // Created on the first call, and the language guarantees that this happens once even if
    // several threads arrive together.
    static sk_sp<SkFontMgr> mgr (new FontMgrFontconfig());
    return mgr;
}
