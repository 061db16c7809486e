/*
 * Checks the parameter table, the curves between real values and the 0 to 1 host value, and the
 * rules that choose a step and snap to it. The first tests prove the table's rows consistent, and
 * the later ones reach those rows through an index. The step-rule test instead passes hand-built
 * rows to the row overloads, so flags can be tried without depending on a product parameter.
 * Curves and step rounding leave values unclamped, while snapping also applies the bounds.
 */
#include "product/range/TKVParameterRange.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr StepGranularity kAllGranularities[] = { StepGranularity::Grid, StepGranularity::Small,
                                                  StepGranularity::Large };

// A row with no flags; tests switch single flags on.
TKVParameterRange plainRow (StepFraction grid, StepFraction large, StepFraction small)
{
    // The large step comes before the small one, here and in the row, so plainRow ({ 1, 100 }, {
    // 1, 1 }, { 1, 10 }) has a small step of 1/10. The divisor of -1 leaves the bounds unscaled,
    // and the wide bounds keep them out of the way of the step tests.
    return { 0, -1000.0f, 1000.0f, 0.0f, grid, large, small, false, false, false, -1.0f, "x", false, false, false };
}
} // namespace

TEST (TKVParameterRange, TableIsConsistent)
{
    for (uint32_t i = 0; i < numProductParameters; ++i)
    {
        const TKVParameterRange& row = parameterRanges[i];
        SCOPED_TRACE (row.name);
        // Getters look a row up by its position, so a row placed out of order would answer for
        // another parameter.
        EXPECT_EQ (row.index, static_cast<int32_t> (i));
        EXPECT_LT (row.minimum, row.maximum);
        EXPECT_GE (row.defaultValue, row.minimum);
        EXPECT_LE (row.defaultValue, row.maximum);
        // The default and both bounds lie on the grid.
        EXPECT_EQ (snapToLegalValue (i, row.defaultValue), row.defaultValue);
        EXPECT_EQ (snapToLegalValue (i, row.minimum), row.minimum);
        EXPECT_EQ (snapToLegalValue (i, row.maximum), row.maximum);
        // Steps are positive, and the grid is no coarser than the small step, which is no coarser than the large one.
        for (const StepFraction s : { row.gridStep, row.smallStep, row.largeStep })
        {
            EXPECT_GT (s.numerator, 0);
            EXPECT_GT (s.denominator, 0);
        }
        EXPECT_LE (row.gridStep.ratio(), row.smallStep.ratio());
        EXPECT_LE (row.smallStep.ratio(), row.largeStep.ratio());
        // A negative divisor means the bounds apply as written. A positive one narrows them when
        // snapping: 4 would turn a maximum of 100 into 25, and the maximum would no longer snap to
        // itself.
        EXPECT_LT (row.divisor, 0.0f);
    }
}

TEST (TKVParameterRange, GettersMatchTableAndRejectUnknownIndex)
{
    // Written out in index order rather than read from the table, so a changed default is noticed.
    // The loop runs to numProductParameters, so a new row needs an entry here as well.
    const float defaults[] = { 1, 0, 100, 100, 100, 100, 0, 0, 65, 0, 0, 0 };
    for (uint32_t i = 0; i < numProductParameters; ++i)
    {
        EXPECT_EQ (getParameterDefault (i), defaults[i]) << i;
        EXPECT_EQ (getParameterMinimum (i), parameterRanges[i].minimum);
        EXPECT_EQ (getParameterMaximum (i), parameterRanges[i].maximum);
    }
    static_assert (getParameterMaximum (2) == 200.0f, "getters are compile-time constants");
    // 12 is the first index past the table, and 0xFFFFFFFF is what -1 becomes as a uint32_t.
    // Values fall back to 0, but the step falls back to 1/1, which still has a non-zero ratio to
    // divide by.
    for (const uint32_t bad : { 12u, 100u, 0xFFFFFFFFu })
    {
        EXPECT_EQ (getParameterMinimum (bad), 0.0f);
        EXPECT_EQ (getParameterMaximum (bad), 0.0f);
        EXPECT_EQ (getParameterDefault (bad), 0.0f);
        EXPECT_EQ (convertTo0to1 (bad, 5.0f), 0.0f);
        EXPECT_EQ (convertFrom0to1 (bad, 0.3f), 0.0f);
        EXPECT_EQ (convertFrom0to1AndSnap (bad, 0.3f), 0.0f);
        EXPECT_EQ (snapToLegalValue (bad, 0.3f), 0.0f);
        EXPECT_EQ (roundToParameterStep (bad, 0.3f), 0.0f);
        EXPECT_EQ (getParameterStep (bad, 0.3f), (StepFraction { 1, 1 }));
    }
}

