/*
 * Creates blur filters; the negated comparison also turns a NaN sigma into null.
 */
#include "platform/skia/SkMaskFilter.h"

sk_sp<SkMaskFilter> SkMaskFilter::MakeBlur (SkBlurStyle style, SkScalar sigma, bool respectCTM)
{
    if (! (sigma > 0) || ! SkScalarIsFinite (sigma))
        return nullptr;
    return sk_sp<SkMaskFilter> (new SkMaskFilter (style, sigma, respectCTM));
}
