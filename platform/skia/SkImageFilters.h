#pragma once
// Factory of the image filter the UI draws with: the drop shadow.
#include "platform/skia/SkColor.h"
#include "platform/skia/SkColorFilter.h"
#include "platform/skia/SkImageFilter.h"

class SkImageFilters
{
public:
    // Shadow of the input's alpha, offset, blurred and tinted, drawn under the input.
    static sk_sp<SkImageFilter> DropShadow (SkScalar dx, SkScalar dy, SkScalar sigmaX, SkScalar sigmaY, SkColor color,
                                            sk_sp<SkImageFilter> input, const SkRect* cropRect = nullptr);
};