TEST (TKVParameterRange, CurveAnchorPoints)
{
    struct Case
    {
        uint32_t index;
        float real;
        float normalised;
    };
    // The midpoints show which curves are not linear. Index 8 has 65 at 0.5, where a straight line
    // from 25 to 99 would give 62. Index 2 fits a logarithm: ln(100/50) / ln(200/50) = 0.5.
    const Case cases[] = {
        { 0, 0, 0 },    { 0, 1, 1 },      { 1, -30, 0 }, { 1, 0, 0.5f },   { 1, 30, 1 },   { 6, 0, 0.5f },
        { 10, -30, 0 }, { 11, 30, 1 },    { 2, 50, 0 },  { 2, 100, 0.5f }, { 3, 200, 1 },  { 4, 100, 0.5f },
        { 5, 0, 0 },    { 5, 100, 0.5f }, { 5, 200, 1 }, { 7, 0, 0 },      { 7, 1, 0.5f }, { 7, 2, 1 },
        { 8, 25, 0 },   { 8, 65, 0.5f },  { 8, 99, 1 },  { 9, 0, 0 },      { 9, 5, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "index " << c.index << " real " << c.real);
        EXPECT_NEAR (convertTo0to1 (c.index, c.real), c.normalised, 1e-6f);
        // The tolerance is absolute up to a magnitude of 1 and relative above it, so a real value
        // of 200 may be off by 0.02.
        EXPECT_NEAR (convertFrom0to1 (c.index, c.normalised), c.real, 1e-4f * std::fmax (1.0f, std::fabs (c.real)));
    }
    // Exact comparison works here because snapping removes the small rounding error the curve
    // leaves.
    EXPECT_EQ (convertFrom0to1AndSnap (8, 0.5f), 65.0f);
    EXPECT_EQ (convertFrom0to1AndSnap (6, 0.5f), 0.0f);
    EXPECT_EQ (convertFrom0to1AndSnap (2, 0.5f), 100.0f);
}

TEST (TKVParameterRange, CurvesAreInversesOverTheWholeRange)
{
    for (uint32_t i = 0; i < numProductParameters; ++i)
    {
        for (int k = 0; k <= 1000; ++k)
        {
            const float t = static_cast<float> (k) / 1000.0f;
            const float real = convertFrom0to1 (i, t);
            ASSERT_GE (real, getParameterMinimum (i) - 1e-3f) << i << " " << t;
            ASSERT_LE (real, getParameterMaximum (i) + 1e-3f) << i << " " << t;
            ASSERT_NEAR (convertTo0to1 (i, real), t, 2e-6f) << i << " " << t;
        }
        // Every legal grid value survives the trip through the host value.
        const StepFraction grid = parameterRanges[i].gridStep;
        const float lo = getParameterMinimum (i);
        const float hi = getParameterMaximum (i);
        // Adding just over half the row's grid step makes the snap land on a later grid value:
        // with a step of 1, 2 becomes 2.5001 and snaps to 3. Without the extra 1e-4, float
        // rounding could leave the sum below the midpoint, and v would stop advancing.
        for (float v = lo; v <= hi; v = snapToLegalValue (i, v + static_cast<float> (grid.ratio()) / 2.0f + 1e-4f))
        {
            const float legal = snapToLegalValue (i, v);
            ASSERT_EQ (convertFrom0to1AndSnap (i, convertTo0to1 (i, legal)), legal) << i << " " << legal;
            // Snapping clamps to hi, so v never exceeds it and the loop condition alone would not
            // end the loop.
            if (legal >= hi)
                break;
        }
    }
}

