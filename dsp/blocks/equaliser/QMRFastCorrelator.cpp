/*
 * Correlates a signal with fixed taps, choosing per call between a plain double loop and FFT
 * overlap-add. The constructor transforms the reversed taps once and derives the block length at
 * which the FFT takes over. The FFT path works in member buffers, so calls on one object must not
 * overlap; the direct path only reads its members.
 */
#include "dsp/blocks/equaliser/QMRFastCorrelator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
uint32_t nextPowerOfTwo (uint32_t v)
{
    uint32_t p = 1;
    while (p < v)
        p <<= 1;
    return p;
}
} // namespace

// A hop of F/2 inputs convolved with K taps has to fit in F samples, or the circular transform
// would wrap. K = 5 gives F = 16 and a hop of 8, whose convolution is 12 samples long.
QMRFastCorrelator::QMRFastCorrelator (const float* t, uint32_t k)
    : fftLength (nextPowerOfTwo (std::max (2 * k - 1, 2u))),
      hop (fftLength / 2),
      length (k),
      taps (k),
      kernelRe (hop),
      kernelIm (hop),
      forward (std::make_unique<vQMR_FFT::FFTData<0, float>> (fftLength)),
      inverse (std::make_unique<vQMR_FFT::FFTData<0, float>> (fftLength)),
      signal (fftLength),
      specRe (hop),
      specIm (hop),
      output (2 * fftLength)
{
    std::copy (t, t + k, taps.data());

    // The correlation is a convolution with the reversed taps.
    std::fill (signal.begin(), signal.end(), 0.0f);
    for (uint32_t j = 0; j < k; ++j)
        signal[j] = taps[k - 1 - j];
    vQMR_FFT::forwardRealFloat (forward, signal.data(), kernelRe.data(), kernelIm.data());
    // Packed bin 0 holds two separate real values, DC and Nyquist, so their gains are kept apart
    // from the complex products.
    dcGain = kernelRe[0];
    nyquistGain = kernelIm[0];
    kernelRe[0] = 1.0f;
    kernelIm[0] = 0.0f;
    std::fill (signal.begin(), signal.end(), 0.0f);

    const float half = (float) hop;
    const float logHalf = std::log (half);
    // The sign follows the divisor: K = 64 with hop 64 gives 507, while K = 5 with hop 8 gives
    // -25.
    crossover = (int32_t) std::lround ((1.0f - 2.0f * half) * 8.0f * logHalf * 1.33f
                                       / (8.0f * logHalf - (float) k * 0.6931472f));
}

void QMRFastCorrelator::process (const float* s, float* out, uint32_t n)
{
    // A negative crossover turns into a huge unsigned value here, which keeps such kernels on the
    // direct path.
    if (n < (uint32_t) crossover)
        processDirect (s, out, n);
    else
        processFft (s, out, n);
}

void QMRFastCorrelator::processDirect (const float* s, float* out, uint32_t n) const
{
    for (uint32_t i = 0; i < n; ++i)
    {
        float acc = 0.0f;
        for (uint32_t j = 0; j < length; ++j)
            acc += s[i + j] * taps[j];
        out[i] = acc;
    }
}

void QMRFastCorrelator::processFft (const float* s, float* out, uint32_t n)
{
    // Linear convolution y of s (n + K - 1 samples) with the reversed taps;
    // out[k] = y[k + K - 1].
    const uint32_t inLength = n + length - 1;
    const uint32_t first = length - 1;
    float* tail = output.data() + fftLength; // second half of the last hop
    std::fill (tail, tail + hop, 0.0f);

    auto emit = [&] (const float* y, uint32_t start, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint32_t idx = start + i;
            // With K = 5 and n = 20, the first hop of 8 fills out[0] to out[3] from y[4] to y[7].
            if (idx >= first && idx < first + n)
                out[idx - first] = y[i];
        }
    };

    uint32_t start = 0;
    for (; start < inLength; start += hop)
    {
        const uint32_t count = std::min (hop, inLength - start);
        std::copy (s + start, s + start + count, signal.data());
        std::fill (signal.data() + count, signal.end(), 0.0f);
        vQMR_FFT::forwardRealFloat (forward, signal.data(), specRe.data(), specIm.data());
        const float dc = specRe[0] * dcGain;
        const float ny = specIm[0] * nyquistGain;
        for (uint32_t b = 1; b < hop; ++b)
        {
            const float re = specRe[b] * kernelRe[b] - specIm[b] * kernelIm[b];
            const float im = specRe[b] * kernelIm[b] + specIm[b] * kernelRe[b];
            specRe[b] = re;
            specIm[b] = im;
        }
        specRe[0] = dc;
        specIm[0] = ny;
        float* y = output.data();
        vQMR_FFT::inverseRealFloat (inverse, specRe.data(), specIm.data(), y);
        for (uint32_t i = 0; i < hop; ++i)
            y[i] += tail[i];
        // Saved now, as the next inverse overwrites y.
        std::copy (y + hop, y + fftLength, tail);
        emit (y, start, hop);
    }
    emit (tail, start, hop);
    std::fill (signal.begin(), signal.end(), 0.0f);
}
