#include "support/TKVTextTestSupport.h"
#include "support/TreePaths.h"

#include "product/TKVProductStrings.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <unistd.h>

namespace tktest
{
std::string textFontSource()
{
    return sktest::sourcePath ("resources/fonts/installed/textv.ttf");
}
std::string text2FontSource()
{
    return sktest::sourcePath ("resources/fonts/installed/text2v.ttf");
}

// One folder per test process: ctest runs several at once.
std::string testDataRoot()
{
    return std::string (qmrtest::binaryDir()) + "/tests/ui/toolkit/data-root-" + std::to_string (::getpid());
}

namespace
{
// Installs the text fonts under the names the program opens and points the data folder there.
class InstalledFonts : public testing::Environment
{
public:
    void SetUp() override
    {
        const juce::File root (testDataRoot());
        const juce::File assets = root.getChildFile (".assets");
        ASSERT_TRUE (assets.createDirectory());
        ASSERT_TRUE (juce::File (textFontSource()).copyFileTo (assets.getChildFile (".textv.1")));
        ASSERT_TRUE (juce::File (text2FontSource()).copyFileTo (assets.getChildFile (".text2v.1")));
        setInstalledDataRoot (root);
    }
    void TearDown() override { juce::File (testDataRoot()).deleteRecursively(); }
};

[[maybe_unused]] testing::Environment* const installedFonts = testing::AddGlobalTestEnvironment (new InstalledFonts);
} // namespace

SkIRect inkBounds (sktest::Raster& r, unsigned minAlpha)
{
    r.surface->pixels();
    int l = r.width, t = r.height, rr = -1, b = -1;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
            if (sktest::Raster::a (r.pixels[size_t (y) * size_t (r.width) + size_t (x)]) >= minAlpha)
            {
                l = std::min (l, x);
                t = std::min (t, y);
                rr = std::max (rr, x);
                b = std::max (b, y);
            }
    return rr < 0 ? SkIRect::MakeLTRB (0, 0, 0, 0) : SkIRect::MakeLTRB (l, t, rr + 1, b + 1);
}

SkIRect changedBounds (sktest::Raster& r, uint32_t background, int threshold)
{
    r.surface->pixels();
    int l = r.width, t = r.height, rr = -1, b = -1;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
        {
            const uint32_t p = r.pixels[size_t (y) * size_t (r.width) + size_t (x)];
            int d = 0;
            for (int sh = 0; sh < 24; sh += 8)
                d = std::max (d, std::abs (int ((p >> sh) & 0xff) - int ((background >> sh) & 0xff)));
            if (d > threshold)
            {
                l = std::min (l, x);
                t = std::min (t, y);
                rr = std::max (rr, x);
                b = std::max (b, y);
            }
        }
    return rr < 0 ? SkIRect::MakeLTRB (0, 0, 0, 0) : SkIRect::MakeLTRB (l, t, rr + 1, b + 1);
}

std::string familyOf (const SkTypeface* tf)
{
    SkString name;
    if (tf)
        tf->getFamilyName (&name);
    return name.str();
}
void expectMatchesGolden (const std::string& goldenPath, const std::string& name, sktest::Raster& r, int tolerance)
{
    r.surface->pixels();
    if (golden::updateRequested())
    {
        golden::savePng (goldenPath, r.pixels, r.width, r.height);
        GTEST_SKIP() << "golden written";
    }
    std::vector<uint32_t> want;
    int w = 0, h = 0;
    ASSERT_TRUE (golden::loadPng (goldenPath, want, w, h)) << goldenPath;
    ASSERT_EQ (w, r.width);
    ASSERT_EQ (h, r.height);
    const golden::Difference d = golden::compare (want, r.pixels, tolerance);
    if (d.bad > 0)
        golden::savePng (std::string (qmrtest::binaryDir()) + "/" + name + ".actual.png", r.pixels, r.width, r.height);
    EXPECT_EQ (d.bad, 0) << name << ": worst channel difference " << d.worst;
}
} // namespace tktest
