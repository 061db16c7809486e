/*
 * Builds rounded rectangles and tests points and rectangles against them. MakeRectXY and
 * setRectRadii both sort the rectangle, square off corners with unusable radii and finish with
 * scaleRadii, so the hit tests can rely on corners that do not overlap. inset goes through
 * setRectRadii again for the same reason.
 */
#include "platform/skia/SkRRect.h"

SkRRect SkRRect::MakeRectXY (const SkRect& r, SkScalar xRad, SkScalar yRad)
{
    SkRRect rr;
    rr.fRect = r.makeSorted();
    if (! rr.fRect.isFinite() || rr.fRect.isEmpty())
    {
        // A finite empty rectangle keeps its position, a non-finite one becomes all zeros; the
        // radii stay zero in both cases.
        rr.fRect = rr.fRect.isFinite() ? rr.fRect : SkRect();
        return rr;
    }
    if (! SkScalarIsFinite (xRad) || ! SkScalarIsFinite (yRad) || xRad <= 0 || yRad <= 0)
        xRad = yRad = 0;
    for (auto& v : rr.fRadii)
        v = { xRad, yRad };
    rr.scaleRadii();
    return rr;
}

void SkRRect::setRectRadii (const SkRect& r, const SkVector radii[4])
{
    fRect = r.makeSorted();
    for (int i = 0; i < 4; ++i)
    {
        fRadii[i] = radii[i];
        // A corner needs two positive radii to be round; a zero, negative or NaN value in either
        // squares it.
        if (! (fRadii[i].fX > 0 && fRadii[i].fY > 0))
            fRadii[i] = { 0, 0 };
    }
    scaleRadii();
}

// Shrinks all radii by one factor so that adjacent radii fit each side.
void SkRRect::scaleRadii()
{
    double scale = 1.0;
    auto fit = [&] (double a, double b, double limit) {
        if (a + b > limit && a + b > 0)
            scale = std::min (scale, limit / (a + b));
    };
    // Radii run clockwise from the upper left, so each call pairs the two corners of one side. For
    // 100 by 40 with all radii 30, the vertical sides need 60 and have 40, so the scale is 2/3 and
    // every radius becomes 20.
    fit (fRadii[0].fX, fRadii[1].fX, fRect.width());
    fit (fRadii[1].fY, fRadii[2].fY, fRect.height());
    fit (fRadii[2].fX, fRadii[3].fX, fRect.width());
    fit (fRadii[3].fY, fRadii[0].fY, fRect.height());
    if (scale < 1.0)
        for (auto& v : fRadii)
        {
            v.fX = SkScalar (v.fX * scale);
            v.fY = SkScalar (v.fY * scale);
        }
}

bool SkRRect::isRect() const
{
    for (auto& v : fRadii)
        if (v.fX != 0 || v.fY != 0)
            return false;
    return true;
}

void SkRRect::inset (SkScalar dx, SkScalar dy, SkRRect* dst) const
{
    SkRect r = fRect.makeInset (dx, dy);
    if (r.isEmpty() || ! r.isFinite())
    {
        *dst = SkRRect();
        return;
    }
    // Local copies let dst be this object, as the in-place overloads need.
    SkVector radii[4];
    for (int i = 0; i < 4; ++i)
    {
        radii[i] = fRadii[i];
        // Square corners stay square even when a negative inset grows the shape. Round ones follow
        // the edge: radius 10 inset by 4 becomes 6.
        if (radii[i].fX != 0 || radii[i].fY != 0)
        {
            radii[i].fX = std::max (0.0f, radii[i].fX - dx);
            radii[i].fY = std::max (0.0f, radii[i].fY - dy);
        }
    }
    dst->setRectRadii (r, radii);
}

bool SkRRect::contains (SkScalar x, SkScalar y) const
{
    if (! fRect.contains (x, y))
        return false;
    const SkPoint centres[4] = {
        { fRect.fLeft + fRadii[0].fX, fRect.fTop + fRadii[0].fY },
        { fRect.fRight - fRadii[1].fX, fRect.fTop + fRadii[1].fY },
        { fRect.fRight - fRadii[2].fX, fRect.fBottom - fRadii[2].fY },
        { fRect.fLeft + fRadii[3].fX, fRect.fBottom - fRadii[3].fY },
    };
    for (int i = 0; i < 4; ++i)
    {
        if (fRadii[i].fX <= 0 || fRadii[i].fY <= 0)
            continue;
        bool outX = (i == 0 || i == 3) ? x < centres[i].fX : x > centres[i].fX;
        bool outY = (i == 0 || i == 1) ? y < centres[i].fY : y > centres[i].fY;
        if (outX && outY)
        {
            // Distance from the corner's centre in units of the radii; above 1 is outside the
            // ellipse. With radius 20 at the origin, point (2, 2) gives 0.81 + 0.81 = 1.62 and is
            // rejected.
            SkScalar nx = (x - centres[i].fX) / fRadii[i].fX, ny = (y - centres[i].fY) / fRadii[i].fY;
            if (nx * nx + ny * ny > 1)
                return false;
        }
    }
    return true;
}

bool SkRRect::contains (const SkRect& r) const
{
    if (! fRect.contains (r))
        return false;
    // The shape is convex, so testing the four corners is enough. The point test excludes the
    // right and bottom edges, hence the small step inward.
    return contains (r.fLeft, r.fTop) && contains (r.fRight - 1e-4f, r.fTop)
        && contains (r.fRight - 1e-4f, r.fBottom - 1e-4f) && contains (r.fLeft, r.fBottom - 1e-4f);
}
