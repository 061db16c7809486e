#include "core/TKVLanguage.h"
#include "core/TKVRegistryEntry.h"

#include <gtest/gtest.h>

TEST (TKVRegistryEntry, ArgumentOrderAndFreshFlag)
{
    const juce::TKVRegistryEntry e ("SOFTWARE\\Quillmoor\\0712", "UIScale");
    EXPECT_EQ (e.keyPath, "SOFTWARE\\Quillmoor\\0712");
    EXPECT_EQ (e.valueName, "UIScale");
    EXPECT_FALSE (e.found);

    const juce::TKVRegistryEntry s (std::string ("K"), std::string ("V"));
    EXPECT_EQ (s.keyPath, "K");
    EXPECT_EQ (s.valueName, "V");
    EXPECT_FALSE (s.found);
}

TEST (TKVRegistryEntry, CopiesAreIndependent)
{
    juce::TKVRegistryEntry a ("SOFTWARE\\Quillmoor", "DarkMode");
    auto b = a;
    b.found = true;
    b.valueName = "Other";
    EXPECT_FALSE (a.found);
    EXPECT_EQ (a.valueName, "DarkMode");
}

TEST (TKVLanguage, Codes)
{
    using namespace juce::TKVLanguage;
    const char* expected[] = { "en", "ko", "ja", "pt", "fr", "it", "es", "ar", "zh-Hans", "zh-Hant", "zxx", "he", "none" };
    for (int i = 0; i <= 12; ++i)
        EXPECT_EQ (getCode (static_cast<Language> (i)), expected[i]) << i;
    EXPECT_EQ (getCode (static_cast<Language> (13)), "");
    EXPECT_EQ (getCode (static_cast<Language> (-1)), "");
}
