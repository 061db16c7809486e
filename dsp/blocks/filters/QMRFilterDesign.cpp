/*
 * Turns a filter request into biquad coefficients, from one section up to a cascade. designFilter
 * limits the frequency, picks a design by type and applies the optional inversion at the end; the
 * helpers write into the caller's vector from index 0. Sections are not normalised, so den0 is
 * often not 1 and a user has to divide by it. The code keeps no state between calls.
 */
#include "dsp/blocks/filters/QMRFilterDesign.h"
#include "dsp/vector/vQMR_constants.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kDbToLog = vQMR_constants::dbToLn;

// Writes N / 2 biquads and, for odd N, one one-pole section, so order 5 gives three sections. The
// order is truncated to an integer, and an order below 1 writes nothing. The caller's vector must
// already hold that many sections.
unsigned designButterworth (std::vector<QMRBiquadCoefficients>& sections, double fs, double f, double gainDb,
                            double order, bool highPass)
{
    const int N = order > 0.0 ? static_cast<int> (order) : 0;
    if (N <= 0)
        return 0;
    const int P = N / 2;
    // A high-pass is designed as a low-pass at the mirrored frequency fs / 2 - f, for example
    // 23000 Hz for 1000 Hz at 48 kHz. The sign flips at the end mirror it back.
    const double u = highPass ? std::tan (kPi * (fs * 0.5 - f) / fs) : std::tan (kPi * f / fs);
    const double u2 = u * u;

    double v = 1.0;
    // The gain acts as resonance: v scales the damping of each biquad, leaving the passband at
    // unity. With N = 2 and 3 dB, v is about 0.707 and the corner rises from about -3 dB to 0 dB.
    // P > 0 keeps order 1 from dividing by zero.
    if (gainDb != 0.0 && P > 0)
        v = 1.0 / std::pow (std::pow (2.0, gainDb / 3.0), 1.0 / (2.0 * P));

    unsigned count = 0;
    for (int k = 1; k <= P; ++k)
    {
        // The angle lies between 90 and 180 degrees, so ck is negative and den0 comes out larger
        // than den2. For N = 2 it is about -0.707.
        const double ck = std::cos ((2.0 * k + N - 1.0) * kPi / (2.0 * N));
        QMRBiquadCoefficients& s = sections[count++];
        s.num0 = u2;
        s.num1 = 2.0 * u2;
        s.num2 = u2;
        s.den0 = 1.0 + u2 - 2.0 * v * ck * u;
        s.den1 = 2.0 * u2 - 2.0;
        s.den2 = 1.0 + u2 + 2.0 * v * ck * u;
    }
    if ((N & 1) != 0)
    {
        const double p = (1.0 - u) / (1.0 + u);
        QMRBiquadCoefficients& s = sections[count++];
        s.num0 = (1.0 - p) * 0.5;
        s.num1 = s.num0;
        s.num2 = 0.0;
        s.den0 = 1.0;
        s.den1 = -p;
        s.den2 = 0.0;
    }
    if (highPass)
    {
        for (unsigned i = 0; i < count; ++i)
        {
            // Negating the odd coefficients replaces z with -z, which swaps DC and Nyquist. The
            // even ones stay as they are.
            sections[i].num1 = -sections[i].num1;
            sections[i].den1 = -sections[i].den1;
        }
    }
    return count;
}

void designSecondOrder (QMRBiquadCoefficients& s, double fs, double f, double Q, int type)
{
    const double w0 = 2.0 * kPi * f / fs;
    const double cs = std::cos (w0);
    const double alpha = std::sin (w0) / (2.0 * Q);
    switch (type)
    {
        case lowPass:
            s.num0 = (1.0 - cs) * 0.5;
            s.num1 = 1.0 - cs;
            s.num2 = s.num0;
            break;
        case highPass:
            s.num0 = (1.0 + cs) * 0.5;
            s.num1 = -(1.0 + cs);
            s.num2 = s.num0;
            break;
        default: // notch
            s.num0 = 1.0;
            s.num1 = -2.0 * cs;
            s.num2 = 1.0;
            break;
    }
    s.den0 = 1.0 + alpha;
    s.den1 = -2.0 * cs;
    s.den2 = 1.0 - alpha;
}

void designShelf (QMRBiquadCoefficients& s, double fs, double f, double gainDb, double Q, bool high)
{
    if (gainDb == 0.0)
    {
        s = QMRBiquadCoefficients {};
        return;
    }
    const double A = std::pow (10.0, gainDb / 40.0);
    const double w0 = 2.0 * kPi * f / fs;
    const double cs = std::cos (w0);
    // Q serves as the shelf slope here. The limit is the largest slope for which the square root
    // below has no negative argument; at 40 dB, A is 10 and the limit is 101 / 81, about 1.25.
    const double S = std::min (Q, (A * A + 1.0) / ((A - 1.0) * (A - 1.0)));
    const double alpha = std::sin (w0) * 0.5 * std::sqrt ((A + 1.0 / A) * (1.0 / S - 1.0) + 2.0);
    const double r = 2.0 * std::sqrt (A) * alpha;
    if (! high)
    {
        s.num0 = A * ((A + 1.0) - (A - 1.0) * cs + r);
        s.num1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * cs);
        s.num2 = A * ((A + 1.0) - (A - 1.0) * cs - r);
        s.den0 = (A + 1.0) + (A - 1.0) * cs + r;
        s.den1 = -2.0 * ((A - 1.0) + (A + 1.0) * cs);
        s.den2 = (A + 1.0) + (A - 1.0) * cs - r;
    }
    else
    {
        s.num0 = A * ((A + 1.0) + (A - 1.0) * cs + r);
        s.num1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * cs);
        s.num2 = A * ((A + 1.0) + (A - 1.0) * cs - r);
        s.den0 = (A + 1.0) - (A - 1.0) * cs + r;
        s.den1 = 2.0 * ((A - 1.0) - (A + 1.0) * cs);
        s.den2 = (A + 1.0) - (A - 1.0) * cs - r;
    }
}
} // namespace

