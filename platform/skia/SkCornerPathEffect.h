#pragma once
// Rounds the corners between straight segments with quadratic curves of about the given radius.
#include "platform/skia/SkPathEffect.h"

class SkCornerPathEffect : public SkPathEffect
{
public:
    static sk_sp<SkPathEffect> Make (SkScalar radius);
    bool filterPath (SkPath* dst, const SkPath& src, bool isFill) const override;

private:
    explicit SkCornerPathEffect (SkScalar r) : fRadius (r) {}
    SkScalar fRadius;
};
