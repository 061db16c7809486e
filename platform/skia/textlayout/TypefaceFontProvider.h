#pragma once
// Font manager of registered typefaces, found by family name (or alias). Thread-safe.
#include "platform/skia/SkFontMgr.h"
#include <map>
#include <mutex>
#include <vector>

namespace skia::textlayout
{
class TypefaceFontProvider : public SkFontMgr
{
public:
    // Registers under alias. A null typeface or an empty alias is ignored (returns 0); otherwise
    // returns the number of typefaces under that name.
    size_t registerTypeface (sk_sp<SkTypeface> typeface, const SkString& alias);

    sk_sp<SkTypeface> matchFamilyStyle (const char familyName[], const SkFontStyle& style) const override;
    sk_sp<SkTypeface> matchFamilyStyleCharacter (const char familyName[], const SkFontStyle& style, const char* bcp47[],
                                                 int bcp47Count, SkUnichar character) const override;

private:
    mutable std::mutex fMutex;
    std::map<std::string, std::vector<sk_sp<SkTypeface>>> fFamilies;
};
} // namespace skia::textlayout
