#pragma once
// Font manager: finds typefaces by family, style and character. RefDefault() is the system
// manager on fontconfig. All managers are thread-safe.
#include "platform/skia/SkTypeface.h"

class SkFontMgr : public SkRefCnt
{
public:
    static sk_sp<SkFontMgr> RefDefault();

    // A typeface of that family (null when the manager has none of it; a null name asks for the default).
    virtual sk_sp<SkTypeface> matchFamilyStyle (const char familyName[], const SkFontStyle& style) const = 0;
    // A typeface that has the character, preferring the family; null when none has it.
    virtual sk_sp<SkTypeface> matchFamilyStyleCharacter (const char familyName[], const SkFontStyle& style,
                                                         const char* bcp47[], int bcp47Count,
                                                         SkUnichar character) const = 0;
    virtual sk_sp<SkTypeface> legacyMakeTypeface (const char familyName[], SkFontStyle style) const;
};
