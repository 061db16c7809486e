#pragma once
// Filters applied to a layer's pixels when it is restored. Immutable; shareable across threads.
#include "platform/skia/SkMatrix.h"
#include "platform/skia/SkRefCnt.h"

class SkImageFilter : public SkRefCnt
{
public:
    // Filters premultiplied 32-bit pixels in place; ctm maps the filter's local units to pixels.
    virtual void apply (uint8_t* pixels, int width, int height, int rowBytes, const SkMatrix& ctm,
                        bool swapRB) const = 0;

protected:
    explicit SkImageFilter (sk_sp<SkImageFilter> input) : fInput (std::move (input)) {}
    void applyInput (uint8_t* pixels, int width, int height, int rowBytes, const SkMatrix& ctm, bool swapRB) const
    {
        if (fInput)
            fInput->apply (pixels, width, height, rowBytes, ctm, swapRB);
    }
    sk_sp<SkImageFilter> fInput;
};
