// The focus ring: its record, the ring outline of every shape and the dash
// fitted to it, and the overlay that follows the keyboard focus.
#include "ui/toolkit/widgets/TKVFocusRingParent.h"

#include "platform/skia/SkDashPathEffect.h"
#include "platform/skia/SkPathMeasure.h"
#include "platform/skia/SkTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace juce;

namespace
{
// Checks the focus ring at three levels: the record a component publishes, the outline and dash
// worked out from a record, and the overlay placed around the focused component. Geometry tests
// hand records straight to makeRingPath, fitDash and drawRing. Overlay tests call
// setFocusedComponent and then updateFrame, or pass a record to updateRingData, and read the
// scaffold's dirty flag to learn whether a repaint was requested. Reading that flag also clears
// it, so a test empties it before the step it measures. Painting moves the dash phase, which makes
// the number of paint calls matter in the last test.
TKVFocusRing::Data ring (int shape, float x, float y, float w, float h, float radius, float outset = 3.0f)
{
    TKVFocusRing::Data d;
    d.shape = shape;
    d.x = x;
    d.y = y;
    d.width = w;
    d.height = h;
    d.cornerRadius = radius;
    d.outset = outset;
    d.shown = true;
    d.colour[0] = d.colour[3] = 1.0f;
    return d;
}

// Dashes longer than rounding dust.
int countDashes (const SkPath& path)
{
    // The dash effect turns each dash into a contour of its own, so counting contours counts
    // dashes. The measure already stands on the first contour when it is made, hence the test at
    // the end of the loop; an empty path has length 0 and adds nothing.
    int n = 0;
    SkPathMeasure measure (path, false);
    do
        n += measure.getLength() > 1e-3f;
    while (measure.nextContour());
    return n;
}

// A component that can hold the focus and has a ring.
struct RingControl : TKVComponent, TKVFocusRing
{
    explicit RingControl (int owner) : TKVFocusRing (owner) {}
};
} // namespace

TEST (FocusRingData, NewRecordsHoldTheDefaults)
{
    const auto d = TKVFocusRing::createData (7);
    EXPECT_EQ (d->owner, 7);
    EXPECT_FALSE (d->shown);
    EXPECT_EQ (d->dashOn, 4.0f);
    EXPECT_EQ (d->dashOff, 3.0f);
    EXPECT_EQ (d->outset, 3.0f);
    EXPECT_EQ (d->strokeWidth, 2.0f);
    EXPECT_EQ (d->shape, 0);
    // The transform is stored as two rows of three, so the ones of the identity stand at index 0
    // and 4.
    const float identity[6] = { 1, 0, 0, 0, 1, 0 };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (d->transform[i], identity[i]);
    // Comparing whole records also covers the fields that have no check of their own above, such
    // as the colour and the corner radius.
    TKVFocusRing::Data none = TKVFocusRingParent::noRing();
    none.owner = 7;
    EXPECT_EQ (*d, none) << "a new record differs from the no-ring record only in its owner";
}

TEST (FocusRingData, SetRingMovesTheTopEdgeUpForShapesOtherThanZeroAndTwo)
{
    struct Case
    {
        int shape;
        float y;
    } cases[] = { { 0, 20.0f }, { 2, 20.0f }, { 1, 19.0f }, { 3, 19.0f }, { 8, 19.0f } };
    for (const auto& c : cases)
    {
        TKVFocusRing::Data d;
        // The shape has to be in the record before setRing runs, because setRing reads it to
        // choose the top edge: 20 stays 20 for shapes 0 and 2 and becomes 19 for the others, even
        // for 8, which has no outline case in this file.
        d.shape = c.shape;
        TKVFocusRing::setRing (d, 10, 20, 60, 30, 4, 0x80ff4000);
        SCOPED_TRACE (c.shape);
        EXPECT_EQ (d.x, 10.0f);
        EXPECT_EQ (d.y, c.y);
        EXPECT_EQ (d.width, 60.0f);
        EXPECT_EQ (d.height, 30.0f) << "only the top edge moves";
        EXPECT_EQ (d.cornerRadius, 4.0f);
        EXPECT_TRUE (d.shown);
        // The packed colour is in the order alpha, red, green, blue, while the record holds red
        // first and alpha last: 0x80ff4000 gives 0xff = 1, 0x40 = 64/255, 0 and 0x80 = 128/255.
        EXPECT_FLOAT_EQ (d.colour[0], 1.0f);
        EXPECT_FLOAT_EQ (d.colour[1], 64.0f / 255.0f);
        EXPECT_FLOAT_EQ (d.colour[2], 0.0f);
        EXPECT_FLOAT_EQ (d.colour[3], 128.0f / 255.0f);
    }
}

