#pragma once
// Dashes along every contour, each contour starting again at the phase. Applies to strokes only:
// on a fill paint the path is drawn undashed.
#include "platform/skia/SkPathEffect.h"
#include <vector>

class SkDashPathEffect : public SkPathEffect
{
public:
    // Null for an odd or short count, a negative or non-finite interval, or a zero total.
    static sk_sp<SkPathEffect> Make (const SkScalar intervals[], int count, SkScalar phase);

    bool filterPath (SkPath* dst, const SkPath& src, bool isFill) const override;

    SkScalar phase() const { return fPhase; }

private:
    SkDashPathEffect (std::vector<SkScalar> intervals, SkScalar phase);
    std::vector<SkScalar> fIntervals;
    SkScalar fIntervalLength = 0;
    SkScalar fPhase = 0; // normalised into [0, interval length)
    size_t fInitialIndex = 0;
    SkScalar fInitialLength = 0;
};
