#pragma once
// Base of the shaders that colour a paint. Immutable; shareable across threads.
#include "platform/skia/SkMatrix.h"
#include "platform/skia/SkRefCnt.h"

typedef struct _cairo_pattern cairo_pattern_t;

class SkShader : public SkRefCnt
{
public:
    // A new Cairo pattern in local coordinates, with every colour's alpha scaled by alpha;
    // swapRB swaps red and blue for surfaces stored in RGBA byte order.
    virtual cairo_pattern_t* makePattern (float alpha, bool swapRB) const = 0;

protected:
    SkShader() = default;
    explicit SkShader (const SkMatrix& m) : fLocalMatrix (m) {}
    SkMatrix fLocalMatrix;
};
