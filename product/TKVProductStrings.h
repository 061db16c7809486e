#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

// Identity of the product and the places of its installed files and web pages.

extern const std::string productName; // "MX-704"
extern const std::string productCode; // "MXK7"
extern const std::string productVersion; // "3.14.0"
extern const std::string productPageUrl; // the product page, path "/mx-704"
extern const std::string manualUrl; // the manual, path "/mx-704/manual/3.14"
extern const std::string settingsHelpUrl; // the help on copying and pasting settings, "/faq#copypaste"
extern const std::vector<std::string> productSlugs;
extern const std::string defaultPresetUuid;

// The folder the product installs its data into. By default
// <user home>/.local/share/Quillmoor; tests may point it elsewhere.
juce::File getInstalledDataRoot();
void setInstalledDataRoot (const juce::File& root);
void resetInstalledDataRoot();

// The installed text fonts: the typeface lookup, then the variable text font.
std::vector<std::string> textFontFiles();

// The installed translation overlay.
std::string translationOverlayPath();

// The folder of the factory preset file: <installed data root>/<product code>.
std::string factoryPresetFolder();

// productPageUrl + "/prerelease/" + the product code without its first two letters.
std::string prereleasePageUrl();

// True when the text contains one of productSlugs.
bool containsProductSlug (const std::string& text);
