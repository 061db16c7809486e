#pragma once
// Where paragraphs find typefaces: the asset manager first, the default manager last, with
// character fallback through the default manager. Thread-safe; one collection is shared by every
// paragraph.
#include "platform/skia/SkFontMgr.h"
#include <map>
#include <mutex>
#include <vector>

namespace skia::textlayout
{
class FontCollection : public SkRefCnt
{
public:
    FontCollection() = default;

    void setAssetFontManager (sk_sp<SkFontMgr> m);
    void setDefaultFontManager (sk_sp<SkFontMgr> m);
    sk_sp<SkFontMgr> getFallbackManager() const;

    // Typefaces of the named families that some manager has, in order; when none is found,
    // the default typeface.
    std::vector<sk_sp<SkTypeface>> findTypefaces (const std::vector<SkString>& familyNames, SkFontStyle style);
    // A typeface that has the character, or null.
    sk_sp<SkTypeface> defaultFallback (SkUnichar unicode, SkFontStyle style, const SkString& locale);

private:
    std::vector<sk_sp<SkFontMgr>> managerOrder() const;
    mutable std::mutex fMutex;
    sk_sp<SkFontMgr> fAsset, fDefault;
    std::map<std::pair<std::string, int>, std::vector<sk_sp<SkTypeface>>> fCache;
    std::map<std::pair<SkUnichar, int>, sk_sp<SkTypeface>> fFallbackCache;
};
} // namespace skia::textlayout
