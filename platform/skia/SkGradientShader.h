#pragma once
// Linear and radial gradients. Colours are interpolated unpremultiplied, as Skia does by default.
#include "platform/skia/SkColor.h"
#include "platform/skia/SkShader.h"
#include <vector>

class SkGradientShader : public SkShader
{
public:
    // pos null spreads the colours evenly; null for fewer than one colour or non-finite input.
    static sk_sp<SkShader> MakeLinear (const SkPoint pts[2], const SkColor colors[], const SkScalar pos[], int count,
                                       SkTileMode mode, uint32_t flags = 0, const SkMatrix* localMatrix = nullptr);
    static sk_sp<SkShader> MakeRadial (const SkPoint& center, SkScalar radius, const SkColor colors[],
                                       const SkScalar pos[], int count, SkTileMode mode, uint32_t flags = 0,
                                       const SkMatrix* localMatrix = nullptr);

    cairo_pattern_t* makePattern (float alpha, bool swapRB) const override;

private:
    struct Stop
    {
        float pos;
        SkColor4f color;
    };
    SkGradientShader (bool radial, SkPoint p0, SkPoint p1, SkScalar radius, std::vector<Stop> stops, SkTileMode mode,
                      const SkMatrix* local);
    static std::vector<Stop> makeStops (const SkColor colors[], const SkScalar pos[], int count);
    bool fRadial;
    SkPoint fP0, fP1;
    SkScalar fRadius;
    std::vector<Stop> fStops;
    SkTileMode fMode;
};
