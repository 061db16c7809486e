#pragma once
// Style of a whole paragraph: default text style, alignment, line limit, ellipsis. Paragraphs run
// left to right; right-to-left runs inside them are reordered.
// With an ellipsis and no line limit, the paragraph is a single line, truncated with the ellipsis.
#include "platform/skia/textlayout/DartTypes.h"
#include "platform/skia/textlayout/TextStyle.h"
#include <limits>
#include <string>

namespace skia::textlayout
{
class ParagraphStyle
{
public:
    ParagraphStyle() = default;

    const TextStyle& getTextStyle() const { return fTextStyle; }
    void setTextAlign (TextAlign a) { fAlign = a; }
    size_t getMaxLines() const { return fMaxLines; }
    bool unlimited_lines() const { return fMaxLines == std::numeric_limits<size_t>::max(); }

    void setEllipsis (const std::u16string& e);
    void setEllipsis (const SkString& e) { fEllipsis = e; }
    const SkString& getEllipsis() const { return fEllipsis; }
    bool ellipsized() const { return ! fEllipsis.isEmpty(); }

    // Left, right or centre once start and end are resolved for left to right.
    TextAlign effective_align() const;

private:
    TextStyle fTextStyle;
    TextAlign fAlign = TextAlign::kStart;
    size_t fMaxLines = std::numeric_limits<size_t>::max();
    SkString fEllipsis;
};

inline void ParagraphStyle::setEllipsis (const std::u16string& e)
{
    std::string out;
    for (size_t i = 0; i < e.size(); ++i)
    {
        uint32_t c = e[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < e.size())
        {
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t (e[i + 1]) - 0xDC00);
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
    fEllipsis = SkString (out);
}

inline TextAlign ParagraphStyle::effective_align() const
{
    switch (fAlign)
    {
        case TextAlign::kStart: return TextAlign::kLeft;
        case TextAlign::kEnd: return TextAlign::kRight;
        case TextAlign::kJustify: return TextAlign::kLeft;
        default: return fAlign;
    }
}
} // namespace skia::textlayout
