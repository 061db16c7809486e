/*
 * Plain value types for geometry, with coordinates stored directly and no hidden state. A
 * rectangle keeps its four edges, and width and height are derived from them, so edges may be
 * swapped or equal; isEmpty is the test for that. Float rectangles are half-open for points: left
 * and top belong to them, right and bottom do not. Methods named make return a changed copy, while
 * offset, inset, outset, join and intersect change the object itself.
 */
#pragma once
// Points, sizes and rectangles.
#include "platform/skia/SkTypes.h"
#include <algorithm>
#include <cmath>

struct SkPoint
{
    SkScalar fX = 0, fY = 0;
    static constexpr SkPoint Make (SkScalar x, SkScalar y) { return { x, y }; }
    SkScalar x() const { return fX; }
    SkScalar y() const { return fY; }
    void set (SkScalar x, SkScalar y)
    {
        fX = x;
        fY = y;
    }
    void offset (SkScalar dx, SkScalar dy)
    {
        fX += dx;
        fY += dy;
    }
    SkScalar length() const { return std::sqrt (fX * fX + fY * fY); }
    static SkScalar Distance (SkPoint a, SkPoint b) { return (a - b).length(); }
    bool isFinite() const { return SkScalarIsFinite (fX) && SkScalarIsFinite (fY); }
    friend SkPoint operator+ (SkPoint a, SkPoint b) { return { a.fX + b.fX, a.fY + b.fY }; }
    friend SkPoint operator- (SkPoint a, SkPoint b) { return { a.fX - b.fX, a.fY - b.fY }; }
    friend SkPoint operator* (SkPoint a, SkScalar s) { return { a.fX * s, a.fY * s }; }
    SkPoint& operator+= (SkPoint b)
    {
        fX += b.fX;
        fY += b.fY;
        return *this;
    }
    // Exact comparison with no tolerance; a NaN coordinate makes a point unequal even to itself.
    friend bool operator== (SkPoint a, SkPoint b) { return a.fX == b.fX && a.fY == b.fY; }
    friend bool operator!= (SkPoint a, SkPoint b) { return ! (a == b); }
};
using SkVector = SkPoint;

struct SkISize
{
    int32_t fWidth = 0, fHeight = 0;
    int32_t width() const { return fWidth; }
    int32_t height() const { return fHeight; }
    bool isEmpty() const { return fWidth <= 0 || fHeight <= 0; }
};

struct SkIRect
{
    int32_t fLeft = 0, fTop = 0, fRight = 0, fBottom = 0;
    static constexpr SkIRect MakeLTRB (int32_t l, int32_t t, int32_t r, int32_t b) { return { l, t, r, b }; }
    static constexpr SkIRect MakeWH (int32_t w, int32_t h) { return { 0, 0, w, h }; }
    // Negative when the edges are swapped. The difference has to fit in 32 bits.
    int32_t width() const { return fRight - fLeft; }
    int32_t height() const { return fBottom - fTop; }
    bool isEmpty() const { return fLeft >= fRight || fTop >= fBottom; }
};

struct SkRect
{
    SkScalar fLeft = 0, fTop = 0, fRight = 0, fBottom = 0;

    static constexpr SkRect MakeEmpty() { return { 0, 0, 0, 0 }; }
    static constexpr SkRect MakeLTRB (SkScalar l, SkScalar t, SkScalar r, SkScalar b) { return { l, t, r, b }; }
    // Converts a size to edges: 10, 20, 30, 40 becomes left 10, top 20, right 40, bottom 60.
    static constexpr SkRect MakeXYWH (SkScalar x, SkScalar y, SkScalar w, SkScalar h) { return { x, y, x + w, y + h }; }
    static constexpr SkRect MakeWH (SkScalar w, SkScalar h) { return { 0, 0, w, h }; }
    static SkRect Make (const SkIRect& r)
    {
        // Whole numbers up to 2^24 convert exactly; larger ones may be rounded to the nearest
        // float.
        return { SkScalar (r.fLeft), SkScalar (r.fTop), SkScalar (r.fRight), SkScalar (r.fBottom) };
    }

    SkScalar left() const { return fLeft; }
    SkScalar top() const { return fTop; }
    SkScalar right() const { return fRight; }
    SkScalar bottom() const { return fBottom; }
    SkScalar x() const { return fLeft; }
    SkScalar y() const { return fTop; }
    SkScalar width() const { return fRight - fLeft; }
    SkScalar height() const { return fBottom - fTop; }
    SkScalar centerX() const { return (fLeft + fRight) * 0.5f; }
    SkScalar centerY() const { return (fTop + fBottom) * 0.5f; }
    // Negating the comparison makes a rectangle with a NaN edge count as empty, which left >=
    // right would not.
    bool isEmpty() const { return ! (fLeft < fRight && fTop < fBottom); }
    bool isFinite() const
    {
        return SkScalarIsFinite (fLeft) && SkScalarIsFinite (fTop) && SkScalarIsFinite (fRight)
            && SkScalarIsFinite (fBottom);
    }

