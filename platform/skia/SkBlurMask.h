#pragma once
// Gaussian blur of 8-bit coverage masks and the radius-to-sigma rule.
#include "platform/skia/SkTypes.h"

class SkBlurMask
{
public:
    // r > 0 ? 0.57735 * r + 0.5 : 0
    static SkScalar ConvertRadiusToSigma (SkScalar radius);
    // Separable Gaussian of an 8-bit plane in place; edges read as 0. Below sigma 2 a sampled
    // kernel of radius ceil(3 sigma), from 2 on three box passes per axis.
    static void BlurA8 (uint8_t* data, int width, int height, int rowBytes, float sigmaX, float sigmaY);
};
