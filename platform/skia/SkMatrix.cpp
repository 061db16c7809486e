/*
 * Implements the affine arithmetic behind the matrix class. Factories and setters funnel through
 * setAll, composition goes through Concat, and the map functions apply the six affine entries. The
 * perspective row is stored and compared but takes no part in mapping, concatenation or inversion.
 */
#include "platform/skia/SkMatrix.h"

SkMatrix SkMatrix::MakeAll (SkScalar sx, SkScalar kx, SkScalar tx, SkScalar ky, SkScalar sy, SkScalar ty, SkScalar p0,
                            SkScalar p1, SkScalar p2)
{
    SkMatrix m;
    m.setAll (sx, kx, tx, ky, sy, ty, p0, p1, p2);
    return m;
}

SkMatrix& SkMatrix::setAll (SkScalar sx, SkScalar kx, SkScalar tx, SkScalar ky, SkScalar sy, SkScalar ty, SkScalar p0,
                            SkScalar p1, SkScalar p2)
{
    fMat[0] = sx;
    fMat[1] = kx;
    fMat[2] = tx;
    fMat[3] = ky;
    fMat[4] = sy;
    fMat[5] = ty;
    fMat[6] = p0;
    fMat[7] = p1;
    fMat[8] = p2;
    return *this;
}

SkMatrix SkMatrix::RotateDeg (SkScalar deg)
{
    double r = double (deg) * 3.14159265358979323846 / 180.0;
    SkScalar s = SkScalar (std::sin (r)), c = SkScalar (std::cos (r));
    // Snap tiny values so quarter turns are exact.
    if (std::fabs (s) < 1e-7f)
        s = 0;
    if (std::fabs (c) < 1e-7f)
        c = 0;
    return MakeAll (c, -s, 0, s, c, 0);
}

// Read right to left: move the pivot to the origin, rotate, then move it back.
SkMatrix SkMatrix::RotateDeg (SkScalar deg, SkPoint p)
{
    return Translate (p.fX, p.fY) * RotateDeg (deg) * Translate (-p.fX, -p.fY);
}

SkMatrix& SkMatrix::setScale (SkScalar sx, SkScalar sy, SkScalar px, SkScalar py)
{
    // The translation keeps the pivot fixed: scaling by 2 about x = 10 stores 10 - 20 = -10, and
    // 10 maps to 20 - 10 = 10.
    return *this = MakeAll (sx, 0, px - sx * px, 0, sy, py - sy * py);
}

SkMatrix SkMatrix::Concat (const SkMatrix& a, const SkMatrix& b)
{
    const SkScalar* x = a.fMat;
    const SkScalar* y = b.fMat;
    return MakeAll (x[0] * y[0] + x[1] * y[3], x[0] * y[1] + x[1] * y[4], x[0] * y[2] + x[1] * y[5] + x[2],
                    x[3] * y[0] + x[4] * y[3], x[3] * y[1] + x[4] * y[4], x[3] * y[2] + x[4] * y[5] + x[5]);
}

bool SkMatrix::isIdentity() const
{
    return fMat[0] == 1 && fMat[1] == 0 && fMat[2] == 0 && fMat[3] == 0 && fMat[4] == 1 && fMat[5] == 0;
}

bool SkMatrix::isFinite() const
{
    for (SkScalar v : fMat)
        if (! SkScalarIsFinite (v))
            return false;
    return true;
}

bool SkMatrix::invert (SkMatrix* inverse) const
{
    double a = fMat[0], b = fMat[1], c = fMat[2], d = fMat[3], e = fMat[4], f = fMat[5];
    double det = a * e - b * d;
    // A singular or nearly singular matrix fails and leaves the output untouched. A null output
    // merely tests invertibility.
    if (det == 0 || ! std::isfinite (det) || std::fabs (det) < 1e-30)
        return false;
    double id = 1.0 / det;
    // The entries were copied to locals first, so the output may be this matrix. Scale 2 with
    // translation 6 inverts to scale 0.5 and translation -3.
    if (inverse)
        inverse->setAll (SkScalar (e * id), SkScalar (-b * id), SkScalar ((b * f - c * e) * id), SkScalar (-d * id),
                         SkScalar (a * id), SkScalar ((c * d - a * f) * id));
    return true;
}

SkPoint SkMatrix::mapXY (SkScalar x, SkScalar y) const
{
    return { fMat[0] * x + fMat[1] * y + fMat[2], fMat[3] * x + fMat[4] * y + fMat[5] };
}

SkVector SkMatrix::mapVector (SkScalar dx, SkScalar dy) const
{
    return { fMat[0] * dx + fMat[1] * dy, fMat[3] * dx + fMat[4] * dy };
}

SkRect SkMatrix::mapRect (const SkRect& r) const
{
    // Rotation or a negative scale can make any corner the extreme one, so four are mapped. A
    // quarter turn takes (0, 0, 2, 1) to (-1, 0, 0, 2).
    SkPoint p[4] = { mapXY (r.fLeft, r.fTop), mapXY (r.fRight, r.fTop), mapXY (r.fRight, r.fBottom),
                     mapXY (r.fLeft, r.fBottom) };
    SkRect out { p[0].fX, p[0].fY, p[0].fX, p[0].fY };
    for (auto& q : p)
    {
        out.fLeft = std::min (out.fLeft, q.fX);
        out.fRight = std::max (out.fRight, q.fX);
        out.fTop = std::min (out.fTop, q.fY);
        out.fBottom = std::max (out.fBottom, q.fY);
    }
    return out;
}

SkScalar SkMatrix::mapRadius (SkScalar r) const
{
    // Axis scales of 2 and 8 turn radius 1 into sqrt (2 * 8) = 4.
    SkScalar a = mapVector (r, 0).length(), b = mapVector (0, r).length();
    return std::sqrt (a * b);
}

bool operator== (const SkMatrix& a, const SkMatrix& b)
{
    for (int i = 0; i < 9; ++i)
        if (a.fMat[i] != b.fMat[i])
            return false;
    return true;
}
