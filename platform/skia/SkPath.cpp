/*
 * Builds and queries vector outlines. A path is three parallel streams: verbs, the points they
 * consume, and one weight for each conic. The builder methods append to them, starting a contour
 * when one is needed, and shapes such as rectangles, ovals and arcs are composed from those
 * builders. Queries walk the streams through Iter, which supplies every segment with its start
 * point; containment and tight bounds first flatten curves to polylines. Edits mark the cached
 * bounds dirty, and getBounds recomputes them on demand.
 */
#include "platform/skia/SkPath.h"
#include <cmath>

namespace
{
// The cosine of 45 degrees, which is the conic weight that makes a quarter circle or quarter
// ellipse exact.
constexpr SkScalar kRootHalf = 0.707106781f;

// Counts the points a verb adds to the stream. A segment's start is the previous end point and
// isn't stored again, so a cubic takes 3, not 4.
int pointsForVerb (uint8_t v)
{
    switch (v)
    {
        case 0: return 1;
        case 1: return 1;
        case 2: return 2;
        case 3: return 2;
        case 4: return 3;
        default: return 0;
    }
}

SkPoint evalConic (SkPoint p0, SkPoint p1, SkPoint p2, SkScalar w, SkScalar t)
{
    // A rational quadratic: dividing by the weighted sum d makes the three shares add up to 1.
    // With w = 1, d is 1 and this is an ordinary quadratic, so quads use it too.
    double u = 1.0 - t;
    double a = u * u, b = 2 * u * t * w, c = double (t) * t;
    double d = a + b + c;
    return { SkScalar ((a * p0.fX + b * p1.fX + c * p2.fX) / d), SkScalar ((a * p0.fY + b * p1.fY + c * p2.fY) / d) };
}

SkPoint evalCubic (const SkPoint* p, SkScalar t)
{
    SkScalar u = 1 - t;
    SkScalar a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return { a * p[0].fX + b * p[1].fX + c * p[2].fX + d * p[3].fX,
             a * p[0].fY + b * p[1].fY + c * p[2].fY + d * p[3].fY };
}

// Appends a polyline approximation of every segment, for containment tests and tight bounds.
void flatten (const SkPath& path, std::vector<std::vector<SkPoint>>& contours)
{
    SkPath::Iter it (path);
    SkPoint pts[4];
    SkPath::Verb v;
    // Points at the newest contour and is taken again after every emplace_back, since growth can
    // move the vectors. The builders put a move before any drawing verb, so it is set by the time
    // a segment arrives.
    std::vector<SkPoint>* cur = nullptr;
    while ((v = it.next (pts)) != SkPath::kDone_Verb)
    {
        switch (v)
        {
            case SkPath::kMove_Verb:
                contours.emplace_back();
                cur = &contours.back();
                cur->push_back (pts[0]);
                break;
            case SkPath::kLine_Verb: cur->push_back (pts[1]); break;
            case SkPath::kQuad_Verb:
                // Starts at 1 because the point at t = 0 is already in the list as the previous
                // segment's end.
                for (int i = 1; i <= 16; ++i)
                    cur->push_back (evalConic (pts[0], pts[1], pts[2], 1, i / 16.0f));
                break;
            case SkPath::kConic_Verb:
                for (int i = 1; i <= 16; ++i)
                    cur->push_back (evalConic (pts[0], pts[1], pts[2], it.conicWeight(), i / 16.0f));
                break;
            case SkPath::kCubic_Verb:
                for (int i = 1; i <= 16; ++i)
                    cur->push_back (evalCubic (pts, i / 16.0f));
                break;
            // A close adds no point; contains joins the last point to the first itself.
            default: break;
        }
    }
}
} // namespace

