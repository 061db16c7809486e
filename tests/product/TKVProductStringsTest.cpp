/*
 * Pins the product's identity strings, web addresses and installed file paths to literal values,
 * so an accidental change fails here. The path tests share one data root: ScopedDataRoot overrides
 * it on construction and resets it on destruction, so the override ends with the test that made
 * it. The paths are only compared as text, and these tests create no folder.
 */
#include "product/TKVProductStrings.h"

#include <gtest/gtest.h>

namespace
{
// Points the installed data root at a temporary folder for one test.
struct ScopedDataRoot
{
    explicit ScopedDataRoot (const juce::File& root) { setInstalledDataRoot (root); }
    ~ScopedDataRoot() { resetInstalledDataRoot(); }
};
} // namespace

TEST (TKVProductStrings, Identity)
{
    EXPECT_EQ (productName, "MX-704");
    EXPECT_EQ (productCode, "MXK7");
    EXPECT_EQ (productVersion, "3.14.0");
    EXPECT_EQ (defaultPresetUuid, "0c03b40b-836c-4bbb-8907-33e3eb13064b");
    EXPECT_EQ (productSlugs, (std::vector<std::string> { "mx-704" }));

    const juce::URL page (productPageUrl);
    const juce::URL manual (manualUrl);
    // A search start of 0 with rfind can match only at the beginning, which makes this a prefix
    // check.
    EXPECT_TRUE (productPageUrl.rfind ("https://", 0) == 0);
    EXPECT_EQ (page.getSubPath(), "mx-704");
    EXPECT_EQ (manual.getSubPath(), "mx-704/manual/3.14");
    EXPECT_EQ (page.getDomain(), manual.getDomain());
    EXPECT_EQ (settingsHelpUrl, "https://" + page.getDomain().toStdString() + "/faq#copypaste");
    EXPECT_EQ (prereleasePageUrl(), productPageUrl + "/prerelease/K7");
}

TEST (TKVProductStrings, ProductSlug)
{
    EXPECT_TRUE (containsProductSlug (productPageUrl + "/3.14.0?in=1.5"));
    EXPECT_FALSE (containsProductSlug ("https://example.com/other-product/3.14.0"));
    EXPECT_FALSE (containsProductSlug (""));
}

TEST (TKVProductStrings, DefaultRootIsInTheUserHome)
{
    // Clears whatever root an earlier test may have set, since the root outlives a single test.
    resetInstalledDataRoot();
    const juce::File home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    EXPECT_EQ (getInstalledDataRoot(), home.getChildFile (".local/share/Quillmoor"));
    EXPECT_EQ (translationOverlayPath(),
               home.getChildFile (".local/share/Quillmoor/v3.14.0/0712_i18n.gz").getFullPathName().toStdString());
}

TEST (TKVProductStrings, InstalledPathsFollowTheRoot)
{
    const juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("qmr-root-test");
    // The guard needs a name: an unnamed temporary would be destroyed at the end of this
    // statement, restoring the default root before the checks below.
    const ScopedDataRoot scoped (root);
    const std::string base = root.getFullPathName().toStdString();

    EXPECT_EQ (getInstalledDataRoot(), root);
    EXPECT_EQ (textFontFiles(), (std::vector<std::string> { base + "/.assets/.text2v.1", base + "/.assets/.textv.1" }));
    EXPECT_EQ (translationOverlayPath(), base + "/v3.14.0/0712_i18n.gz");
    EXPECT_EQ (factoryPresetFolder(), base + "/MXK7");
}
