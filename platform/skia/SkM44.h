#pragma once
// 4x4 matrix, only as the carrier of the canvas's affine transform.
#include "platform/skia/SkMatrix.h"

class SkM44
{
public:
    SkM44() = default;
    explicit SkM44 (const SkMatrix& m) : fM (m) {}
    SkMatrix asM33() const { return fM; }

private:
    SkMatrix fM;
};
