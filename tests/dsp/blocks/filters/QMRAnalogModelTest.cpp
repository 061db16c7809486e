/*
 * Pins the analog-model formulas for corner warp, corner factor, corner Q and peak gain to
 * tabulated numbers and to their edge cases at zero gain. The warp returned for a gain is passed
 * on to analogCornerQ together with that gain, whose sign chooses between the boost and the cut
 * value.
 */
#include "dsp/blocks/filters/QMRAnalogModel.h"

#include <gtest/gtest.h>

namespace
{
struct ModelRow
{
    double g, P, h, qUp, qDown;
};

TEST (QMRAnalogModel, MatchesReferenceTable)
{
    const ModelRow rows[] = {
        { 0, 0, 1.608593516563221, 0.172743461570277, 0.345486923140554 },
        { 6, 0.1991930397, 1.5690117670, 0.1901603631, 0.3578658621 },
        { 12, 0.4378139200, 1.5368099945, 0.4106366244, 0.5391966189 },
        { 18, 0.6517162359, 1.5175331864, 1.0259319862, 1.0910673718 },
        { 24, 0.8067972867, 1.5074944463, 1.8820194568, 1.9046359680 },
    };
    for (const auto& r : rows)
    {
        const double e = analogCornerWarp (r.g);
        EXPECT_NEAR (e, r.P, 1e-9) << r.g;
        EXPECT_NEAR (analogCornerFactor (r.g), r.h, 1e-9) << r.g;
        EXPECT_NEAR (analogCornerQ (e, r.g), r.qUp, 1e-9) << r.g;
        // Negating a gain of 0 gives -0.0, which does not compare below zero, so the cut value
        // cannot be reached from that row.
        if (r.g > 0.0)
        {
            EXPECT_NEAR (analogCornerQ (e, -r.g), r.qDown, 1e-9) << r.g;
        }
    }
}

TEST (QMRAnalogModel, CutsUseTheWiderBaseQ)
{
    // The base Q jumps at zero: the smallest cut already gets twice the value that a gain of
    // exactly 0 gets.
    EXPECT_DOUBLE_EQ (analogCornerQ (0.0, -1e-9), 0.345486923140554);
    EXPECT_DOUBLE_EQ (analogCornerQ (0.0, 0.0), 0.172743461570277);
}

TEST (QMRAnalogModel, PeakGainAddsSlopeTermScaledByGain)
{
    const double h = analogCornerFactor (12.0);
    EXPECT_NEAR (analogPeakGain (12.0, 1000.0, 1000.0 * h, 4.0, false), 15.0665915458, 1e-8);
    // No gain: no peak whatever the slope; a non-positive slope adds nothing.
    EXPECT_DOUBLE_EQ (analogPeakGain (0.0, 1000.0, 1600.0, 4.0, false), 0.0);
    EXPECT_DOUBLE_EQ (analogPeakGain (12.0, 1000.0, 1600.0, -4.0, false), 12.0);
}
} // namespace
