/*
 * Roughens a path by replacing each contour with straight segments whose points are pushed
 * sideways by random amounts. SkPathMeasure supplies a point and tangent at even steps, and a
 * small generator, seeded anew for each contour, supplies the offsets. Contours too short for two
 * segments are copied unchanged.
 */
#include "platform/skia/SkDiscretePathEffect.h"
#include "platform/skia/SkPathMeasure.h"
#include <cmath>
#include <cstring>

sk_sp<SkPathEffect> SkDiscretePathEffect::Make (SkScalar segLength, SkScalar deviation, uint32_t seedAssist)
{
    if (! SkScalarIsFinite (segLength) || ! SkScalarIsFinite (deviation) || segLength <= 0.5f)
        return nullptr;
    return sk_sp<SkPathEffect> (new SkDiscretePathEffect (segLength, deviation, seedAssist));
}

bool SkDiscretePathEffect::filterPath (SkPath* dst, const SkPath& src, bool) const
{
    SkPath out;
    SkPathMeasure meas (src, false);
    do
    {
        SkScalar length = meas.getLength();
        if (! (length > 0))
            continue;
        // Seeded from the contour length, so the same path jitters the same way every time.
        uint32_t bits;
        std::memcpy (&bits, &length, 4);
        uint32_t rnd = bits ^ fSeed ^ ((fSeed >> 16) | (fSeed << 16));
        auto next = [&rnd]() -> float {
            // Unsigned overflow wraps, which the generator relies on. The low 8 bits are dropped,
            // and the remaining 24 fit a float exactly.
            rnd = rnd * 1664525u + 1013904223u;
            return (float (rnd >> 8) / float (1u << 24)) * 2.0f - 1.0f; // [-1, 1)
        };
        if (fSegLength * (2 + 0) > length)
        {
            meas.getSegment (0, length, &out, true); // too short to chop
            continue;
        }
        int n = int (length / fSegLength);
        if (n > 100000)
            n = 100000;
        // Stretches the step so that whole segments fill the contour: length 100 with segments of
        // 30 gives n = 3 and a step of about 33.3.
        SkScalar delta = length / n;
        SkScalar distance = 0;
        // An open contour of 3 steps gets 4 points, both ends included. A closed one gets 3,
        // starting half a step in, and close() draws the remaining side.
        if (meas.isClosed())
        {
            n -= 1;
            distance += delta / 2;
        }
        SkPoint p;
        SkVector v;
        for (int i = 0; i <= n; ++i)
        {
            if (meas.getPosTan (distance, &p, &v))
            {
                SkScalar s = next() * fDeviation;
                // Moves the point along (-v.fY, v.fX), the tangent turned by a right angle, so
                // fDeviation bounds the sideways distance for a unit tangent.
                p.fX -= s * v.fY;
                p.fY += s * v.fX;
                if (i == 0)
                    out.moveTo (p);
                else
                    out.lineTo (p);
            }
            distance += delta;
        }
        if (meas.isClosed())
            out.close();
    } while (meas.nextContour());
    *dst = out;
    return true;
}
