/*
 * Moves entity-bearing attribute values out of an XML text before parsing and puts them back into
 * the parsed tree. The caller runs extract, parses the text it produced, then passes the root
 * element and the same decoded list to restore. A token is the mark character followed by a
 * decimal index into that list, which is the only link between the two steps. When extract returns
 * false its output text may be partial and must not be parsed.
 */
#include "core/XmlAttributeEntities.h"

#include <cstdint>

namespace juce
{

namespace
{
constexpr char tokenMark = '\x01';

// Folds the case of the text only, so word must be lower case. The caller keeps at within
// text.size(), otherwise the subtraction below would wrap.
bool startsWithNoCase (std::string_view text, size_t at, std::string_view word)
{
    if (text.size() - at < word.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (CharacterFunctions::toLowerCase ((juce_wchar) (unsigned char) text[at + i]) != (juce_wchar) word[i])
            return false;
    return true;
}

void appendCodePoint (std::string& out, juce_wchar c)
{
    const String s = String::charToString (c);
    out += s.toRawUTF8();
}

// Decodes one entity at text[at] == '&'; at moves past it. False when it is
// not one that reads the same in every parser.
bool decodeEntity (std::string_view text, size_t& at, std::string& out)
{
    // The names include the semicolon, so "&amp" without one or "&ampx;" does not match, while
    // "&AMP;" does.
    static constexpr struct
    {
        std::string_view name;
        char character;
    } named[] = { { "amp;", '&' }, { "quot;", '"' }, { "apos;", '\'' }, { "lt;", '<' }, { "gt;", '>' } };
    for (const auto& n : named)
    {
        if (startsWithNoCase (text, at + 1, n.name))
        {
            out += n.character;
            at += 1 + n.name.size();
            return true;
        }
    }

    size_t i = at + 1;
    if (i >= text.size() || text[i] != '#')
        return false;
    ++i;
    // Built up in 64 bits: the limits of 8 hex or 12 decimal digits, leading zeros included, keep
    // it from overflowing. Both "&#x41;" (4 * 16 + 1) and "&#65;" (6 * 10 + 5) give 65, the letter
    // A.
    int64_t code = 0;
    int digits = 0;
    if (i < text.size() && (text[i] == 'x' || text[i] == 'X'))
    {
        for (++i; i < text.size() && text[i] != ';'; ++i)
        {
            const int v = CharacterFunctions::getHexDigitValue ((juce_wchar) (unsigned char) text[i]);
            if (v < 0 || ++digits > 8)
                return false;
            code = (code << 4) | v;
        }
    }
    else
    {
        for (; i < text.size() && text[i] != ';'; ++i)
        {
            if (text[i] < '0' || text[i] > '9' || ++digits > 12)
                return false;
            code = code * 10 + (text[i] - '0');
        }
    }
    // Rejects "&#;" and "&#x;", which have no digits, and a reference that reaches the end of the
    // text without a semicolon. Neither at nor out has changed by then.
    if (digits == 0 || i >= text.size())
        return false;
    appendCodePoint (out, (juce_wchar) code);
    at = i + 1;
    return true;
}

// Skips from at past the first end marker; false when there is none.
bool skipPast (std::string_view text, size_t& at, std::string_view end)
{
    const size_t found = text.find (end, at);
    if (found == std::string_view::npos)
        return false;
    at = found + end.size();
    return true;
}
} // namespace

bool XmlAttributeEntities::extract (std::string_view text, std::string& out, std::vector<String>& decoded)
{
    out.clear();
    decoded.clear();
    out.reserve (text.size());

    size_t i = 0;
    // i is the first input position not yet copied, so each call appends the pending stretch and
    // nothing is copied twice.
    const auto copyTo = [&] (size_t end) {
        out.append (text.data() + i, end - i);
        i = end;
    };

    while (i < text.size())
    {
        const size_t open = text.find ('<', i);
        if (open == std::string_view::npos)
        {
            copyTo (text.size());
            break;
        }
        copyTo (open);

        const auto rest = text.substr (open);
        std::string_view end;
        // The comment and CDATA openings also begin with "<!", so they must be tested before the
        // general case that refuses the text.
        if (rest.rfind ("<!--", 0) == 0)
            end = "-->";
        else if (rest.rfind ("<![CDATA[", 0) == 0)
            end = "]]>";
        else if (rest.rfind ("<?", 0) == 0)
            end = "?>";
        else if (rest.rfind ("<!", 0) == 0)
        {
            decoded.clear();
            return false; // a document type declaration
        }
        if (! end.empty())
        {
            size_t past = open;
            // An unclosed comment, CDATA section or instruction is copied whole to the end,
            // leaving the parser to judge it.
            if (! skipPast (text, past, end))
                past = text.size();
            copyTo (past);
            continue;
        }

        // A tag: attribute values lie between matching quotes.
        size_t j = open + 1;
        // A '>' inside quotes does not end the tag, because the scan jumps from the opening quote
        // to past the closing one.
        while (j < text.size() && text[j] != '>')
        {
            const char quote = text[j];
            if (quote != '"' && quote != '\'')
            {
                ++j;
                continue;
            }
            const size_t close = text.find (quote, j + 1);
            if (close == std::string_view::npos)
            {
                j = text.size();
                break;
            }
            const auto value = text.substr (j + 1, close - j - 1);
            // A plain value that starts with the mark is moved out too; otherwise restore could
            // take it for a token.
            if (value.find ('&') != std::string_view::npos || (! value.empty() && value.front() == tokenMark))
            {
                std::string plain;
                plain.reserve (value.size());
                // Copies the run up to the next '&' in one go, then lets decodeEntity move k past
                // the entity.
                for (size_t k = 0; k < value.size();)
                {
                    if (value[k] != '&')
                    {
                        const size_t next = std::min (value.find ('&', k), value.size());
                        plain.append (value.data() + k, next - k);
                        k = next;
                    }
                    else if (! decodeEntity (value, k, plain))
                    {
                        decoded.clear();
                        return false;
                    }
                }
                // Tested before adding, so 64 values are accepted and the 65th refuses the text.
                if (decoded.size() == maxValues)
                {
                    decoded.clear();
                    return false;
                }
                // Flushes the input up to and including the opening quote before the token goes
                // out. For a="x&amp;y" as the first such value, "x&y" is stored at index 0 and the
                // output value is the mark followed by 0. Setting i to the closing quote skips the
                // original value.
                copyTo (j + 1);
                out += tokenMark;
                out += std::to_string (decoded.size());
                decoded.push_back (String::fromUTF8 (plain.data(), (int) plain.size()));
                i = close;
            }
            j = close + 1;
        }
        // j equals the text size when the tag or a quote is unclosed, so the end is capped.
        copyTo (std::min (j + 1, text.size()));
    }
    return true;
}

// Walks the tree recursively, as deep as its elements nest. A false result may leave some values
// already restored, so the element should then be discarded.
bool XmlAttributeEntities::restore (XmlElement& element, const std::vector<String>& decoded)
{
    if (decoded.empty())
        return true;
    const int count = element.getNumAttributes();
    for (int a = 0; a < count; ++a)
    {
        const String& value = element.getAttributeValue (a);
        if (value.isEmpty() || value[0] != (juce_wchar) tokenMark)
            continue;
        const auto index = (size_t) value.substring (1).getLargeIntValue();
        // Accepts just the exact form extract writes: "7x" parses as 7 but does not match "7", so
        // that value stays as it is.
        if (index >= decoded.size() || value.substring (1) != String ((int64) index))
            continue;
        // setAttribute sets the first of a name: a repeated one would get another's value.
        const String name = element.getAttributeName (a);
        for (int b = 0; b < count; ++b)
            if (b != a && element.getAttributeName (b) == name)
                return false;
        element.setAttribute (name, decoded[index]);
    }
    for (auto* child : element.getChildIterator())
        if (! restore (*child, decoded))
            return false;
    return true;
}

} // namespace juce
