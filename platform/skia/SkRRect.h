/*
 * Stores a rectangle with one pair of radii per corner. The methods that set radii adjust them to
 * fit the sides, while offset moves the rectangle alone because the radii do not depend on
 * position.
 */
#pragma once
// Rectangle with elliptical corners.
#include "platform/skia/SkRect.h"

class SkRRect
{
public:
    // The values index fRadii, clockwise from the upper left; the side and corner tests depend on
    // this order.
    enum Corner
    {
        kUpperLeft_Corner,
        kUpperRight_Corner,
        kLowerRight_Corner,
        kLowerLeft_Corner
    };

    SkRRect() = default;
    static SkRRect MakeRectXY (const SkRect& r, SkScalar xRad, SkScalar yRad);
    // Half-size radii meet at the middle of each side: 80 by 40 gets 40 and 20. Expects r sorted,
    // since negative radii give square corners.
    static SkRRect MakeOval (const SkRect& r) { return MakeRectXY (r, r.width() * 0.5f, r.height() * 0.5f); }

    void setRectRadii (const SkRect& r, const SkVector radii[4]);

    const SkRect& rect() const { return fRect; }
    const SkRect& getBounds() const { return fRect; }
    SkVector radii (Corner c) const { return fRadii[c]; }
    SkScalar width() const { return fRect.width(); }
    SkScalar height() const { return fRect.height(); }
    bool isEmpty() const { return fRect.isEmpty(); }
    bool isRect() const;

    void inset (SkScalar dx, SkScalar dy, SkRRect* dst) const;
    void inset (SkScalar dx, SkScalar dy) { inset (dx, dy, this); }
    void outset (SkScalar dx, SkScalar dy) { inset (-dx, -dy, this); }
    void offset (SkScalar dx, SkScalar dy) { fRect.offset (dx, dy); }

    // True when the rectangle lies inside the rounded shape.
    bool contains (const SkRect& r) const;
    bool contains (SkScalar x, SkScalar y) const;

private:
    void scaleRadii();
    SkRect fRect;
    SkVector fRadii[4];
};