TEST (TKVParameterRange, CurvesDoNotClamp)
{
    EXPECT_GT (convertTo0to1 (1, 60.0f), 1.0f);
    EXPECT_LT (convertTo0to1 (5, -10.0f), 0.0f);
    // The logarithmic curves show their domain here: 0 gives minus infinity, and a negative value
    // has no logarithm and gives NaN. A caller that needs a result from 0 to 1 has to limit the
    // input itself.
    EXPECT_EQ (convertTo0to1 (2, 0.0f), -kInf);
    EXPECT_TRUE (std::isnan (convertTo0to1 (3, -1.0f)));
    EXPECT_GT (convertFrom0to1 (9, 2.0f), 5.0f);
}

TEST (TKVParameterRange, SnapCases)
{
    struct Case
    {
        uint32_t index;
        float value;
        float expected;
    };
    // For index 1 the step is chosen from the unrounded value. 9.996 is below ten, so it uses
    // 1/100: 999.6 steps round to 1000, giving 10.0. 12.34 uses 1/10: 123.4 steps round to 123,
    // giving 12.3. Index 10 keeps 1/10 below ten too, so 3.14159 becomes 3.1. Values outside the
    // bounds end on the nearer bound.
    const Case cases[] = {
        { 1, 9.996f, 10.0f },   { 1, 3.14159f, 3.14f },   { 1, 12.34f, 12.3f },  { 10, 3.14159f, 3.1f },
        { 1, -9.996f, -10.0f }, { 6, -3.14159f, -3.14f }, { 11, 12.36f, 12.4f }, { 2, 1000.0f, 200.0f },
        { 2, 1e12f, 200.0f },   { 2, -1e12f, 50.0f },     { 5, -4.0f, 0.0f },    { 9, 2.5f, 3.0f },
        { 9, -0.4f, 0.0f },     { 8, 64.5f, 65.0f },      { 8, 64.49f, 64.0f },  { 7, 1.5f, 2.0f },
        { 0, 0.49f, 0.0f },     { 0, 0.5f, 1.0f },        { 1, 31.0f, 30.0f },   { 1, -100.0f, -30.0f },
    };
    for (const Case& c : cases)
        EXPECT_EQ (snapToLegalValue (c.index, c.value), c.expected) << "index " << c.index << " value " << c.value;
}

TEST (TKVParameterRange, SnapSaturatesNonFiniteAndHugeValues)
{
    for (uint32_t i = 0; i < numProductParameters; ++i)
    {
        const float lo = getParameterMinimum (i);
        const float hi = getParameterMaximum (i);
        for (const StepGranularity g : kAllGranularities)
        {
            EXPECT_EQ (snapToLegalValue (i, kNaN, g), lo) << i;
            EXPECT_EQ (snapToLegalValue (i, -kNaN, g), lo) << i;
            EXPECT_EQ (snapToLegalValue (i, kInf, g), hi) << i;
            EXPECT_EQ (snapToLegalValue (i, -kInf, g), lo) << i;
            EXPECT_EQ (snapToLegalValue (i, std::numeric_limits<float>::max(), g), hi) << i;
            EXPECT_EQ (snapToLegalValue (i, -std::numeric_limits<float>::max(), g), lo) << i;
            // Step counts just beyond the int32 range.
            EXPECT_EQ (snapToLegalValue (i, 3e9f, g), hi) << i;
            EXPECT_EQ (snapToLegalValue (i, -3e9f, g), lo) << i;
        }
    }
    // NaN yields the minimum, not the default, which is 0 for index 6.
    EXPECT_EQ (snapToLegalValue (6, kNaN), -30.0f);
}

TEST (TKVParameterRange, SnapResultIsAlwaysLegal)
{
    // Every snapped value is a fixed point and within the bounds.
    for (uint32_t i = 0; i < numProductParameters; ++i)
        for (float v = -250.0f; v <= 250.0f; v += 0.0137f)
        {
            // The sweep reaches beyond the bounds on both sides, and its increment of 0.0137 lands
            // at varying places between grid points. Snapping twice must equal snapping once, or a
            // value that is stored and snapped again would drift.
            const float s = snapToLegalValue (i, v);
            ASSERT_GE (s, getParameterMinimum (i));
            ASSERT_LE (s, getParameterMaximum (i));
            ASSERT_EQ (snapToLegalValue (i, s), s) << i << " " << v;
        }
}

