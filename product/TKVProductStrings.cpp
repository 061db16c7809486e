/*
 * Holds the product's identity strings and builds installed file paths and a page address. Every
 * path starts at getInstalledDataRoot, which returns an override when one is set and the default
 * folder otherwise; one mutex guards that shared override. Paths are put together on each call, so
 * a changed root affects later calls but not strings already returned. The path functions do not
 * check that a file exists.
 */
#include "product/TKVProductStrings.h"

#include <mutex>
#include <optional>

namespace
{
std::mutex& rootMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Created on first use, like the mutex, so static initialisers elsewhere can call in early. Hold
// rootMutex while using the returned reference.
std::optional<juce::File>& rootOverride()
{
    static std::optional<juce::File> root;
    return root;
}

std::string pathOf (const juce::File& file)
{
    return file.getFullPathName().toStdString();
}
} // namespace

// The product's tables are built before every other static object (priority
// 200 comes before the default), because static objects in other files read
// them while the plug-in loads.
__attribute__ ((init_priority (200))) const std::string productName = "MX-704";
__attribute__ ((init_priority (200))) const std::string productCode = "MXK7";
__attribute__ ((init_priority (200))) const std::string productVersion = QMR_PRODUCT_VERSION;
__attribute__ ((init_priority (200))) const std::string productPageUrl = "https://www.quillmoor.com/mx-704";
// The version macro must expand to a string literal, because it is joined to the address by
// literal concatenation.
__attribute__ ((init_priority (200)))
const std::string manualUrl = "https://www.quillmoor.com/mx-704/manual/" QMR_PRODUCT_VERSION_SHORT;
__attribute__ ((init_priority (200))) const std::string settingsHelpUrl = "https://www.quillmoor.com/faq#copypaste";
__attribute__ ((init_priority (200))) const std::vector<std::string> productSlugs { "mx-704" };
__attribute__ ((init_priority (200))) const std::string defaultPresetUuid = "0c03b40b-836c-4bbb-8907-33e3eb13064b";

juce::File getInstalledDataRoot()
{
    {
        const std::lock_guard<std::mutex> lock (rootMutex());
        // The copy is made while the lock is held, so a concurrent reset cannot destroy the value
        // halfway through.
        if (rootOverride().has_value())
            return *rootOverride();
    }
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
        .getChildFile (".local")
        .getChildFile ("share")
        .getChildFile ("Quillmoor");
}

void setInstalledDataRoot (const juce::File& root)
{
    const std::lock_guard<std::mutex> lock (rootMutex());
    rootOverride() = root;
}

void resetInstalledDataRoot()
{
    const std::lock_guard<std::mutex> lock (rootMutex());
    rootOverride().reset();
}

std::vector<std::string> textFontFiles()
{
    const juce::File assets = getInstalledDataRoot().getChildFile (".assets");
    return { pathOf (assets.getChildFile (".text2v.1")), pathOf (assets.getChildFile (".textv.1")) };
}

std::string translationOverlayPath()
{
    // The folder carries the full version, as in v3.14.0, so it changes with each version.
    return pathOf (
        getInstalledDataRoot().getChildFile ("v" + juce::String (productVersion)).getChildFile ("0712_i18n.gz"));
}

std::string factoryPresetFolder()
{
    return pathOf (getInstalledDataRoot().getChildFile (juce::String (productCode)));
}

std::string prereleasePageUrl()
{
    // MXK7 gives the ending /prerelease/K7. substr throws if the code has fewer than two
    // characters.
    return productPageUrl + "/prerelease/" + productCode.substr (2);
}

// A case-sensitive substring search: mx-704 inside a longer word matches, MX-704 does not.
bool containsProductSlug (const std::string& text)
{
    for (const std::string& slug : productSlugs)
        if (text.find (slug) != std::string::npos)
            return true;
    return false;
}
