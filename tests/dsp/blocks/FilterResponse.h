#pragma once

#include "dsp/blocks/filters/QMRBiquadCoefficients.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace filters_test
{
using cplx = std::complex<double>;
constexpr double pi = 3.14159265358979323846;

// The response of a cascade of un-normalised sections at frequency f.
inline cplx cascadeResponse (const std::vector<QMRBiquadCoefficients>& s, unsigned count, double f, double fs)
{
    const cplx z1 = std::polar (1.0, -2.0 * pi * f / fs);
    const cplx z2 = z1 * z1;
    cplx h = 1.0;
    for (unsigned i = 0; i < count; ++i)
        h *= (s[i].num0 + s[i].num1 * z1 + s[i].num2 * z2) / (s[i].den0 + s[i].den1 * z1 + s[i].den2 * z2);
    return h;
}

// The response of normalised staged sections (5 values each) at frequency f.
inline cplx stagedResponse (const double* c, int count, double f, double fs)
{
    const cplx z1 = std::polar (1.0, -2.0 * pi * f / fs);
    const cplx z2 = z1 * z1;
    cplx h = 1.0;
    for (int i = 0; i < count; ++i, c += 5)
        h *= (c[0] + c[1] * z1 + c[2] * z2) / (1.0 + c[3] * z1 + c[4] * z2);
    return h;
}

// Largest pole radius of a cascade.
inline double largestPoleRadius (const std::vector<QMRBiquadCoefficients>& s, unsigned count)
{
    double r = 0.0;
    for (unsigned i = 0; i < count; ++i)
    {
        const cplx a = s[i].den0, b = s[i].den1, c = s[i].den2;
        if (std::abs (c) == 0.0)
        {
            r = std::max (r, std::abs (b / a));
            continue;
        }
        const cplx d = std::sqrt (b * b - 4.0 * a * c);
        r = std::max ({ r, std::abs ((-b + d) / (2.0 * a)), std::abs ((-b - d) / (2.0 * a)) });
    }
    return r;
}

// Amplitude and phase of a steady sine of frequency f in y[from .. to)
// against the reference sin (2 pi f t / fs).
inline cplx measureSine (const std::vector<double>& y, size_t from, size_t to, double f, double fs)
{
    cplx acc = 0.0;
    for (size_t t = from; t < to; ++t)
        acc += y[t] * std::polar (1.0, -2.0 * pi * f * static_cast<double> (t) / fs);
    // sin (w t + phi) = (e^{j(wt+phi)} - e^{-j(wt+phi)}) / 2j
    return acc * cplx (0.0, 2.0) / static_cast<double> (to - from);
}
} // namespace filters_test
