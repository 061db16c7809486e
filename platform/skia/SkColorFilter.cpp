/*
 * Applies colour filters to single colours and to pixel buffers. Every route ends in
 * filterUnpremul(), which works on four unpremultiplied floats; the packed, float and pixel entry
 * points convert to that form and back. A filter is either a 4x5 matrix or a pair run one after
 * the other, and pairs may nest.
 */
#include "platform/skia/SkColorFilter.h"
#include <cmath>
#include <cstring>

namespace
{
class MatrixFilter final : public SkColorFilter
{
public:
    explicit MatrixFilter (const float m[20]) { std::memcpy (fM, m, sizeof (fM)); }
    void filterUnpremul (float c[4]) const override
    {
        // Each row reads all four inputs, so results are gathered here; writing straight into c
        // would feed the new red into the green row.
        float out[4];
        for (int r = 0; r < 4; ++r)
        {
            const float* row = fM + r * 5;
            float v = row[0] * c[0] + row[1] * c[1] + row[2] * c[2] + row[3] * c[3] + row[4];
            // The clamp keeps values in the range the next filter or the byte conversion expects.
            // A red row of -1, 0, 0, 0, 1 turns 0.25 into 0.75.
            out[r] = v < 0 ? 0 : (v > 1 ? 1 : v);
        }
        std::memcpy (c, out, sizeof (out));
    }

private:
    float fM[20];
};

// Holds a reference to both filters. Neither may be null: makeComposed() returns early when there
// is no inner filter.
class ComposeFilter final : public SkColorFilter
{
public:
    ComposeFilter (sk_sp<SkColorFilter> outer, sk_sp<SkColorFilter> inner)
        : fOuter (std::move (outer)),
          fInner (std::move (inner))
    {
    }
    void filterUnpremul (float c[4]) const override
    {
        fInner->filterUnpremul (c);
        fOuter->filterUnpremul (c);
    }

private:
    sk_sp<SkColorFilter> fOuter, fInner;
};
} // namespace

SkColor4f SkColorFilter::filterColor4f (const SkColor4f& c) const
{
    float v[4] = { c.fR, c.fG, c.fB, c.fA };
    filterUnpremul (v);
    return { v[0], v[1], v[2], v[3] };
}

SkColor SkColorFilter::filterColor (SkColor c) const
{
    return filterColor4f (SkColor4f::FromColor (c)).toSkColor();
}

void SkColorFilter::filterPixels (uint8_t* pixels, int width, int height, int rowBytes, bool swapRB) const
{
    // Byte offsets of red and blue within a pixel; green is at 1 and alpha at 3 in both layouts.
    const int ri = swapRB ? 0 : 2, bi = swapRB ? 2 : 0;
    // The result depends on the pixel alone: a run of equal pixels (mostly
    // transparent ones) is filtered once.
    bool known = false;
    // The flag known is needed because 0 is also a real pixel: without it a leading transparent
    // pixel would match lastIn and skip the filter, although a matrix offset can make it visible.
    uint32_t lastIn = 0, lastOut = 0;
    for (int y = 0; y < height; ++y)
    {
        uint8_t* p = pixels + size_t (y) * size_t (rowBytes);
        for (int x = 0; x < width; ++x, p += 4)
        {
            uint32_t in;
            std::memcpy (&in, p, 4);
            if (known && in == lastIn)
            {
                std::memcpy (p, &lastOut, 4);
                continue;
            }
            float a = p[3] / 255.0f;
            float c[4] = { 0, 0, 0, a };
            // Zero alpha would divide by zero, so such a pixel enters the filter as transparent
            // black.
            if (a > 0)
            {
                // Undoes the premultiplication: a byte of 64 under alpha 128 gives 0.5. The limit
                // catches a colour byte larger than its alpha.
                c[0] = std::min (1.0f, p[ri] / 255.0f / a);
                c[1] = std::min (1.0f, p[1] / 255.0f / a);
                c[2] = std::min (1.0f, p[bi] / 255.0f / a);
            }
            filterUnpremul (c);
            float na = c[3];
            // Premultiplies with the filtered alpha, not the old one, since the filter may have
            // changed it.
            p[ri] = uint8_t (std::lround (c[0] * na * 255.0f));
            p[1] = uint8_t (std::lround (c[1] * na * 255.0f));
            p[bi] = uint8_t (std::lround (c[2] * na * 255.0f));
            p[3] = uint8_t (std::lround (na * 255.0f));
            lastIn = in;
            std::memcpy (&lastOut, p, 4);
            known = true;
        }
    }
}

sk_sp<SkColorFilter> SkColorFilter::makeComposed (sk_sp<SkColorFilter> inner) const
{
    // Takes a new reference to this filter, so the composed one keeps it alive; the object must
    // therefore already be owned through sk_sp.
    sk_sp<SkColorFilter> self = sk_ref_sp (const_cast<SkColorFilter*> (this));
    if (! inner)
        return self;
    return sk_sp<SkColorFilter> (new ComposeFilter (std::move (self), std::move (inner)));
}

sk_sp<SkColorFilter> SkColorFilters::Matrix (const float rowMajor[20])
{
    if (! rowMajor)
        return nullptr;
    // A NaN would pass both comparisons of the clamp in MatrixFilter and reach the pixels, so it
    // is refused here.
    for (int i = 0; i < 20; ++i)
        if (! std::isfinite (rowMajor[i]))
            return nullptr;
    return sk_sp<SkColorFilter> (new MatrixFilter (rowMajor));
}
