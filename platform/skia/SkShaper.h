#pragma once
// Text shaping into runs of positioned glyphs, with run iterators for fonts (with fallback),
// bidirectional levels, scripts and languages. Shapes with HarfBuzz, applying the OpenType
// features, bidi reordering and every font run; the text is laid out on one line (the width
// argument does not wrap). A shaper and the iterators belong to one thread at a time; any
// number of threads may shape at once with their own shapers.
#include "platform/skia/SkFont.h"
#include "platform/skia/SkFontMgr.h"
#include <functional>
#include <memory>

class SkShaper
{
public:
    static std::unique_ptr<SkShaper> MakePrimitive();
    // Drops shaping caches; typefaces keep their faces and glyph outlines.
    static void PurgeCaches();

    virtual ~SkShaper() = default;

    class RunIterator
    {
    public:
        virtual ~RunIterator() = default;
        // Moves to the next run; call once before reading the first one.
        virtual void consume() = 0;
        // UTF-8 byte offset where the current run ends.
        virtual size_t endOfCurrentRun() const = 0;
        // True when the current run is the last one.
        virtual bool atEnd() const = 0;
    };
    class FontRunIterator : public RunIterator
    {
    public:
        virtual const SkFont& currentFont() const = 0;
    };
    class BiDiRunIterator : public RunIterator
    {
    public:
        virtual uint8_t currentLevel() const = 0;
    };
    class ScriptRunIterator : public RunIterator
    {
    public:
        virtual SkFourByteTag currentScript() const = 0;
    };
    class LanguageRunIterator : public RunIterator
    {
    public:
        virtual const char* currentLanguage() const = 0;
    };

    // Uses the font while it has the character, else a fallback from the manager (searching
    // requestName and requestStyle first); keeps the current font when nothing has it.
    static std::unique_ptr<FontRunIterator> MakeFontMgrRunIterator (const char* utf8, size_t utf8Bytes,
                                                                    const SkFont& font, sk_sp<SkFontMgr> fallback);
    static std::unique_ptr<FontRunIterator> MakeFontMgrRunIterator (const char* utf8, size_t utf8Bytes,
                                                                    const SkFont& font, sk_sp<SkFontMgr> fallback,
                                                                    const char* requestName, SkFontStyle requestStyle,
                                                                    const LanguageRunIterator* lang);
    // bidiLevel 0xFE (or 0xFF): paragraph direction from the first strong character, default left
    // to right (right to left). Null when ICU cannot analyse the text.
    static std::unique_ptr<BiDiRunIterator> MakeBiDiRunIterator (const char* utf8, size_t utf8Bytes, uint8_t bidiLevel);
    // Neutral characters take their neighbours' script; all-neutral text takes the given one.
    static std::unique_ptr<ScriptRunIterator> MakeScriptRunIterator (const char* utf8, size_t utf8Bytes,
                                                                     SkFourByteTag script);
    static std::unique_ptr<ScriptRunIterator> MakeHbIcuScriptRunIterator (const char* utf8, size_t utf8Bytes)
    {
        return MakeScriptRunIterator (utf8, utf8Bytes, SkSetFourByteTag ('Z', 'y', 'y', 'y'));
    }
    // One run in the C++ global locale's language.
    static std::unique_ptr<LanguageRunIterator> MakeStdLanguageRunIterator (const char* utf8, size_t utf8Bytes);

    // The four iterators made in order bidi, language, script, font (the font iterator without a
    // language iterator). For each that cannot be made, prints "no bidi", "no lang", "no script"
    // or "no font" on standard output and puts a trivial iterator in its place, so shaping goes on.
    struct Iterators
    {
        std::unique_ptr<FontRunIterator> font;
        std::unique_ptr<BiDiRunIterator> bidi;
        std::unique_ptr<ScriptRunIterator> script;
        std::unique_ptr<LanguageRunIterator> language;
    };
    static Iterators MakeIterators (const char* utf8, size_t utf8Bytes, const SkFont& font, sk_sp<SkFontMgr> fallback,
                                    const char* requestName, SkFontStyle requestStyle, uint8_t bidiLevel,
                                    SkFourByteTag defaultScript);
    // Replacements for the standard iterator makers (an empty function keeps the standard one),
    // so a caller can be tested with an iterator that cannot be made.
    struct IteratorMakers
    {
        std::function<std::unique_ptr<BiDiRunIterator> (const char*, size_t, uint8_t)> bidi;
        std::function<std::unique_ptr<LanguageRunIterator> (const char*, size_t)> language;
        std::function<std::unique_ptr<ScriptRunIterator> (const char*, size_t, SkFourByteTag)> script;
        std::function<std::unique_ptr<FontRunIterator> (const char*, size_t, const SkFont&, sk_sp<SkFontMgr>,
                                                        const char*, SkFontStyle)>
            font;
    };
    static Iterators MakeIterators (const char* utf8, size_t utf8Bytes, const SkFont& font, sk_sp<SkFontMgr> fallback,
                                    const char* requestName, SkFontStyle requestStyle, uint8_t bidiLevel,
                                    SkFourByteTag defaultScript, const IteratorMakers& makers);

