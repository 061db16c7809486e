/*
 * Turns a Language value into its texts and a locale name into a Language, each through a constant
 * table. The three getters share one bounds-checked lookup, so a value outside the enum ends as an
 * empty string and not as a read past the table.
 */
#include "core/TKVLanguage.h"

namespace juce
{
namespace TKVLanguage
{
namespace
{
struct Names
{
    const char* name;
    const char* nativeName;
    const char* code;
};

// Indexed by Language.
constexpr Names kNames[] = {
    { "English", "English", "en" },
    { "Korean", "한국어", "ko" },
    { "Japanese", "日本語", "ja" },
    { "Portuguese", "Português", "pt" },
    { "French", "Français", "fr" },
    { "Italian", "Italiano", "it" },
    { "Spanish", "Español", "es" },
    { "Arabic", "العَرَبِيَّة", "ar" },
    { "ChineseSimplified", "简体中文", "zh-Hans" },
    { "ChineseTraditional", "繁體中文", "zh-Hant" },
    { "Asemic", "Asemic", "zxx" },
    { "Hebrew", "עִבְרִית", "he" },
    { "None", "None", "none" },
};

const Names* find (Language language)
{
    // The rows must stand in enum order, because the value itself is the row index: Hebrew is 11
    // and takes the twelfth row. A language added to the enum needs its row at the same position.
    const int i = static_cast<int> (language);
    if (i < 0 || i >= static_cast<int> (sizeof (kNames) / sizeof (kNames[0])))
        return nullptr;
    return &kNames[i];
}
} // namespace

std::string getName (Language language)
{
    const auto* n = find (language);
    return n != nullptr ? n->name : std::string();
}

std::string getNativeName (Language language)
{
    const auto* n = find (language);
    return n != nullptr ? n->nativeName : std::string();
}

std::string getCode (Language language)
{
    const auto* n = find (language);
    return n != nullptr ? n->code : std::string();
}

Language fromLocaleCode (const std::string& localeName)
{
    if (localeName.size() < 2)
        return English;

    // The match is case-sensitive: "fr_CA" is cut to "fr" and gives French, but "FR" finds no row
    // and gives English.
    const auto prefix = localeName.substr (0, 2);
    static constexpr struct
    {
        const char* prefix;
        Language language;
    } kPrefixes[] = { { "en", English }, { "ko", Korean },           { "ja", Japanese }, { "pt", Portuguese },
                      { "fr", French },  { "it", Italian },          { "es", Spanish },  { "ar", Arabic },
                      { "he", Hebrew },  { "zh", ChineseSimplified } };
    for (const auto& p : kPrefixes)
        if (prefix == p.prefix)
            return p.language;
    return English;
}
} // namespace TKVLanguage
} // namespace juce
