/*
 * Turns each contour of a path into a chain of straight chords with running distances, then
 * answers distance queries by searching that table. The constructor does the flattening through
 * build, so later calls work on stored points and no longer need the path. fIndex picks the
 * contour that the queries read; nextContour moves it forward, so take what you need from one
 * contour before calling it.
 */
#include "platform/skia/SkPathMeasure.h"
#include <cmath>

namespace
{
SkPoint conicAt (const SkPoint* p, double w, double t)
{
    double u = 1 - t, a = u * u, b = 2 * u * t * w, c = t * t, d = a + b + c;
    return { SkScalar ((a * p[0].fX + b * p[1].fX + c * p[2].fX) / d),
             SkScalar ((a * p[0].fY + b * p[1].fY + c * p[2].fY) / d) };
}
SkPoint cubicAt (const SkPoint* p, double t)
{
    double u = 1 - t, a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return { SkScalar (a * p[0].fX + b * p[1].fX + c * p[2].fX + d * p[3].fX),
             SkScalar (a * p[0].fY + b * p[1].fY + c * p[2].fY + d * p[3].fY) };
}
int segmentsFor (const SkPoint* p, int n, SkScalar res)
{
    double len = 0;
    for (int i = 1; i < n; ++i)
        len += SkPoint::Distance (p[i - 1], p[i]);
    // The chord count grows with the square root of the control polygon's length: length 100 at
    // scale 1 gives 10 * 8 = 80 chords. Short curves still get 8, long ones stop at 1024.
    int k = int (std::ceil (std::sqrt (len * res) * 8));
    return std::max (8, std::min (k, 1024));
}
} // namespace

SkPathMeasure::SkPathMeasure (const SkPath& path, bool forceClosed, SkScalar resScale) : fResScale (resScale)
{
    build (path, forceClosed);
}

void SkPathMeasure::build (const SkPath& path, bool forceClosed)
{
    SkPath::Iter it (path);
    SkPoint pts[4];
    SkPath::Verb v;
    Contour cur;
    auto add = [&] (SkPoint p) {
        if (cur.pts.empty())
        {
            cur.pts.push_back (p);
            cur.dist.push_back (0);
            return;
        }
        SkScalar d = SkPoint::Distance (cur.pts.back(), p);
        // The negated test drops both a repeated point and a NaN distance.
        if (! (d > 0))
            return;
        cur.pts.push_back (p);
        cur.dist.push_back (cur.dist.back() + d);
    };
    auto finish = [&]() {
        if (forceClosed && cur.pts.size() > 1)
        {
            add (cur.pts.front());
            cur.closed = true;
        }
        // A contour with a single point or no length is dropped, so every stored contour has at
        // least two points and nextContour steps over the rest.
        if (cur.pts.size() > 1 && cur.dist.back() > 0)
            fContours.push_back (cur);
        cur = Contour();
    };
    while ((v = it.next (pts)) != SkPath::kDone_Verb)
    {
        switch (v)
        {
            case SkPath::kMove_Verb:
                finish();
                add (pts[0]);
                break;
            case SkPath::kLine_Verb: add (pts[1]); break;
            case SkPath::kQuad_Verb:
            case SkPath::kConic_Verb:
            {
                // With weight 1 the divisor in conicAt is (u + t)^2 = 1, which leaves the plain
                // quadratic formula, so quads share this branch.
                double w = v == SkPath::kConic_Verb ? it.conicWeight() : 1.0;
                int n = segmentsFor (pts, 3, fResScale);
                for (int i = 1; i <= n; ++i)
                    add (conicAt (pts, w, double (i) / n));
                break;
            }
            case SkPath::kCubic_Verb:
            {
                int n = segmentsFor (pts, 4, fResScale);
                for (int i = 1; i <= n; ++i)
                    add (cubicAt (pts, double (i) / n));
                break;
            }
            case SkPath::kClose_Verb:
                if (! cur.pts.empty())
                    add (cur.pts.front());
                cur.closed = true;
                finish();
                break;
            default: break;
        }
    }
    finish();
}

SkScalar SkPathMeasure::getLength() const
{
    return fIndex < fContours.size() ? fContours[fIndex].dist.back() : 0;
}

bool SkPathMeasure::isClosed() const
{
    return fIndex < fContours.size() && fContours[fIndex].closed;
}

bool SkPathMeasure::nextContour()
{
    // The index stops one past the last contour, where getLength gives 0 and the other queries
    // return false.
    if (fIndex < fContours.size())
        ++fIndex;
    return fIndex < fContours.size();
}

bool SkPathMeasure::getPosTan (SkScalar d, SkPoint* pos, SkVector* tan) const
{
    if (fIndex >= fContours.size())
        return false;
    const Contour& c = fContours[fIndex];
    d = std::max (0.0f, std::min (d, c.dist.back()));
    // Finds the first point beyond d, so the chord runs from i - 1 to i. With distances 0, 10, 15
    // and d = 12, i is 2 and t is 2 / 5 = 0.4. At d = 15 the search hits the end and the clamp
    // brings i back to the last chord, with t = 1.
    size_t i = size_t (std::upper_bound (c.dist.begin(), c.dist.end(), d) - c.dist.begin());
    i = std::max<size_t> (1, std::min (i, c.pts.size() - 1));
    SkScalar seg = c.dist[i] - c.dist[i - 1];
    SkScalar t = seg > 0 ? (d - c.dist[i - 1]) / seg : 0;
    SkPoint a = c.pts[i - 1], b = c.pts[i];
    if (pos)
        *pos = { a.fX + (b.fX - a.fX) * t, a.fY + (b.fY - a.fY) * t };
    if (tan)
    {
        SkScalar l = SkPoint::Distance (a, b);
        *tan = l > 0 ? SkVector { (b.fX - a.fX) / l, (b.fY - a.fY) / l } : SkVector {};
    }
    return true;
}

bool SkPathMeasure::getSegment (SkScalar startD, SkScalar stopD, SkPath* dst, bool startWithMoveTo) const
{
    if (fIndex >= fContours.size() || ! dst)
        return false;
    const Contour& c = fContours[fIndex];
    SkScalar len = c.dist.back();
    startD = std::max (0.0f, startD);
    stopD = std::min (stopD, len);
    if (! (startD < stopD))
        return false;
    SkPoint p;
    getPosTan (startD, &p, nullptr);
    if (startWithMoveTo || dst->isEmpty())
        dst->moveTo (p);
    else
        dst->lineTo (p);
    // Points strictly between the two distances are copied; the ends are interpolated. With
    // distances 0, 10, 15, the piece from 5 to 12 has just the stored point at 10 between its
    // ends.
    size_t i = size_t (std::upper_bound (c.dist.begin(), c.dist.end(), startD) - c.dist.begin());
    for (; i < c.pts.size() && c.dist[i] < stopD; ++i)
        dst->lineTo (c.pts[i]);
    getPosTan (stopD, &p, nullptr);
    dst->lineTo (p);
    return true;
}
