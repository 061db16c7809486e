/*
 * Runs the dash, discrete and corner effects on small paths and judges the result by contour
 * lengths, bounds or point counts, without drawing. Tests build an effect with Make, which gives
 * null for unusable parameters, then send a source path through filterPath into a second path. A
 * false return means the effect does not apply, as with a dash on a fill.
 */
#include "platform/skia/SkCornerPathEffect.h"
#include "platform/skia/SkDashPathEffect.h"
#include "platform/skia/SkDiscretePathEffect.h"
#include "platform/skia/SkPathMeasure.h"
#include <gtest/gtest.h>
#include <cmath>

namespace
{
// Lengths of the contours of a path, in order.
std::vector<float> contourLengths (const SkPath& p)
{
    std::vector<float> out;
    SkPathMeasure m (p, false);
    // The measure starts on the first contour, so its length is read before moving on; an empty
    // path gives an empty list.
    do
    {
        if (m.getLength() > 0)
            out.push_back (m.getLength());
    } while (m.nextContour());
    return out;
}
} // namespace

TEST (SkDashPathEffect, RejectsBadIntervals)
{
    struct Case
    {
        std::vector<float> iv;
        float phase;
        bool ok;
    };
    // A zero interval passes as long as the sum is positive: { 0, 3 } does, { 0, 0 } does not.
    const Case cases[] = {
        { { 4, 2 }, 0, true },         { { 4, 2, 1 }, 0, false }, // odd count
        { { 4 }, 0, false },           { { 4, -1 }, 0, false },   { { 0, 0 }, 0, false }, // zero sum
        { { INFINITY, 2 }, 0, false }, { { NAN, 2 }, 0, false },  { { 4, 2 }, NAN, false }, { { 0, 3 }, -7, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (SkDashPathEffect::Make (c.iv.data(), int (c.iv.size()), c.phase) != nullptr, c.ok) << c.iv.size();
}

TEST (SkDashPathEffect, NegativePhaseIsNormalised)
{
    const float iv[2] = { 4, 6 };
    struct Case
    {
        float phase, normal;
    };
    // The phase wraps into [0, 10), 10 being the sum of the intervals: -23 + 30 = 7, and -10 gives
    // 0, not 10.
    const Case cases[] = { { 0, 0 }, { 3, 3 }, { 12, 2 }, { -3, 7 }, { -10, 0 }, { -23, 7 } };
    for (auto c : cases)
    {
        auto e = SkDashPathEffect::Make (iv, 2, c.phase);
        EXPECT_NEAR (static_cast<SkDashPathEffect*> (e.get())->phase(), c.normal, 1e-5) << c.phase;
    }
}

TEST (SkDashPathEffect, DashesRestartOnEveryContourAndSkipFills)
{
    const float iv[2] = { 4, 6 };
    auto e = SkDashPathEffect::Make (iv, 2, 2); // first dash 2 long, then 6 off, 4 on ...
    SkPath p;
    p.moveTo (0, 0).lineTo (25, 0);
    // Were the phase carried over, this line would start 2 + 25 = 27 along, 7 into the pattern and
    // so in a gap.
    p.moveTo (0, 10).lineTo (25, 10);
    SkPath out;
    ASSERT_TRUE (e->filterPath (&out, p, false));
    auto lens = contourLengths (out);
    const std::vector<float> expected = { 2, 4, 4, 2, 4, 4 }; // [0,2) [8,12) [18,22) on each line
    ASSERT_EQ (lens.size(), expected.size());
    for (size_t i = 0; i < lens.size(); ++i)
        EXPECT_NEAR (lens[i], expected[i], 1e-4);
    SkPath untouched;
    EXPECT_FALSE (e->filterPath (&untouched, p, true));
}

TEST (SkDashPathEffect, ClosedContourJoinsLastDashToFirst)
{
    const float iv[2] = { 10, 10 };
    auto e = SkDashPathEffect::Make (iv, 2, 5); // starts 5 into the first dash
    SkPath sq;
    sq.addRect (SkRect::MakeWH (20, 20)); // perimeter 80
    SkPath out;
    // On at 0-5, 15-25, 35-45, 55-65 and 75-80: five pieces, 40 in all, of which the first and
    // last merge into one contour.
    ASSERT_TRUE (e->filterPath (&out, sq, false));
    float total = 0;
    for (float l : contourLengths (out))
        total += l;
    EXPECT_NEAR (total, 40, 1e-3);
    // 5 at the start and 5 at the end form one dash across the closing corner.
    EXPECT_EQ (contourLengths (out).size(), 4u);
}

TEST (SkDiscretePathEffect, DeterministicAndBounded)
{
    auto e = SkDiscretePathEffect::Make (5, 2, 7);
    ASSERT_TRUE (e);
    SkPath p;
    p.moveTo (0, 0).lineTo (100, 0);
    SkPath a, b;
    ASSERT_TRUE (e->filterPath (&a, p, true));
    ASSERT_TRUE (e->filterPath (&b, p, true));
    EXPECT_EQ (a, b);
    // Segments of 5 on a line of 100 give about 20 pieces.
    EXPECT_GT (a.countPoints(), 15);
    const SkRect& r = a.getBounds();
    EXPECT_LE (r.fTop, 0);
    EXPECT_GE (r.fTop, -2);
    EXPECT_LE (r.fBottom, 2);
    EXPECT_GT (r.height(), 0.5f);
    auto other = SkDiscretePathEffect::Make (5, 2, 8);
    SkPath c;
    other->filterPath (&c, p, true);
    EXPECT_NE (a, c);
    EXPECT_EQ (SkDiscretePathEffect::Make (0, 2), nullptr);
}

TEST (SkCornerPathEffect, RoundsPolylineCorners)
{
    auto e = SkCornerPathEffect::Make (5);
    SkPath p;
    p.moveTo (0, 0).lineTo (20, 0).lineTo (20, 20);
    SkPath out;
    ASSERT_TRUE (e->filterPath (&out, p, false));
    float len = SkPathMeasure (out, false).getLength();
    EXPECT_LT (len, 40);
    // Rounding takes 5 off both legs and puts back a curve near a quarter circle, 7.85 long; 90%
    // of that gives a floor of about 37.07.
    EXPECT_GT (len, 40 - 10 + 5 * M_PI / 2 * 0.9);
    EXPECT_EQ (SkCornerPathEffect::Make (0), nullptr);
}