    void setLTRB (SkScalar l, SkScalar t, SkScalar r, SkScalar b)
    {
        fLeft = l;
        fTop = t;
        fRight = r;
        fBottom = b;
    }
    void offset (SkScalar dx, SkScalar dy)
    {
        fLeft += dx;
        fRight += dx;
        fTop += dy;
        fBottom += dy;
    }
    SkRect makeOffset (SkScalar dx, SkScalar dy) const
    {
        SkRect r = *this;
        r.offset (dx, dy);
        return r;
    }
    void inset (SkScalar dx, SkScalar dy)
    {
        // Nothing stops the edges from crossing: a width of 10 inset by 6 leaves left at 6 and
        // right at 4. Callers test isEmpty afterwards, as SkRRect::inset does.
        fLeft += dx;
        fTop += dy;
        fRight -= dx;
        fBottom -= dy;
    }
    void outset (SkScalar dx, SkScalar dy) { inset (-dx, -dy); }
    SkRect makeInset (SkScalar dx, SkScalar dy) const
    {
        SkRect r = *this;
        r.inset (dx, dy);
        return r;
    }
    SkRect makeOutset (SkScalar dx, SkScalar dy) const
    {
        SkRect r = *this;
        r.outset (dx, dy);
        return r;
    }
    SkRect makeSorted() const
    {
        return { std::min (fLeft, fRight), std::min (fTop, fBottom), std::max (fLeft, fRight),
                 std::max (fTop, fBottom) };
    }
    // With half-open edges, a point on the border of two adjoining rectangles belongs to one of
    // them, and an empty rectangle contains no point.
    bool contains (SkScalar x, SkScalar y) const { return x >= fLeft && x < fRight && y >= fTop && y < fBottom; }
    bool contains (const SkRect& r) const
    {
        // Empty on either side gives false, but equal non-empty rectangles contain each other.
        return ! r.isEmpty() && ! isEmpty() && fLeft <= r.fLeft && fTop <= r.fTop && fRight >= r.fRight
            && fBottom >= r.fBottom;
    }
    // Union; an empty argument leaves the rectangle as it is, an empty rectangle takes the argument.
    void join (const SkRect& r)
    {
        if (r.isEmpty())
            return;
        // Without this case a default rectangle would pull the union to the origin: joining 10,
        // 10, 20, 20 would give 0, 0, 20, 20.
        if (isEmpty())
        {
            *this = r;
            return;
        }
        fLeft = std::min (fLeft, r.fLeft);
        fTop = std::min (fTop, r.fTop);
        fRight = std::max (fRight, r.fRight);
        fBottom = std::max (fBottom, r.fBottom);
    }
    bool intersect (const SkRect& r)
    {
        SkScalar l = std::max (fLeft, r.fLeft), t = std::max (fTop, r.fTop);
        SkScalar rr = std::min (fRight, r.fRight), b = std::min (fBottom, r.fBottom);
        // Returns before writing, so a failed call leaves this rectangle unchanged. Rectangles
        // that share just an edge do not intersect.
        if (! (l < rr && t < b))
            return false;
        setLTRB (l, t, rr, b);
        return true;
    }
    bool intersects (const SkRect& r) const
    {
        // Works on a copy because intersect overwrites its object.
        SkRect c = *this;
        return c.intersect (r);
    }
    SkIRect roundOut() const
    {
        // Rounds outward so the result covers the whole area: left -0.2 becomes -1 and right 9.1
        // becomes 10. Edges must be finite and fit in int32_t, or the casts are undefined.
        return { int32_t (std::floor (fLeft)), int32_t (std::floor (fTop)), int32_t (std::ceil (fRight)),
                 int32_t (std::ceil (fBottom)) };
    }
    friend bool operator== (const SkRect& a, const SkRect& b)
    {
        // Compares edges, not areas, so two empty rectangles at different places are unequal.
        return a.fLeft == b.fLeft && a.fTop == b.fTop && a.fRight == b.fRight && a.fBottom == b.fBottom;
    }
    friend bool operator!= (const SkRect& a, const SkRect& b) { return ! (a == b); }
};
