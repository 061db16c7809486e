/*
 * Gathers UTF-8 text together with the style in force when each piece is added, then hands copies
 * of both to a new paragraph. Styles form a stack whose top applies to added text, with the
 * paragraph style's own text style beneath it. Each non-empty addition becomes one block of byte
 * offsets, so the blocks cover the text in order without gaps.
 */
#include "platform/skia/textlayout/ParagraphBuilder.h"
#include <cstring>

namespace skia::textlayout
{
std::unique_ptr<ParagraphBuilder> ParagraphBuilder::make (const ParagraphStyle& style, sk_sp<FontCollection> fc)
{
    return std::make_unique<ParagraphBuilder> (style, std::move (fc));
}

ParagraphBuilder::ParagraphBuilder (const ParagraphStyle& style, sk_sp<FontCollection> fc)
    : fStyle (style),
      fCollection (std::move (fc))
{
    if (! fCollection)
    {
        fCollection = sk_make_sp<FontCollection>();
        fCollection->setDefaultFontManager (SkFontMgr::RefDefault());
    }
}

void ParagraphBuilder::pushStyle (const TextStyle& style)
{
    fStack.push_back (style);
    // Kept apart from the stack, so it survives pop() and can still style an empty paragraph.
    fLastPushed = style;
}

void ParagraphBuilder::pop()
{
    if (! fStack.empty())
        fStack.pop_back();
}

TextStyle ParagraphBuilder::peekStyle() const
{
    return fStack.empty() ? fStyle.getTextStyle() : fStack.back();
}

void ParagraphBuilder::addText (const char* utf8)
{
    if (utf8)
        addText (utf8, std::strlen (utf8));
}

void ParagraphBuilder::addText (const char* utf8, size_t len)
{
    // Empty input adds no block, so an empty fBlocks in Build() means there is no text.
    if (! utf8 || len == 0)
        return;
    size_t start = fText.size();
    fText.append (utf8, len);
    TextStyle style = peekStyle();
    fBlocks.push_back ({ start, fText.size(), style });
}

void ParagraphBuilder::addText (const std::u16string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        uint32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size())
        {
            // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written below as F0 9F
            // 98 80.
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t (text[i + 1]) - 0xDC00);
            ++i;
        }
        if (c < 0x80)
            out += char (c);
        else if (c < 0x800)
        {
            out += char (0xC0 | (c >> 6));
            out += char (0x80 | (c & 0x3f));
        }
        else if (c < 0x10000)
        {
            out += char (0xE0 | (c >> 12));
            out += char (0x80 | ((c >> 6) & 0x3f));
            out += char (0x80 | (c & 0x3f));
        }
        else
        {
            out += char (0xF0 | (c >> 18));
            out += char (0x80 | ((c >> 12) & 0x3f));
            out += char (0x80 | ((c >> 6) & 0x3f));
            out += char (0x80 | (c & 0x3f));
        }
    }
    addText (out.data(), out.size());
}

std::unique_ptr<Paragraph> ParagraphBuilder::Build()
{
    // The fallback block goes into this copy only, so text added later still starts from clean
    // blocks.
    std::vector<Paragraph::Block> blocks = fBlocks;
    // An empty paragraph takes its line metrics from the last style pushed.
    if (blocks.empty())
        blocks.push_back ({ 0, 0, fLastPushed ? *fLastPushed : peekStyle() });
    // Paragraph's constructor is private and open to this class as a friend, which
    // std::make_unique could not use.
    return std::unique_ptr<Paragraph> (new Paragraph (fStyle, fCollection, fText, std::move (blocks)));
}

} // namespace skia::textlayout
