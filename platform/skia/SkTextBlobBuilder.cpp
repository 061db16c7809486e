/*
 * Collects glyph runs in buffers the caller fills in place, then hands them over as one text blob.
 * Each allocRunTextPos() call adds a run and returns pointers into it, and make() moves the runs
 * that have glyphs into the blob and resets the builder. All calls return the same fBuffer, so
 * fill one run before allocating the next.
 */
#include "platform/skia/SkTextBlobBuilder.h"

const SkTextBlobBuilder::RunBuffer& SkTextBlobBuilder::allocRunTextPos (const SkFont& font, int count,
                                                                        int textByteCount, const SkRect*)
{
    auto p = std::make_unique<Pending>();
    p->font = font;
    count = std::max (count, 0);
    textByteCount = std::max (textByteCount, 0);
    p->glyphs.assign (size_t (count), 0);
    p->positions.assign (size_t (count), SkPoint());
    p->utf8.assign (size_t (textByteCount), 0);
    // Only runs that carry source text get cluster storage, one entry per glyph.
    p->clusters.assign (textByteCount > 0 ? size_t (count) : 0, 0);
    fBuffer.glyphs = p->glyphs.data();
    fBuffer.pos = reinterpret_cast<SkScalar*> (p->positions.data());
    fBuffer.utf8text = textByteCount > 0 ? p->utf8.data() : nullptr;
    fBuffer.clusters = textByteCount > 0 ? p->clusters.data() : nullptr;
    fRuns.push_back (std::move (p));
    return fBuffer;
}

sk_sp<SkTextBlob> SkTextBlobBuilder::make()
{
    std::vector<SkTextBlob::Run> runs;
    bool any = false;
    for (auto& p : fRuns)
    {
        if (p->glyphs.empty())
            continue;
        any = true;
        SkTextBlob::Run r;
        r.font = p->font;
        r.glyphs = std::move (p->glyphs);
        r.positions = std::move (p->positions);
        r.utf8.assign (p->utf8.begin(), p->utf8.end());
        r.clusters = std::move (p->clusters);
        runs.push_back (std::move (r));
    }
    fRuns.clear();
    // The glyph storage has just been moved away, so the old pointers must not linger here.
    fBuffer = RunBuffer();
    if (! any)
        return nullptr;
    return sk_sp<SkTextBlob> (new SkTextBlob (std::move (runs)));
}