// Builds a path from raw arrays in two passes. The first checks verbs and counts the data they
// need; the second replays them through the builders without further bounds checks. Bad input
// yields an empty path, never a partial one.
SkPath SkPath::Make (const SkPoint pts[], int pointCount, const uint8_t verbs[], int verbCount, const SkScalar ws[],
                     int wCount, SkPathFillType fillType, bool)
{
    if (verbCount <= 0 || verbs == nullptr)
        return SkPath();
    int needPoints = 0, needWeights = 0;
    bool needMove = true;
    for (int i = 0; i < verbCount; ++i)
    {
        uint8_t v = verbs[i];
        if (v > 5)
            return SkPath();
        // Drawing verbs need an earlier move. A leading close is accepted, and has no effect
        // because close ignores an empty path.
        if (v == 0)
            needMove = false;
        else if (v != 5 && needMove)
            return SkPath();
        needPoints += pointsForVerb (v);
        if (v == 3)
            ++needWeights;
    }
    // Surplus points or weights are tolerated and left unread; a shortage rejects the whole input.
    if (needPoints > pointCount || needWeights > wCount || (needPoints > 0 && pts == nullptr)
        || (needWeights > 0 && ws == nullptr))
        return SkPath();

    SkPath p;
    p.fFillType = fillType;
    int pi = 0, wi = 0;
    for (int i = 0; i < verbCount; ++i)
    {
        switch (verbs[i])
        {
            case 0:
                p.moveTo (pts[pi]);
                pi += 1;
                break;
            case 1:
                p.lineTo (pts[pi]);
                pi += 1;
                break;
            case 2:
                p.quadTo (pts[pi], pts[pi + 1]);
                pi += 2;
                break;
            case 3:
                // The weight is consumed even when conicTo stores a line or quad instead.
                p.conicTo (pts[pi], pts[pi + 1], ws[wi++]);
                pi += 2;
                break;
            case 4:
                p.cubicTo (pts[pi], pts[pi + 1], pts[pi + 2]);
                pi += 3;
                break;
            case 5: p.close(); break;
        }
    }
    return p;
}

SkPath SkPath::Rect (const SkRect& r, SkPathDirection dir)
{
    SkPath p;
    p.addRect (r, dir);
    return p;
}
void SkPath::injectMoveIfNeeded()
{
    // A negative index means no contour is open. After a close it is the complement of the
    // contour's first point index: index 3 becomes -4, and ~-4 is 3 again, so drawing resumes
    // where the closed contour began. On an empty path the new contour starts at the origin.
    if (fLastMoveIndex < 0)
    {
        SkPoint pt = fPoints.empty() ? SkPoint() : fPoints[size_t (~fLastMoveIndex)];
        if (fLastMoveIndex == -1 && fPoints.empty())
            pt = SkPoint();
        moveTo (pt);
    }
}

SkPath& SkPath::moveTo (SkScalar x, SkScalar y)
{
    // Taken before the push, so it is the index of the point about to be added.
    fLastMoveIndex = int (fPoints.size());
    fVerbs.push_back (kMove_Verb);
    fPoints.push_back ({ x, y });
    fBoundsDirty = true;
    return *this;
}

SkPath& SkPath::lineTo (SkScalar x, SkScalar y)
{
    injectMoveIfNeeded();
    fVerbs.push_back (kLine_Verb);
    fPoints.push_back ({ x, y });
    fBoundsDirty = true;
    return *this;
}

SkPath& SkPath::quadTo (SkScalar x1, SkScalar y1, SkScalar x2, SkScalar y2)
{
    injectMoveIfNeeded();
    fVerbs.push_back (kQuad_Verb);
    fPoints.push_back ({ x1, y1 });
    fPoints.push_back ({ x2, y2 });
    fBoundsDirty = true;
    return *this;
}

SkPath& SkPath::conicTo (SkScalar x1, SkScalar y1, SkScalar x2, SkScalar y2, SkScalar w)
{
    // The negated test also catches NaN. A weight of zero or less has no usable curve, so the
    // control point is dropped and a straight line remains.
    if (! (w > 0))
        return lineTo (x2, y2);
    // An infinite weight pulls the curve onto its control point, which leaves the two legs.
    if (! SkScalarIsFinite (w))
    {
        lineTo (x1, y1);
        return lineTo (x2, y2);
    }
    // Weight 1 is exactly a quadratic. Storing it as one keeps fWeights holding one entry per
    // stored conic verb, which the readers rely on to stay in step.
    if (w == 1)
        return quadTo (x1, y1, x2, y2);
    injectMoveIfNeeded();
    fVerbs.push_back (kConic_Verb);
    fPoints.push_back ({ x1, y1 });
    fPoints.push_back ({ x2, y2 });
    fWeights.push_back (w);
    fBoundsDirty = true;
    return *this;
}

SkPath& SkPath::cubicTo (SkScalar x1, SkScalar y1, SkScalar x2, SkScalar y2, SkScalar x3, SkScalar y3)
{
    injectMoveIfNeeded();
    fVerbs.push_back (kCubic_Verb);
    fPoints.push_back ({ x1, y1 });
    fPoints.push_back ({ x2, y2 });
    fPoints.push_back ({ x3, y3 });
    fBoundsDirty = true;
    return *this;
}

