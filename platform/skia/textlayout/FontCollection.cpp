/*
 * Finds typefaces by family name or by character and caches the answers. Lookups try the managers
 * in the order that managerOrder() gives. One mutex guards the managers and both caches and is
 * held during the search, so a manager must not call back into the collection.
 */
#include "platform/skia/textlayout/FontCollection.h"

namespace skia::textlayout
{
namespace
{
// Packs a style into one cache key: weight 700, width 5 and slant 1 give 70051. Styles stay
// distinct while width and slant are below 10.
int styleKey (SkFontStyle s)
{
    return s.weight() * 100 + s.width() * 10 + int (s.slant());
}
} // namespace

void FontCollection::setAssetFontManager (sk_sp<SkFontMgr> m)
{
    std::lock_guard<std::mutex> g (fMutex);
    fAsset = std::move (m);
    // The fallback cache can stay, because character fallback asks only the default manager.
    fCache.clear();
}
void FontCollection::setDefaultFontManager (sk_sp<SkFontMgr> m)
{
    std::lock_guard<std::mutex> g (fMutex);
    fDefault = std::move (m);
    fCache.clear();
    fFallbackCache.clear();
}

sk_sp<SkFontMgr> FontCollection::getFallbackManager() const
{
    std::lock_guard<std::mutex> g (fMutex);
    return fDefault;
}

// Takes no lock: findTypefaces() calls it with fMutex held, and locking that mutex again would
// deadlock.
std::vector<sk_sp<SkFontMgr>> FontCollection::managerOrder() const
{
    std::vector<sk_sp<SkFontMgr>> order;
    for (auto* m : { &fAsset, &fDefault })
        if (*m)
            order.push_back (*m);
    return order;
}

std::vector<sk_sp<SkTypeface>> FontCollection::findTypefaces (const std::vector<SkString>& names, SkFontStyle style)
{
    std::string key;
    for (auto& n : names)
    {
        key += n.str();
        // The separator keeps the lists "ab", "c" and "a", "bc" from sharing a key.
        key += '\x1f';
    }
    std::lock_guard<std::mutex> g (fMutex);
    auto it = fCache.find ({ key, styleKey (style) });
    if (it != fCache.end())
        return it->second;
    std::vector<sk_sp<SkTypeface>> out;
    auto order = managerOrder();
    // The first manager that has a family supplies it, so each name adds at most one typeface and
    // the result keeps the order of the names.
    for (auto& name : names)
        for (auto& m : order)
            if (sk_sp<SkTypeface> tf = m->matchFamilyStyle (name.c_str(), style))
            {
                out.push_back (tf);
                break;
            }
    // No family matched. One default face is added, so the result is never empty.
    if (out.empty())
    {
        for (auto& m : order)
            if (sk_sp<SkTypeface> tf = m->legacyMakeTypeface (nullptr, style))
            {
                out.push_back (tf);
                break;
            }
        if (out.empty())
            out.push_back (SkTypeface::MakeDefault());
    }
    fCache[{ key, styleKey (style) }] = out;
    return out;
}

sk_sp<SkTypeface> FontCollection::defaultFallback (SkUnichar unicode, SkFontStyle style, const SkString& locale)
{
    std::lock_guard<std::mutex> g (fMutex);
    if (! fDefault)
        return nullptr;
    auto key = std::make_pair (unicode, styleKey (style));
    auto it = fFallbackCache.find (key);
    if (it != fFallbackCache.end())
        return it->second;
    const char* tags[1] = { locale.c_str() };
    sk_sp<SkTypeface> tf = fDefault->matchFamilyStyleCharacter (nullptr, style, tags, locale.isEmpty() ? 0 : 1,
                                                                unicode);
    // A null answer is cached as well, which saves searching again for a character that no font
    // has.
    fFallbackCache[key] = tf;
    return tf;
}

} // namespace skia::textlayout
