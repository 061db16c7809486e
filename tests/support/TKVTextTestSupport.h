#pragma once
// Shared set-up of the toolkit's text tests: the product's data folder points at a folder in
// the build tree holding the installed text fonts (set before any typeface is made), and raster
// helpers for drawing at a display scale.
#include "platform/skia/SkTestSupport.h"
#include "support/GoldenImage.h"

#include <string>

namespace tktest
{
// The data folder the tests' shared typefaces come from.
std::string testDataRoot();
// Paths of the two installed fonts in the source tree.
std::string textFontSource();
std::string text2FontSource();

// Bounding box of the pixels whose alpha is at least minAlpha (empty when there are none).
SkIRect inkBounds (sktest::Raster& r, unsigned minAlpha = 1);
// Bounding box of pixels that differ from the background colour by more than a threshold.
SkIRect changedBounds (sktest::Raster& r, uint32_t background, int threshold = 40);
// Family name of a typeface.
std::string familyOf (const SkTypeface* tf);
// Compares the raster's pixels with the golden PNG at goldenPath (or rewrites it on request);
// a failing picture is written into the build folder as <name>.actual.png.
void expectMatchesGolden (const std::string& goldenPath, const std::string& name, sktest::Raster& r, int tolerance = 3);
} // namespace tktest
