#pragma once
// Path of contours made of lines, quadratics, conics and cubics.
// Immutable once built; const paths may be read from several threads at once.
#include "platform/skia/SkMatrix.h"
#include "platform/skia/SkRRect.h"
#include <vector>

enum class SkPathVerb : uint8_t
{
    kMove = 0,
    kLine = 1,
    kQuad = 2,
    kConic = 3,
    kCubic = 4,
    kClose = 5
};
enum class SkPathDirection
{
    kCW,
    kCCW
};

class SkPath
{
public:
    enum Verb
    {
        kMove_Verb = 0,
        kLine_Verb,
        kQuad_Verb,
        kConic_Verb,
        kCubic_Verb,
        kClose_Verb,
        kDone_Verb
    };
    enum AddPathMode
    {
        kAppend_AddPathMode,
        kExtend_AddPathMode
    };

    SkPath() = default;

    // Builds from raw arrays. Verbs are 0 move ... 5 close. Returns an empty path when a verb is
    // out of range, a segment comes before the first move, or the points or weights run short.
    static SkPath Make (const SkPoint pts[], int pointCount, const uint8_t verbs[], int verbCount,
                        const SkScalar conicWeights[], int conicWeightCount, SkPathFillType fillType,
                        bool isVolatile = false);
    static SkPath Rect (const SkRect& r, SkPathDirection dir = SkPathDirection::kCW);

    SkPath& moveTo (SkScalar x, SkScalar y);
    SkPath& moveTo (SkPoint p) { return moveTo (p.fX, p.fY); }
    SkPath& lineTo (SkScalar x, SkScalar y);
    SkPath& lineTo (SkPoint p) { return lineTo (p.fX, p.fY); }
    SkPath& quadTo (SkScalar x1, SkScalar y1, SkScalar x2, SkScalar y2);
    SkPath& quadTo (SkPoint p1, SkPoint p2) { return quadTo (p1.fX, p1.fY, p2.fX, p2.fY); }
    SkPath& conicTo (SkScalar x1, SkScalar y1, SkScalar x2, SkScalar y2, SkScalar w);
    SkPath& conicTo (SkPoint p1, SkPoint p2, SkScalar w) { return conicTo (p1.fX, p1.fY, p2.fX, p2.fY, w); }
    SkPath& cubicTo (SkScalar x1, SkScalar y1, SkScalar x2, SkScalar y2, SkScalar x3, SkScalar y3);
    SkPath& cubicTo (SkPoint p1, SkPoint p2, SkPoint p3) { return cubicTo (p1.fX, p1.fY, p2.fX, p2.fY, p3.fX, p3.fY); }
    SkPath& close();

    SkPath& addRect (const SkRect& r, SkPathDirection dir = SkPathDirection::kCW);
    SkPath& addRRect (const SkRRect& rr, SkPathDirection dir = SkPathDirection::kCW);
    SkPath& addRoundRect (const SkRect& r, SkScalar rx, SkScalar ry, SkPathDirection dir = SkPathDirection::kCW)
    {
        return addRRect (SkRRect::MakeRectXY (r, rx, ry), dir);
    }
    SkPath& addOval (const SkRect& r, SkPathDirection dir = SkPathDirection::kCW);
    SkPath& addCircle (SkScalar x, SkScalar y, SkScalar r, SkPathDirection dir = SkPathDirection::kCW);
    // Open arc of the oval, angles in degrees clockwise from the x axis.
    SkPath& addArc (const SkRect& oval, SkScalar startAngle, SkScalar sweepAngle);
    SkPath& addPoly (const SkPoint pts[], int count, bool close);
    SkPath& addPath (const SkPath& src, SkScalar dx, SkScalar dy, AddPathMode mode = kAppend_AddPathMode);
    SkPath& addPath (const SkPath& src, AddPathMode mode = kAppend_AddPathMode)
    {
        return addPath (src, SkMatrix(), mode);
    }
    SkPath& addPath (const SkPath& src, const SkMatrix& m, AddPathMode mode = kAppend_AddPathMode);

    void transform (const SkMatrix& m, SkPath* dst) const;
    void transform (const SkMatrix& m) { transform (m, this); }
    SkPath makeTransform (const SkMatrix& m) const
    {
        SkPath p;
        transform (m, &p);
        return p;
    }
    void offset (SkScalar dx, SkScalar dy) { transform (SkMatrix::Translate (dx, dy)); }

    SkPath& reset();

    SkPathFillType getFillType() const { return fFillType; }
    bool isInverseFillType() const
    {
        return fFillType == SkPathFillType::kInverseWinding || fFillType == SkPathFillType::kInverseEvenOdd;
    }

    bool isEmpty() const { return fVerbs.empty(); }
    bool isFinite() const;
    int countPoints() const { return int (fPoints.size()); }
    int countVerbs() const { return int (fVerbs.size()); }
    SkPoint getPoint (int i) const { return i >= 0 && i < countPoints() ? fPoints[size_t (i)] : SkPoint(); }
    bool getLastPt (SkPoint* p) const;
    // Bounds of all points, control points included; empty for an empty path.
    const SkRect& getBounds() const;
    // Bounds of the curve itself (curves are sampled).
    SkRect computeTightBounds() const;
    // Point inside by the path's fill rule.
    bool contains (SkScalar x, SkScalar y) const;

    const std::vector<uint8_t>& verbs() const { return fVerbs; }
    const std::vector<SkPoint>& points() const { return fPoints; }

    // Walks the verbs; pts[0] is the segment's start point, followed by its other points.
    class Iter
    {
    public:
        explicit Iter (const SkPath& p) : fPath (&p) {}
        Verb next (SkPoint pts[4]);
        SkScalar conicWeight() const { return fWeight; }

    private:
        const SkPath* fPath;
        size_t fVerb = 0, fPoint = 0, fW = 0;
        SkPoint fLast, fMoveTo;
        SkScalar fWeight = 1;
    };
    using RawIter = Iter;

    // Splits a conic into 2^pow2 quads (pts holds 1 + 2 * 2^pow2 points). Returns the quad count.
    static int ConvertConicToQuads (SkPoint p0, SkPoint p1, SkPoint p2, SkScalar w, std::vector<SkPoint>& pts,
                                    SkScalar tolerance = 0.01f);

    friend bool operator== (const SkPath& a, const SkPath& b);
    friend bool operator!= (const SkPath& a, const SkPath& b) { return ! (a == b); }

private:
    void injectMoveIfNeeded();
    std::vector<uint8_t> fVerbs;
    std::vector<SkPoint> fPoints;
    std::vector<SkScalar> fWeights;
    SkPathFillType fFillType = SkPathFillType::kWinding;
    int fLastMoveIndex = -1; // point index of the last move, or ~index after a close
    mutable SkRect fBounds;
    mutable bool fBoundsDirty = true;
};
