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

// The language code ("en", "ko", ... "none"); empty for any other value.
std::string getCode (Language language);
} // namespace TKVLanguage
} // namespace juce