TEST (FocusRingData, EveryChangePublishesAFreshRecordAndLeavesTheOldOneAlone)
{
    TKVFocusRing mixin (3);
    const auto before = mixin.getRingData();
    mixin.setRing ({ 1, 2, 30, 40 }, 5, 0xff102030);
    const auto after = mixin.getRingData();
    // This compares the pointers, not the fields: a change has to make a new object, since a
    // reader on another thread may still hold the old one.
    ASSERT_NE (before, after);
    EXPECT_FALSE (before->shown) << "a reader holding the old record sees it unchanged";
    EXPECT_EQ (before->width, 0.0f);
    EXPECT_TRUE (after->shown);
    EXPECT_EQ (after->owner, 3);
    EXPECT_EQ (after->width, 30.0f);

    mixin.changeRing ([] (TKVFocusRing::Data& d) { d.shape = 3; });
    EXPECT_EQ (after->shape, 0);
    EXPECT_EQ (mixin.getRingData()->shape, 3);
    EXPECT_EQ (mixin.getRingData()->width, 30.0f) << "the copy keeps the other fields";

    const auto changed = mixin.getRingData();
    mixin.changeRing ([] (TKVFocusRing::Data& d) { d.shape = 3; });
    // The pointer itself must stay the same, so code that looks for a new record by its address
    // sees no change.
    EXPECT_EQ (mixin.getRingData(), changed) << "equal values publish nothing";
}

