/*
 * Evaluates filter cascades on a frequency grid fixed at construction. The constructor tabulates
 * the sines and cosines, magnitude multiplies the sections' responses from those tables, and the
 * design methods first fill the shared design vector and then call magnitude. Each new design
 * overwrites the previous one, with lastSections telling how many entries are in use.
 */
#include "dsp/blocks/filters/MagnitudeResponse.h"

#include "dsp/blocks/filters/QMRFilterDesign.h"

#include <algorithm>
#include <cmath>

MagnitudeResponse::MagnitudeResponse (const double* grid, unsigned n, double rate, unsigned maxSections)
    : count (n),
      sampleRate (rate),
      frequencies (n),
      cosW (n),
      sinW (n),
      cos2W (n),
      sin2W (n),
      work0 (n),
      work1 (n),
      work2 (n),
      design (std::max (maxSections, 1u))
{
    for (unsigned k = 0; k < n; ++k)
    {
        frequencies[k] = std::max (grid[k], 0.1);
        const double w = 2.0 * M_PI * frequencies[k] / sampleRate;
        cosW[k] = std::cos (w);
        sinW[k] = std::sin (w);
        cos2W[k] = std::cos (2.0 * w);
        sin2W[k] = std::sin (2.0 * w);
    }
}

void MagnitudeResponse::magnitude (double* out, const QMRBiquadCoefficients* sections, unsigned numSections)
{
    for (unsigned k = 0; k < count; ++k)
        out[k] = 1.0;

    // The product starts at 1, so an empty cascade gives a flat response. A section with num0 =
    // num1 = den0 = 1 and the rest 0 gives 2 at w = 0 and 0 at w = pi. den0 need not be 1, as it
    // is part of the denominator sum.
    for (unsigned s = 0; s < numSections; ++s)
    {
        const auto& c = sections[s];
        for (unsigned k = 0; k < count; ++k)
        {
            // e^-jw = cos w - j sin w
            const double nr = c.num0 + c.num1 * cosW[k] + c.num2 * cos2W[k];
            const double ni = -(c.num1 * sinW[k] + c.num2 * sin2W[k]);
            const double dr = c.den0 + c.den1 * cosW[k] + c.den2 * cos2W[k];
            const double di = -(c.den1 * sinW[k] + c.den2 * sin2W[k]);
            out[k] *= std::sqrt (nr * nr + ni * ni) / std::sqrt (dr * dr + di * di);
        }
    }
}

void MagnitudeResponse::designAndMagnitude (double* out, double freq, double gainDb, double Q, unsigned order, int type)
{
    lastSections = designFilter (design, sampleRate, freq, gainDb, Q, (double) order, type, false);
    magnitude (out, design.data(), lastSections);
}

void MagnitudeResponse::fractionalOrderMagnitude (double* out, double freq, double gainDb, double Q, double order,
                                                  int type)
{
    // order must not be negative, because the cast to unsigned is undefined for it. Order 2.25
    // gives lower = 2 and phi = 0.25; magnitudes 0.5 and 0.3 for orders 2 and 3 then blend to
    // 0.45.
    const double lower = std::floor (order);
    const double phi = order - lower;
    designAndMagnitude (out, freq, gainDb, Q, (unsigned) lower, type);
    if (phi > 0.0)
    {
        // out must not be work0, or this design would overwrite the lower one. Afterwards design
        // and lastSections describe the upper order.
        designAndMagnitude (work0.data(), freq, gainDb, Q, (unsigned) std::ceil (order), type);
        for (unsigned k = 0; k < count; ++k)
            out[k] = out[k] + phi * (work0[k] - out[k]);
    }
}
