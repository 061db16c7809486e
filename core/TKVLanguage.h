#pragma once

#include <string>

namespace juce
{
namespace TKVLanguage
{
// The interface language.
enum Language : int
{
    English = 0,
    Korean = 1,
    Japanese = 2,
    Portuguese = 3,
    French = 4,
    Italian = 5,
    Spanish = 6,
    Arabic = 7,
    ChineseSimplified = 8,
    ChineseTraditional = 9,
    Asemic = 10,
    Hebrew = 11,
    None = 12
};

// Names of a language, UTF-8; empty for a value outside the enum.
// The English name ("English", ... "ChineseSimplified", "None"); the preferences store it.
std::string getName (Language language);
// The language's own name, for the language menu.
std::string getNativeName (Language language);
// The code ("en", "ko", ... "none") that keys the drawings and value texts.
std::string getCode (Language language);

// The language of a locale name such as "ko-KR", by its first two letters;
// every Chinese locale gives ChineseSimplified, anything else English.
Language fromLocaleCode (const std::string& localeName);
} // namespace TKVLanguage
} // namespace juce
