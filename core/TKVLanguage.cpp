#include "core/TKVLanguage.h"

namespace juce
{
namespace TKVLanguage
{
std::string getCode (Language language)
{
    static const char* const codes[] = { "en", "ko", "ja", "pt", "fr", "it", "es",
                                         "ar", "zh-Hans", "zh-Hant", "zxx", "he", "none" };
    const int i = static_cast<int> (language);
    if (i < 0 || i >= static_cast<int> (sizeof (codes) / sizeof (codes[0])))
        return {};
    return codes[i];
}
} // namespace TKVLanguage
} // namespace juce
