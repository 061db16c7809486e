#pragma once
// Collects styled text for a paragraph. Build() may be called any number of times; each call
// makes a new paragraph from the same text. One thread at a time.
#include "platform/skia/textlayout/FontCollection.h"
#include "platform/skia/textlayout/Paragraph.h"
#include "platform/skia/textlayout/ParagraphStyle.h"
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace skia::textlayout
{
class ParagraphBuilder
{
public:
    static std::unique_ptr<ParagraphBuilder> make (const ParagraphStyle& style, sk_sp<FontCollection> fontCollection);
    ParagraphBuilder (const ParagraphStyle& style, sk_sp<FontCollection> fontCollection);

    void pushStyle (const TextStyle& style);
    void pop();
    TextStyle peekStyle() const;
    void addText (const char* utf8);
    void addText (const char* utf8, size_t len);
    void addText (const std::u16string& text);
    std::unique_ptr<Paragraph> Build();

private:
    ParagraphStyle fStyle;
    sk_sp<FontCollection> fCollection;
    std::vector<TextStyle> fStack;
    std::optional<TextStyle> fLastPushed;
    std::string fText;
    std::vector<Paragraph::Block> fBlocks;
};
} // namespace skia::textlayout
