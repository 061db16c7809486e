#pragma once
// 2-D affine transform in Skia's layout {sx, kx, tx, ky, sy, ty}; perspective is not supported.
#include "platform/skia/SkRect.h"

class SkMatrix
{
public:
    enum ScaleToFit
    {
        kFill_ScaleToFit,
        kStart_ScaleToFit,
        kCenter_ScaleToFit,
        kEnd_ScaleToFit
    };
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
    static SkMatrix I() { return SkMatrix(); }
    static SkMatrix Translate (SkScalar dx, SkScalar dy) { return MakeAll (1, 0, dx, 0, 1, dy); }
    static SkMatrix Scale (SkScalar sx, SkScalar sy) { return MakeAll (sx, 0, 0, 0, sy, 0); }
    static SkMatrix RotateDeg (SkScalar deg);
    static SkMatrix RotateDeg (SkScalar deg, SkPoint pivot);
    static SkMatrix RectToRect (const SkRect& src, const SkRect& dst, ScaleToFit stf = kFill_ScaleToFit);
    static SkMatrix Concat (const SkMatrix& a, const SkMatrix& b); // a * b: b applied first

    SkMatrix& setAll (SkScalar sx, SkScalar kx, SkScalar tx, SkScalar ky, SkScalar sy, SkScalar ty, SkScalar p0 = 0,
                      SkScalar p1 = 0, SkScalar p2 = 1);
    SkMatrix& reset()
    {
        *this = SkMatrix();
        return *this;
    }
    SkMatrix& setIdentity() { return reset(); }
    SkMatrix& setTranslate (SkScalar dx, SkScalar dy) { return *this = Translate (dx, dy); }
    SkMatrix& setScale (SkScalar sx, SkScalar sy) { return *this = Scale (sx, sy); }
    SkMatrix& setScale (SkScalar sx, SkScalar sy, SkScalar px, SkScalar py);
    SkMatrix& setRotate (SkScalar deg) { return *this = RotateDeg (deg); }
    SkMatrix& setRotate (SkScalar deg, SkScalar px, SkScalar py) { return *this = RotateDeg (deg, { px, py }); }
    SkMatrix& setConcat (const SkMatrix& a, const SkMatrix& b) { return *this = Concat (a, b); }

    SkMatrix& preTranslate (SkScalar dx, SkScalar dy) { return preConcat (Translate (dx, dy)); }
    SkMatrix& preScale (SkScalar sx, SkScalar sy) { return preConcat (Scale (sx, sy)); }
    SkMatrix& preScale (SkScalar sx, SkScalar sy, SkScalar px, SkScalar py);
    SkMatrix& preRotate (SkScalar deg) { return preConcat (RotateDeg (deg)); }
    SkMatrix& preConcat (const SkMatrix& m) { return *this = Concat (*this, m); }
    SkMatrix& postTranslate (SkScalar dx, SkScalar dy) { return postConcat (Translate (dx, dy)); }
    SkMatrix& postScale (SkScalar sx, SkScalar sy) { return postConcat (Scale (sx, sy)); }
    SkMatrix& postScale (SkScalar sx, SkScalar sy, SkScalar px, SkScalar py);
    SkMatrix& postRotate (SkScalar deg) { return postConcat (RotateDeg (deg)); }
    SkMatrix& postConcat (const SkMatrix& m) { return *this = Concat (m, *this); }

    SkScalar get (int i) const { return fMat[i]; }
    SkScalar operator[] (int i) const { return fMat[i]; }
    void set (int i, SkScalar v) { fMat[i] = v; }
    SkScalar getScaleX() const { return fMat[kMScaleX]; }
    SkScalar getScaleY() const { return fMat[kMScaleY]; }
    SkScalar getSkewX() const { return fMat[kMSkewX]; }
    SkScalar getSkewY() const { return fMat[kMSkewY]; }
    SkScalar getTranslateX() const { return fMat[kMTransX]; }
    SkScalar getTranslateY() const { return fMat[kMTransY]; }
    bool isIdentity() const;
    bool isFinite() const;

    bool invert (SkMatrix* inverse) const;
    void mapPoints (SkPoint dst[], const SkPoint src[], int count) const;
    void mapPoints (SkPoint pts[], int count) const { mapPoints (pts, pts, count); }
    SkPoint mapXY (SkScalar x, SkScalar y) const;
    SkPoint mapPoint (SkPoint p) const { return mapXY (p.fX, p.fY); }
    SkVector mapVector (SkScalar dx, SkScalar dy) const;
    SkRect mapRect (const SkRect& r) const; // bounds of the mapped corners
    SkScalar mapRadius (SkScalar r) const; // geometric mean of the mapped axis lengths

    friend SkMatrix operator* (const SkMatrix& a, const SkMatrix& b) { return Concat (a, b); }
    friend bool operator== (const SkMatrix& a, const SkMatrix& b);
    friend bool operator!= (const SkMatrix& a, const SkMatrix& b) { return ! (a == b); }

private:
    SkScalar fMat[9] = { 1, 0, 0, 0, 1, 0, 0, 0, 1 };
};
