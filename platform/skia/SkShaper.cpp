/*
 * Splits UTF-8 text into runs of one font, direction level, script and language, shapes each run
 * and passes the glyphs to a handler in visual order. The font, bidi and script iterators work out
 * their runs on construction as byte end offsets with values, and the shaper cuts the text
 * wherever any of the four iterators changes. MakeIterators builds the set and puts a trivial
 * iterator in place of one that could not be made. Iterators start before their first run, so
 * consume has to be called before the current value is read.
 */
#include "platform/skia/SkShaper.h"
#include "platform/skia/SkHarfBuzzRun.h"
#include "platform/skia/SkUTF.h"

#include <hb.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>

#include <cstdio>
#include <locale>
#include <map>
#include <vector>

namespace
{
// Runs precomputed as (end offset, value) pairs.
template <typename Base, typename T>
class ListIterator : public Base
{
public:
    // The first call wraps the index from size_t(-1) to 0; later calls stop at the last run.
    void consume() override
    {
        if (fIndex + 1 < fRuns.size() || fIndex == size_t (-1))
            ++fIndex;
    }
    size_t endOfCurrentRun() const override { return fIndex < fRuns.size() ? fRuns[fIndex].first : fBytes; }
    // True while standing on the last run, not after it, so the shaper knows not to consume
    // further.
    bool atEnd() const override { return fRuns.empty() || fIndex + 1 >= fRuns.size(); }

protected:
    // fRuns must hold at least one entry, because size() - 1 would wrap on an empty vector.
    const T& current() const { return fRuns[std::min (fIndex, fRuns.size() - 1)].second; }
    std::vector<std::pair<size_t, T>> fRuns;
    size_t fIndex = size_t (-1);
    size_t fBytes = 0;
};

class BiDiIterator final : public ListIterator<SkShaper::BiDiRunIterator, uint8_t>
{
public:
    // Returns null when ICU fails; MakeIterators then treats the text as a single run.
    static std::unique_ptr<BiDiIterator> Make (const char* utf8, size_t bytes, uint8_t level)
    {
        std::unique_ptr<BiDiIterator> it (new BiDiIterator());
        it->fBytes = bytes;
        std::vector<size_t> map;
        std::u16string u16 = SkUTF::ToUTF16 (utf8, bytes, &map);
        if (u16.empty())
        {
            // 0xFE and 0xFF are ICU's requests to detect the direction, with left-to-right and
            // right-to-left as defaults. Empty text has nothing to detect, so the low bit gives
            // level 0 or 1.
            it->fRuns.push_back ({ bytes, uint8_t (level >= 0xFE ? (level & 1) : level) });
            return it;
        }
        UErrorCode err = U_ZERO_ERROR;
        UBiDi* bidi = ubidi_openSized (int32_t (u16.size()), 0, &err);
        if (U_FAILURE (err) || ! bidi)
            return nullptr;
        // ICU keeps a pointer to the text rather than a copy, so u16 has to stay alive and
        // unchanged until ubidi_close.
        ubidi_setPara (bidi, reinterpret_cast<const UChar*> (u16.data()), int32_t (u16.size()), UBiDiLevel (level),
                       nullptr, &err);
        if (U_FAILURE (err))
        {
            ubidi_close (bidi);
            return nullptr;
        }
        int32_t pos = 0, n = int32_t (u16.size());
        while (pos < n)
        {
            int32_t limit = 0;
            UBiDiLevel lv = 0;
            ubidi_getLogicalRun (bidi, pos, &limit, &lv);
            // A run that does not advance would loop forever.
            if (limit <= pos)
                break;
            // ICU counts UTF-16 units while the shaper counts bytes, so the end is mapped back.
            // Two Latin letters followed by two Hebrew ones end at units 2 and 4, but at bytes 2
            // and 6. map needs an entry for the end of the text too.
            it->fRuns.push_back ({ map[size_t (limit)], uint8_t (lv) });
            pos = limit;
        }
        ubidi_close (bidi);
        return it;
    }
    uint8_t currentLevel() const override { return current(); }
};

class ScriptIterator final : public ListIterator<SkShaper::ScriptRunIterator, SkFourByteTag>
{
public:
    ScriptIterator (const char* utf8, size_t bytes, SkFourByteTag def)
    {
        fBytes = bytes;
        std::vector<size_t> offs;
        auto cps = SkUTF::UTF8ToCodePoints (utf8, bytes, &offs);
        hb_unicode_funcs_t* uf = hb_unicode_funcs_get_default();
        std::vector<hb_script_t> sc (cps.size());
        for (size_t i = 0; i < cps.size(); ++i)
            sc[i] = hb_unicode_script (uf, hb_codepoint_t (cps[i]));
        // Spaces, digits, punctuation and combining marks have no script of their own and would
        // otherwise split the text into needless runs.
        auto neutral = [] (hb_script_t s) {
            return s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN;
        };
        hb_script_t first = HB_SCRIPT_INVALID;
        for (auto s : sc)
            if (! neutral (s))
            {
                first = s;
                break;
            }
        // Leading neutral characters take the first real script that follows; later ones keep the
        // script before them. In "(a) б" the first four bytes are Latin and the last two Cyrillic.
        // Text with neutral characters alone, such as "123", uses def.
        hb_script_t cur = first == HB_SCRIPT_INVALID ? hb_script_t (def) : first;
        for (size_t i = 0; i < cps.size(); ++i)
        {
            if (! neutral (sc[i]))
                cur = sc[i];
            SkFourByteTag tag = SkFourByteTag (cur);
            // Extends the last run while the script is unchanged, so neighbouring runs differ.
            // offs[i + 1] is the byte just after character i.
            if (! fRuns.empty() && fRuns.back().second == tag)
                fRuns.back().first = offs[i + 1];
            else
                fRuns.push_back ({ offs[i + 1], tag });
        }
        // Empty text still gets one run, so current() has a value to return.
        if (fRuns.empty())
            fRuns.push_back ({ bytes, def });
    }
    SkFourByteTag currentScript() const override { return current(); }
};

class FontMgrIterator final : public ListIterator<SkShaper::FontRunIterator, SkFont>
{
public:
    // Picks a typeface for each character: the requested one if it has the glyph, then the one in
    // use, then a fallback found earlier, then one from the manager. The language is read once
    // here, so lang must already stand on the run it should describe.
    FontMgrIterator (const char* utf8, size_t bytes, const SkFont& font, sk_sp<SkFontMgr> mgr, const char* requestName,
                     SkFontStyle style, const SkShaper::LanguageRunIterator* lang)
    {
        fBytes = bytes;
        std::vector<size_t> offs;
        auto cps = SkUTF::UTF8ToCodePoints (utf8, bytes, &offs);
        SkTypeface* primary = font.getTypefaceOrDefault();
        sk_sp<SkTypeface> current = sk_ref_sp (primary);
        std::vector<sk_sp<SkTypeface>> fallbacks;
        std::string language = lang ? lang->currentLanguage() : "";
        for (size_t i = 0; i < cps.size(); ++i)
        {
            SkUnichar c = cps[i];
            // Control characters, invisible joiners and combining marks stay with the current
            // typeface. Switching for them would cut a mark from its base letter and prevent the
            // two from being shaped together.
            bool keep = c < 0x20 || u_hasBinaryProperty (UChar32 (c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT)
                || u_charType (UChar32 (c)) == U_NON_SPACING_MARK;
            if (! keep && primary->unicharToGlyph (c))
                current = sk_ref_sp (primary); // the requested font first, as soon as it has the character
            else if (! keep && ! current->unicharToGlyph (c))
            {
                {
                    sk_sp<SkTypeface> found;
                    // Earlier fallbacks are tried first, which saves a manager lookup and keeps
                    // similar characters in one typeface.
                    for (auto& f : fallbacks)
                        if (f->unicharToGlyph (c))
                        {
                            found = f;
                            break;
                        }
                    if (! found && mgr)
                    {
                        const char* tags[1] = { language.c_str() };
                        // An empty language passes a count of 0, so the manager sees no tag
                        // instead of a blank one.
                        found = mgr->matchFamilyStyleCharacter (requestName, style, tags, language.empty() ? 0 : 1, c);
                        if (found)
                            fallbacks.push_back (found);
                    }
                    // If nothing was found, current stays as it is and the character is shaped
                    // with a typeface that lacks it.
                    if (found)
                        current = found;
                }
            }
            SkFont f = font;
            f.setTypeface (current);
            // Puts back the caller's own typeface setting instead of the resolved one, so the run
            // carries the font as it was given.
            if (current.get() == primary)
                f.setTypeface (font.refTypeface());
            // Size and other settings are the same for all runs, so comparing typefaces is enough
            // to merge neighbours.
            if (! fRuns.empty() && fRuns.back().second.getTypefaceOrDefault() == f.getTypefaceOrDefault())
                fRuns.back().first = offs[i + 1];
            else
                fRuns.push_back ({ offs[i + 1], f });
        }
        if (fRuns.empty())
            fRuns.push_back ({ bytes, font });
    }
    const SkFont& currentFont() const override { return current(); }
};

class StdLanguageIterator final : public SkShaper::LanguageRunIterator
{
public:
    // Takes the name of the global C++ locale at this moment, which is "C" unless the program has
    // set another. The whole text is one run.
    StdLanguageIterator (size_t bytes) : fEnd (bytes), fLang (std::locale().name()) {}
    void consume() override { fAtEnd = true; }
    size_t endOfCurrentRun() const override { return fEnd; }
    bool atEnd() const override { return fAtEnd; }
    const char* currentLanguage() const override { return fLang.c_str(); }

private:
    size_t fEnd;
    std::string fLang;
    bool fAtEnd = false;
};

class HarfBuzzShaper final : public SkShaper
{
public:
    explicit HarfBuzzShaper (sk_sp<SkFontMgr> mgr) : fMgr (std::move (mgr)) {}