TEST (TKVParameterRange, SnapWithCoarserGranularity)
{
    // Index 1 has a small step of 1/2 and a large step of 3. 4.2 is 8.4 small steps, rounded to 8,
    // giving 4.0. 4.5 is 1.5 large steps, rounded to 2, giving 6.0.
    EXPECT_EQ (snapToLegalValue (1, 4.2f, StepGranularity::Small), 4.0f);
    EXPECT_EQ (snapToLegalValue (1, 4.3f, StepGranularity::Small), 4.5f);
    EXPECT_EQ (snapToLegalValue (1, 4.4f, StepGranularity::Large), 3.0f);
    EXPECT_EQ (snapToLegalValue (1, 4.5f, StepGranularity::Large), 6.0f);
    EXPECT_EQ (snapToLegalValue (8, 63.0f, StepGranularity::Large), 65.0f);
    EXPECT_EQ (snapToLegalValue (2, 199.0f, StepGranularity::Large), 200.0f);
}

TEST (TKVParameterRange, RoundToStep)
{
    EXPECT_EQ (roundToParameterStep (1, 3.14159f), 3.14f);
    EXPECT_EQ (roundToParameterStep (1, 100.04f), 100.0f); // no clamping
    EXPECT_EQ (roundToParameterStep (9, -2.5f), -3.0f); // half away from zero
    EXPECT_EQ (roundToParameterStep (2, 7.0f, StepGranularity::Large), 10.0f);
    // NaN passes through here, unlike snapToLegalValue, which turns it into the minimum.
    EXPECT_TRUE (std::isnan (roundToParameterStep (2, kNaN)));
    // A step count beyond int32 saturates instead of wrapping.
    EXPECT_EQ (roundToParameterStep (2, kInf), 2147483647.0f);
    EXPECT_EQ (roundToParameterStep (2, -kInf), -2147483648.0f);
    // With a step of 1/10 the count saturates and the result is near 2.1e8. A wrapped count could
    // have come out negative.
    EXPECT_GT (roundToParameterStep (1, 1e12f), 0.0f);
}