SkPath& SkPath::close()
{
    // Closing an empty or already closed path does nothing, so the complement below is not applied
    // twice.
    if (! fVerbs.empty() && fVerbs.back() != kClose_Verb)
    {
        fVerbs.push_back (kClose_Verb);
        if (fLastMoveIndex >= 0)
            fLastMoveIndex = ~fLastMoveIndex;
    }
    return *this;
}

SkPath& SkPath::addRect (const SkRect& r, SkPathDirection dir)
{
    // Both directions start at the top-left corner; the order of the other three decides the
    // winding.
    moveTo (r.fLeft, r.fTop);
    if (dir == SkPathDirection::kCW)
    {
        lineTo (r.fRight, r.fTop);
        lineTo (r.fRight, r.fBottom);
        lineTo (r.fLeft, r.fBottom);
    }
    else
    {
        lineTo (r.fLeft, r.fBottom);
        lineTo (r.fRight, r.fBottom);
        lineTo (r.fRight, r.fTop);
    }
    return close();
}

SkPath& SkPath::addRRect (const SkRRect& rr, SkPathDirection dir)
{
    const SkRect& r = rr.rect();
    // Without rounding, plain lines are enough.
    if (rr.isEmpty() || rr.isRect())
        return addRect (r, dir);
    SkVector ul = rr.radii (SkRRect::kUpperLeft_Corner), ur = rr.radii (SkRRect::kUpperRight_Corner);
    SkVector lr = rr.radii (SkRRect::kLowerRight_Corner), ll = rr.radii (SkRRect::kLowerLeft_Corner);
    if (dir == SkPathDirection::kCW)
    {
        // Starts just past the upper-left corner and goes round clockwise, finishing with that
        // corner's curve. Each curve uses the rectangle's corner as control point.
        moveTo (r.fLeft + ul.fX, r.fTop);
        lineTo (r.fRight - ur.fX, r.fTop);
        // A square corner needs no curve, because the lines on either side already meet there.
        if (ur.fX > 0)
            conicTo (r.fRight, r.fTop, r.fRight, r.fTop + ur.fY, kRootHalf);
        lineTo (r.fRight, r.fBottom - lr.fY);
        if (lr.fX > 0)
            conicTo (r.fRight, r.fBottom, r.fRight - lr.fX, r.fBottom, kRootHalf);
        lineTo (r.fLeft + ll.fX, r.fBottom);
        if (ll.fX > 0)
            conicTo (r.fLeft, r.fBottom, r.fLeft, r.fBottom - ll.fY, kRootHalf);
        lineTo (r.fLeft, r.fTop + ul.fY);
        if (ul.fX > 0)
            conicTo (r.fLeft, r.fTop, r.fLeft + ul.fX, r.fTop, kRootHalf);
    }
    else
    {
        moveTo (r.fLeft + ul.fX, r.fTop);
        // The same start point, but the upper-left curve comes first because the travel is
        // reversed.
        if (ul.fX > 0)
            conicTo (r.fLeft, r.fTop, r.fLeft, r.fTop + ul.fY, kRootHalf);
        lineTo (r.fLeft, r.fBottom - ll.fY);
        if (ll.fX > 0)
            conicTo (r.fLeft, r.fBottom, r.fLeft + ll.fX, r.fBottom, kRootHalf);
        lineTo (r.fRight - lr.fX, r.fBottom);
        if (lr.fX > 0)
            conicTo (r.fRight, r.fBottom, r.fRight, r.fBottom - lr.fY, kRootHalf);
        lineTo (r.fRight, r.fTop + ur.fY);
        if (ur.fX > 0)
            conicTo (r.fRight, r.fTop, r.fRight - ur.fX, r.fTop, kRootHalf);
    }
    return close();
}

SkPath& SkPath::addOval (const SkRect& r, SkPathDirection dir)
{
    return addRRect (SkRRect::MakeOval (r), dir);
}

SkPath& SkPath::addCircle (SkScalar x, SkScalar y, SkScalar r, SkPathDirection dir)
{
    // A zero, negative or NaN radius adds nothing.
    if (r > 0)
        addOval (SkRect::MakeLTRB (x - r, y - r, x + r, y + r), dir);
    return *this;
}

