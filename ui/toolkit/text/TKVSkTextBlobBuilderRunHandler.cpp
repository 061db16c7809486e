/*
 * Receives the runs that shaping produces and has the glyphs written straight into the blob
 * builder's storage. The shaper first announces the runs of a line, when the cap height is
 * gathered, then requests and commits a buffer for each in turn. The pen moves on at each commit,
 * so the next buffer starts where the last run ended.
 */
#include "ui/toolkit/text/TKVSkTextBlobBuilderRunHandler.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace juce
{
TKVSkTextBlobBuilderRunHandler::TKVSkTextBlobBuilderRunHandler (const char* utf8) : mUtf8 (utf8)
{
}

void TKVSkTextBlobBuilderRunHandler::beginLine()
{
    mPen = { 0, 0 };
    mMaxCapHeight = 0.0f;
}

void TKVSkTextBlobBuilderRunHandler::runInfo (const RunInfo& info)
{
    SkFontMetrics metrics;
    info.fFont.getMetrics (&metrics);
    mMaxCapHeight = std::max (mMaxCapHeight, metrics.fCapHeight);
}

SkShaper::RunHandler::Buffer TKVSkTextBlobBuilderRunHandler::runBuffer (const RunInfo& info)
{
    const int glyphCount = int (std::min<size_t> (info.glyphCount, INT_MAX));
    const int utf8Bytes = int (std::min<size_t> (info.utf8Range.size(), INT_MAX));
    const SkTextBlobBuilder::RunBuffer& run = mBuilder.allocRunTextPos (info.fFont, glyphCount, utf8Bytes);
    if (run.utf8text && mUtf8)
        std::memcpy (run.utf8text, mUtf8 + info.utf8Range.begin(), size_t (utf8Bytes));
    mClusters = run.clusters;
    mClusterOffset = int (std::min<size_t> (info.utf8Range.begin(), INT_MAX));
    mGlyphCount = glyphCount;
    mBuffer = { run.glyphs, run.points(), nullptr, run.clusters, mPen };
    return mBuffer;
}

void TKVSkTextBlobBuilderRunHandler::commitRunBuffer (const RunInfo& info)
{
    if (mClusters)
        for (int i = 0; i < mGlyphCount; ++i)
            mClusters[i] -= uint32_t (mClusterOffset);
    mPen.fX += info.fAdvance.fX;
    mPen.fY += info.fAdvance.fY;
}
} // namespace juce