    // Shapes everything as one line: the width argument is ignored and nothing wraps. Runs are
    // collected in text order, then reported in visual order. Empty text still produces the line's
    // begin and commit calls, with no runs between them.
    void shape (const char* utf8, size_t bytes, FontRunIterator& fontIt, BiDiRunIterator& bidiIt,
                ScriptRunIterator& scriptIt, LanguageRunIterator& langIt, const Feature* features, size_t featureCount,
                SkScalar, RunHandler* handler) const override
    {
        if (! handler)
            return;
        std::vector<SkHarfBuzzRun> runs;
        RunIterator* its[4] = { &fontIt, &bidiIt, &scriptIt, &langIt };
        // Moves each iterator onto its first run.
        for (auto* it : its)
            it->consume();
        size_t start = 0;
        while (start < bytes)
        {
            size_t end = bytes;
            // The nearest end wins. With ends at 10, 6, 4 and 10 the first piece stops at 4, the
            // next at 6 and the last at 10. The max keeps an iterator that lags behind start from
            // giving a backward range.
            for (auto* it : its)
                end = std::min (end, std::max (it->endOfCurrentRun(), start));
            if (end <= start)
            {
                // A stuck iterator: take the rest of the text as one run.
                end = bytes;
            }
            runs.push_back (SkHarfBuzzRun::Shape (utf8, bytes, start, end, fontIt.currentFont(), bidiIt.currentLevel(),
                                                  scriptIt.currentScript(), langIt.currentLanguage(), features,
                                                  featureCount));
            start = end;
            // Iterators whose run reaches past the cut stay put, since their value also holds for
            // the next piece.
            for (auto* it : its)
                if (it->endOfCurrentRun() <= start && ! it->atEnd())
                    it->consume();
        }
        // Visual order of the runs by their levels.
        std::vector<int32_t> order (runs.size());
        if (! runs.empty())
        {
            std::vector<UBiDiLevel> levels;
            for (auto& r : runs)
                levels.push_back (r.level);
            // order[k] becomes the index in runs of the k-th piece from the left. Levels 0, 1, 1,
            // 0 give 0, 2, 1, 3, which reverses the right-to-left pair.
            ubidi_reorderVisual (levels.data(), int32_t (levels.size()), order.data());
        }
        handler->beginLine();
        std::vector<RunHandler::RunInfo> infos;
        // Reserving the full size stops the vector from moving its elements, so a reference given
        // to runInfo still names the same object in the second pass.
        infos.reserve (runs.size());
        for (int32_t idx : order)
        {
            const SkHarfBuzzRun& r = runs[size_t (idx)];
            infos.push_back ({ r.font, r.level, { r.advance, 0 }, r.glyphs.size(), { r.start, r.end - r.start } });
            handler->runInfo (infos.back());
        }
        // All runs are announced before the first buffer is requested, so the handler can measure
        // the whole line first.
        handler->commitRunInfo();
        for (size_t k = 0; k < order.size(); ++k)
        {
            const SkHarfBuzzRun& r = runs[size_t (order[k])];
            // infos was filled by walking order, so index k matches in both.
            const RunHandler::RunInfo& info = infos[k];
            RunHandler::Buffer buf = handler->runBuffer (info);
            for (size_t i = 0; i < r.glyphs.size(); ++i)
            {
                // The handler may leave out arrays it does not want; null ones are skipped.
                if (buf.glyphs)
                    buf.glyphs[i] = r.glyphs[i];
                // Run positions are relative to the run, and buf.point moves them to where the
                // handler wants it.
                if (buf.positions)
                    buf.positions[i] = buf.point + r.positions[i];
                if (buf.offsets)
                    buf.offsets[i] = SkPoint();
                if (buf.clusters)
                    buf.clusters[i] = r.clusters[i];
            }
            handler->commitRunBuffer (info);
        }
        handler->commitLine();
    }

private:
    sk_sp<SkFontMgr> fMgr;
};
} // namespace

std::unique_ptr<SkShaper> SkShaper::MakePrimitive()
{
    // Has no font manager; fallback depends on the font iterator that the caller passes to shape.
    return std::make_unique<HarfBuzzShaper> (nullptr);
}

void SkShaper::PurgeCaches()
{
}

std::unique_ptr<SkShaper::FontRunIterator> SkShaper::MakeFontMgrRunIterator (const char* utf8, size_t bytes,
                                                                             const SkFont& font,
                                                                             sk_sp<SkFontMgr> fallback)
{
    // Passes no family name, a default style and no language, so a fallback is matched by
    // character and style alone.
    return MakeFontMgrRunIterator (utf8, bytes, font, std::move (fallback), nullptr, SkFontStyle(), nullptr);
}

std::unique_ptr<SkShaper::FontRunIterator> SkShaper::MakeFontMgrRunIterator (const char* utf8, size_t bytes,
                                                                             const SkFont& font,
                                                                             sk_sp<SkFontMgr> fallback,
                                                                             const char* requestName, SkFontStyle style,
                                                                             const LanguageRunIterator* lang)
{
    return std::make_unique<FontMgrIterator> (utf8, bytes, font, std::move (fallback), requestName, style, lang);
}

std::unique_ptr<SkShaper::BiDiRunIterator> SkShaper::MakeBiDiRunIterator (const char* utf8, size_t bytes, uint8_t level)
{
    return BiDiIterator::Make (utf8, bytes, level);
}

std::unique_ptr<SkShaper::ScriptRunIterator> SkShaper::MakeScriptRunIterator (const char* utf8, size_t bytes,
                                                                              SkFourByteTag script)
{
    return std::make_unique<ScriptIterator> (utf8, bytes, script);
}

std::unique_ptr<SkShaper::LanguageRunIterator> SkShaper::MakeStdLanguageRunIterator (const char*, size_t bytes)
{
    return std::make_unique<StdLanguageIterator> (bytes);
}

SkShaper::Iterators SkShaper::MakeIterators (const char* utf8, size_t bytes, const SkFont& font,
                                             sk_sp<SkFontMgr> fallback, const char* requestName, SkFontStyle style,
                                             uint8_t bidiLevel, SkFourByteTag defaultScript)
{
    return MakeIterators (utf8, bytes, font, std::move (fallback), requestName, style, bidiLevel, defaultScript,
                          IteratorMakers());
}

// Each iterator comes from the caller's maker if one is set, otherwise from the default. A null
// result from either is replaced by a trivial iterator that spans the whole text, so the four
// members are filled on return.
SkShaper::Iterators SkShaper::MakeIterators (const char* utf8, size_t bytes, const SkFont& font,
                                             sk_sp<SkFontMgr> fallback, const char* requestName, SkFontStyle style,
                                             uint8_t bidiLevel, SkFourByteTag defaultScript,
                                             const IteratorMakers& makers)
{
    Iterators it;
    it.bidi = makers.bidi ? makers.bidi (utf8, bytes, bidiLevel) : MakeBiDiRunIterator (utf8, bytes, bidiLevel);
    if (! it.bidi)
    {
        std::puts ("no bidi");
        // An odd level means right-to-left, so the low bit keeps the direction, and 0xFF becomes
        // 1.
        it.bidi = std::make_unique<TrivialBiDiRunIterator> (uint8_t (bidiLevel & 1), bytes);
    }
    it.language = makers.language ? makers.language (utf8, bytes) : MakeStdLanguageRunIterator (utf8, bytes);
    if (! it.language)
    {
        std::puts ("no lang");
        it.language = std::make_unique<TrivialLanguageRunIterator> ("", bytes);
    }
    it.script = makers.script ? makers.script (utf8, bytes, defaultScript)
                              : MakeScriptRunIterator (utf8, bytes, defaultScript);
    if (! it.script)
    {
        std::puts ("no script");
        it.script = std::make_unique<TrivialScriptRunIterator> (defaultScript, bytes);
    }
    // One branch alone runs, so fallback is moved once; it must not be used after this statement.
    it.font = makers.font
        ? makers.font (utf8, bytes, font, std::move (fallback), requestName, style)
        : MakeFontMgrRunIterator (utf8, bytes, font, std::move (fallback), requestName, style, nullptr);
    if (! it.font)
    {
        std::puts ("no font");
        it.font = std::make_unique<TrivialFontRunIterator> (font, bytes);
    }
    // Pushes out the messages above, which could otherwise wait in the output buffer.
    std::fflush (stdout);
    return it;
}
