/*
 * Pins the lookup tables of the tape stage and the voicing code that reads them. The table tests
 * index the static arrays directly: they compare chosen entries with expected numbers, then check
 * the shape between those entries. The voicing tests fetch a mode and compare its table pointers
 * and interpolated responses with the same arrays. The tests keep no state between them, so they
 * can run in any order.
 */
#include "dsp/chain/tubetape/QMR0526Tables.h"
#include "dsp/chain/tubetape/QMR0526TapeVoicing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

using T = QMR0526Tables;

namespace
{
const double* curve (int i)
{
    return T::responseCurves[i];
}

// Counts direction changes of a table between two entries.
int directionChanges (const double* t, int from, int to)
{
    int changes = 0;
    double last = 0.0;
    for (int i = from + 1; i <= to; ++i)
    {
        const double d = t[i] - t[i - 1];
        // Flat steps are skipped and leave last as it was, so a plateau inside a slope adds
        // nothing and a flat-topped peak counts once: 1, 2, 2, 1 has the steps 1, 0, -1 and gives
        // one change. The test on last keeps the first movement from counting as a turn.
        if (d != 0.0)
        {
            if (last != 0.0 && (d > 0.0) != (last > 0.0))
                ++changes;
            last = d;
        }
    }
    return changes;
}
} // namespace

TEST (QMR0526Tables, ResponseCurvesHoldEveryGivenEntry)
{
    const std::map<int, double> a = { { 0, -2.197 },    { 8, 1.432 },    { 43, 0.4262 },  { 1365, -1.527 },
                                      { 2048, -2.752 }, { 4096, -9.33 }, { 8191, -58.91 } };
    const std::map<int, double> e = { { 0, -8.37 },     { 16, 1.232 },    { 43, 3.847 },   { 1365, -1.68 },
                                      { 2048, -3.686 }, { 4096, -22.05 }, { 8191, -89.14 } };
    for (const auto& [k, v] : a)
        EXPECT_DOUBLE_EQ (curve (0)[k], v) << k;
    for (const auto& [k, v] : e)
        EXPECT_DOUBLE_EQ (curve (4)[k], v) << k;
}

TEST (QMR0526Tables, ResponseCurvesReachTheirGivenExtremes)
{
    // Indexed by curve number. The extremes are compared exactly, so a fill between knots that
    // overshoots a peak or a dip fails here. In curve 4 the lowest value, -94.06, lies below the
    // -89.14 at entry 8191, so its minimum comes before that entry.
    const double lowest[] = { -59.39, -64.5, -66.3, -66.57, -94.06, -95.61 };
    const double highest[] = { 1.449, 2.336, 1.36, 1.274, 3.934, 4.198 };
    for (int c = 0; c < 6; ++c)
    {
        const double* t = curve (c);
        EXPECT_DOUBLE_EQ (*std::min_element (t, t + T::responseCurveLength), lowest[c]) << c;
        EXPECT_DOUBLE_EQ (*std::max_element (t, t + T::responseCurveLength), highest[c]) << c;
        // Checked separately because comparisons with NaN are false, so the minimum and maximum
        // searches can step over a NaN without showing it.
        for (uint32_t i = 0; i < T::responseCurveLength; ++i)
            ASSERT_TRUE (std::isfinite (t[i]));
    }
}

TEST (QMR0526Tables, ResponseCurvesAreMonotoneBetweenTheirKnots)
{
    // Shape-preserving: one rise to the head bump, one fall after it and a
    // single dip before the top entry, nothing else.
    for (int c = 0; c < 6; ++c)
        EXPECT_LE (directionChanges (curve (c), 0, T::responseCurveLength - 1), 3) << c;
}

TEST (QMR0526Tables, TransferTablesHoldTheGivenValuesAndTheShapeNearZero)
{
    // One row per table, holding entries 0, 1024, 3072 and 4096. With x = (i - 2048) / 1024 these
    // sit at x = -2, -1, 1 and 2.
    const double given[4][4] = { { 0.791925, 0.114591, -0.118496, -0.782477 },
                                 { 0.962885, 0.184773, -0.149978, -0.908219 },
                                 { 0.802016, 0.107605, -0.11521, -0.833976 },
                                 { 0.874353, 0.159555, -0.152124, -0.865527 } };
    for (int t = 0; t < 4; ++t)
    {
        const double* table = T::transferTables[t];
        EXPECT_DOUBLE_EQ (table[0], given[t][0]);
        EXPECT_DOUBLE_EQ (table[1024], given[t][1]);
        EXPECT_EQ (table[2048], 0.0);
        EXPECT_DOUBLE_EQ (table[3072], given[t][2]);
        EXPECT_DOUBLE_EQ (table[4096], given[t][3]);
        // An odd cubic term near 0: r(x) / x^3 is constant, about -0.1,
        // with no linear or square part.
        for (int i : { 2049, 2060, 2148, 2560 })
        {
            // Entry 2560 lies at x = 0.5, so in table 0 it must be 0.125 x -0.118496, about
            // -0.0148.
            const double x = (i - 2048) / 1024.0;
            EXPECT_NEAR (table[i] / (x * x * x), given[t][2], 1e-9) << t << " " << i;
            // The mirrored entry lies at -x. Its coefficient is the entry at x = -1 divided by
            // (-1) cubed, hence the minus sign. The two halves are checked apart because their
            // coefficients differ.
            EXPECT_NEAR (table[4096 - i] / (-x * -x * -x), -given[t][1], 1e-9) << t << " " << i;
            EXPECT_GT (table[i] / (x * x * x), -0.2);
            EXPECT_LT (table[i] / (x * x * x), -0.05);
        }
        // A residue that always opposes the input: monotone falling.
        for (uint32_t i = 1; i < T::transferTableLength; ++i)
            ASSERT_LE (table[i], table[i - 1]) << t << " " << i;
    }
}

