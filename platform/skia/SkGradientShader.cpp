/*
 * Builds linear and radial gradients and turns them into cairo patterns. The factories reject
 * unusable input and have makeStops put the colours into an ordered stop list, which stays fixed
 * for the shader's life. makePattern builds a new cairo pattern from that list on each call,
 * applying alpha, channel order, tile mode and local matrix.
 */
#include "platform/skia/SkGradientShader.h"
#include <cairo.h>

std::vector<SkGradientShader::Stop> SkGradientShader::makeStops (const SkColor colors[], const SkScalar pos[],
                                                                 int count)
{
    std::vector<Stop> stops;
    float last = 0;
    for (int i = 0; i < count; ++i)
    {
        // Without positions, three colours land at 0, 0.5 and 1. The test on count avoids dividing
        // by zero for a single colour.
        float p = pos ? pos[i] : (count > 1 ? float (i) / float (count - 1) : 0.0f);
        // Positions 0.2, 0.1, 1.5 become 0.2, 0.2, 1. A NaN turns into the previous position,
        // because std::max keeps its first argument when the comparison fails.
        p = std::max (last, std::min (1.0f, std::max (0.0f, p))); // monotonic, in [0, 1]
        last = p;
        stops.push_back ({ p, SkColor4f::FromColor (colors[i]) });
    }
    // Repeats a lone colour at the end, so the gradient has a stop at both 0 and 1.
    if (count == 1)
        stops.push_back ({ 1.0f, stops[0].color });
    return stops;
}

SkGradientShader::SkGradientShader (bool radial, SkPoint p0, SkPoint p1, SkScalar radius, std::vector<Stop> stops,
                                    SkTileMode mode, const SkMatrix* local)
    : SkShader (local ? *local : SkMatrix()),
      fRadial (radial),
      fP0 (p0),
      fP1 (p1),
      fRadius (radius),
      fStops (std::move (stops)),
      fMode (mode)
{
}

sk_sp<SkShader> SkGradientShader::MakeLinear (const SkPoint pts[2], const SkColor colors[], const SkScalar pos[],
                                              int count, SkTileMode mode, uint32_t, const SkMatrix* local)
{
    if (! pts || ! colors || count < 1 || ! pts[0].isFinite() || ! pts[1].isFinite())
        return nullptr;
    return sk_sp<SkShader> (
        new SkGradientShader (false, pts[0], pts[1], 0, makeStops (colors, pos, count), mode, local));
}

sk_sp<SkShader> SkGradientShader::MakeRadial (const SkPoint& c, SkScalar radius, const SkColor colors[],
                                              const SkScalar pos[], int count, SkTileMode mode, uint32_t,
                                              const SkMatrix* local)
{
    // Written as a negation so that a NaN radius fails too; a plain radius < 0 would let it
    // through.
    if (! colors || count < 1 || ! (radius >= 0) || ! SkScalarIsFinite (radius) || ! c.isFinite())
        return nullptr;
    return sk_sp<SkShader> (new SkGradientShader (true, c, c, radius, makeStops (colors, pos, count), mode, local));
}

// Returns a new pattern that the caller owns and must destroy.
cairo_pattern_t* SkGradientShader::makePattern (float alpha, bool swapRB) const
{
    // The tiny minimum radius keeps the outer circle distinct from the inner one, whose radius is
    // 0.
    cairo_pattern_t* pat = fRadial
        ? cairo_pattern_create_radial (fP0.fX, fP0.fY, 0, fP0.fX, fP0.fY, std::max (fRadius, 1e-6f))
        : cairo_pattern_create_linear (fP0.fX, fP0.fY, fP1.fX, fP1.fY);
    auto add = [&] (float p, SkColor4f c) {
        double r = swapRB ? c.fB : c.fR, b = swapRB ? c.fR : c.fB;
        cairo_pattern_add_color_stop_rgba (pat, p, r, c.fG, b, c.fA * alpha);
    };
    for (size_t i = 0; i < fStops.size(); ++i)
    {
        add (fStops[i].pos, fStops[i].color);
        // Between stops of different alpha, extra stops keep the interpolation unpremultiplied
        // whatever the rasteriser does.
        if (i + 1 < fStops.size() && fStops[i].color.fA != fStops[i + 1].color.fA && fStops[i + 1].pos > fStops[i].pos)
        {
            // Splits the interval into 16 parts with 15 extra stops. From alpha 0 at position 0 to
            // alpha 1 at 0.5, k = 8 gives t = 0.5 and a stop at 0.25 with alpha 0.5. Stops at the
            // same position are a hard edge with nothing to fill between them.
            const int n = 16;
            for (int k = 1; k < n; ++k)
            {
                float t = float (k) / n;
                const SkColor4f& a = fStops[i].color;
                const SkColor4f& b = fStops[i + 1].color;
                SkColor4f m { a.fR + (b.fR - a.fR) * t, a.fG + (b.fG - a.fG) * t, a.fB + (b.fB - a.fB) * t,
                              a.fA + (b.fA - a.fA) * t };
                add (fStops[i].pos + (fStops[i + 1].pos - fStops[i].pos) * t, m);
            }
        }
    }
    switch (fMode)
    {
        case SkTileMode::kClamp: cairo_pattern_set_extend (pat, CAIRO_EXTEND_PAD); break;
        case SkTileMode::kRepeat: cairo_pattern_set_extend (pat, CAIRO_EXTEND_REPEAT); break;
        case SkTileMode::kMirror: cairo_pattern_set_extend (pat, CAIRO_EXTEND_REFLECT); break;
        case SkTileMode::kDecal: cairo_pattern_set_extend (pat, CAIRO_EXTEND_NONE); break;
    }
    if (! fLocalMatrix.isIdentity())
    {
        // Cairo's pattern matrix maps from user space to the pattern, the reverse of the local
        // matrix, so the inverse is set. A local shift of 10 to the right becomes -10 here.
        SkMatrix inv;
        if (fLocalMatrix.invert (&inv))
        {
            cairo_matrix_t m;
            // Cairo takes the values column by column while SkMatrix is indexed by row, hence the
            // order 0, 3, 1, 4, 2, 5.
            cairo_matrix_init (&m, inv[0], inv[3], inv[1], inv[4], inv[2], inv[5]);
            cairo_pattern_set_matrix (pat, &m);
        }
    }
    return pat;
}
