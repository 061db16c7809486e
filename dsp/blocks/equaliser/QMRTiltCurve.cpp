/*
 * Shapes a tilt by blending two smooth corner functions in the linear domain, optionally measures
 * how much it changes the weighted level, and only then converts the curve to dB. That measurement
 * needs one weight per frequency, of the kind tiltLevelWeight returns.
 */
#include "dsp/blocks/equaliser/QMRTiltCurve.h"
#include "dsp/vector/vQMR_constants.h"

#include <algorithm>
#include <cmath>

double tiltLevelWeight (double hz)
{
    const double f = std::max (hz, 1.0);
    return std::sqrt (1.0 / (1.0 + std::pow (63.0 / f, 2.7))) * std::sqrt (1.0 / (1.0 + std::pow (500.0 / f, 2.0)))
        * std::sqrt (1.0 / (1.0 + std::pow (f / 5000.0, 4.8))) * std::sqrt (1.0 / (1.0 + std::pow (f / 100.0, 1.5)));
}

double designTiltCurve (const double* freqs, double gainDb, double lowHz, double highHz, int offsetMode,
                        const double* weights, double* scratch, double* out, uint32_t n)
{
    const double s = 2.0 * gainDb;
    if (s == 0.0)
    {
        std::fill (out, out + n, 0.0);
        return 0.0;
    }
    // An internal depth of at least 12 dB keeps p positive, and the exponent scales the result
    // back. For gainDb 3, s is 6, d is 12 and exponent is -0.5, so the -12 dB end becomes +6 dB.
    const double d = std::max (std::fabs (s), 12.0);
    highHz = std::max (highHz, 2.0 * lowHz);

    const double g = std::exp (-d * vQMR_constants::dbToLn);
    // Makes (highHz / lowHz)^p equal 1 / g^2 - 1, so k comes out as g^2, which v approaches far
    // above highHz; far below lowHz v approaches 1, or 0 dB.
    const double p = std::log (1.0 / (g * g) - 1.0) / (2.0 * std::log (highHz / lowHz)) * 2.0;
    const double k = 1.0 / (1.0 + std::pow (highHz / lowHz, p));
    const double exponent = -s / d;

    for (uint32_t i = 0; i < n; ++i)
    {
        const double f = std::max (freqs[i], 1.0);
        double v = std::sqrt (1.0 / (1.0 + std::pow (highHz / f, p))) * k + 1.0 / (1.0 + std::pow (f / lowHz, p));
        v = std::pow (std::sqrt (v), exponent);
        out[i] = v; // linear for now
    }

    double offset = 0.0;
    // Must run while out is still linear. The offset is only measured here; out is not shifted by
    // it.
    if (offsetMode == tiltOffsetLevelMatched && n > 0)
    {
        double sumW = 0.0, sumWV = 0.0;
        for (uint32_t i = 0; i < n; ++i)
        {
            scratch[i] = weights[i] * out[i];
            sumW += weights[i] * weights[i];
            sumWV += scratch[i] * scratch[i];
        }
        const double rmsW = std::sqrt (sumW / n);
        const double rmsWV = std::sqrt (sumWV / n);
        if (rmsWV > 0.0)
            offset = vQMR_constants::lnToDb * std::log (rmsW / rmsWV);
    }

    for (uint32_t i = 0; i < n; ++i)
        out[i] = vQMR_constants::lnToDb * std::log (out[i]);
    return offset;
}
