#pragma once
// Colour filters, applied to unpremultiplied colour. Immutable; shareable across threads.
#include "platform/skia/SkColor.h"
#include "platform/skia/SkRefCnt.h"

class SkColorFilter : public SkRefCnt
{
public:
    // Filters one unpremultiplied colour in place (r, g, b, a in [0, 1]).
    virtual void filterUnpremul (float rgba[4]) const = 0;

    SkColor filterColor (SkColor c) const;
    SkColor4f filterColor4f (const SkColor4f& c) const;
    // Filters premultiplied 32-bit pixels (B, G, R, A bytes; R, G, B, A when swapRB) in place.
    void filterPixels (uint8_t* pixels, int width, int height, int rowBytes, bool swapRB) const;
    // This filter applied after inner.
    sk_sp<SkColorFilter> makeComposed (sk_sp<SkColorFilter> inner) const;
};

class SkColorFilters
{
public:
    // 4x5 row-major matrix on unpremultiplied RGBA; the fifth column is an offset in [0, 1] units.
    static sk_sp<SkColorFilter> Matrix (const float rowMajor[20]);
};
