/*
 * Checks the geometry and blur maths against values that can be worked out by hand: colour
 * rounding, affine maps, path building and measuring, conic flattening and the blur mask. Each
 * test builds its own inputs and shares no state with the others, so they can run in any order.
 * The table-driven tests list inputs beside the expected result and loop over them with non-fatal
 * checks, so one wrong row does not hide the rest.
 */
#include "platform/skia/SkBlurMask.h"
#include "platform/skia/SkColor.h"
#include "platform/skia/SkMaskFilter.h"
#include "platform/skia/SkMatrix.h"
#include "platform/skia/SkPath.h"
#include "platform/skia/SkPathMeasure.h"
#include <gtest/gtest.h>
#include <cmath>

TEST (SkColor4f, ToSkColorClampsAndRoundsHalfUp)
{
    struct Case
    {
        SkColor4f in;
        SkColor out;
    };
    // Out-of-range channels clamp (2 becomes 255, -1 becomes 0). The last row puts channels on
    // halves: 0.5 + 0.5 gives 1 and 1.5 + 0.5 gives 2, where rounding half to even would turn the
    // first into 0.
    const Case cases[] = {
        { { 1, 0, 0, 1 }, 0xffff0000 },
        { { 2, -1, 0.5f, 0.65f }, SkColorSetARGB (166, 255, 0, 128) }, // 0.65*255+0.5 = 166.25
        { { 0.5f / 255, 1.5f / 255, 0, 0 }, SkColorSetARGB (0, 1, 2, 0) },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.in.toSkColor(), c.out);
}

TEST (SkMatrix, AffineOrderAndInverse)
{
    // Arguments go row by row, so x = 2*1 + 0.5*2 + 10 = 13 and y = 0*1 + 3*2 - 4 = 2.
    SkMatrix m = SkMatrix::MakeAll (2, 0.5f, 10, 0, 3, -4);
    SkPoint p = m.mapXY (1, 2);
    EXPECT_FLOAT_EQ (p.fX, 2 + 1 + 10);
    EXPECT_FLOAT_EQ (p.fY, 6 - 4);
    SkMatrix inv;
    ASSERT_TRUE (m.invert (&inv));
    SkPoint q = inv.mapPoint (p);
    EXPECT_NEAR (q.fX, 1, 1e-5);
    EXPECT_NEAR (q.fY, 2, 1e-5);
    // Concat applies the right-hand matrix first.
    SkMatrix t = SkMatrix::Translate (5, 0) * SkMatrix::Scale (2, 2);
    // (1, 1) scales to 2 and then moves to 7; the opposite order would give (1 + 5) * 2 = 12.
    EXPECT_FLOAT_EQ (t.mapXY (1, 1).fX, 7);
    // Scale about a point keeps the point.
    SkMatrix s;
    s.setScale (3, 3, 10, 20);
    EXPECT_FLOAT_EQ (s.mapXY (10, 20).fX, 10);
    // A zero scale on x collapses the plane to a line, so there is no inverse.
    EXPECT_FALSE (SkMatrix::Scale (0, 1).invert (&inv));
    // A circle becomes an ellipse here, so the radius is the geometric mean of the two scales:
    // sqrt(2 * 8) = 4.
    EXPECT_NEAR (SkMatrix::Scale (2, 8).mapRadius (1), 4, 1e-6);
}

TEST (SkPath, MakeValidatesCounts)
{
    const SkPoint pts[4] = { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } };
    const SkScalar w[1] = { 0.5f };
    struct Case
    {
        std::vector<uint8_t> verbs;
        int nPts;
        int nW;
        bool empty;
    };
    const Case cases[] = {
        { { 0, 1, 1, 1, 5 }, 4, 0, false },
        { { 0, 1, 1, 1, 1, 5 }, 4, 0, true }, // one point short
        { { 0, 4 }, 3, 0, true }, // cubic needs three points
        { { 0, 4 }, 4, 0, false },
        { { 0, 3 }, 3, 0, true }, // conic without a weight
        { { 0, 3 }, 3, 1, false },
        { { 0, 6 }, 4, 0, true }, // unknown verb
        { { 1, 1 }, 4, 0, true }, // segment before any move
        { {}, 4, 0, true },
    };
    for (const auto& c : cases)
    {
        // pts and w keep their full size while nPts and nW claim less, so the counts alone decide
        // what a row may use. Rejected input shows up as an empty path.
        SkPath p = SkPath::Make (pts, c.nPts, c.verbs.data(), int (c.verbs.size()), w, c.nW, SkPathFillType::kWinding);
        EXPECT_EQ (p.isEmpty(), c.empty) << "verbs " << c.verbs.size() << " points " << c.nPts;
    }
}

