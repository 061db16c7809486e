#pragma once

#include "platform/skia/SkCanvas.h"
#include "platform/skia/SkColor.h"
#include "platform/skia/SkColorFilter.h"
#include "platform/skia/SkMatrix.h"
#include "platform/skia/SkRefCnt.h"

#include <cstdint>

// Colour and layer helpers of the meter elements. Render thread; no state.

// Hue in degrees [0, 360), saturation and lightness in [0, 1].
struct QMRHsl
{
    float h = 0.0f;
    float s = 0.0f;
    float li = 0.0f;
};

// 0xAARRGGBB, each channel x 255 rounded to nearest (out-of-range channels
// are clamped to one byte, so they cannot spill into their neighbours).
uint32_t toARGB (const SkColor4f& colour) noexcept;

QMRHsl rgbToHsl (float r, float g, float b) noexcept;
// A hue of exactly 360 is read as 0; any other hue outside [0, 360) or NaN
// gives the grey of lightness - chroma / 2.
void hslToRgb (const QMRHsl& hsl, float& r, float& g, float& b) noexcept;

// The colour t of the way from a to b through HSL, the short way round the
// hue; a grey end takes the other end's hue; alpha is interpolated linearly.
SkColor4f interpolateHsl (const SkColor4f& a, const SkColor4f& b, float t) noexcept;

// Lightness + delta, clamped to black or white; hue, saturation and alpha kept.
SkColor4f shiftLightness (const SkColor4f& colour, float delta) noexcept;

// The 256-entry table that maps values below threshold - width to 0, ramps
// through 127 at threshold and saturates at threshold + width.
void makeThresholdTable (uint8_t threshold, uint8_t width, uint8_t table[256]) noexcept;
// That table as a filter on all four channels.
sk_sp<SkColorFilter> makeThresholdColorFilter (uint8_t threshold, uint8_t width);

// outer after inner, or inner alone when there is no outer filter.
sk_sp<SkColorFilter> composeColorFilters (sk_sp<SkColorFilter> outer, sk_sp<SkColorFilter> inner);

// The canvas's local-to-device transform as a 3 x 3 matrix.
SkMatrix getTotalMatrix3x3 (const SkCanvas* canvas);
