/*
 * Turns a block of signal levels into a block of smoothed gains, in place in level. processChannel
 * can bend the levels with an arctangent, derives a target gain from each sample and moves the
 * channel's state towards it; the state carries the gain over to the next block. With linked set,
 * process first folds the largest level of each sample into channel 0 and computes a single gain.
 * The caller fills level with rectified samples first and keeps n within the constructed block
 * size.
 */
#include "dsp/chain/common/QMROptoDetector.h"

#include "dsp/vector/vQMR_simd.h"
#include "platform/ipp/ipps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
template <typename T>
struct DetectorConstants;

template <>
struct DetectorConstants<double>
{
    static constexpr double attackCurve = 18.861169701161398;
    static constexpr double releaseCurve = 8.382742089405065;
    // This is ln (0.02), so a time tau means the seconds until 2 % of the distance to the target
    // is left.
    static constexpr double lnTwoPercent = -3.912023005428145;
    static void max (const double* a, const double* b, double* c, uint32_t n) { vQMR_simd->maxDouble (a, b, c, n); }
    static void atan (double* x, uint32_t n) { ippsAtan_64f_A53 (x, x, static_cast<int> (n)); }
};

template <>
struct DetectorConstants<float>
{
    static constexpr float attackCurve = 18.861168f;
    static constexpr float releaseCurve = 8.382742f;
    static constexpr float lnTwoPercent = -3.912024f;
    static void max (const float* a, const float* b, float* c, uint32_t n) { vQMR_simd->maxFloat (a, b, c, n); }
    static void atan (float* x, uint32_t n)
    {
        for (uint32_t i = 0; i < n; ++i)
            x[i] = std::atan (x[i]);
    }
};
} // namespace

template <typename T>
QMROptoDetector<T>::QMROptoDetector (double rate, unsigned channels, unsigned blockSize)
    : sampleRate (static_cast<T> (rate)),
      numChannels (channels),
      state (channels, 1.0),
      level (channels),
      shaped (channels)
{
    level.setSize (std::max (blockSize, 1u));
    shaped.setSize (std::max (blockSize, 1u));
}

template <typename T>
void QMROptoDetector<T>::resetState()
{
    std::fill (state.begin(), state.end(), 1.0);
}

template <typename T>
void QMROptoDetector<T>::process (unsigned n)
{
    if (n == 0 || numChannels == 0)
        return;
    if (linked)
    {
        for (uint32_t c = 1; c < numChannels; ++c)
            DetectorConstants<T>::max (level.channels[c], level.channels[0], level.channels[0], n);
        processChannel (0, n);
        for (uint32_t c = 1; c < numChannels; ++c)
        {
            std::memcpy (level.channels[c], level.channels[0], n * sizeof (T));
            // Keeps the other states in step, so every channel goes on from the current gain if
            // linked is turned off.
            state[c] = state[0];
        }
        return;
    }
    for (uint32_t c = 0; c < numChannels; ++c)
        processChannel (c, n);
}

template <typename T>
void QMROptoDetector<T>::processChannel (unsigned c, unsigned n)
{
    using K = DetectorConstants<T>;
    T* x = level.channels[c];
    // k * atan (x / k) follows small levels and flattens towards k * pi / 2, which limits how far
    // peaks can pull the gain down. The weight blends it with the plain level.
    if (weight > T (0))
    {
        T* s = shaped.channels[c];
        const T k = knee;
        for (unsigned i = 0; i < n; ++i)
            s[i] = x[i] / k;
        K::atan (s, n);
        const T w = weight;
        const T dryWeight = T (1) - w;
        for (unsigned i = 0; i < n; ++i)
            x[i] = w * (k * s[i]) + dryWeight * x[i];
    }

    double g = state[c];
    const T limit = threshold;
    const T rate = sampleRate;
    for (unsigned i = 0; i < n; ++i)
    {
        const T l = x[i];
        const T t = l > limit ? limit / l : T (1);
        const double d = static_cast<double> (t) - g;
        // Within a millionth of the target the gain is held, which spares the log and exp on
        // settled signals.
        if (d < -1e-6 || d > 1e-6)
        {
            // The times depend on the target depth. With limit 1 and the default times, level 2
            // gives t = 0.5, lt * lt = 0.48 and an attack of 0.013 / 10.06 + 0.00025 = 1.54 ms; a
            // return to t = 1 takes the full release of 0.2975 s.
            const T lt = std::log (t);
            const T tau = d < 0.0 ? attackBase / (T (1) + K::attackCurve * lt * lt) + attackMin
                                  : releaseBase / (T (1) + K::releaseCurve * lt * lt) + releaseMin;
            const T coefficient = std::exp (K::lnTwoPercent / (tau * rate));
            g = static_cast<double> (coefficient) * (g - static_cast<double> (t)) + static_cast<double> (t);
        }
        x[i] = static_cast<T> (g);
    }
    state[c] = g;
}

template class QMROptoDetector<float>;
template class QMROptoDetector<double>;
