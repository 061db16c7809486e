/*
 * Fitted formulas that turn a gain in dB into a corner shift, a Q and a peak gain. The warp comes
 * first: its result feeds both the corner factor and the Q.
 */
#include "dsp/blocks/filters/QMRAnalogModel.h"
#include "dsp/vector/vQMR_constants.h"

#include <algorithm>
#include <cmath>

double analogCornerWarp (double g) noexcept
{
    // There is no constant term, so 0 dB gives 0; 12 dB gives about 0.438.
    return (((9.65911272516193e-7 * g - 8.426848863881149e-5) * g + 0.001821032051426) * g + 0.025097676404604) * g;
}

double analogCornerFactor (double absGainDb) noexcept
{
    return std::exp (-1.777998524720204 * analogCornerWarp (absGainDb)) * 0.132717427465072 + 1.475876089098149;
}

double analogCornerQ (double e, double gainDb) noexcept
{
    const double cq = 0.570809831826749 * std::exp (1.502143669255157 * e)
        + 1.699608885133215e-6 * std::exp (14.598913161294163 * e);
    const double s = std::sin (e * M_PI / 2.0);
    const double s3 = s * s * s;
    const double base = gainDb >= 0.0 ? 0.172743461570277 : 0.345486923140554;
    // At e = 0 this is base, twice as large for cuts as for boosts; at e = 1 it is cq for both
    // signs.
    return s3 * (cq - base) + base;
}

double analogPeakGain (double absGainDb, double freq, double corner, double slope, bool downwards) noexcept
{
    const double ratio = downwards ? corner / freq : freq / corner;
    const double db = std::log (1.0 / std::sqrt (1.0 + ratio * ratio)) * vQMR_constants::lnToDb;
    const double k = std::clamp (absGainDb / 24.0, 0.0, 1.0);
    // With freq at the corner db is about -3.01, so 12 dB at slope 1 gives k = 0.5 and about 13.5
    // dB. The result never falls below absGainDb.
    return std::max (-slope * db, 0.0) * k + absGainDb;
}
