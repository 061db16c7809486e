/*
 * Rebuilds a path with its corners replaced by quadratic curves. The verb loop collects the points
 * of one contour in poly, and flush() writes that contour to the output when a new one starts,
 * when it closes, or when the path ends. The helpers cut() and step() decide where on each edge a
 * curve begins and ends.
 */
#include "platform/skia/SkCornerPathEffect.h"
#include <vector>

sk_sp<SkPathEffect> SkCornerPathEffect::Make (SkScalar radius)
{
    return SkScalarIsFinite (radius) && radius > 0 ? sk_sp<SkPathEffect> (new SkCornerPathEffect (radius)) : nullptr;
}

bool SkCornerPathEffect::filterPath (SkPath* dst, const SkPath& src, bool) const
{
    // Built apart from dst, so src is still intact while it is read even if both are the same
    // path.
    SkPath out;
    SkPath::Iter it (src);
    SkPoint pts[4];
    SkPath::Verb v;
    std::vector<SkPoint> poly;
    bool closed = false;
    auto step = [&] (SkPoint from, SkPoint to, SkScalar frac) {
        return SkPoint { from.fX + (to.fX - from.fX) * frac, from.fY + (to.fY - from.fY) * frac };
    };
    // Fraction of the edge from a to b that the curve takes up. The limit of one half stops the
    // curves at both ends of an edge from overlapping: with radius 10, an edge of 40 gives 0.25
    // and an edge of 12 gives 0.5. A zero-length edge avoids the division.
    auto cut = [&] (SkPoint a, SkPoint b) {
        SkScalar d = SkPoint::Distance (a, b);
        return d > 0 ? std::min (0.5f, fRadius / d) : 0.5f;
    };
    auto flush = [&]() {
        size_t n = poly.size();
        if (n < 2)
        {
            if (n == 1)
                out.moveTo (poly[0]);
            poly.clear();
            return;
        }
        // An open contour keeps its two end points and rounds what lies between; with two points
        // the loop does not run and a plain line remains.
        if (! closed)
        {
            out.moveTo (poly[0]);
            for (size_t i = 1; i + 1 < n; ++i)
            {
                out.lineTo (step (poly[i], poly[i - 1], cut (poly[i], poly[i - 1])));
                out.quadTo (poly[i], step (poly[i], poly[i + 1], cut (poly[i], poly[i + 1])));
            }
            out.lineTo (poly[n - 1]);
        }
        else
        {
            // A contour that returned to its start holds that point twice; the duplicate would
            // count as a corner with a zero-length edge.
            if (poly.front() == poly.back())
                poly.pop_back();
            n = poly.size();
            if (n < 3)
            {
                out.addPoly (poly.data(), int (n), true);
                poly.clear();
                return;
            }
            out.moveTo (step (poly[0], poly[1], cut (poly[0], poly[1])));
            // Runs to n inclusive so that corner 0 is rounded last. With four points, k = 4 takes
            // poly[3], poly[0] and poly[1], and its curve ends where the moveTo() began.
            for (size_t k = 1; k <= n; ++k)
            {
                SkPoint prev = poly[k - 1], cur = poly[k % n], nxt = poly[(k + 1) % n];
                out.lineTo (step (cur, prev, cut (cur, prev)));
                // With the old corner as control point, the curve leaves and meets the edges along
                // their own directions.
                out.quadTo (cur, step (cur, nxt, cut (cur, nxt)));
            }
            out.close();
        }
        poly.clear();
        closed = false;
    };
    while ((v = it.next (pts)) != SkPath::kDone_Verb)
    {
        switch (v)
        {
            case SkPath::kMove_Verb:
                flush();
                poly.push_back (pts[0]);
                break;
            case SkPath::kLine_Verb: poly.push_back (pts[1]); break;
            case SkPath::kQuad_Verb:
            case SkPath::kConic_Verb: poly.push_back (pts[2]); break;
            case SkPath::kCubic_Verb: poly.push_back (pts[3]); break;
            case SkPath::kClose_Verb:
                closed = true;
                flush();
                break;
            default: break;
        }
    }
    // The last contour has no following move to write it out if it was left open.
    flush();
    *dst = out;
    return true;
}
