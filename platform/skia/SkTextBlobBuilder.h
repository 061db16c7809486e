#pragma once
// Collects runs for a text blob. One thread at a time.
#include "platform/skia/SkTextBlob.h"
#include <memory>

class SkTextBlobBuilder
{
public:
    struct RunBuffer
    {
        SkGlyphID* glyphs = nullptr;
        SkScalar* pos = nullptr; // x, y pairs
        char* utf8text = nullptr;
        uint32_t* clusters = nullptr;
        SkPoint* points() const { return reinterpret_cast<SkPoint*> (pos); }
    };

    SkTextBlobBuilder() = default;
    // The buffers stay valid until make().
    const RunBuffer& allocRunTextPos (const SkFont& font, int count, int textByteCount, const SkRect* bounds = nullptr);
    const RunBuffer& allocRunPos (const SkFont& font, int count, const SkRect* bounds = nullptr)
    {
        return allocRunTextPos (font, count, 0, bounds);
    }
    // Null when no glyph was added; the builder is empty afterwards.
    sk_sp<SkTextBlob> make();

private:
    struct Pending
    {
        SkFont font;
        std::vector<SkGlyphID> glyphs;
        std::vector<SkPoint> positions;
        std::vector<char> utf8;
        std::vector<uint32_t> clusters;
    };
    std::vector<std::unique_ptr<Pending>> fRuns;
    RunBuffer fBuffer;
};