SkPath& SkPath::addArc (const SkRect& oval, SkScalar startAngle, SkScalar sweepAngle)
{
    if (oval.isEmpty() || sweepAngle == 0)
        return *this;
    // A full turn or more becomes a closed oval, for which the start angle is disregarded. Smaller
    // sweeps stay open.
    if (sweepAngle >= 360 || sweepAngle <= -360)
        return addOval (oval, sweepAngle > 0 ? SkPathDirection::kCW : SkPathDirection::kCCW);
    const double cx = oval.centerX(), cy = oval.centerY(), rx = oval.width() * 0.5, ry = oval.height() * 0.5;
    const double start = startAngle * M_PI / 180.0, sweep = sweepAngle * M_PI / 180.0;
    // Splits the sweep into pieces of at most about 90 degrees: 200 degrees gives ceil (2.22) = 3
    // conics. The small subtraction stops rounding error from turning an exact 90 into two pieces.
    int n = int (std::ceil (std::fabs (sweep) / (M_PI / 2) - 1e-9));
    n = std::max (n, 1);
    const double step = sweep / n;
    // A point on the ellipse at angle a, with both radii scaled by s; a scale above 1 lies outside
    // the curve.
    auto at = [&] (double a, double s) {
        return SkPoint { SkScalar (cx + rx * s * std::cos (a)), SkScalar (cy + ry * s * std::sin (a)) };
    };
    moveTo (at (start, 1));
    for (int i = 0; i < n; ++i)
    {
        double a0 = start + step * i, a1 = a0 + step, half = step * 0.5;
        double w = std::cos (half);
        // The end tangents meet at 1 / cos (half) times the radius. For a quarter circle that is
        // 1.414 radii, the corner of the enclosing square, with weight 0.707.
        conicTo (at (a0 + half, 1.0 / w), at (a1, 1), SkScalar (w));
    }
    return *this;
}

SkPath& SkPath::addPoly (const SkPoint pts[], int count, bool closeIt)
{
    // A single point gives a contour with a move and no segments.
    if (count <= 0)
        return *this;
    moveTo (pts[0]);
    for (int i = 1; i < count; ++i)
        lineTo (pts[i]);
    if (closeIt)
        close();
    return *this;
}

SkPath& SkPath::addPath (const SkPath& src, SkScalar dx, SkScalar dy, AddPathMode mode)
{
    return addPath (src, SkMatrix::Translate (dx, dy), mode);
}

SkPath& SkPath::addPath (const SkPath& srcIn, const SkMatrix& m, AddPathMode mode)
{
    if (srcIn.isEmpty())
        return *this;
    const SkPath src = srcIn.makeTransform (m); // copy also handles addPath(*this)
    // Separate cursors into points and weights; each case must advance by exactly what its verb
    // owns, or later segments would read the wrong data.
    size_t pi = 0, wi = 0;
    bool first = true;
    for (uint8_t v : src.fVerbs)
    {
        switch (v)
        {
            case kMove_Verb:
                // Extending replaces the source's first move with a line from the current end,
                // provided a contour is open here. Later moves still start contours of their own,
                // and after a close the first one does too.
                if (first && mode == kExtend_AddPathMode && ! fVerbs.empty() && fLastMoveIndex >= 0)
                    lineTo (src.fPoints[pi]);
                else
                    moveTo (src.fPoints[pi]);
                pi += 1;
                break;
            case kLine_Verb:
                lineTo (src.fPoints[pi]);
                pi += 1;
                break;
            case kQuad_Verb:
                quadTo (src.fPoints[pi], src.fPoints[pi + 1]);
                pi += 2;
                break;
            case kConic_Verb:
                conicTo (src.fPoints[pi], src.fPoints[pi + 1], src.fWeights[wi++]);
                pi += 2;
                break;
            case kCubic_Verb:
                cubicTo (src.fPoints[pi], src.fPoints[pi + 1], src.fPoints[pi + 2]);
                pi += 3;
                break;
            case kClose_Verb: close(); break;
        }
        first = false;
    }
    return *this;
}

void SkPath::transform (const SkMatrix& m, SkPath* dst) const
{
    // Works in place when the destination is this path; otherwise verbs, weights and fill type are
    // copied first. Weights need no change, since an affine map of a conic keeps them.
    if (dst != this)
        *dst = *this;
    for (auto& p : dst->fPoints)
        p = m.mapPoint (p);
    dst->fBoundsDirty = true;
}

