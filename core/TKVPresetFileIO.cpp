/*
 * Turns preset files into flat lists of sections and presets, and gives the controller what it
 * needs to change the user file. readFile first streams the bytes through TextReader, which builds
 * the records in one pass; whatever that reader does not handle is loaded whole, parsed into a
 * JSON document and read by readDocument. Both routes share setRealValue and applyLinks and have
 * to give the same lists for the same text. A preset without a uuid gets one computed from its
 * place and names, and readPreset and findPresets must count alike so that both arrive at the same
 * uuid. Changes go from readDocumentFile through findPresets to writeDocument while a WriteLock is
 * held.
 */
#include "core/TKVPresetFileIO.h"

#include "platform/files/QMRDataFile.h"
#include "platform/json/QMRJsonNesting.h"
#include "product/TKVParameterDescription.h"
#include "product/range/TKVParameterRange.h"

#include <array>
#include <cfloat>
#include <cstring>
#include <functional>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace juce
{

namespace
{
using Json = TKVPresetFileIO::Json;

String fromUtf8 (const std::string& text)
{
    return String::fromUTF8 (text.data(), static_cast<int> (text.size()));
}

[[noreturn]] void throwShapeError (const std::string& what)
{
    // The same error type and number that the JSON library uses for a value of the wrong type, so
    // handlers need not tell the two apart.
    throw Json::type_error::create (302, what, static_cast<const Json*> (nullptr));
}

// A channel count of a "channels" pair: a number truncated toward zero, or a boolean.
int32_t toChannelCount (const Json& value)
{
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_number_integer())
    {
        // Non-negative integers are stored as unsigned, and one above the int64_t range would wrap
        // if read as signed. Numbers beyond int32_t stop at its ends: 3000000000 becomes
        // 2147483647.
        if (value.is_number_unsigned())
        {
            const auto u = value.get<uint64_t>();
            return u > static_cast<uint64_t> (std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                                   : static_cast<int32_t> (u);
        }
        const auto i = value.get<int64_t>();
        if (i > std::numeric_limits<int32_t>::max())
            return std::numeric_limits<int32_t>::max();
        if (i < std::numeric_limits<int32_t>::min())
            return std::numeric_limits<int32_t>::min();
        return static_cast<int32_t> (i);
    }
    if (value.is_number_float())
    {
        // Casting a double outside the range of int32_t is undefined, so the limits are tested
        // before the cast. 2.9 becomes 2 and -2.7 becomes -2.
        const double d = std::trunc (value.get<double>());
        if (std::isnan (d))
            return 0;
        if (d >= 2147483647.0)
            return std::numeric_limits<int32_t>::max();
        if (d <= -2147483648.0)
            return std::numeric_limits<int32_t>::min();
        return static_cast<int32_t> (d);
    }
    throwShapeError ("channel count is neither a number nor a boolean");
}

// Entry i from a number in real units. Limited in real units first: a curve
// with a pole (Speed Limit) or a logarithm would turn a huge number into the
// wrong end.
void setRealValue (std::vector<QMRChecked<float>>& values, uint32_t i, double number)
{
    // toFloat turns 1e300 into infinity, which fmin brings down to the maximum. NaN would come out
    // as the minimum, because fmax returns its other argument. The result is then stored
    // normalised.
    const float real = std::fmin (std::fmax (TKVPresetFileIO::toFloat (number), getParameterMinimum (i)),
                                  getParameterMaximum (i));
    values[i] = convertTo0to1 (i, real);
}

// Parameters that follow another one while a switch is on.
void applyLinks (std::vector<QMRChecked<float>>& values)
{
    // Runs in index order on normalised values, so a leader that is itself linked passes on its
    // linked value if its index is lower than the follower's.
    for (uint32_t j = 0; j < numProductParameters; ++j)
    {
        const auto& link = getParameterDescription (j).followLink;
        if (! link.leader.isValid())
            continue;
        const int leader = link.leader.get();
        const int sw = link.switchIndex;
        if (leader < 0 || leader >= static_cast<int> (numProductParameters) || sw < 0
            || sw >= static_cast<int> (numProductParameters))
            continue;
        // The switch counts as on at exactly 1.0, the top of its range. The follower's own stored
        // value is then overwritten: with the leader at 0.25 it becomes 0.25, or 0.75 in mode 1. A
        // leader without a value leaves the follower alone.
        if (values[(size_t) sw].isValid() && values[(size_t) sw].get() == 1.0f && values[(size_t) leader].isValid())
        {
            const float v = values[(size_t) leader].get();
            values[j] = link.mode == 1 ? 1.0f - v : v;
        }
    }
}

// The preset's uuid text when it has a usable one.
bool getUuidText (const Json& preset, std::string& uuid)
{
    const auto it = preset.find ("uuid");
    if (it == preset.end())
        return false;
    // A null or a number throws here and the whole preset is passed over, while a missing or empty
    // uuid gives false and leads to a computed one.
    uuid = it->get<std::string>(); // a uuid of another type is malformed
    return ! uuid.empty();
}

// Reads one preset object; false when the channel filter leaves it out.
bool readPreset (const Json& p, int32_t kind, size_t sectionPosition, const std::string& sectionName,
                 std::map<std::string, int>& occurrences, int inputChannels, int outputChannels, TKVPreset& preset)
{
    const std::string name = p.at ("name").get<std::string>();

    std::string uuid;
    String uuidText;
    // The counter tells apart presets of the same name without a uuid in one section. It goes up
    // before the channel filter can leave the preset out, so the computed uuid does not depend on
    // the channel counts.
    if (getUuidText (p, uuid))
        uuidText = fromUtf8 (uuid);
    else
        uuidText = TKVPresetFileIO::makeSyntheticUuid (kind, sectionPosition, sectionName, name, occurrences[name]++);

    std::string note;
    if (const auto it = p.find ("note"); it != p.end() && ! it->is_null())
        note = it->get<std::string>();

    if (const auto it = p.find ("channels"); it != p.end() && ! it->is_null())
    {
        std::vector<std::pair<int32_t, int32_t>> pairs;
        for (const Json& element : *it)
        {
            // Elements that are not pairs are ignored, and a list without a single pair filters
            // nothing.
            if (element.size() != 2)
                continue;
            if (! element.is_array())
                throwShapeError ("channel pair is an object");
            pairs.emplace_back (toChannelCount (element[0]), toChannelCount (element[1]));
        }
        if (! pairs.empty())
        {
            // One matching pair is enough. With [[1,2],[2,2]], a host with 2 inputs and 2 outputs
            // matches the second pair, while 1 and 1 matches none and the preset is left out.
            bool offered = false;
            for (const auto& pair : pairs)
                offered = offered || (pair.first == inputChannels && pair.second == outputChannels);
            if (! offered)
                return false;
        }
    }

    // Entries start out invalid and stay so when the file has no number for them;
    // applyPresetValues then leaves those parameters alone.
    std::vector<QMRChecked<float>> values (numProductParameters);
    if (const auto it = p.find ("values"); it != p.end() && it->is_object())
    {
        for (uint32_t i = 0; i < numProductParameters; ++i)
        {
            const auto member = it->find (std::to_string (i));
            if (member != it->end() && member->is_number())
                setRealValue (values, i, member->get<double>());
        }
    }
    // Comes after the loop, because a leader or switch may have a higher index than its follower.
    applyLinks (values);

    preset.name = fromUtf8 (name);
    preset.note = fromUtf8 (note);
    preset.uuid = uuidText;
    preset.values = std::move (values);
    preset.isUser = kind;
    return true;
}

String textFromBytes (const std::string& bytes)
{
    return String::createStringFromData (bytes.data(), static_cast<int> (bytes.size()));
}

// A single-pass reader of the usual preset file: it validates the whole text
// as strictly as the JSON parser and builds the records as it goes. Anything
// it does not handle throws Defer, and the document reader decides instead.
class TextReader
{
public:
    // Carries nothing: catching it means the gathered records are dropped and the text is read
    // again from the start by other means.
    struct Defer
    {
    };

    // Gives the next piece of the text; false at its end.
    using Refill = std::function<bool (const char*& begin, const char*& end)>;

    // The sizes of the lists so far become offsets, so the section and preset numbers built here
    // are already those in the joined lists. The lists must not change until the records have been
    // appended.
    TextReader (const char* begin, const char* end, Refill refill, int32_t kind, const TKVPresetFileIO::Lists& before)
        : mPos (begin),
          mEnd (end),
          mRefill (std::move (refill)),
          mKind (kind),
          mBaseSections (before.sections.size()),
          mBasePresets (before.presets.size())
    {
    }

    // The root document; what it gathers is in favourites, sections and presets.
    void read()
    {
        skipSpace();
        expect ('{');
        bool product = false, legacy = false;
        forEachMember ([&] (const std::string& key) {
            if (key == TKVPresetFileIO::productKey)
            {
                // A parsed document keeps one value per key, while this reader would have gathered
                // the records of both, so a repeated key is left to the document reader.
                if (product)
                    defer();
                product = true;
                readProduct();
            }
            else
            {
                legacy = legacy || key == TKVPresetFileIO::legacyKey;
                skipValue (1);
            }
        });
        skipSpace();
        // A legacy key beside the product key needs no migration and was passed over like any
        // unknown member.
        if (more() || (legacy && ! product))
            defer(); // trailing text, or a legacy file to migrate
    }

    std::vector<String> favourites;
    std::vector<TKVPresetSection> sections;
    std::vector<TKVPreset> presets;

private:
    // skipValue calls itself once per level, so this bounds the stack it uses. Deeper texts go to
    // parse, which has its own limit.
    static constexpr int maxDepth = 48;

    [[noreturn]] static void defer() { throw Defer {}; }

    // True when a character is at mPos, after refilling when needed.
    bool more() { return mPos != mEnd || (mRefill && mRefill (mPos, mEnd) && mPos != mEnd); }

    unsigned char take()
    {
        if (! more())
            defer();
        return static_cast<unsigned char> (*mPos++);
    }

    void skipSpace()
    {
        while (more() && (*mPos == ' ' || *mPos == '\n' || *mPos == '\r' || *mPos == '\t'))
            ++mPos;
    }

    char peek()
    {
        // Leaves mPos on the character it returns, which is sure to be in the current piece, so
        // callers may step over it with ++mPos.
        skipSpace();
        if (! more())
            defer();
        return *mPos;
    }

    void expect (char c)
    {
        // peek skips white space first, so this fits between tokens but not inside a string.
        if (peek() != c)
            defer();
        ++mPos;
    }

    // The members of the object whose '{' was just read; f reads each value.
    template <typename F>
    void forEachMember (F&& f)
    {
        if (peek() == '}')
        {
            ++mPos;
            return;
        }
        std::string key;
        for (;;)
        {
            // After a comma another key has to follow, so the trailing comma in {"a":1,} defers
            // here. f must read exactly one value, or the test for a comma or brace below fails.
            expect ('"');
            readString (&key);
            expect (':');
            f (key);
            const char c = peek();
            ++mPos;
            if (c == '}')
                return;
            if (c != ',')
                defer();
        }
    }

    // The elements of the array whose '[' was just read; f reads each one.
    template <typename F>
    void forEachElement (F&& f)
    {
        if (peek() == ']')
        {
            ++mPos;
            return;
        }
        for (;;)
        {
            // An empty array was handled above, so f always has an element to read. In [1,] it
            // meets the bracket instead and defers.
            f();
            const char c = peek();
            ++mPos;
            if (c == ']')
                return;
            if (c != ',')
                defer();
        }
    }

    // After the opening quote; the text decoded into out (when given). UTF-8
    // is checked as the parser checks it; \u escapes are left to the parser.
    void readString (std::string* out)
    {
        if (out != nullptr)
            out->clear();
        for (;;)
        {
            const char* run = mPos;
            while (mPos != mEnd && static_cast<unsigned char> (*mPos) >= 0x20 && *mPos != '"' && *mPos != '\\'
                   && static_cast<unsigned char> (*mPos) < 0x80)
                ++mPos;
            // The run is copied before take, because take may refill the buffer and the pointer
            // run would then point at other text.
            if (out != nullptr)
                out->append (run, mPos);
            const auto c = take();
            if (c == '"')
                return;
            // The run ended at the end of a piece, and c is an ordinary character from the next
            // one.
            if (c >= 0x20 && c < 0x80 && c != '\\')
            {
                if (out != nullptr)
                    out->push_back (static_cast<char> (c)); // the first character after a refill
                continue;
            }
            // Raw control characters are not allowed inside a JSON string; they have to be
            // escaped.
            if (c < 0x20)
                defer();
            if (c == '\\')
            {
                char decoded = 0;
                switch (take())
                {
                    case '"': decoded = '"'; break;
                    case '\\': decoded = '\\'; break;
                    case '/': decoded = '/'; break;
                    case 'b': decoded = '\b'; break;
                    case 'f': decoded = '\f'; break;
                    case 'n': decoded = '\n'; break;
                    case 'r': decoded = '\r'; break;
                    case 't': decoded = '\t'; break;
                    default: defer();
                }
                if (out != nullptr)
                    out->push_back (decoded);
                continue;
            }
            readUtf8Sequence (c, out);
        }
    }

    // The rest of a multi-byte UTF-8 sequence that starts with b0 (RFC 3629:
    // no overlong forms, no surrogates).
    void readUtf8Sequence (unsigned b0, std::string* out)
    {
        // The bytes c3 a9 have a first byte within c2 to df, so the length is 2 and a9 has to lie
        // within 80 to bf. After e0 the second byte starts at a0, which shuts out the overlong e0
        // 80 80; after ed it ends at 9f, which shuts out surrogates; after f4 it ends at 8f, the
        // end of Unicode.
        const auto inRange = [] (unsigned b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; };
        int length = 0;
        unsigned lo = 0x80, hi = 0xbf; // of the second byte
        if (inRange (b0, 0xc2, 0xdf))
            length = 2;
        else if (b0 == 0xe0)
            length = 3, lo = 0xa0;
        else if (inRange (b0, 0xe1, 0xec) || b0 == 0xee || b0 == 0xef)
            length = 3;
        else if (b0 == 0xed)
            length = 3, hi = 0x9f;
        else if (b0 == 0xf0)
            length = 4, lo = 0x90;
        else if (inRange (b0, 0xf1, 0xf3))
            length = 4;
        else if (b0 == 0xf4)
            length = 4, hi = 0x8f;
        else
            defer();
        // Collected byte by byte through take, since a sequence may be split between two pieces.
        char bytes[4] = { static_cast<char> (b0) };
        for (int i = 1; i < length; ++i)
        {
            const unsigned b = take();
            if (! (i == 1 ? inRange (b, lo, hi) : inRange (b, 0x80, 0xbf)))
                defer();
            bytes[i] = static_cast<char> (b);
        }
        if (out != nullptr)
            out->append (bytes, static_cast<size_t> (length));
    }

    // A number in JSON's grammar at the current position, as a double.
    double readNumber()
    {
        skipSpace();
        // The digits are copied out because a number may run over the end of a piece, while
        // from_chars needs it in one stretch. 64 characters fit; one more defers.
        char text[64];
        size_t length = 0;
        const auto accept = [&] (auto predicate) {
            if (! more() || ! predicate (*mPos))
                return false;
            if (length == sizeof (text))
                defer(); // longer numbers are left to the parser
            text[length++] = *mPos++;
            return true;
        };
        const auto is = [] (char c) { return [c] (char x) { return x == c; }; };
        const auto digit = [] (char x) { return x >= '0' && x <= '9'; };
        const auto digits = [&] {
            size_t n = 0;
            while (accept (digit))
                ++n;
            return n;
        };
        accept (is ('-'));
        // A leading zero stands alone. For 012 the number ends after the 0, and the caller then
        // finds a 1 where it needs a comma or a closing bracket, and defers.
        if (! accept (is ('0')) && digits() == 0)
            defer();
        bool integer = true;
        if (accept (is ('.')))
        {
            integer = false;
            if (digits() == 0)
                defer();
        }
        if (accept ([] (char x) { return x == 'e' || x == 'E'; }))
        {
            integer = false;
            accept ([] (char x) { return x == '+' || x == '-'; });
            if (digits() == 0)
                defer();
        }
        double value = 0.0;
        // from_chars does not depend on the locale. Results out of range, such as 1e400, are left
        // to the parser along with anything not used up to the last character.
        const auto result = std::from_chars (text, text + length, value);
        if (result.ec != std::errc() || result.ptr != text + length || ! std::isfinite (value))
            defer();
        // The parser reads "-0" as the integer 0.
        return integer && value == 0.0 ? 0.0 : value;
    }

    void readLiteral (const char* word)
    {
        // The first letter is still unread when this is called, because callers have merely peeked
        // at it. Extra letters, as in "trues", are caught by the caller's test for a comma or
        // bracket.
        for (; *word != 0; ++word)
            if (take() != static_cast<unsigned char> (*word))
                defer();
    }

    // Any value, checked and passed over.
    void skipValue (int depth)
    {
        // Callers pass the level they are at: 1 for a value in the root, 2 in the product object,
        // 4 in a section, 6 in a preset and 7 in its values, as each array and object on the way
        // adds one.
        if (depth > maxDepth)
            defer();
        switch (peek())
        {
            case '{':
                ++mPos;
                forEachMember ([&] (const std::string&) { skipValue (depth + 1); });
                return;
            case '[':
                ++mPos;
                forEachElement ([&] { skipValue (depth + 1); });
                return;
            case '"': ++mPos; return readString (nullptr);
            case 't': return readLiteral ("true");
            case 'f': return readLiteral ("false");
            case 'n': return readLiteral ("null");
            default: readNumber(); return;
        }
    }

    bool nextIsNull()
    {
        // When this gives false nothing but white space has been read, so the caller can go on to
        // the value itself. When it gives true the whole word is used up.
        if (peek() != 'n')
            return false;
        readLiteral ("null");
        return true;
    }

    void readProduct()
    {
        expect ('{');
        bool favourite = false, sectionsSeen = false, hasFavourite = false;
        String favouriteText;
        forEachMember ([&] (const std::string& key) {
            if (key == "favorite")
            {
                if (favourite)
                    defer();
                favourite = true;
                // null means no favourite, while an empty string is passed on, just as
                // readDocument does.
                if (nextIsNull())
                    return;
                expect ('"');
                std::string text;
                readString (&text);
                favouriteText = fromUtf8 (text);
                hasFavourite = true;
            }
            else if (key == "sections")
            {
                if (sectionsSeen)
                    defer();
                sectionsSeen = true;
                expect ('[');
                forEachElement ([&] { readSection(); });
            }
            else
                skipValue (2);
        });
        // Kept back until the product object is complete.
        if (hasFavourite)
            favourites.push_back (favouriteText);
    }

    void readSection()
    {
        expect ('{');
        bool named = false, listed = false;
        std::string name;
        // The presets go straight into the common list. The section name may come after them in
        // the text, so the section record is made at the end.
        const size_t first = presets.size(); // this section's presets follow
        forEachMember ([&] (const std::string& key) {
            if (key == "section")
            {
                if (named)
                    defer();
                named = true;
                expect ('"');
                readString (&name);
            }
            else if (key == "presets")
            {
                if (listed)
                    defer();
                listed = true;
                expect ('[');
                forEachElement ([&] { presets.push_back (readPreset()); });
            }
            else
                skipValue (4);
        });
        // The presets gathered here go away with the reader. The document reader then passes over
        // this one section and keeps the others.
        if (! named)
            defer();
        // A section without presets is not listed and takes no number, the same as in
        // readDocument.
        if (presets.size() == first)
            return;

        const auto sectionIndex = static_cast<uint32_t> (mBaseSections + sections.size());
        TKVPresetSection section;
        section.name = fromUtf8 (name);
        // With 12 presets in the lists and 3 already gathered here, a section of 4 gets firstIndex
        // 15 and endIndex 19, one past its last preset.
        section.firstIndex = static_cast<int32_t> (mBasePresets + first);
        section.count = static_cast<int32_t> (presets.size() - first);
        section.endIndex = section.firstIndex + section.count;
        section.kind = mKind;
        for (size_t i = first; i < presets.size(); ++i)
            presets[i].section = sectionIndex;
        sections.push_back (section);
    }

    TKVPreset readPreset()
    {
        expect ('{');
        bool named = false, noted = false, identified = false, valued = false, channels = false;
        TKVPreset preset;
        // Sized before any member is read, because setRealValue writes by index and the values may
        // come first in the text.
        preset.values.resize (numProductParameters);
        forEachMember ([&] (const std::string& key) {
            if (key == "name" || key == "uuid" || key == "note")
            {
                bool& seen = key == "name" ? named : key == "uuid" ? identified : noted;
                if (seen)
                    defer();
                seen = true;
                if (key == "note" && nextIsNull())
                    return;
                expect ('"');
                readString (&mText);
                if (key == "uuid" && mText.empty())
                    defer(); // an identity made from the name: left to the document reader
                String& field = key == "name" ? preset.name : key == "uuid" ? preset.uuid : preset.note;
                field = fromUtf8 (mText);
            }
            else if (key == "values")
            {
                if (valued)
                    defer();
                valued = true;
                // Values that are not an object are passed over and the preset stays listed with
                // no valid entries, as in the document reader.
                if (peek() != '{')
                    return skipValue (6);
                ++mPos;
                std::array<bool, numProductParameters> given {};
                forEachMember ([&] (const std::string& member) {
                    const int i = parameterIndex (member);
                    if (i < 0)
                        return skipValue (7);
                    if (given[(size_t) i])
                        defer();
                    given[(size_t) i] = true;
                    // A member that is not a number is checked as JSON and leaves its entry
                    // invalid.
                    const char c = peek();
                    if (c == '-' || (c >= '0' && c <= '9'))
                        setRealValue (preset.values, static_cast<uint32_t> (i), readNumber());
                    else
                        skipValue (7);
                });
            }
            else if (key == "channels")
            {
                if (channels)
                    defer();
                channels = true;
                if (nextIsNull())
                    return;
                expect ('[');
                expect (']'); // pairs to filter by are left to the document reader
            }
            else
                skipValue (6);
        });
        // Without a uuid one has to be computed from the place and names, and a preset without a
        // name is malformed; the document reader settles both.
        if (! named || ! identified)
            defer();
        // Waits for the end of the object, when leader, switch and follower have been read in
        // whatever order they stood.
        applyLinks (preset.values);
        preset.isUser = mKind;
        return preset;
    }

    // "0".."11" as their index; -1 for any other text.
    static int parameterIndex (const std::string& key)
    {
        // The document reader looks up std::to_string of the index, so "07" must not count as 7.
        // "11" gives 1 * 10 + 1 = 11, and "12" is past the last index and gives -1.
        if (key.empty() || key.size() > 2 || (key.size() == 2 && key[0] == '0'))
            return -1;
        int index = 0;
        for (const char c : key)
        {
            if (c < '0' || c > '9')
                return -1;
            index = index * 10 + (c - '0');
        }
        return index < static_cast<int> (numProductParameters) ? index : -1;
    }

    // Both point into the current piece and are replaced by a refill, so no pointer into the text
    // may be kept across more or take.
    const char* mPos;
    const char* mEnd;
    Refill mRefill;
    const int32_t mKind;
    const size_t mBaseSections, mBasePresets;
    // One buffer reused for the names, uuids and notes of all presets.
    std::string mText;
};

// The text from begin to end and what refill gives after it, read in one pass
// into lists when it can be and whole (complete: no read error came between).
bool readInOnePass (const char* begin, const char* end, TextReader::Refill refill,
                    const std::function<bool()>& complete, int32_t kind, TKVPresetFileIO::Lists& lists)
{
    // The text as JUCE would decode it: a UTF-8 BOM is dropped, UTF-16 is left to it.
    const auto startsWith = [&] (const char* mark, std::ptrdiff_t length) {
        return end - begin >= length && std::memcmp (begin, mark, static_cast<size_t> (length)) == 0;
    };
    // Returning false leaves the lists untouched, so the caller can read the same text by the
    // other route. An empty text also ends here.
    if (end - begin < 2 || startsWith ("\xfe\xff", 2) || startsWith ("\xff\xfe", 2))
        return false;
    if (startsWith ("\xef\xbb\xbf", 3))
        begin += 3;

    try
    {
        TextReader reader (begin, end, std::move (refill), kind, lists);
        reader.read();
        // refill gives false at a read error just as at the end of the file, so a damaged file can
        // look finished. true then means that no other route should be tried.
        if (! complete())
            return true; // a file that could not be read whole contributes nothing
        // Nothing is appended before this point, so neither a Defer nor a read error leaves half a
        // file in the lists.
        for (auto& favourite : reader.favourites)
            lists.favourites.push_back (std::move (favourite));
        lists.sections.insert (lists.sections.end(), reader.sections.begin(), reader.sections.end());
        if (lists.presets.empty())
            lists.presets = std::move (reader.presets); // no second copy of a large list
        else
            lists.presets.insert (lists.presets.end(), std::make_move_iterator (reader.presets.begin()),
                                  std::make_move_iterator (reader.presets.end()));
        return true;
    }
    catch (const TextReader::Defer&)
    {
        return false;
    }
}
} // namespace

void TKVPresetFileIO::readFile (const TKVPresetFile& file, int inputChannels, int outputChannels, Lists& lists)
{
    if (file.kind != 0 && file.kind != 1)
        return;
    if (file.path.isEmpty() || ! File::isAbsolutePath (file.path))
        return;

    const File f (file.path);
    const std::string path = f.getFullPathName().toStdString();
    {
        // Piece by piece: a large file needs no memory of its size.
        QMRDataFile::Reader source;
        // Ends with the enclosing block, so the streaming reader and its buffer are gone before
        // the file is loaded again and perhaps replaced.
        if (source.open (path, maxFileBytes) != QMRDataFile::Status::ok)
            return;
        std::vector<char> buffer (256 * 1024);
        // Each call overwrites the same buffer, so the piece given before is lost.
        const auto refill = [&] (const char*& begin, const char*& end) {
            size_t got = 0;
            if (! source.next (buffer.data(), buffer.size(), got) || got == 0)
                return false;
            begin = buffer.data();
            end = begin + got;
            return true;
        };
        const char* begin = nullptr;
        const char* end = nullptr;
        if (! refill (begin, end))
            begin = end = nullptr;
        if (readInOnePass (
                begin, end, refill, [&] { return source.status() == QMRDataFile::Status::ok; }, file.kind, lists))
            return;
    }

    String text;
    // Reached when the one-pass reader deferred. A missing, damaged or empty file adds nothing to
    // the lists.
    if (loadText (f, text) != Load::text || text.isEmpty())
        return;

    try
    {
        Json root = parse (text);

        if (root.is_object() && root.contains (legacyKey) && ! root.contains (productKey))
        {
            // The legacy member is copied, not moved, so it stays in the file. On the next read
            // the product key is there and no migration takes place.
            root[productKey] = root[legacyKey];
            // Declared outside the try block so that the lock is held until the file has been
            // rewritten and read back.
            std::unique_ptr<WriteLock> lock;
            try
            {
                lock = std::make_unique<WriteLock> (f);
            }
            catch (const std::exception&)
            {
                // Busy or no lock: the migrated document is used, the file left for later.
                readDocument (root, file.kind, inputChannels, outputChannels, lists);
                return;
            }
            // Migrated from the file as it is now that no other instance writes it.
            String locked;
            // Another instance may have changed the file between the first load and the lock. If
            // the text differs, the newer one is parsed and migrated instead, so that change is
            // not lost.
            if (loadText (f, locked) == Load::text && locked.isNotEmpty() && locked != text)
            {
                root = parse (locked);
                if (root.is_object() && root.contains (legacyKey) && ! root.contains (productKey))
                    root[productKey] = root[legacyKey];
            }
            // The migrated document is used as it stands when the file cannot be rewritten.
            if (root.is_object() && root.contains (productKey) && writeText (f, serialise (root)))
            {
                String again;
                if (loadText (f, again) == Load::text && again.isNotEmpty())
                    root = parse (again);
            }
        }

        readDocument (root, file.kind, inputChannels, outputChannels, lists);
    }
    catch (const std::exception&)
    {
        // The file is passed over; what it added so far stays.
    }
}

void TKVPresetFileIO::readDocument (const Json& root, int32_t kind, int inputChannels, int outputChannels, Lists& lists)
{
    if (! root.is_object())
        return;
    const auto productIt = root.find (productKey);
    if (productIt == root.end() || ! productIt->is_object())
        return;
    const Json& product = *productIt;

    // null has size 0 and is skipped; a string has size 1 even when empty. A number throws, which
    // ends the reading of this file before any section is added.
    if (const auto fav = product.find ("favorite"); fav != product.end() && fav->size() != 0)
        lists.favourites.push_back (fromUtf8 (fav->get<std::string>()));

    const auto sectionsIt = product.find ("sections");
    if (sectionsIt == product.end())
        return;

    size_t sectionPosition = 0;
    for (const Json& entry : *sectionsIt)
    {
        // Counts malformed and empty sections too. It goes into computed uuids, and findPresets
        // counts the same way.
        const size_t position = sectionPosition++;
        std::string sectionName;
        try
        {
            sectionName = entry.at ("section").get<std::string>();
        }
        catch (const std::exception&)
        {
            continue; // a malformed section is passed over
        }

        const auto firstIndex = static_cast<int32_t> (lists.presets.size());
        int32_t count = 0;
        std::map<std::string, int> occurrences;

        if (const auto presetsIt = entry.find ("presets"); presetsIt != entry.end())
        {
            for (const Json& p : *presetsIt)
            {
                TKVPreset preset;
                try
                {
                    if (! readPreset (p, kind, position, sectionName, occurrences, inputChannels, outputChannels,
                                      preset))
                        continue;
                }
                catch (const std::exception&)
                {
                    continue; // a malformed preset is passed over
                }
                // The number this section will get if it is listed. If the section at position 0
                // is empty, the one at position 1 still gets number 0, unlike its position.
                preset.section = static_cast<uint32_t> (lists.sections.size());
                lists.presets.push_back (std::move (preset));
                ++count;
            }
        }

        if (count > 0)
        {
            TKVPresetSection section;
            section.name = fromUtf8 (sectionName);
            section.isOpen = false;
            section.firstIndex = firstIndex;
            section.count = count;
            section.endIndex = firstIndex + count;
            section.kind = kind;
            lists.sections.push_back (section);
        }
    }
}

bool TKVPresetFileIO::readText (const std::string& bytes, int32_t kind, int, int, Lists& lists, size_t pieceBytes)
{
    const char* const data = bytes.data();
    const size_t size = bytes.size();
    // An empty refill makes the end of the bytes the end of the text. The channel counts have no
    // names because the one-pass reader defers on any channel pair.
    if (pieceBytes == 0)
        return readInOnePass (
            data, data + size, {}, [] { return true; }, kind, lists);

    // The first piece holds at least a byte-order mark, as a file's first piece does.
    size_t offset = std::min (size, std::max<size_t> (pieceBytes, 3));
    const auto refill = [&] (const char*& begin, const char*& end) {
        if (offset == size)
            return false;
        begin = data + offset;
        offset = std::min (size, offset + pieceBytes);
        end = data + offset;
        return true;
    };
    return readInOnePass (
        data, data + offset, refill, [] { return true; }, kind, lists);
}

Json TKVPresetFileIO::parse (const String& text)
{
    const std::string utf8 = text.toStdString();
    // Copying and writing a document recurse once per level: a deeper one is refused.
    if (QMRJsonNesting::nestsDeeperThan (utf8, QMRJsonNesting::documentLimit))
        throw Json::parse_error::create (
            113, 0, "nested deeper than " + std::to_string (QMRJsonNesting::documentLimit) + " levels",
            static_cast<const Json*> (nullptr));
    // Exceptions are on and comments are refused, so a text that is not strict JSON throws a parse
    // error to the caller.
    return Json::parse (utf8, nullptr, true, false);
}

TKVPresetFileIO::Load TKVPresetFileIO::loadText (const File& file, String& text)
{
    std::string bytes;
    switch (QMRDataFile::read (file.getFullPathName().toStdString(), maxFileBytes, bytes))
    {
        case QMRDataFile::Status::ok: text = textFromBytes (bytes); return Load::text;
        // Kept apart from damaged: a missing file may be started anew, while one that exists but
        // cannot be read must not be replaced by a fresh document.
        case QMRDataFile::Status::missing: text = {}; return Load::missing;
        case QMRDataFile::Status::notRegular:
        case QMRDataFile::Status::tooLarge:
        case QMRDataFile::Status::unreadable: break;
    }
    return Load::damaged;
}

Json TKVPresetFileIO::readDocumentFile (const File& file, bool emptyIsError)
{
    String text;
    if (loadText (file, text) == Load::damaged)
        throw std::runtime_error ("TKVPresetFileIO: " + file.getFullPathName().toStdString()
                                  + " is not a readable preset file");
    // The null document lets savePreset and setDefaultPreset build up an empty file. With
    // emptyIsError the empty text goes to parse, which throws.
    if (text.isEmpty() && ! emptyIsError)
        return Json();
    return parse (text);
}

std::string TKVPresetFileIO::serialise (const Json& document)
{
    return document.dump (4, ' ', false);
}

bool TKVPresetFileIO::writeText (const File& file, const std::string& text)
{
    // Every line feed becomes CR LF; one already after a carriage return stays.
    std::string bytes;
    // Leaves room for one added carriage return per 16 characters; the string grows by itself if
    // there are more. Line feeds inside JSON strings are written as \n escapes, so this touches
    // the layout alone.
    bytes.reserve (text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            bytes += '\r';
        bytes += text[i];
    }

    return QMRDataFile::replace (file.getFullPathName().toStdString(), bytes);
}

TKVPresetFileBusy::TKVPresetFileBusy()
    : std::runtime_error ("Another instance is changing the user preset file at this moment. Nothing was changed; "
                          "please try again.")
{
}

File TKVPresetFileIO::getLockFile (const File& file)
{
    // Links are resolved first, so instances that reach the file by different links share one
    // lock. For QmrUserPresets.json it is .QmrUserPresets.json.lock in the same folder.
    const File target (String::fromUTF8 (QMRDataFile::resolveLinks (file.getFullPathName().toStdString()).c_str()));
    return target.getSiblingFile ("." + target.getFileName() + ".lock");
}

TKVPresetFileIO::WriteLock::WriteLock (const File& file)
    : mLock (std::make_unique<QMRFileLock> (getLockFile (file).getFullPathName().toStdString(), lockTimeout))
{
    // Tested before locked, so that a busy file gives its own error with a message to try again
    // instead of the general one.
    if (mLock->timedOut())
        throw TKVPresetFileBusy();
    if (! mLock->locked())
        throw std::runtime_error ("TKVPresetFileIO: no lock file can be made beside "
                                  + file.getFullPathName().toStdString());
    // Done under the lock, when no other instance that keeps to the lock is writing the file.
    QMRDataFile::removeStaleTemporaries (file.getFullPathName().toStdString());
}

TKVPresetFileIO::WriteLock::~WriteLock() = default;

void TKVPresetFileIO::WriteLock::release() noexcept
{
    // Calling this twice does no harm, and the destructor lets go of the lock when an exception
    // skips the call.
    mLock.reset();
}

void TKVPresetFileIO::writeDocument (const File& file, const Json& document)
{
    // Editing calls must hear of a failed write, so it throws here. The migration in readFile
    // calls writeText itself and carries on with the document in memory.
    if (! writeText (file, serialise (document)))
        throw std::runtime_error ("TKVPresetController: could not write " + file.getFullPathName().toStdString());
}

Json TKVPresetFileIO::makeUserSectionTemplate()
{
    // The section name has to be there, because readers pass over a section without one. The list
    // starts empty, and the section is not shown until it holds a preset.
    return Json::parse (R"({"about": "User presets. Hooray!\n", "presets": [], "section": "User"})");
}

String TKVPresetFileIO::makeSyntheticUuid (int32_t kind, size_t sectionPosition, const std::string& sectionName,
                                           const std::string& presetName, int occurrence)
{
    // The first "Pad" without a uuid in section "User" at position 0 of the user file has the
    // parts 1, 0, User, Pad and 0; a second one ends in 1. Renaming the preset or moving its
    // section gives another uuid. Any change to this recipe would keep recorded uuids from being
    // found.
    const std::string key = std::to_string (kind) + "\n" + std::to_string (sectionPosition) + "\n" + sectionName + "\n"
        + presetName + "\n" + std::to_string (occurrence);
    // Two 64-bit FNV-1a hashes with different offsets make the 128 bits.
    uint8 bytes[16];
    uint64_t a = 0xcbf29ce484222325ull, b = 0x84222325cbf29ce4ull;
    for (const char ch : key)
    {
        // The cast matters because char may be signed, and a byte above 0x7f would then set the
        // upper bits too. The multiplication wraps at 64 bits by design.
        a = (a ^ static_cast<uint8> (ch)) * 0x100000001b3ull;
        b = (b ^ static_cast<uint8> (ch)) * 0x100000001b3ull;
        b ^= b >> 29;
    }
    for (int i = 0; i < 8; ++i)
    {
        // Takes the highest byte first, with shifts from 56 down to 0, so the uuid does not depend
        // on the byte order of the machine.
        bytes[i] = static_cast<uint8> (a >> (56 - 8 * i));
        bytes[8 + i] = static_cast<uint8> (b >> (56 - 8 * i));
    }
    // The lower four bits of the hash remain: 0x5a becomes 0x8a. The next line keeps six bits and
    // sets the variant, so 0xff becomes 0xbf.
    bytes[6] = static_cast<uint8> ((bytes[6] & 0x0f) | 0x80); // version 8: custom, from the name
    bytes[8] = static_cast<uint8> ((bytes[8] & 0x3f) | 0x80);
    return Uuid (bytes).toDashedString();
}

std::vector<TKVPresetFileIO::Location> TKVPresetFileIO::findPresets (Json& root, int32_t kind, const String& uuid)
{
    // The results point into root and hold until its arrays change. They come in document order,
    // so positions within one array rise, which deletePreset relies on. An empty uuid matches
    // nothing.
    std::vector<Location> found;
    if (uuid.isEmpty() || ! root.is_object())
        return found;
    const auto productIt = root.find (productKey);
    if (productIt == root.end() || ! productIt->is_object())
        return found;
    const auto sectionsIt = productIt->find ("sections");
    if (sectionsIt == productIt->end())
        return found;

    const std::string wanted = uuid.toStdString();
    size_t sectionPosition = 0;
    for (Json& entry : *sectionsIt)
    {
        const size_t position = sectionPosition++;
        if (! entry.is_object())
            continue;
        const auto presetsIt = entry.find ("presets");
        if (presetsIt == entry.end() || presetsIt->is_null())
            continue;
        // Throws instead of skipping, so deletePreset and movePreset stop before they write to a
        // document of unexpected shape.
        if (! presetsIt->is_array())
            throwShapeError ("\"presets\" is not an array");

        const auto nameIt = entry.find ("section");
        const bool named = nameIt != entry.end() && nameIt->is_string();
        std::map<std::string, int> occurrences;

        Json& presets = *presetsIt;
        for (size_t i = 0; i < presets.size(); ++i)
        {
            const Json& p = presets[i];
            if (p.is_null())
                continue;
            if (! p.is_object())
                throwShapeError ("a preset entry is not an object");

            // readPreset rejects such a preset before it counts the name, so it must not be
            // counted here either.
            const auto uuidIt = p.find ("uuid");
            if (uuidIt != p.end() && ! uuidIt->is_string())
                continue;
            if (uuidIt != p.end() && ! uuidIt->get_ref<const std::string&>().empty())
            {
                if (uuidIt->get_ref<const std::string&>() == wanted)
                    found.push_back ({ &presets, i });
                continue;
            }

            const auto presetNameIt = p.find ("name");
            if (! named || presetNameIt == p.end() || ! presetNameIt->is_string())
                continue;
            const auto& presetName = presetNameIt->get_ref<const std::string&>();
            // The counter goes up for each candidate, match or not, in the same order as in
            // readPreset. kind has to be the one the file was listed with, since it is part of the
            // uuid.
            const String synthetic = makeSyntheticUuid (kind, position, nameIt->get_ref<const std::string&>(),
                                                        presetName, occurrences[presetName]++);
            if (synthetic.toStdString() == wanted)
                found.push_back ({ &presets, i });
        }
    }
    return found;
}

float TKVPresetFileIO::toFloat (const Json& number)
{
    return toFloat (number.get<double>());
}

float TKVPresetFileIO::toFloat (double d)
{
    // Casting a double beyond the range of float is undefined, so 1e39 is turned into infinity by
    // hand. NaN fails both tests and stays NaN.
    if (d > static_cast<double> (FLT_MAX))
        return std::numeric_limits<float>::infinity();
    if (d < -static_cast<double> (FLT_MAX))
        return -std::numeric_limits<float>::infinity();
    return static_cast<float> (d);
}

} // namespace juce
