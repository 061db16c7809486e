/*
 * Builds runs of positioned glyphs and computes their bounds once, at construction. MakeFromText
 * turns text into a single run, while the iterator hands out views of the stored runs.
 */
#include "platform/skia/SkTextBlob.h"

SkTextBlob::SkTextBlob (std::vector<Run> runs) : fRuns (std::move (runs))
{
    fBounds = SkRect::MakeEmpty();
    bool any = false;
    for (auto& r : fRuns)
    {
        if (r.glyphs.empty())
            continue;
        SkFontMetrics m;
        r.font.getMetrics (&m);
        std::vector<SkScalar> w (r.glyphs.size());
        r.font.getWidths (r.glyphs.data(), int (r.glyphs.size()), w.data());
        for (size_t i = 0; i < r.glyphs.size(); ++i)
        {
            // The box covers both the advance and the font-wide glyph extents: at x 10 with
            // advance 8, fXMin -1 and fXMax 12, it spans 9 to 22.
            SkRect g = SkRect::MakeLTRB (r.positions[i].fX + std::min (0.0f, m.fXMin), r.positions[i].fY + m.fTop,
                                         r.positions[i].fX + std::max (w[i], m.fXMax), r.positions[i].fY + m.fBottom);
            // The first box replaces the empty rectangle; merging with it would pull the origin
            // into the bounds.
            if (! any)
            {
                fBounds = g;
                any = true;
            }
            else
            {
                fBounds.fLeft = std::min (fBounds.fLeft, g.fLeft);
                fBounds.fTop = std::min (fBounds.fTop, g.fTop);
                fBounds.fRight = std::max (fBounds.fRight, g.fRight);
                fBounds.fBottom = std::max (fBounds.fBottom, g.fBottom);
            }
        }
    }
}

sk_sp<SkTextBlob> SkTextBlob::MakeFromText (const void* text, size_t byteLength, const SkFont& font, SkTextEncoding enc)
{
    int n = font.countText (text, byteLength, enc);
    if (n <= 0)
        return nullptr;
    Run r;
    r.font = font;
    r.glyphs.resize (size_t (n));
    font.textToGlyphs (text, byteLength, enc, r.glyphs.data(), n);
    std::vector<SkScalar> w (static_cast<size_t> (n));
    font.getWidths (r.glyphs.data(), n, w.data());
    SkScalar x = 0;
    for (int i = 0; i < n; ++i)
    {
        // Each glyph starts where the previous advances end: widths 5, 7 and 6 give x 0, 5 and 12.
        r.positions.push_back ({ x, 0 });
        x += w[size_t (i)];
    }
    std::vector<Run> runs;
    runs.push_back (std::move (r));
    return sk_sp<SkTextBlob> (new SkTextBlob (std::move (runs)));
}

bool SkTextBlob::Iter::experimentalNext (ExperimentalRun* run)
{
    if (fIndex >= fBlob->fRuns.size())
        return false;
    // The index advances even when run is null, which skips a run. The pointers handed out refer
    // to the blob's own vectors, so they last only as long as the blob, which the iterator does
    // not keep alive.
    const Run& r = fBlob->fRuns[fIndex++];
    if (run)
    {
        run->font = r.font;
        run->count = int (r.glyphs.size());
        run->glyphs = r.glyphs.data();
        run->positions = r.positions.data();
    }
    return true;
}