TEST (SkPath, BoundsTransformAndContains)
{
    SkPath p;
    p.moveTo (0, 0).lineTo (10, 0).quadTo (20, 5, 10, 10).close();
    EXPECT_EQ (p.getBounds(), SkRect::MakeLTRB (0, 0, 20, 10)); // control points count
    SkRect tight = p.computeTightBounds();
    // The curve reaches furthest at t = 0.5: 0.25*10 + 0.5*20 + 0.25*10 = 15, short of the control
    // point at 20.
    EXPECT_NEAR (tight.fRight, 15, 0.1);
    p.transform (SkMatrix::Translate (5, 5));
    EXPECT_EQ (p.getBounds(), SkRect::MakeLTRB (5, 5, 25, 15));
    EXPECT_TRUE (p.contains (10, 10));
    EXPECT_FALSE (p.contains (4, 4));
    SkPath q;
    q.addPath (p, 100, 0);
    // p already starts at 5 after its transform, and the offset of 100 comes on top.
    EXPECT_EQ (q.getBounds().fLeft, 105);
    SkPath bad;
    bad.moveTo (0, 0).lineTo (INFINITY, 1);
    EXPECT_FALSE (bad.isFinite());
}

TEST (SkPath, ConicQuadsStayOnTheCurve)
{
    // A quarter circle as a conic of weight sqrt(2)/2.
    std::vector<SkPoint> q;
    int n = SkPath::ConvertConicToQuads ({ 100, 0 }, { 100, 100 }, { 0, 100 }, 0.70710678f, q);
    // Neighbouring quads share an end point, so n quads need 2n + 1 points and quad i starts at
    // index 2i.
    ASSERT_EQ (q.size(), size_t (2 * n + 1));
    for (int i = 0; i < n; ++i)
    {
        // Midpoint of each quad within the tolerance of the circle.
        SkPoint a = q[size_t (2 * i)], b = q[size_t (2 * i + 1)], c = q[size_t (2 * i + 2)];
        // A quad at t = 0.5 weighs its points 1/4, 1/2, 1/4. The circle is centred on the origin,
        // so the length of m must be the radius, 100.
        SkPoint m { 0.25f * a.fX + 0.5f * b.fX + 0.25f * c.fX, 0.25f * a.fY + 0.5f * b.fY + 0.25f * c.fY };
        EXPECT_NEAR (std::hypot (m.fX, m.fY + 0.0f), 100.0, 0.02);
    }
}

TEST (SkPath, ArcAndRRect)
{
    SkPath arc;
    // Starts at -132.5 degrees and sweeps 85, so it ends at -47.5.
    arc.addArc (SkRect::MakeLTRB (-10, -10, 10, 10), -132.5f, 85);
    SkPoint first = arc.getPoint (0), last;
    arc.getLastPt (&last);
    EXPECT_NEAR (first.fX, 10 * std::cos (-132.5 * M_PI / 180), 1e-4);
    EXPECT_NEAR (last.fX, 10 * std::cos (-47.5 * M_PI / 180), 1e-4);
    EXPECT_NEAR (SkPathMeasure (arc, false).getLength(), 10 * 85 * M_PI / 180, 0.01);
    // Two radii of 8 need 16 along a side of 10, so they shrink by 10/16 to 5.
    SkRRect rr = SkRRect::MakeRectXY (SkRect::MakeWH (20, 10), 8, 8); // radii scaled to fit the height
    EXPECT_FLOAT_EQ (rr.radii (SkRRect::kUpperLeft_Corner).fY, 5);
    rr.outset (2, 2);
    EXPECT_EQ (rr.rect(), SkRect::MakeLTRB (-2, -2, 22, 12));
}

