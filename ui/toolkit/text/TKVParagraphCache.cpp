/*
 * Keeps laid-out paragraphs for reuse, making one on a miss and dropping the oldest when full.
 * mOrder and mEntries must hold the same keys, so insertion and eviction change both.
 */
#include "ui/toolkit/text/TKVParagraphCache.h"

namespace juce
{
TKVParagraphCache::TKVParagraphCache (int capacity) : mCapacity (capacity)
{
}

std::shared_ptr<TKVParagraph> TKVParagraphCache::get (const std::string& text, const TKVFontSpec& spec)
{
    Key key { text, spec.fontId, spec.size, spec.textColour, spec.justification };
    if (const auto found = mEntries.find (key); found != mEntries.end())
        return found->second;

    // The test of mOrder covers a capacity of 0: the first entry goes in with nothing to evict,
    // and later ones replace it.
    if (! mOrder.empty() && static_cast<int> (mEntries.size()) >= mCapacity)
    {
        mEntries.erase (mOrder.front());
        mOrder.pop_front();
    }

    auto paragraph = std::make_shared<TKVParagraph>();
    paragraph->reset (false);
    paragraph->addText (text, spec);
    paragraph->layout (300.0f);
    mEntries.emplace (key, paragraph);
    mOrder.push_back (std::move (key));
    return paragraph;
}

std::shared_ptr<TKVParagraph> TKVParagraphCache::getPlain (const std::string& text, SkColor colour)
{
    return get (text, TKVFontSpec (kTextRegular, 14.0f, colour, 0, 0xff111111, 0.0f));
}
} // namespace juce
