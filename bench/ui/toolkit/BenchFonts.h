#pragma once
// The installed text fonts for the toolkit's benchmarks: the data folder points at copies in the
// build tree (once, before any typeface is made).
#include "product/TKVProductStrings.h"
#include "tests/support/TreePaths.h"

#include <juce_core/juce_core.h>

#include <string>

namespace benchfonts
{
inline void useInstalledFonts()
{
    static const bool done = [] {
        const juce::File root (std::string (qmrtest::binaryDir()) + "/bench/ui/toolkit/data-root");
        const juce::File assets = root.getChildFile (".assets");
        assets.createDirectory();
        const juce::File src (std::string (qmrtest::sourceDir()) + "/resources/fonts/installed");
        src.getChildFile ("textv.ttf").copyFileTo (assets.getChildFile (".textv.1"));
        src.getChildFile ("text2v.ttf").copyFileTo (assets.getChildFile (".text2v.1"));
        setInstalledDataRoot (root);
        return true;
    }();
    (void) done;
}
} // namespace benchfonts
