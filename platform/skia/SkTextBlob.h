#pragma once
// Immutable runs of positioned glyphs, each in one font. Shareable across threads.
#include "platform/skia/SkFont.h"
#include <string>
#include <vector>

class SkTextBlob : public SkRefCnt
{
public:
    struct Run
    {
        SkFont font;
        std::vector<SkGlyphID> glyphs;
        std::vector<SkPoint> positions; // relative to the blob origin
        std::string utf8;
        std::vector<uint32_t> clusters;
    };

    // Glyphs of the text placed by nominal advances (no shaping).
    static sk_sp<SkTextBlob> MakeFromText (const void* text, size_t byteLength, const SkFont& font,
                                           SkTextEncoding encoding = SkTextEncoding::kUTF8);

    // Conservative bounds from the fonts' ascent, descent and advances.
    const SkRect& bounds() const { return fBounds; }
    const std::vector<Run>& runs() const { return fRuns; }

    // Reads each run's font, glyphs and positions.
    class Iter
    {
    public:
        struct ExperimentalRun
        {
            SkFont font;
            int count = 0;
            const SkGlyphID* glyphs = nullptr;
            const SkPoint* positions = nullptr;
        };
        explicit Iter (const SkTextBlob& blob) : fBlob (&blob) {}
        bool experimentalNext (ExperimentalRun* run);

    private:
        const SkTextBlob* fBlob;
        size_t fIndex = 0;
    };

private:
    friend class SkTextBlobBuilder;
    SkTextBlob (std::vector<Run> runs);
    std::vector<Run> fRuns;
    SkRect fBounds;
};
