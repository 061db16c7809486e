/*
 * Draws a blurred, tinted copy of a layer's alpha beneath its content. The input filter runs
 * first, its alpha is copied with an offset into a separate mask, the mask is blurred, and the
 * shadow is then blended into the same pixels. DropShadow validates the numbers before creating
 * the filter.
 */
#include "platform/skia/SkImageFilters.h"
#include "platform/skia/SkBlurMask.h"
#include <cmath>
#include <vector>

namespace
{
class DropShadowFilter final : public SkImageFilter
{
public:
    DropShadowFilter (SkScalar dx, SkScalar dy, SkScalar sx, SkScalar sy, SkColor c, sk_sp<SkImageFilter> in)
        : SkImageFilter (std::move (in)),
          fDx (dx),
          fDy (dy),
          fSx (sx),
          fSy (sy),
          fColor (c)
    {
    }

    void apply (uint8_t* px, int w, int h, int rb, const SkMatrix& ctm, bool swapRB) const override
    {
        applyInput (px, w, h, rb, ctm, swapRB);
        SkVector off = ctm.mapVector (fDx, fDy);
        // Each blur radius is measured after mapping: a value of 3 under a scale of 2 becomes 6,
        // and rotation leaves it unchanged.
        float sx = ctm.mapVector (fSx, 0).length(), sy = ctm.mapVector (0, fSy).length();
        std::vector<uint8_t> mask (size_t (w) * size_t (h), 0);
        int ox = int (std::lround (off.fX)), oy = int (std::lround (off.fY));
        for (int y = 0; y < h; ++y)
        {
            int syy = y - oy;
            if (syy < 0 || syy >= h)
                continue;
            for (int x = 0; x < w; ++x)
            {
                // Reads from the position before the shift: with ox = 5, mask column 7 takes
                // source column 2. Sources outside the layer leave the mask at 0.
                int sxx = x - ox;
                if (sxx >= 0 && sxx < w)
                    mask[size_t (y) * size_t (w) + size_t (x)] = px[size_t (syy) * size_t (rb) + size_t (sxx) * 4 + 3];
            }
        }
        SkBlurMask::BlurA8 (mask.data(), w, h, w, sx, sy);
        const float ca = SkColorGetA (fColor) / 255.0f;
        // Premultiplied by the shadow's alpha, to match the pixels.
        const float cr = SkColorGetR (fColor) * ca, cg = SkColorGetG (fColor) * ca, cb = SkColorGetB (fColor) * ca;
        const int ri = swapRB ? 0 : 2, bi = swapRB ? 2 : 0;
        for (int y = 0; y < h; ++y)
        {
            uint8_t* p = px + size_t (y) * size_t (rb);
            for (int x = 0; x < w; ++x, p += 4)
            {
                float m = mask[size_t (y) * size_t (w) + size_t (x)] / 255.0f;
                float sa = ca * m * 255.0f, sr = cr * m, sg = cg * m, sbv = cb * m;
                // The shadow shows only where content doesn't cover it. With content alpha 128 and
                // an opaque shadow, 128 + 255 * (127 / 255) = 255.
                float inv = 1.0f - p[3] / 255.0f; // content over shadow
                p[ri] = uint8_t (std::lround (p[ri] + sr * inv));
                p[1] = uint8_t (std::lround (p[1] + sg * inv));
                p[bi] = uint8_t (std::lround (p[bi] + sbv * inv));
                p[3] = uint8_t (std::lround (p[3] + sa * inv));
            }
        }
    }

private:
    SkScalar fDx, fDy, fSx, fSy;
    SkColor fColor;
};

bool finite (std::initializer_list<SkScalar> v)
{
    for (SkScalar x : v)
        if (! SkScalarIsFinite (x))
            return false;
    return true;
}
} // namespace

sk_sp<SkImageFilter> SkImageFilters::DropShadow (SkScalar dx, SkScalar dy, SkScalar sx, SkScalar sy, SkColor c,
                                                 sk_sp<SkImageFilter> in, const SkRect*)
{
    // NaN, infinite or negative blur values give null instead of a filter. The input may be null,
    // in which case applyInput does nothing.
    if (! finite ({ dx, dy, sx, sy }) || sx < 0 || sy < 0)
        return nullptr;
    return sk_sp<SkImageFilter> (new DropShadowFilter (dx, dy, sx, sy, c, std::move (in)));
}
