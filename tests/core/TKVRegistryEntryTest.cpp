/*
 * Checks the plain data of a registry entry and the lookup tables for languages. The language
 * tests cast the numbers 0 to 12 to the enum and compare code and name with tables in the same
 * order, then try values just outside, and last map locale codes to languages.
 */
#include "core/TKVLanguage.h"
#include "core/TKVRegistryEntry.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

TEST (TKVRegistryEntry, ArgumentOrderAndFreshFlag)
{
    // The two strings differ, so swapped arguments would show. The second entry repeats this with
    // std::string arguments.
    const juce::TKVRegistryEntry e ("SOFTWARE\\Quillmoor\\0712", "UIScale");
    EXPECT_EQ (e.keyPath, "SOFTWARE\\Quillmoor\\0712");
    EXPECT_EQ (e.valueName, "UIScale");
    EXPECT_FALSE (e.success);

    const juce::TKVRegistryEntry s (std::string ("K"), std::string ("V"));
    EXPECT_EQ (s.keyPath, "K");
    EXPECT_EQ (s.valueName, "V");
    EXPECT_FALSE (s.success);
}

TEST (TKVRegistryEntry, CopiesAreIndependent)
{
    juce::TKVRegistryEntry a ("SOFTWARE\\Quillmoor", "DarkMode");
    auto b = a;
    b.success = true;
    b.valueName = "Other";
    EXPECT_FALSE (a.success);
    EXPECT_EQ (a.valueName, "DarkMode");
}

TEST (TKVLanguage, Codes)
{
    using namespace juce::TKVLanguage;
    const char* expected[] = {
        "en", "ko", "ja", "pt", "fr", "it", "es", "ar", "zh-Hans", "zh-Hant", "zxx", "he", "none"
    };
    // The index is the enum value, so inserting or reordering a language without changing the
    // table fails here.
    for (int i = 0; i <= 12; ++i)
        EXPECT_EQ (getCode (static_cast<Language> (i)), expected[i]) << i;
    EXPECT_EQ (getCode (static_cast<Language> (13)), "");
    EXPECT_EQ (getCode (static_cast<Language> (-1)), "");
}

TEST (TKVLanguage, NamesAreUTF8AndEmptyOutsideTheEnum)
{
    using namespace juce::TKVLanguage;
    const char* names[] = { "English", "Korean",  "Japanese", "Portuguese",        "French",
                            "Italian", "Spanish", "Arabic",   "ChineseSimplified", "ChineseTraditional",
                            "Asemic",  "Hebrew",  "None" };
    for (int i = 0; i <= 12; ++i)
    {
        EXPECT_EQ (getName (static_cast<Language> (i)), names[i]) << i;
        // Each value needs a native name, even None and Asemic; the exact bytes are compared for
        // three languages below.
        const auto native = juce::String::fromUTF8 (getNativeName (static_cast<Language> (i)).c_str());
        EXPECT_TRUE (native.isNotEmpty()) << i;
    }
    EXPECT_EQ (getNativeName (Korean), "\xed\x95\x9c\xea\xb5\xad\xec\x96\xb4");
    // The literal is split because a hex escape takes in every hex digit that follows: the "a" of
    // "ais" would become part of \xa7.
    EXPECT_EQ (getNativeName (French),
               "Fran\xc3\xa7"
               "ais");
    EXPECT_EQ (getNativeName (ChineseTraditional), "\xe7\xb9\x81\xe9\xab\x94\xe4\xb8\xad\xe6\x96\x87");
    EXPECT_EQ (getName (static_cast<Language> (13)), "");
    EXPECT_EQ (getNativeName (static_cast<Language> (-1)), "");
}

TEST (TKVLanguage, FromLocaleCode)
{
    using namespace juce::TKVLanguage;
    // The last six rows give the fallback: an unlisted language, a code too short, an empty one,
    // capitals in "KO" and the code "iw" all end as English.
    const std::pair<const char*, Language> cases[] = {
        { "en-US", English },
        { "ko-KR", Korean },
        { "ja-JP", Japanese },
        { "pt-BR", Portuguese },
        { "fr-CA", French },
        { "it", Italian },
        { "es-419", Spanish },
        { "ar-EG", Arabic },
        { "he-IL", Hebrew },
        { "zh-CHS", ChineseSimplified },
        { "zh-CN", ChineseSimplified },
        { "zh-TW", ChineseSimplified },
        { "de-DE", English },
        { "k", English },
        { "", English },
        { "KO-kr", English },
        { "iw-IL", English },
    };
    for (const auto& [locale, language] : cases)
        EXPECT_EQ (fromLocaleCode (locale), language) << locale;
}
