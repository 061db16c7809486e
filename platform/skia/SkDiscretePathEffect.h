#pragma once
// Chops contours into segments of about segLength and moves each joint at random, perpendicular to
// the path, by up to deviation. The same path and seed always give the same result.
#include "platform/skia/SkPathEffect.h"

class SkDiscretePathEffect : public SkPathEffect
{
public:
    static sk_sp<SkPathEffect> Make (SkScalar segLength, SkScalar deviation, uint32_t seedAssist = 0);
    bool filterPath (SkPath* dst, const SkPath& src, bool isFill) const override;

private:
    SkDiscretePathEffect (SkScalar segLength, SkScalar deviation, uint32_t seed)
        : fSegLength (segLength),
          fDeviation (deviation),
          fSeed (seed)
    {
    }
    SkScalar fSegLength, fDeviation;
    uint32_t fSeed;
};
