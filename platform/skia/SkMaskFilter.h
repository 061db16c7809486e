#pragma once
// Blur of the drawn shape's coverage. Immutable; shareable across threads.
#include "platform/skia/SkRefCnt.h"
#include "platform/skia/SkTypes.h"

class SkMaskFilter : public SkRefCnt
{
public:
    // Null for sigma <= 0 or non-finite sigma. With respectCTM the sigma is in local units and
    // scales with the canvas matrix.
    static sk_sp<SkMaskFilter> MakeBlur (SkBlurStyle style, SkScalar sigma, bool respectCTM = true);

    SkBlurStyle style() const { return fStyle; }
    SkScalar sigma() const { return fSigma; }
    bool respectCTM() const { return fRespectCTM; }

private:
    SkMaskFilter (SkBlurStyle s, SkScalar sigma, bool r) : fStyle (s), fSigma (sigma), fRespectCTM (r) {}
    SkBlurStyle fStyle;
    SkScalar fSigma;
    bool fRespectCTM;
};