TEST (SkPathMeasure, FirstContourOnly)
{
    SkPath p;
    p.moveTo (0, 0).lineTo (30, 0);
    p.moveTo (0, 10).lineTo (100, 10);
    SkPathMeasure m (p, false);
    EXPECT_FLOAT_EQ (m.getLength(), 30);
    EXPECT_TRUE (m.nextContour());
    EXPECT_FLOAT_EQ (m.getLength(), 100);
    EXPECT_FALSE (m.nextContour());
    SkPath circle;
    circle.addCircle (0, 0, 50);
    EXPECT_NEAR (SkPathMeasure (circle, false).getLength(), 2 * M_PI * 50, 0.05);
    SkPoint pos;
    SkVector tan;
    // A new measure is needed because m has already run past the last contour.
    SkPathMeasure line (p, false);
    ASSERT_TRUE (line.getPosTan (15, &pos, &tan));
    EXPECT_FLOAT_EQ (pos.fX, 15);
    EXPECT_FLOAT_EQ (tan.fX, 1);
}

TEST (SkBlurMask, RadiusToSigmaAndNullFilters)
{
    struct Case
    {
        float r, sigma;
    };
    // The positive rows follow 0.57735 * r + 0.5, so 6 gives 3.4641 + 0.5 = 3.9641; zero and below
    // give 0, not 0.5.
    const Case cases[] = { { 0, 0 },        { -1, 0 },      { 0.5f, 0.788675f }, { 0.75f, 0.9330125f },
                           { 1, 1.07735f }, { 2, 1.6547f }, { 6, 3.96410f } };
    for (auto c : cases)
        EXPECT_NEAR (SkBlurMask::ConvertRadiusToSigma (c.r), c.sigma, 1e-4) << c.r;
    EXPECT_EQ (SkMaskFilter::MakeBlur (kNormal_SkBlurStyle, 0), nullptr);
    EXPECT_EQ (SkMaskFilter::MakeBlur (kNormal_SkBlurStyle, -2), nullptr);
    // NaN compares false with everything, so a plain sigma <= 0 test would let it through.
    EXPECT_EQ (SkMaskFilter::MakeBlur (kNormal_SkBlurStyle, NAN), nullptr);
    EXPECT_NE (SkMaskFilter::MakeBlur (kNormal_SkBlurStyle, 0.1f), nullptr);
}

TEST (SkBlurMask, GaussianKeepsMassAndSymmetry)
{
    const int w = 41, h = 41;
    std::vector<uint8_t> m (size_t (w * h), 0);
    // An 11 by 11 block centred on (20, 20). With sigma 2, three sigma reach 6 pixels further, to
    // 9 and 31, so the blur stays inside the mask and no mass is lost at its borders.
    for (int y = 15; y < 26; ++y)
        for (int x = 15; x < 26; ++x)
            m[size_t (y * w + x)] = 255;
    double before = 0;
    for (auto v : m)
        before += v;
    SkBlurMask::BlurA8 (m.data(), w, h, w, 2.0f, 2.0f);
    double after = 0;
    for (auto v : m)
        after += v;
    EXPECT_NEAR (after / before, 1.0, 0.01);
    // Columns 14 and 26 both lie 6 from the centre, just outside the block.
    EXPECT_EQ (m[size_t (20 * w + 14)], m[size_t (20 * w + 26)]);
    EXPECT_EQ (m[size_t (14 * w + 20)], m[size_t (26 * w + 20)]);
    EXPECT_LT (m[size_t (20 * w + 15)], 255);
    EXPECT_GT (m[size_t (20 * w + 12)], 0);
    EXPECT_EQ (m[size_t (20 * w + 5)], 0); // beyond three sigma
}
