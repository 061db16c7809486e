#pragma once

#include "platform/skia/SkShaper.h"
#include "platform/skia/SkTextBlobBuilder.h"

namespace juce
{
// Collects the shaper's runs into a text blob, one line, measuring the pen's final position and
// the largest cap height of the runs' fonts. Used by one thread for one shaping.
class TKVSkTextBlobBuilderRunHandler : public SkShaper::RunHandler
{
public:
    // utf8: the text being shaped; not owned, it must outlive the handler.
    explicit TKVSkTextBlobBuilderRunHandler (const char* utf8);

    void beginLine() override;
    void runInfo (const RunInfo& info) override;
    void commitRunInfo() override {}
    Buffer runBuffer (const RunInfo& info) override;
    void commitRunBuffer (const RunInfo& info) override;
    void commitLine() override {}

    // The blob of the runs so far (null when no glyph was shaped); the builder starts afresh.
    sk_sp<SkTextBlob> makeBlob() { return mBuilder.make(); }
    SkPoint endPoint() const { return mPen; }
    float maxCapHeight() const { return mMaxCapHeight; }

private:
    SkPoint mPen { 0, 0 };
    float mMaxCapHeight = 0.0f;
    Buffer mBuffer {};
    SkTextBlobBuilder mBuilder;
    const char* mUtf8;
    uint32_t* mClusters = nullptr;
    int mClusterOffset = 0;
    int mGlyphCount = 0;
};
} // namespace juce