TEST (TKVParameterRange, ProductSteps)
{
    struct Case
    {
        uint32_t index;
        float value;
        StepGranularity granularity;
        StepFraction expected;
    };
    // For indices 1 and 6 the finer grid depends on magnitude and excludes ten itself: -9.5 and
    // 9.99 get 1/100, while 10 and -10 get 1/10. Indices 10 and 11 stay at 1/10 even below ten.
    const Case cases[] = {
        { 1, 5.0f, StepGranularity::Small, { 1, 2 } },   { 1, 5.0f, StepGranularity::Large, { 3, 1 } },
        { 1, -9.5f, StepGranularity::Grid, { 1, 100 } }, { 1, 9.99f, StepGranularity::Grid, { 1, 100 } },
        { 1, 10.0f, StepGranularity::Grid, { 1, 10 } },  { 6, -10.0f, StepGranularity::Grid, { 1, 10 } },
        { 6, 0.0f, StepGranularity::Grid, { 1, 100 } },  { 10, 5.0f, StepGranularity::Grid, { 1, 10 } },
        { 11, 0.0f, StepGranularity::Grid, { 1, 10 } },  { 2, 150.0f, StepGranularity::Large, { 10, 1 } },
        { 8, 30.0f, StepGranularity::Large, { 5, 1 } },  { 0, 1.0f, StepGranularity::Grid, { 1, 1 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ (getParameterStep (c.index, c.value, c.granularity), c.expected)
            << "index " << c.index << " value " << c.value;
    EXPECT_EQ (getParameterStep (1, 5.0f), (StepFraction { 1, 100 })) << "Grid is the default granularity";
}

TEST (TKVParameterRange, StepRulesOverSyntheticRows)
{
    // finerBelowOne / finerBelowOneToo: small and large steps ten times finer below 1, not below the grid.
    for (const bool too : { false, true })
    {
        // Both flags must behave alike, so each takes a turn on a fresh row. At 0.5 the small step
        // goes from 1/10 to 1/100 and the large one from 1 to 1/10, while the grid step is
        // unchanged.
        TKVParameterRange row = plainRow ({ 1, 100 }, { 1, 1 }, { 1, 10 });
        (too ? row.finerBelowOneToo : row.finerBelowOne) = true;
        EXPECT_EQ (getParameterStep (row, 0.5f, StepGranularity::Small), (StepFraction { 1, 100 }));
        EXPECT_EQ (getParameterStep (row, 0.5f, StepGranularity::Large), (StepFraction { 1, 10 }));
        EXPECT_EQ (getParameterStep (row, 2.0f, StepGranularity::Small), (StepFraction { 1, 10 }));
        EXPECT_EQ (getParameterStep (row, 0.5f, StepGranularity::Grid), (StepFraction { 1, 100 }));
        row.gridStep = { 1, 20 }; // 1/100 would be finer than the grid
        // A refinement that would pass the grid is dropped whole, not cut to the grid: the step
        // stays 1/10 rather than becoming 1/20.
        EXPECT_EQ (getParameterStep (row, 0.5f, StepGranularity::Small), (StepFraction { 1, 10 }));
    }

    // powerOfTwoSteps: a step of exactly 1 becomes the nearest power of two of the value.
    {
        // 100 lies closer to 128 than to 64, so its step is 128, and 0.25 gives the fraction 1/4.
        // Negative values and NaN have no usable logarithm and keep the step of 1. The largest
        // result is 2^30, because 2^31 does not fit an int32 numerator.
        TKVParameterRange row = plainRow ({ 1, 1000 }, { 1, 1 }, { 1, 1 });
        row.powerOfTwoSteps = true;
        EXPECT_EQ (getParameterStep (row, 8.0f, StepGranularity::Small), (StepFraction { 8, 1 }));
        EXPECT_EQ (getParameterStep (row, 100.0f, StepGranularity::Large), (StepFraction { 128, 1 }));
        EXPECT_EQ (getParameterStep (row, 0.25f, StepGranularity::Small), (StepFraction { 1, 4 }));
        EXPECT_EQ (getParameterStep (row, 8.0f, StepGranularity::Grid), (StepFraction { 1, 1000 }));
        EXPECT_EQ (getParameterStep (row, -8.0f, StepGranularity::Small), (StepFraction { 1, 1 }));
        EXPECT_EQ (getParameterStep (row, kNaN, StepGranularity::Small), (StepFraction { 1, 1 }));
        EXPECT_EQ (getParameterStep (row, 3e38f, StepGranularity::Small), (StepFraction { 1 << 30, 1 }));
        // A step other than exactly 1 is left alone, even with the flag set.
        row.smallStep = { 2, 1 };
        EXPECT_EQ (getParameterStep (row, 8.0f, StepGranularity::Small), (StepFraction { 2, 1 }));
    }

    // significantDigits: the numerator grows with the decade of the value.
    {
        TKVParameterRange row = plainRow ({ 1, 10 }, { 5, 1 }, { 1, 1 });
        // The factor is 1 at 50, 10 at 1234 and 100 at 12345. Zero and negative values are not
        // scaled, and for 3e38 the numerator saturates at the int32 maximum instead of
        // overflowing.
        row.significantDigits = true;
        EXPECT_EQ (getParameterStep (row, 50.0f, StepGranularity::Grid), (StepFraction { 1, 10 }));
        EXPECT_EQ (getParameterStep (row, 1234.0f, StepGranularity::Grid), (StepFraction { 10, 10 }));
        EXPECT_EQ (getParameterStep (row, 12345.0f, StepGranularity::Small), (StepFraction { 100, 1 }));
        EXPECT_EQ (getParameterStep (row, -12345.0f, StepGranularity::Small), (StepFraction { 1, 1 }));
        EXPECT_EQ (getParameterStep (row, 0.0f, StepGranularity::Small), (StepFraction { 1, 1 }));
        EXPECT_EQ (getParameterStep (row, 3e38f, StepGranularity::Small).numerator,
                   std::numeric_limits<int32_t>::max());
        // Large below the large step: ten times finer when not finer than the grid.
        EXPECT_EQ (getParameterStep (row, 2.0f, StepGranularity::Large), (StepFraction { 5, 10 }));
        EXPECT_EQ (getParameterStep (row, 2000.0f, StepGranularity::Large), (StepFraction { 50, 1 }));
    }

    // noDigitScaling: no scaling on the grid, finer below ten with finerBelowTen.
    {
        TKVParameterRange row = plainRow ({ 1, 10 }, { 5, 1 }, { 1, 1 });
        row.noDigitScaling = true;
        row.finerBelowTen = true;
        // The flag holds back the decade factor for the grid only: at 1234 the grid step stays
        // 1/10, yet the small step still grows from 1 to 10.
        EXPECT_EQ (getParameterStep (row, 1234.0f, StepGranularity::Grid), (StepFraction { 1, 10 }));
        EXPECT_EQ (getParameterStep (row, 5.0f, StepGranularity::Grid), (StepFraction { 1, 100 }));
        EXPECT_EQ (getParameterStep (row, 1234.0f, StepGranularity::Small), (StepFraction { 10, 1 }));
        EXPECT_EQ (getParameterStep (row, 5.0f, StepGranularity::Small), (StepFraction { 1, 10 }));
        // 4 is below ten and also below the large step of 5, but the step is divided by ten just
        // once, giving 5/10 and not 5/100.
        EXPECT_EQ (getParameterStep (row, 4.0f, StepGranularity::Large), (StepFraction { 5, 10 }));
    }

    // A divisor narrows the bounds; reversed bounds swap roles.
    {
        TKVParameterRange row = plainRow ({ 1, 1 }, { 1, 1 }, { 1, 1 });
        row.minimum = -100.0f;
        row.maximum = 100.0f;
        row.divisor = 4.0f;
        // The upper bound becomes 100 / 4 = 25, so 80 is clamped there.
        EXPECT_EQ (snapToLegalValue (row, 80.0f), 25.0f);
        EXPECT_EQ (snapToLegalValue (row, -80.0f), -25.0f);
        row.divisor = -1.0f;
        row.minimum = 10.0f;
        row.maximum = -10.0f;
        // With the minimum at 10 and the maximum at -10, the larger number still acts as the upper
        // limit.
        EXPECT_EQ (snapToLegalValue (row, 50.0f), 10.0f);
        EXPECT_EQ (snapToLegalValue (row, -50.0f), -10.0f);
        EXPECT_EQ (snapToLegalValue (row, 3.4f), 3.0f);
    }
}

TEST (TKVParameterRange, StepDecimalsAreComputedInDouble)
{
    struct Case
    {
        StepFraction step;
        int32_t decimals;
    };
    // The positive cases match -log10 of the step, rounded up and never below 0: 1/2 gives 0.301
    // and 1/4 gives 0.602, so both yield 1. Double precision matters because 0.01 as a float lies
    // slightly below 1/100, and rounding up could then give 3. A zero or negative part in the
    // fraction yields 0.
    const Case cases[] = { { { 1, 100 }, 2 },  { { 1, 10 }, 1 }, { { 1, 2 }, 1 }, { { 1, 1 }, 0 }, { { 3, 1 }, 0 },
                           { { 1, 1000 }, 3 }, { { 1, 4 }, 1 },  { { 0, 1 }, 0 }, { { 1, 0 }, 0 }, { { -1, 10 }, 0 } };
    for (const Case& c : cases)
        EXPECT_EQ (getStepDecimals (c.step), c.decimals) << c.step.numerator << "/" << c.step.denominator;
    // The product's grids: 2 decimals below ten for Input and Output, 1 for the process gains.
    EXPECT_EQ (getStepDecimals (getParameterStep (1, 5.0f)), 2);
    EXPECT_EQ (getStepDecimals (getParameterStep (10, 5.0f)), 1);
}

TEST (TKVParameterRange, SaturatingRound)
{
    EXPECT_EQ (saturatingRoundToInt32 (2.5), 3);
    EXPECT_EQ (saturatingRoundToInt32 (-2.5), -3);
    // NaN becomes 0 at this level, so roundToParameterStep, which returns NaN, and
    // snapToLegalValue, which returns the minimum, cannot rely on this result alone.
    EXPECT_EQ (saturatingRoundToInt32 (std::nan ("")), 0);
    EXPECT_EQ (saturatingRoundToInt32 (1e300), std::numeric_limits<int32_t>::max());
    EXPECT_EQ (saturatingRoundToInt32 (-HUGE_VAL), std::numeric_limits<int32_t>::min());
    // This input is still below the limit and rounds to exactly the int32 maximum, the last value
    // that fits.
    EXPECT_EQ (saturatingRoundToInt32 (2147483646.6), std::numeric_limits<int32_t>::max());
}
