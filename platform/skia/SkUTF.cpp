/*
 * Converts between UTF-8, UTF-16 and code points, and can record which byte each output unit came
 * from. NextUTF8() decodes one character, UTF8ToCodePoints() loops over it, and ToUTF16()
 * re-encodes that result.
 */
#include "platform/skia/SkUTF.h"

// Needs *ptr < end, as the first byte is read before any length check. It moves on by at least one
// byte, so callers' loops end.
SkUnichar SkUTF::NextUTF8 (const char** ptr, const char* end)
{
    auto* p = reinterpret_cast<const unsigned char*> (*ptr);
    const ptrdiff_t avail = end - *ptr;
    unsigned c = *p;
    // Trailing bytes that the lead byte announces, or -1 when it cannot start a character.
    int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (n < 0 || n >= avail)
    {
        *ptr += 1;
        return 0xFFFD;
    }
    // Keeps the payload bits of the lead byte. For E2 82 AC, n is 2 and the mask 0x0f leaves 2;
    // the two trailing bytes then give 0x82 and 0x20AC.
    SkUnichar cp = n == 0 ? SkUnichar (c) : SkUnichar (c & (0x3f >> n));
    for (int i = 1; i <= n; ++i)
    {
        if ((p[i] & 0xC0) != 0x80)
        {
            *ptr += 1;
            return 0xFFFD;
        }
        cp = (cp << 6) | (p[i] & 0x3f);
    }
    *ptr += n + 1;
    return cp;
}

std::vector<SkUnichar> SkUTF::UTF8ToCodePoints (const char* utf8, size_t bytes, std::vector<size_t>* offsets)
{
    std::vector<SkUnichar> out;
    if (! utf8)
        return out;
    const char* p = utf8;
    const char* end = utf8 + bytes;
    while (p < end)
    {
        if (offsets)
            offsets->push_back (size_t (p - utf8));
        out.push_back (NextUTF8 (&p, end));
    }
    // The extra entry lets callers take the end of character i from entry i + 1.
    if (offsets)
        offsets->push_back (bytes);
    return out;
}

std::vector<SkUnichar> SkUTF::UTF16ToCodePoints (const uint16_t* s, size_t n)
{
    std::vector<SkUnichar> out;
    for (size_t i = 0; i < n; ++i)
    {
        uint32_t c = s[i];
        // Joins a surrogate pair: D83D DE00 becomes 0x1F600. A surrogate without its partner
        // passes through unchanged.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
        {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        out.push_back (SkUnichar (c));
    }
    return out;
}

std::u16string SkUTF::ToUTF16 (const char* utf8, size_t bytes, std::vector<size_t>* map)
{
    std::u16string out;
    std::vector<size_t> offs;
    auto cps = UTF8ToCodePoints (utf8, bytes, &offs);
    for (size_t i = 0; i < cps.size(); ++i)
    {
        uint32_t c = uint32_t (cps[i]);
        if (c >= 0x10000)
        {
            c -= 0x10000;
            out += char16_t (0xD800 + (c >> 10));
            out += char16_t (0xDC00 + (c & 0x3ff));
            if (map)
            {
                // Both halves of a pair map to the same byte, keeping one entry per UTF-16 unit.
                map->push_back (offs[i]);
                map->push_back (offs[i]);
            }
        }
        else
        {
            out += char16_t (c);
            if (map)
                map->push_back (offs[i]);
        }
    }
    if (map)
        map->push_back (bytes);
    return out;
}
