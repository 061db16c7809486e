/*
 * Keeps typefaces in lists by alias and picks the one closest to a requested style. Registration
 * and lookup take the same mutex, and the returned sk_sp keeps its typeface alive after the lock
 * is released.
 */
#include "platform/skia/textlayout/TypefaceFontProvider.h"
#include <cstdlib>

namespace skia::textlayout
{
size_t TypefaceFontProvider::registerTypeface (sk_sp<SkTypeface> typeface, const SkString& alias)
{
    if (! typeface || alias.isEmpty())
        return 0;
    std::lock_guard<std::mutex> g (fMutex);
    auto& list = fFamilies[alias.str()];
    list.push_back (std::move (typeface));
    return list.size();
}

sk_sp<SkTypeface> TypefaceFontProvider::matchFamilyStyle (const char familyName[], const SkFontStyle& style) const
{
    if (! familyName)
        return nullptr;
    std::lock_guard<std::mutex> g (fMutex);
    auto it = fFamilies.find (familyName);
    if (it == fFamilies.end() || it->second.empty())
        return nullptr;
    sk_sp<SkTypeface> best;
    int bestScore = 1 << 30;
    for (auto& tf : it->second)
    {
        SkFontStyle s = tf->fontStyle();
        // Lowest score wins. For weight 400 upright, a 700 upright of equal width scores 300 and a
        // 400 italic 1000, so the bold one is chosen.
        int score = std::abs (s.weight() - style.weight()) + 100 * std::abs (s.width() - style.width())
            + (s.slant() == style.slant() ? 0 : 1000);
        // The strict comparison lets the typeface registered first win a tie.
        if (score < bestScore)
        {
            bestScore = score;
            best = tf;
        }
    }
    return best;
}

sk_sp<SkTypeface> TypefaceFontProvider::matchFamilyStyleCharacter (const char[], const SkFontStyle&, const char*[], int,
                                                                   SkUnichar) const
{
    return nullptr;
}
} // namespace skia::textlayout
