#pragma once

#include "ui/toolkit/text/TKVFontSpec.h"
#include "ui/toolkit/text/TKVParagraph.h"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace juce
{
// A few laid-out paragraphs keyed by text and TKVFontSpec, evicted first in, first out
// (a hit does not move an entry). Outline colour and width are not part of the key. Entries are
// shared: a paragraph handed out stays alive after its entry is evicted. Message thread only
// (no lock).
class TKVParagraphCache
{
public:
    explicit TKVParagraphCache (int capacity);

    // The paragraph for the key, laid out to a width of 300 when it is made.
    std::shared_ptr<TKVParagraph> get (const std::string& text, const TKVFontSpec& spec);
    // get in font 0 at size 14, the colour, left aligned.
    std::shared_ptr<TKVParagraph> getPlain (const std::string& text, SkColor colour);

    int getCapacity() const { return mCapacity; }
    size_t size() const { return mEntries.size(); }

private:
    struct Key
    {
        std::string text;
        int fontId;
        float size;
        SkColor textColour;
        int justification;
        bool operator<(const Key& other) const
        {
            return std::tie (text, fontId, size, textColour, justification)
                < std::tie (other.text, other.fontId, other.size, other.textColour, other.justification);
        }
    };

    int mCapacity;
    std::deque<Key> mOrder;
    std::map<Key, std::shared_ptr<TKVParagraph>> mEntries;
};
} // namespace juce
