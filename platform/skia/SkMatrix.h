/*
 * A small value type for moving, scaling and rotating points and rectangles. Nine floats are held
 * row by row, starting as the identity. The pre and post methods build a simple matrix,
 * concatenate it on one side and store the result in place, returning the matrix so that calls can
 * be chained.
 */
#pragma once
// 2-D affine transform in Skia's layout {sx, kx, tx, ky, sy, ty}; perspective is not supported.
#include "platform/skia/SkRect.h"

class SkMatrix
{
public:
    // Indices into fMat; the order must match the argument order of setAll.
    enum
    {
        kMScaleX,
        kMSkewX,
        kMTransX,
        kMSkewY,
        kMScaleY,
        kMTransY,
        kMPersp0,
        kMPersp1,
        kMPersp2
    };

    constexpr SkMatrix() = default;

    static SkMatrix MakeAll (SkScalar sx, SkScalar kx, SkScalar tx, SkScalar ky, SkScalar sy, SkScalar ty,
                             SkScalar p0 = 0, SkScalar p1 = 0, SkScalar p2 = 1);
    static SkMatrix Translate (SkScalar dx, SkScalar dy) { return MakeAll (1, 0, dx, 0, 1, dy); }
    static SkMatrix Scale (SkScalar sx, SkScalar sy) { return MakeAll (sx, 0, 0, 0, sy, 0); }
    static SkMatrix RotateDeg (SkScalar deg);
    static SkMatrix RotateDeg (SkScalar deg, SkPoint pivot);
    static SkMatrix Concat (const SkMatrix& a, const SkMatrix& b); // a * b: b applied first

    SkMatrix& setAll (SkScalar sx, SkScalar kx, SkScalar tx, SkScalar ky, SkScalar sy, SkScalar ty, SkScalar p0 = 0,
                      SkScalar p1 = 0, SkScalar p2 = 1);
    SkMatrix& reset()
    {
        *this = SkMatrix();
        return *this;
    }
    SkMatrix& setIdentity() { return reset(); }
    SkMatrix& setScale (SkScalar sx, SkScalar sy, SkScalar px, SkScalar py);

    // The pre forms act on a point before the existing transform. With scale 2 in place,
    // preTranslate (5, 0) sends x = 1 to (1 + 5) * 2 = 12.
    SkMatrix& preTranslate (SkScalar dx, SkScalar dy) { return preConcat (Translate (dx, dy)); }
    SkMatrix& preScale (SkScalar sx, SkScalar sy) { return preConcat (Scale (sx, sy)); }
    SkMatrix& preRotate (SkScalar deg) { return preConcat (RotateDeg (deg)); }
    SkMatrix& preConcat (const SkMatrix& m) { return *this = Concat (*this, m); }
    // The post forms act after it: with the same scale, postTranslate (5, 0) sends x = 1 to 1 * 2
    // + 5 = 7.
    SkMatrix& postTranslate (SkScalar dx, SkScalar dy) { return postConcat (Translate (dx, dy)); }
    SkMatrix& postConcat (const SkMatrix& m) { return *this = Concat (m, *this); }

    SkScalar get (int i) const { return fMat[i]; }
    SkScalar operator[] (int i) const { return fMat[i]; }
    // Neither this nor the getters check the index, which must be 0 to 8.
    void set (int i, SkScalar v) { fMat[i] = v; }
    SkScalar getScaleX() const { return fMat[kMScaleX]; }
    SkScalar getScaleY() const { return fMat[kMScaleY]; }
    SkScalar getTranslateX() const { return fMat[kMTransX]; }
    SkScalar getTranslateY() const { return fMat[kMTransY]; }
    bool isIdentity() const;
    bool isFinite() const;

    bool invert (SkMatrix* inverse) const;
    SkPoint mapXY (SkScalar x, SkScalar y) const;
    SkPoint mapPoint (SkPoint p) const { return mapXY (p.fX, p.fY); }
    // Leaves out the translation, as suits directions and distances rather than positions.
    SkVector mapVector (SkScalar dx, SkScalar dy) const;
    SkRect mapRect (const SkRect& r) const; // bounds of the mapped corners
    SkScalar mapRadius (SkScalar r) const; // geometric mean of the mapped axis lengths

    friend SkMatrix operator* (const SkMatrix& a, const SkMatrix& b) { return Concat (a, b); }
    friend bool operator== (const SkMatrix& a, const SkMatrix& b);
    friend bool operator!= (const SkMatrix& a, const SkMatrix& b) { return ! (a == b); }

private:
    SkScalar fMat[9] = { 1, 0, 0, 0, 1, 0, 0, 0, 1 };
};