SkPath& SkPath::reset()
{
    fVerbs.clear();
    fPoints.clear();
    fWeights.clear();
    // The fill type returns to its default along with the geometry.
    fFillType = SkPathFillType::kWinding;
    fLastMoveIndex = -1;
    fBoundsDirty = true;
    return *this;
}

bool SkPath::isFinite() const
{
    for (auto& p : fPoints)
        if (! p.isFinite())
            return false;
    return true;
}

bool SkPath::getLastPt (SkPoint* p) const
{
    // An empty path still writes the origin to the output, so the return value is what tells the
    // cases apart.
    if (fPoints.empty())
    {
        if (p)
            *p = SkPoint();
        return false;
    }
    if (p)
        *p = fPoints.back();
    return true;
}

// Bounds of the stored points, control points included, so they can exceed the drawn curve. The
// result is cached, and the returned reference changes with later edits once the bounds are asked
// for again.
const SkRect& SkPath::getBounds() const
{
    if (fBoundsDirty)
    {
        if (fPoints.empty())
            fBounds = SkRect::MakeEmpty();
        else
        {
            fBounds = { fPoints[0].fX, fPoints[0].fY, fPoints[0].fX, fPoints[0].fY };
            for (auto& p : fPoints)
            {
                fBounds.fLeft = std::min (fBounds.fLeft, p.fX);
                fBounds.fRight = std::max (fBounds.fRight, p.fX);
                fBounds.fTop = std::min (fBounds.fTop, p.fY);
                fBounds.fBottom = std::max (fBounds.fBottom, p.fY);
            }
        }
        fBoundsDirty = false;
    }
    return fBounds;
}

SkRect SkPath::computeTightBounds() const
{
    // Measures points on the curves instead of control points. For the quad (0, 0), (5, 10), (10,
    // 0), getBounds reaches y = 10 but this reaches 5. Curves are sampled at 16 steps, so an
    // extreme between samples is slightly underestimated.
    std::vector<std::vector<SkPoint>> cs;
    flatten (*this, cs);
    bool any = false;
    SkRect r;
    for (auto& c : cs)
        for (auto& p : c)
        {
            if (! any)
            {
                r = { p.fX, p.fY, p.fX, p.fY };
                any = true;
            }
            r.fLeft = std::min (r.fLeft, p.fX);
            r.fRight = std::max (r.fRight, p.fX);
            r.fTop = std::min (r.fTop, p.fY);
            r.fBottom = std::max (r.fBottom, p.fY);
        }
    return r;
}

bool SkPath::contains (SkScalar x, SkScalar y) const
{
    bool inverse = isInverseFillType();
    if (isEmpty())
        return inverse;
    const SkRect& b = getBounds();
    // A curve stays within the bounds of its control points, so a point outside them is settled
    // without flattening.
    if (x < b.fLeft || x > b.fRight || y < b.fTop || y > b.fBottom)
        return inverse;
    std::vector<std::vector<SkPoint>> cs;
    flatten (*this, cs);
    int winding = 0;
    for (auto& c : cs)
    {
        size_t n = c.size();
        for (size_t i = 0; i < n; ++i)
        {
            // The modulus joins the last point to the first, so open contours are tested as if
            // closed.
            SkPoint a = c[i], bpt = c[(i + 1) % n];
            // Counts edges that cross the point's horizontal line to its right: +1 when y
            // increases, -1 when it decreases. Taking one end as <= y and the other as > y counts
            // a shared vertex once. For (5, 5) in a clockwise 10 by 10 rectangle, only the right
            // edge counts, giving 1.
            if (a.fY <= y)
            {
                if (bpt.fY > y && (bpt.fX - a.fX) * (y - a.fY) - (x - a.fX) * (bpt.fY - a.fY) > 0)
                    ++winding;
            }
            else if (bpt.fY <= y && (bpt.fX - a.fX) * (y - a.fY) - (x - a.fX) * (bpt.fY - a.fY) < 0)
                --winding;
        }
    }
    bool evenOdd = fFillType == SkPathFillType::kEvenOdd || fFillType == SkPathFillType::kInverseEvenOdd;
    // Inside two nested contours of the same direction the winding is 2, which is filled under the
    // winding rule but a hole under even-odd.
    bool in = evenOdd ? (winding & 1) != 0 : winding != 0;
    return in != inverse;
}