TEST (QMR0526Tables, LevelGainTablesHoldEverySixthEntry)
{
    const double set3C[] = { 22.5, 22.8, 18.5, 11.5, 1.27, 8.57, 12, -12.9, -1.56, 1.951 };
    const double set1A[] = { 26, 24.1, 17.2, 14.4, 10.4, 7.12, 2.21, -2.43, -3.1, -3.097 };
    for (int k = 0; k < 10; ++k)
    {
        EXPECT_DOUBLE_EQ (T::levelGainTables[2][2][6 * k], set3C[k]);
        EXPECT_DOUBLE_EQ (T::levelGainTables[0][0][6 * k], set1A[k]);
    }
    // Between two given entries the table stays within them.
    for (int s = 0; s < 3; ++s)
        for (int t = 0; t < 3; ++t)
            for (int k = 0; k < 9; ++k)
            {
                const double* v = T::levelGainTables[s][t];
                // Neighbouring knots may rise or fall, so the bounds are sorted first. In table
                // [2][2], entries 18 to 24 must stay within 1.27 and 11.5. The slack of 1e-12 only
                // absorbs rounding at the knots themselves.
                const double lo = std::min (v[6 * k], v[6 * k + 6]), hi = std::max (v[6 * k], v[6 * k + 6]);
                for (int i = 6 * k; i <= 6 * k + 6; ++i)
                {
                    EXPECT_GE (v[i], lo - 1e-12);
                    EXPECT_LE (v[i], hi + 1e-12);
                }
            }
}

TEST (QMR0526TapeVoicing, ModesShareTablesAsGiven)
{
    const auto& v = QMR0526TapeVoicing::all();
    // These compare addresses, not contents: the modes must point at the same array. Modes 2 and 4
    // share a table yet stay distinct through their level exponents.
    EXPECT_EQ (v[2].transferTable, v[4].transferTable);
    EXPECT_EQ (v[3].transferTable, v[5].transferTable);
    EXPECT_NE (v[2].transferTable, v[3].transferTable);
    EXPECT_NE (v[2].levelExponent, v[4].levelExponent);
    EXPECT_EQ (v[4].responseCurve, T::responseCurves[4]);
    // Mode numbers outside the list, on either side, fall back to the very object of mode 0.
    EXPECT_EQ (&QMR0526TapeVoicing::forMode (9), &v[0]);
    EXPECT_EQ (&QMR0526TapeVoicing::forMode (-1), &v[0]);
    EXPECT_EQ (v[4].wowSpeed, 8.547008514404297f);
    EXPECT_DOUBLE_EQ (v[4].driveCompensation[1], 0.5341442823410034);
    ASSERT_EQ (v[2].voicingEq.size(), 3u);
    ASSERT_EQ (v[3].voicingEq.size(), 4u);
    EXPECT_EQ (v[3].voicingEq[2].type, allPassFirstOrder);
    EXPECT_DOUBLE_EQ (v[3].voicingEq[3].gainDb, -1.75);
    EXPECT_EQ (v[5].hissFilter[2].freq, 12000.0);
}

TEST (QMR0526TapeVoicing, ResponseIsReadAtTheSpeedScaledPosition)
{
    const auto& e = QMR0526TapeVoicing::forMode (4);
    // Entry k sits at k x v x 48000 / 8192 Hz.
    EXPECT_DOUBLE_EQ (e.responseAt (43 * 48000.0 / 8192.0, 1.0), 3.847);
    // Doubling both frequency and speed leaves the position unchanged: about 503.9 Hz at speed 2
    // is again entry 43. Below, a frequency far past the table holds its last value, and position
    // 43.5 gives the mean of its two neighbours.
    EXPECT_DOUBLE_EQ (e.responseAt (2 * 43 * 48000.0 / 8192.0, 2.0), 3.847);
    EXPECT_DOUBLE_EQ (e.responseAt (1e9, 1.0), -89.14);
    EXPECT_DOUBLE_EQ (e.responseAt (0.0, 0.1), -8.37);
    const double mid = e.responseAt (43.5 * 48000.0 / 8192.0, 1.0);
    EXPECT_NEAR (mid, 0.5 * (T::responseCurves[4][43] + T::responseCurves[4][44]), 1e-12);
}

TEST (QMR0526TapeVoicing, ScaledResponsesEqualTheResponseAtEachFrequencyBitForBit)
{
    // The tape stage's bin grids (odd counts for the tail), past both ends of
    // the table, at the speed factors the product reaches and beyond.
    for (int mode : { 0, 4 })
        for (const double fs : { 44100.0, 192000.0 })
            for (const double v : { 0.1, 0.5, 0.773, 1.0, 2.0 })
            {
                const auto& e = QMR0526TapeVoicing::forMode (mode);
                const uint32_t n = fs > 100000.0 ? 16385 : 4097;
                std::vector<double> f (n), out (n);
                for (uint32_t k = 0; k < n; ++k)
                    f[k] = k * fs / (2.0 * (n - 1));
                // The last bin is moved far beyond the grid so that at least one read lies past
                // the table's end at each speed factor.
                f[n - 1] = 1e9;
                // The two scale factors must be applied in the order of the expected expression.
                // Multiplying 0.7 by 1.3 first could round differently and break the exact
                // comparison.
                e.scaledResponses (f.data(), n, v, 0.7, 1.3, out.data());
                for (uint32_t k = 0; k < n; ++k)
                    ASSERT_EQ (out[k], e.responseAt (f[k], v) * 0.7 * 1.3) << mode << " " << fs << " " << v << " " << k;
            }
}