unsigned designFilter (std::vector<QMRBiquadCoefficients>& sections, double sampleRate, double freq, double gainDb,
                       double Q, double order, int type, bool invert)
{
    const double fs = sampleRate;
    // Every design stays below Nyquist: at or above it the sections would be
    // unstable or degenerate.
    const double nyquistCap = 0.99 * fs * 0.5;
    // Only the top is limited, so freq has to be above zero; the first-order all-pass divides by
    // it. A NaN fails the comparison and takes the cap.
    const double f = freq < nyquistCap ? freq : nyquistCap;

    unsigned count = 0;
    switch (type)
    {
        case butterworthLowPass:
        case butterworthHighPass:
            count = designButterworth (sections, fs, f, gainDb, order, type == butterworthHighPass);
            break;

        case linkwitzRileyLowPass:
        case linkwitzRileyHighPass:
        {
            const bool high = type == linkwitzRileyHighPass;
            if (order == 2.0)
            {
                // Two equal one-poles in series are one biquad with Q 0.5, so order 2 needs a
                // single section. gainDb has no effect on this path.
                designSecondOrder (sections[0], fs, f, 0.5, high ? highPass : lowPass);
                count = 1;
            }
            else
            {
                // Higher orders run a Butterworth of half the order twice: order 4 gives one
                // biquad and its copy, order 8 two biquads and their copies. The vector needs room
                // for 2 * g sections.
                const unsigned g = designButterworth (sections, fs, f, gainDb, order * 0.5, high);
                for (unsigned i = 0; i < g; ++i)
                    sections[g + i] = sections[i];
                count = 2 * g;
            }
            break;
        }

        case lowShelf:
        case highShelf:
            designShelf (sections[0], fs, f, gainDb, Q, type == highShelf);
            count = 1;
            break;

        case peaking:
        {
            QMRBiquadCoefficients& s = sections[0];
            // The divisor is 40 because the gain at the centre is A squared. Negating gainDb turns
            // A into 1 / A, which swaps numerator and denominator and so gives the exact inverse;
            // 0 dB makes both equal.
            const double A = std::pow (10.0, gainDb / 40.0);
            const double w0 = 2.0 * kPi * f / fs;
            const double cs = std::cos (w0);
            const double alpha = std::sin (w0) / (2.0 * Q);
            s.num0 = 1.0 + alpha * A;
            s.num1 = -2.0 * cs;
            s.num2 = 1.0 - alpha * A;
            s.den0 = 1.0 + alpha / A;
            s.den1 = -2.0 * cs;
            s.den2 = 1.0 - alpha / A;
            count = 1;
            break;
        }

        case bandPass:
        {
            QMRBiquadCoefficients& s = sections[0];
            const double G = std::exp (gainDb * kDbToLog);
            const double w0 = 2.0 * kPi * f / fs;
            const double alpha = std::sin (w0) / (2.0 * Q);
            s.num0 = G * alpha;
            s.num1 = 0.0;
            s.num2 = -G * alpha;
            s.den0 = 1.0 + alpha;
            s.den1 = -2.0 * std::cos (w0);
            s.den2 = 1.0 - alpha;
            count = 1;
            break;
        }

        case allPassFirstOrder:
        {
            QMRBiquadCoefficients& s = sections[0];
            // No tangent prewarping is done, so the 90 degree point falls below f at high
            // frequencies: 12000 Hz at 48 kHz lands near 10170 Hz. The output is inverted at DC
            // and in phase at Nyquist.
            const double K = fs / (kPi * f);
            s.num0 = K - 1.0;
            s.num1 = -(K + 1.0);
            s.num2 = 0.0;
            s.den0 = K + 1.0;
            s.den1 = 1.0 - K;
            s.den2 = 0.0;
            count = 1;
            break;
        }

        case gain:
        {
            QMRBiquadCoefficients& s = sections[0];
            s = QMRBiquadCoefficients {};
            s.num0 = std::exp (gainDb * kDbToLog);
            count = 1;
            break;
        }

        case lowPass:
        case highPass:
        case notch:
            designSecondOrder (sections[0], fs, f, Q, type);
            count = 1;
            break;

        default: return 0;
    }

    if (invert && count > 0)
    {
        // One negated section inverts the whole cascade; negating two would cancel out.
        sections[0].num0 = -sections[0].num0;
        sections[0].num1 = -sections[0].num1;
        sections[0].num2 = -sections[0].num2;
    }
    return count;
}
