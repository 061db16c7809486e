/*
 * Provides the colour arithmetic, threshold filters and matrix access used for drawing. Colours
 * are mixed and lightened by going from RGB to HSL, changing the values there and going back, with
 * alpha handled separately.
 */
#include "ui/sketch/meters/QMRSketchUtilities.h"

#include "platform/skia/SkTableColorFilter.h"

#include <algorithm>
#include <cmath>

namespace
{
uint32_t toByte (float channel) noexcept
{
    const float v = std::roundf (channel * 255.0f);
    // Written as a negation so that NaN also gives 0 rather than reaching the cast. In range, 0.5
    // becomes 127.5 and rounds to 128.
    if (! (v > 0.0f))
        return 0;
    return v >= 255.0f ? 255u : static_cast<uint32_t> (v);
}
} // namespace

uint32_t toARGB (const SkColor4f& c) noexcept
{
    return (toByte (c.fA) << 24) | (toByte (c.fR) << 16) | (toByte (c.fG) << 8) | toByte (c.fB);
}

QMRHsl rgbToHsl (float r, float g, float b) noexcept
{
    const float maxC = std::max ({ r, g, b });
    const float minC = std::min ({ r, g, b });
    QMRHsl out;
    out.li = (maxC + minC) / 2.0f;
    const float d = maxC - minC;
    // Greys leave here with hue and saturation untouched; for black and white the saturation
    // division below would be 0 by 0.
    if (d == 0.0f)
        return out;
    float h;
    if (maxC == r)
        h = std::fmod ((g - b) / d, 6.0f);
    else if (maxC == g)
        h = (b - r) / d + 2.0f;
    else
        h = (r - g) / d + 4.0f;
    h *= 60.0f;
    // Red as the largest channel can give a negative hue: (1, 0, 0.5) yields -0.5, so -30 degrees,
    // stored as 330.
    if (h < 0.0f)
        h += 360.0f;
    out.h = h;
    out.s = d / (1.0f - std::fabs (2.0f * out.li - 1.0f));
    return out;
}

void hslToRgb (const QMRHsl& hsl, float& r, float& g, float& b) noexcept
{
    const float k = (1.0f - std::fabs (2.0f * hsl.li - 1.0f)) * hsl.s;
    const float x = k * (1.0f - std::fabs (std::fmod (hsl.h / 60.0f, 2.0f) - 1.0f));
    const float m = hsl.li - k / 2.0f;
    const float h = hsl.h;
    // 360 counts as 0 because a tiny negative hue plus 360 can round to it. Hue 30 at full
    // saturation and lightness 0.5 gives k = 1, x = 0.5, m = 0: (1, 0.5, 0).
    if ((h >= 0.0f && h < 60.0f) || h == 360.0f)
        r = k, g = x, b = 0.0f;
    else if (h >= 60.0f && h < 120.0f)
        r = x, g = k, b = 0.0f;
    else if (h >= 120.0f && h < 180.0f)
        r = 0.0f, g = k, b = x;
    else if (h >= 180.0f && h < 240.0f)
        r = 0.0f, g = x, b = k;
    else if (h >= 240.0f && h < 300.0f)
        r = x, g = 0.0f, b = k;
    else if (h >= 300.0f && h < 360.0f)
        r = k, g = 0.0f, b = x;
    else
        r = g = b = 0.0f;
    r += m;
    g += m;
    b += m;
}

SkColor4f interpolateHsl (const SkColor4f& a, const SkColor4f& b, float t) noexcept
{
    const QMRHsl ha = rgbToHsl (a.fR, a.fG, a.fB);
    const QMRHsl hb = rgbToHsl (b.fR, b.fG, b.fB);
    float hueA = ha.h;
    float hueB = hb.h;
    // A grey has no hue of its own, so it borrows the other colour's and the blend does not wander
    // through unrelated hues.
    if (ha.s == 0.0f)
        hueA = hueB;
    else if (hb.s == 0.0f)
        hueB = hueA;
    const float u = 1.0f - t;
    QMRHsl mix;
    // Takes the short way round the circle: 350 and 10 become 350 and 370, whose middle is 360 and
    // wraps to 0, where a plain average would give 180.
    if (std::fabs (hueA - hueB) > 180.0f)
    {
        const float from = hueB < hueA ? hueA : hueA + 360.0f;
        const float to = hueB < hueA ? hueB + 360.0f : hueB;
        mix.h = std::fmod (from * u + to * t, 360.0f);
    }
    else
        mix.h = hueA * u + hueB * t;
    mix.s = ha.s * u + hb.s * t;
    mix.li = ha.li * u + hb.li * t;
    SkColor4f out;
    hslToRgb (mix, out.fR, out.fG, out.fB);
    out.fA = a.fA * u + b.fA * t;
    return out;
}

SkColor4f shiftLightness (const SkColor4f& colour, float delta) noexcept
{
    QMRHsl hsl = rgbToHsl (colour.fR, colour.fG, colour.fB);
    hsl.li += delta;
    // Out of range, lightness would make k negative in hslToRgb. 0.9 raised by 0.2 ends at 1, and
    // NaN ends at 0.
    if (! (hsl.li > 0.0f && hsl.li < 1.0f))
        hsl.li = hsl.li > 0.0f ? 1.0f : 0.0f;
    SkColor4f out;
    hslToRgb (hsl, out.fR, out.fG, out.fB);
    out.fA = colour.fA;
    return out;
}

// Builds a ramp around the threshold. With threshold 128 and width 16, entries below 112 are 0,
// 120 gives 63, 128 gives 127, 136 gives 190, and 144 upwards give 255. Width 0 is a hard step
// that never reaches the divisions.
void makeThresholdTable (uint8_t threshold, uint8_t width, uint8_t table[256]) noexcept
{
    const uint32_t t = threshold;
    const uint32_t w = width;
    const float wf = static_cast<float> (w);
    for (uint32_t i = 0; i < 256; ++i)
    {
        if (i < t - w) // unsigned: when w > t nothing lies below
            table[i] = 0;
        else if (i < t)
            table[i] = static_cast<uint8_t> ((1.0f - static_cast<float> (t - i) / wf) * 127.5f);
        else if (i == t)
            table[i] = 127;
        else if (i < t + w)
            table[i] = static_cast<uint8_t> (static_cast<float> (i - t) / wf * 127.5f + 127.0f);
        else
            table[i] = 255;
    }
}

sk_sp<SkColorFilter> makeThresholdColorFilter (uint8_t threshold, uint8_t width)
{
    uint8_t table[256];
    makeThresholdTable (threshold, width, table);
    // The filter copies the table, so the local array may go, and applies it to all four channels.
    return SkTableColorFilter::Make (table);
}

sk_sp<SkColorFilter> composeColorFilters (sk_sp<SkColorFilter> outer, sk_sp<SkColorFilter> inner)
{
    if (outer == nullptr)
        return inner;
    // inner runs first and outer works on its result.
    return outer->makeComposed (std::move (inner));
}

SkMatrix getTotalMatrix3x3 (const SkCanvas* canvas)
{
    return canvas->getLocalToDevice().asM33();
}