    class TrivialFontRunIterator;
    class TrivialBiDiRunIterator;
    class TrivialScriptRunIterator;
    class TrivialLanguageRunIterator;

    struct Feature
    {
        SkFourByteTag tag;
        uint32_t value;
        size_t start; // UTF-8 byte offsets
        size_t end;
    };

    class RunHandler
    {
    public:
        virtual ~RunHandler() = default;
        struct Range
        {
            Range() = default;
            Range (size_t begin, size_t size) : fBegin (begin), fSize (size) {}
            size_t begin() const { return fBegin; }
            size_t end() const { return fBegin + fSize; }
            size_t size() const { return fSize; }
            size_t fBegin = 0, fSize = 0;
        };
        struct RunInfo
        {
            const SkFont& fFont;
            uint8_t fBidiLevel;
            SkVector fAdvance;
            size_t glyphCount;
            Range utf8Range;
        };
        struct Buffer
        {
            SkGlyphID* glyphs; // required
            SkPoint* positions; // required; written as point + glyph position
            SkPoint* offsets; // optional; when given, positions exclude the glyph offsets
            uint32_t* clusters; // optional; UTF-8 byte offsets into the whole text
            SkPoint point;
        };
        virtual void beginLine() = 0;
        virtual void runInfo (const RunInfo&) = 0;
        virtual void commitRunInfo() = 0;
        virtual Buffer runBuffer (const RunInfo&) = 0;
        virtual void commitRunBuffer (const RunInfo&) = 0;
        virtual void commitLine() = 0;
    };

    virtual void shape (const char* utf8, size_t utf8Bytes, FontRunIterator& font, BiDiRunIterator& bidi,
                        ScriptRunIterator& script, LanguageRunIterator& language, const Feature* features,
                        size_t featuresSize, SkScalar width, RunHandler* handler) const = 0;
    void shape (const char* utf8, size_t utf8Bytes, FontRunIterator& font, BiDiRunIterator& bidi,
                ScriptRunIterator& script, LanguageRunIterator& language, SkScalar width, RunHandler* handler) const
    {
        shape (utf8, utf8Bytes, font, bidi, script, language, nullptr, 0, width, handler);
    }
};

class SkShaper::TrivialFontRunIterator : public SkShaper::FontRunIterator
{
public:
    TrivialFontRunIterator (const SkFont& font, size_t bytes) : fFont (font), fEnd (bytes) {}
    void consume() override { fAtEnd = true; }
    size_t endOfCurrentRun() const override { return fEnd; }
    bool atEnd() const override { return fAtEnd; }
    const SkFont& currentFont() const override { return fFont; }

private:
    SkFont fFont;
    size_t fEnd;
    bool fAtEnd = false;
};

class SkShaper::TrivialBiDiRunIterator : public SkShaper::BiDiRunIterator
{
public:
    TrivialBiDiRunIterator (uint8_t level, size_t bytes) : fLevel (level), fEnd (bytes) {}
    void consume() override { fAtEnd = true; }
    size_t endOfCurrentRun() const override { return fEnd; }
    bool atEnd() const override { return fAtEnd; }
    uint8_t currentLevel() const override { return fLevel; }

private:
    uint8_t fLevel;
    size_t fEnd;
    bool fAtEnd = false;
};

class SkShaper::TrivialScriptRunIterator : public SkShaper::ScriptRunIterator
{
public:
    TrivialScriptRunIterator (SkFourByteTag script, size_t bytes) : fScript (script), fEnd (bytes) {}
    void consume() override { fAtEnd = true; }
    size_t endOfCurrentRun() const override { return fEnd; }
    bool atEnd() const override { return fAtEnd; }
    SkFourByteTag currentScript() const override { return fScript; }

private:
    SkFourByteTag fScript;
    size_t fEnd;
    bool fAtEnd = false;
};

class SkShaper::TrivialLanguageRunIterator : public SkShaper::LanguageRunIterator
{
public:
    TrivialLanguageRunIterator (const char* lang, size_t bytes) : fLang (lang ? lang : ""), fEnd (bytes) {}
    void consume() override { fAtEnd = true; }
    size_t endOfCurrentRun() const override { return fEnd; }
    bool atEnd() const override { return fAtEnd; }
    const char* currentLanguage() const override { return fLang.c_str(); }

private:
    std::string fLang;
    size_t fEnd;
    bool fAtEnd = false;
};
