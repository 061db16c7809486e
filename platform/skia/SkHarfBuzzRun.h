#pragma once
// One run of text shaped with HarfBuzz in one font, direction, script and language.
// Glyphs come in visual order (left to right).
#include "platform/skia/SkShaper.h"
#include <vector>

class SkHarfBuzzRun
{
public:
    // Shapes bytes [start, end) of the text, keeping the rest as context. Features use byte offsets.
    static SkHarfBuzzRun Shape (const char* utf8, size_t utf8Bytes, size_t start, size_t end, const SkFont& font,
                                uint8_t bidiLevel, SkFourByteTag script, const char* language,
                                const SkShaper::Feature* features, size_t featureCount);

    SkFont font;
    uint8_t level = 0;
    size_t start = 0, end = 0;
    std::vector<SkGlyphID> glyphs;
    std::vector<SkPoint> positions; // pen positions plus offsets, relative to the run origin
    std::vector<SkScalar> advances; // per glyph
    std::vector<uint32_t> clusters; // byte offsets into the whole text
    SkScalar advance = 0;
};
