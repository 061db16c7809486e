/*
 * Builds a Kaiser window from a truncated I0 series, dividing by I0 (beta) so that the peak is 1.
 */
#include "dsp/blocks/equaliser/QMRKaiserWindow.h"

#include <cmath>

double kaiserBesselI0 (double x)
{
    const double half = x * 0.5;
    double term = 1.0; // (x/2)^k / k!
    double sum = 1.0;
    for (int k = 1; k <= 32; ++k)
    {
        // For x = 2 the terms are 1, 1, 1/2, 1/6, and their squares sum to about 2.28.
        term = term * half / static_cast<double> (k);
        sum += term * term;
    }
    return sum;
}

void kaiserWindow (double* out, unsigned length, double beta, bool half)
{
    if (length == 0)
        return;
    if (length == 1)
    {
        out[0] = 1.0;
        return;
    }
    const double span = static_cast<double> (length - 1);
    const double scale = 2.0 * beta / span;
    const double norm = kaiserBesselI0 (beta);
    auto w = [&] (double t) {
        const double r = span * t - t * t;
        return kaiserBesselI0 (scale * std::sqrt (r > 0.0 ? r : 0.0)) / norm;
    };
    for (unsigned i = 0; i < length; ++i)
    {
        // With length 5, out[4] is w (0), the edge, and out[0] is w (2), the peak.
        if (half)
            out[length - 1 - i] = w (static_cast<double> (i) * 0.5);
        else
            out[i] = w (static_cast<double> (i));
    }
}
