#pragma once
// Factories of the image filters: drop shadow, blur, colour filter.
#include "platform/skia/SkColor.h"
#include "platform/skia/SkColorFilter.h"
#include "platform/skia/SkImageFilter.h"

class SkImageFilters
{
public:
    // Shadow of the input's alpha, offset, blurred and tinted, drawn under the input.
    static sk_sp<SkImageFilter> DropShadow (SkScalar dx, SkScalar dy, SkScalar sigmaX, SkScalar sigmaY, SkColor color,
                                            sk_sp<SkImageFilter> input, const SkRect* cropRect = nullptr);
    // The shadow alone.
    static sk_sp<SkImageFilter> DropShadowOnly (SkScalar dx, SkScalar dy, SkScalar sigmaX, SkScalar sigmaY,
                                                SkColor color, sk_sp<SkImageFilter> input,
                                                const SkRect* cropRect = nullptr);
    static sk_sp<SkImageFilter> Blur (SkScalar sigmaX, SkScalar sigmaY, sk_sp<SkImageFilter> input,
                                      const SkRect* cropRect = nullptr);
    static sk_sp<SkImageFilter> ColorFilter (sk_sp<SkColorFilter> cf, sk_sp<SkImageFilter> input,
                                             const SkRect* cropRect = nullptr);
};