// Outline, length and fitted dash of every shape, from a normal ring down to
// tiny and zero-sized ones: always finite, always drawn, never hanging.
TEST (FocusRingGeometry, OutlineLengthAndDashOfEveryShape)
{
    struct Case
    {
        const char* name;
        TKVFocusRing::Data data;
        SkRect bounds;
        // For the rounded ring, the outset of 3 makes 60 x 30 into 66 x 36, a perimeter of 204;
        // corners of radius 4 + 3 = 7 take off about 12.02, which leaves 191.98. The diagonal is
        // the root of 60² + 30², 67.08.
        float length; // first contour, as the dash fit measures
        // This is the length divided by 4 + 3 = 7 and rounded: 191.98 / 7 = 27.4 gives 27, 158.21
        // / 7 = 22.6 gives 23, and 3 / 7 = 0.43 gives 0, a solid line.
        int periods; // 0: drawn solid
        // Counted over all contours: shape 3 has two lines of 63 with 9 periods each, so 18
        // dashes.
        int dashes; // pieces of the dashed outline at phase 0
    } cases[] = {
        { "rounded", ring (0, 10, 20, 60, 30, 4), SkRect::MakeLTRB (7, 17, 73, 53), 191.98f, 27, 27 },
        { "bracket", ring (2, 10, 20, 60, 30, 4), SkRect::MakeLTRB (10, 17, 73, 53), 158.21f, 23, 23 },
        { "lines", ring (3, 10, 20, 60, 30, 4), SkRect::MakeLTRB (10, 17, 73, 55), 63.0f, 9, 18 },
        { "diagonal", ring (1, 10, 20, 60, 30, 4), SkRect::MakeLTRB (10, 20, 70, 50), 67.08f, 10, 10 },
        { "tiny rounded", ring (0, 5, 5, 0.5f, 0.5f, 0), SkRect::MakeLTRB (2, 2, 8.5f, 8.5f), 26.0f, 4, 4 },
        { "tiny bracket", ring (2, 5, 5, 0.5f, 0.5f, 0), SkRect::MakeLTRB (5, 2, 8.5f, 8.5f), 13.5f, 2, 2 },
        { "tiny lines", ring (3, 5, 5, 0.5f, 0.5f, 0), SkRect::MakeLTRB (5, 2, 8.5f, 10.5f), 3.5f, 1, 2 },
        { "tiny diagonal", ring (1, 5, 5, 0.5f, 0.5f, 0), SkRect::MakeLTRB (5, 5, 5.5f, 5.5f), 0.707f, 0, 0 },
        { "zero rounded", ring (0, 5, 5, 0, 0, 0), SkRect::MakeLTRB (2, 2, 8, 8), 24.0f, 3, 3 },
        { "zero bracket", ring (2, 5, 5, 0, 0, 0), SkRect::MakeLTRB (5, 2, 8, 8), 12.0f, 2, 2 },
        { "zero lines", ring (3, 5, 5, 0, 0, 0), SkRect::MakeLTRB (5, 2, 8, 10), 3.0f, 0, 0 },
        { "zero diagonal", ring (1, 5, 5, 0, 0, 0), SkRect::MakeLTRB (5, 5, 5, 5), 0.0f, 0, 0 },
        { "zero rounded, no outset", ring (0, 5, 5, 0, 0, 0, 0), SkRect::MakeLTRB (0, 0, 0, 0), 0.0f, 0, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const SkPath path = TKVFocusRingParent::makeRingPath (c.data);
        EXPECT_TRUE (path.isFinite());
        // Skia reports zero bounds for an empty path, so the zero-sized ring without outset is
        // expected at 0, 0 and not at its position 5, 5. The zero-sized diagonal still has its
        // points and stays at 5, 5.
        const SkRect b = path.getBounds();
        EXPECT_NEAR (b.fLeft, c.bounds.fLeft, 1e-4);
        EXPECT_NEAR (b.fTop, c.bounds.fTop, 1e-4);
        EXPECT_NEAR (b.fRight, c.bounds.fRight, 1e-4);
        EXPECT_NEAR (b.fBottom, c.bounds.fBottom, 1e-4);

        const float length = SkPathMeasure (path, false).getLength();
        EXPECT_NEAR (length, c.length, 0.05);
        const auto fit = TKVFocusRingParent::fitDash (length, c.data.dashOn, c.data.dashOff);
        EXPECT_EQ (fit.dashed, c.periods > 0);
        EXPECT_EQ (fit.periods, c.periods);
        if (fit.dashed)
        {
            // Stretching or shrinking both parts closes the pattern without a cut dash: a length
            // of 24 gets 3 periods of 8 instead of 7, with about 4.57 on and 3.43 off.
            EXPECT_NEAR ((fit.on + fit.off) * float (fit.periods), length, 1e-3) << "whole periods";
            EXPECT_NEAR (fit.on / fit.off, 4.0f / 3.0f, 1e-4) << "the dash keeps its proportions";
            const SkScalar intervals[] = { fit.on, fit.off };
            const auto dash = SkDashPathEffect::Make (intervals, 2, 0);
            // A fatal check, because the effect is dereferenced two lines further on and Make
            // returns null for intervals it rejects.
            ASSERT_NE (dash, nullptr);
            SkPath dashed;
            ASSERT_TRUE (dash->filterPath (&dashed, path, false));
            EXPECT_EQ (countDashes (dashed), c.dashes);
        }

        // Drawn onto a raster, translated as the overlay does: finishes, and
        // shows ink wherever the outline has a length.
        sktest::Raster r (24 + int (c.bounds.fRight), 24 + int (c.bounds.fBottom));
        r.canvas()->translate (8, 8);
        TKVFocusRingParent::drawRing (r.canvas(), c.data, -0.3f);
        // The limit of 0.5 lies between the tiny diagonal of 0.707, which is too short for a dash
        // and must still leave ink as a solid line, and the outlines of length 0, which must leave
        // none.
        EXPECT_EQ (r.countAlpha (1) > 0, c.length > 0.5f);
    }
}

TEST (FocusRingGeometry, BracketCornersAreConicsOfWeightOneHalf)
{
    const SkPath path = TKVFocusRingParent::makeRingPath (ring (2, 10, 20, 60, 30, 4));
    SkPath::Iter it (path);
    SkPoint pts[4];
    std::vector<float> weights;
    // For a conic the iterator fills three points: the start, the control point and the end. The
    // right side lies at 10 + 60 + 3 = 73.
    for (SkPath::Verb v; (v = it.next (pts)) != SkPath::kDone_Verb;)
        if (v == SkPath::kConic_Verb)
        {
            weights.push_back (it.conicWeight());
            EXPECT_EQ (pts[1].fX, 73.0f) << "the control point is the corner on the right side";
        }
    // A quarter circle would need a weight of about 0.7071, so these corners are flatter than the
    // arcs of the rounded ring. Comparing the whole list also proves that there are exactly two;
    // 0.5 is exact in binary, so no tolerance is needed.
    EXPECT_EQ (weights, (std::vector<float> { 0.5f, 0.5f }));
}

TEST (FocusRingGeometry, DashFitsWholePeriodsRoundingHalvesUp)
{
    const float inf = std::numeric_limits<float>::infinity();
    // NaN makes every ordered comparison false, and converting NaN or infinity to an int is
    // undefined in C++, so such input has to end as a solid line before the periods are counted.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        float length, on, off;
        int periods; // 0: solid
        // One factor applies to both parts: 16.8 / 7 = 2.4 rounds to 2 periods, 16.8 / 14 = 1.2,
        // and 4 on, 3 off become 4.8 and 3.6.
        float scale; // on' / on
    } cases[] = {
        { "2.5 periods: 3 shrunk", 17.5f, 4, 3, 3, 17.5f / 21.0f },
        { "2.4 periods: 2 stretched", 16.8f, 4, 3, 2, 1.2f },
        { "exactly 1", 7.0f, 4, 3, 1, 1.0f },
        { "half a period: 1", 3.5f, 4, 3, 1, 0.5f },
        { "under half a period: solid", 3.4f, 4, 3, 0, 0 },
        { "zero length: solid", 0.0f, 4, 3, 0, 0 },
        { "no dash: solid", 10.0f, 0, 0, 0, 0 },
        { "infinite length: solid", inf, 4, 3, 0, 0 },
        { "NaN length: solid", nan, 4, 3, 0, 0 },
        { "NaN dash: solid", 10.0f, nan, 3, 0, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto fit = TKVFocusRingParent::fitDash (c.length, c.on, c.off);
        EXPECT_EQ (fit.dashed, c.periods > 0);
        // For a solid line only the flag is checked here, since its dash lengths have no use.
        if (c.periods > 0)
        {
            EXPECT_EQ (fit.periods, c.periods);
            EXPECT_NEAR (fit.on, c.on * c.scale, 1e-5);
            EXPECT_NEAR (fit.off, c.off * c.scale, 1e-5);
        }
    }
}

//==============================================================================
// editor (400 x 300) -> overlay
//                    -> group (50, 40, 200, 150) -> a (10, 20, 60, 30), b (100, 90, 40, 20), plain (0, 0, 20, 20)
class FocusRingOverlay : public testing::Test
{
protected:
    void SetUp() override
    {
        editor.setBounds (0, 0, 400, 300);
        editor.addAndMakeVisible (group);
        group.setBounds (50, 40, 200, 150);
        for (auto [c, bounds] : { std::pair<Component*, Rectangle<int>> { &a, { 10, 20, 60, 30 } },
                                  { &b, { 100, 90, 40, 20 } },
                                  { &plain, { 0, 0, 20, 20 } } })
        {
            group.addAndMakeVisible (*c);
            c->setBounds (bounds);
        }
        editor.addAndMakeVisible (overlay);
        // Starting at one pixel makes it plain that the bounds seen later come from
        // setFocusedComponent.
        overlay.setBounds (0, 0, 1, 1);
        a.setRing ({ 0, 0, 60, 30 }, 3, 0xff2060c0);
        b.setRing ({ 0, 0, 40, 20 }, 2, 0xffc02060);
    }

    // Reads and clears in one atomic step, so the next call reports only requests made after this
    // one.
    bool takeDirty() { return overlay.getScaffold()->dirty.exchange (false); }

    // Declared first so that JUCE is running before the components are built and, as members are
    // destroyed in reverse order, until after they are gone.
    ScopedJuceInitialiser_GUI gui;
    Component editor, group;
    RingControl a { 1 }, b { 2 };
    TKVComponent plain;
    TKVFocusRingParent overlay;
};

TEST_F (FocusRingOverlay, TakesNoClicksAndNoFocus)
{
    bool self = true, children = true;
    overlay.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
    EXPECT_FALSE (overlay.getWantsKeyboardFocus());
    EXPECT_EQ (overlay.getScaffold()->painter.load(), overlay.getPainter());
}

TEST_F (FocusRingOverlay, FollowsTheFocusAroundEachRingComponent)
{
    overlay.setFocusedComponent (&a);
    EXPECT_EQ (overlay.getRing(), a.getRingData());
    // Both parents' offsets add up before the margin: x is 50 + 10 - 8 = 52, y is 40 + 20 - 8 =
    // 52, and the size grows by 16 each way.
    EXPECT_EQ (overlay.getBounds(), Rectangle<int> (52, 52, 76, 46)) << "a's bounds in the editor, grown by 8";

    overlay.setFocusedComponent (&b);
    EXPECT_EQ (overlay.getBounds(), Rectangle<int> (142, 122, 56, 36));

    // A scaled group scales the area the overlay covers.
    group.setTransform (AffineTransform::scale (2.0f));
    overlay.setFocusedComponent (&a);
    // The transform also scales the group's own position, but the margin stays 8: x is (50 + 10) *
    // 2 - 8 = 112 and the width 60 * 2 + 16 = 136.
    EXPECT_EQ (overlay.getBounds(), Rectangle<int> (112, 112, 136, 76));
}

TEST_F (FocusRingOverlay, FocusOnAComponentWithoutARingHidesItWithoutMovingTheOverlay)
{
    overlay.setFocusedComponent (&a);
    const auto placed = overlay.getBounds();
    // This frame records that a ring was on screen; without it, the updates below would have
    // nothing to paint away.
    EXPECT_TRUE (overlay.updateFrame (false));

    overlay.setFocusedComponent (&plain);
    EXPECT_EQ (overlay.getRing(), nullptr);
    // The old area has to stay covered, because the last frame must clear the ring's pixels there.
    EXPECT_EQ (overlay.getBounds(), placed);
    takeDirty();
    EXPECT_TRUE (overlay.updateFrame (false)) << "one more frame, to paint the ring away";
    EXPECT_TRUE (takeDirty());
    EXPECT_FALSE (overlay.updateFrame (false));
    EXPECT_FALSE (takeDirty());

    overlay.setFocusedComponent (nullptr);
    EXPECT_FALSE (overlay.updateFrame (false)) << "no ring before, none now";
    // The argument true asks for a frame even though no ring is or was shown.
    EXPECT_TRUE (overlay.updateFrame (true));
    EXPECT_TRUE (takeDirty());
}

TEST_F (FocusRingOverlay, RepaintsEveryFrameWhileARingIsShownAndPicksUpRingChanges)
{
    overlay.setFocusedComponent (&a);
    for (int frame = 0; frame < 3; ++frame)
    {
        takeDirty();
        EXPECT_TRUE (overlay.updateFrame (false));
        EXPECT_TRUE (takeDirty());
        overlay.setFocusedComponent (&a);
    }
    a.setRing ({ 0, 0, 50, 30 }, 3, 0xff2060c0);
    // The focus is unchanged but the record is new, so returning early for the same component
    // would leave the width at 60.
    overlay.setFocusedComponent (&a);
    EXPECT_EQ (overlay.getRing()->width, 50.0f) << "the new record is taken on the next tick";
}

TEST_F (FocusRingOverlay, RingDataMarksDirtyOnlyOnARealChange)
{
    takeDirty();
    overlay.updateRingData (TKVFocusRingParent::noRing());
    EXPECT_FALSE (takeDirty()) << "the no-ring record is what is painted at first";

    const auto data = *a.getRingData();
    overlay.updateRingData (data);
    EXPECT_TRUE (takeDirty());
    EXPECT_EQ (overlay.getPainter()->ring, data);
    overlay.updateRingData (TKVFocusRing::Data (data));
    EXPECT_FALSE (takeDirty()) << "an equal record in another object";

    struct Change
    {
        const char* name;
        void (*apply) (TKVFocusRing::Data&);
    } changes[] = {
        { "colour", [] (TKVFocusRing::Data& d) { d.colour[3] = 0.5f; } },
        { "shown", [] (TKVFocusRing::Data& d) { d.shown = false; } },
        { "height", [] (TKVFocusRing::Data& d) { d.height += 1; } },
        { "shape", [] (TKVFocusRing::Data& d) { d.shape = 2; } },
        { "transform", [] (TKVFocusRing::Data& d) { d.transform[2] = 1; } },
        { "owner", [] (TKVFocusRing::Data& d) { d.owner = 9; } },
    };
    for (const auto& c : changes)
    {
        SCOPED_TRACE (c.name);
        // Every case alters one field of the original record and then goes back to it, so changes
        // don't pile up. A field left out of the comparison would leave an outdated picture on
        // screen.
        auto changed = data;
        c.apply (changed);
        overlay.updateRingData (changed);
        EXPECT_TRUE (takeDirty());
        overlay.updateRingData (data);
        EXPECT_TRUE (takeDirty());
    }
}

TEST_F (FocusRingOverlay, PhaseMovesOnePeriodEveryNinetyPaintedFramesWhileShown)
{
    auto& painter = *overlay.getPainter();
    sktest::Raster r (96, 64);
    painter.paint (r.canvas());
    EXPECT_EQ (painter.phase, 0.0f) << "no ring shown: nothing drawn, nothing moves";
    EXPECT_EQ (r.countAlpha (1), 0);

    overlay.updateRingData (*a.getRingData());
    painter.paint (r.canvas());
    EXPECT_FLOAT_EQ (painter.phase, -1.0f / 90.0f);
    EXPECT_GT (r.countAlpha (1), 0);
    // Starts at 1 because one frame is already painted: 45 steps of -1/90 make -0.5.
    for (int frame = 1; frame < 45; ++frame)
        painter.paint (r.canvas());
    EXPECT_NEAR (painter.phase, -0.5f, 1e-4);
    for (int frame = 0; frame < 45; ++frame)
        painter.paint (r.canvas());
    // Rounding may leave the sum of 90 steps just short of -1 or already wrapped to about 0; both
    // mean the same dash position, so either passes.
    EXPECT_LT (std::min (std::abs (painter.phase), std::abs (painter.phase + 1.0f)), 1e-4)
        << "a full period after 90 frames";
    // Ten more periods show that the wrap keeps the phase above -1 and at most 0 while rounding
    // errors add up.
    for (int frame = 0; frame < 900; ++frame)
    {
        painter.paint (r.canvas());
        ASSERT_GT (painter.phase, -1.0f);
        ASSERT_LE (painter.phase, 0.0f);
    }
}