// Returns the next verb and fills pts with its complete segment, carrying the start point over
// from the previous one. Entries the verb doesn't use keep their old contents.
SkPath::Verb SkPath::Iter::next (SkPoint pts[4])
{
    const SkPath& p = *fPath;
    if (fVerb >= p.fVerbs.size())
        return kDone_Verb;
    uint8_t v = p.fVerbs[fVerb++];
    switch (v)
    {
        case kMove_Verb: fMoveTo = fLast = pts[0] = p.fPoints[fPoint++]; break;
        case kLine_Verb:
            pts[0] = fLast;
            pts[1] = p.fPoints[fPoint++];
            fLast = pts[1];
            break;
        case kQuad_Verb:
        case kConic_Verb:
            pts[0] = fLast;
            pts[1] = p.fPoints[fPoint++];
            pts[2] = p.fPoints[fPoint++];
            fLast = pts[2];
            // Conics share the point layout of quads but also consume a weight, which stays
            // readable until the next conic replaces it.
            if (v == kConic_Verb)
                fWeight = p.fWeights[fW++];
            break;
        case kCubic_Verb:
            pts[0] = fLast;
            pts[1] = p.fPoints[fPoint++];
            pts[2] = p.fPoints[fPoint++];
            pts[3] = p.fPoints[fPoint++];
            fLast = pts[3];
            break;
        case kClose_Verb:
            // Reports the closing edge back to the contour's first point, which also becomes the
            // current position.
            pts[0] = fLast;
            pts[1] = fMoveTo;
            fLast = fMoveTo;
            break;
    }
    return Verb (v);
}

int SkPath::ConvertConicToQuads (SkPoint p0, SkPoint p1, SkPoint p2, SkScalar w, std::vector<SkPoint>& out,
                                 SkScalar tol)
{
    // Number of halvings so the quads stay within tol of the conic.
    double a = double (w) - 1;
    // Estimates the distance between the conic and the quad with the same points. For a quarter
    // circle of radius 100 it is about 6.07.
    double k = a / (4 * (2 + a));
    double x = k * (p0.fX - 2 * p1.fX + p2.fX), y = k * (p0.fY - 2 * p1.fY + p2.fY);
    double err = std::sqrt (x * x + y * y);
    int pow2 = 0;
    // Each halving cuts the error to about a quarter. From 6.07 with a tolerance of 0.25 it falls
    // to 1.52, 0.38 and 0.09, so three halvings give 8 quads. The cap of 5 limits the output to
    // 32, even if the tolerance isn't met.
    while (pow2 < 5 && err > tol)
    {
        err *= 0.25;
        ++pow2;
    }

    struct C
    {
        SkPoint a, b, c;
        double w;
    };
    std::vector<C> list { { p0, p1, p2, double (w) } };
    for (int level = 0; level < pow2; ++level)
    {
        std::vector<C> next;
        next.reserve (list.size() * 2);
        for (auto& cn : list)
        {
            double s = 1.0 / (1 + cn.w);
            // The curve's point at t = 0.5, where the two halves join.
            SkPoint m { SkScalar ((cn.a.fX + 2 * cn.w * cn.b.fX + cn.c.fX) * s * 0.5),
                        SkScalar ((cn.a.fY + 2 * cn.w * cn.b.fY + cn.c.fY) * s * 0.5) };
            SkPoint c1 { SkScalar ((cn.a.fX + cn.w * cn.b.fX) * s), SkScalar ((cn.a.fY + cn.w * cn.b.fY) * s) };
            SkPoint c2 { SkScalar ((cn.w * cn.b.fX + cn.c.fX) * s), SkScalar ((cn.w * cn.b.fY + cn.c.fY) * s) };
            // Both halves get this weight, which moves towards 1: 0.707 becomes 0.924. That is why
            // dropping the weights at the end costs little.
            double nw = std::sqrt ((1 + cn.w) * 0.5);
            next.push_back ({ cn.a, c1, m, nw });
            next.push_back ({ m, c2, cn.c, nw });
        }
        list.swap (next);
    }
    // Appends to out without clearing it: the start point, then a control and an end point per
    // quad, so n quads add 2n + 1 points. The return value is n.
    out.push_back (p0);
    for (auto& cn : list)
    {
        out.push_back (cn.b);
        out.push_back (cn.c);
    }
    return int (list.size());
}

bool operator== (const SkPath& a, const SkPath& b)
{
    // Exact comparison of the recorded data: the same outline built from other verbs or another
    // start point is unequal. The cached bounds play no part.
    return a.fFillType == b.fFillType && a.fVerbs == b.fVerbs && a.fPoints == b.fPoints && a.fWeights == b.fWeights;
}
