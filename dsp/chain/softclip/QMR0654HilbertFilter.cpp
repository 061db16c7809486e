#include "dsp/chain/softclip/QMR0654HilbertFilter.h"

#include "dsp/blocks/equaliser/QMRKaiserWindow.h"
#include "dsp/vector/vQMR_simd.h"
#include "dsp/vector/vQMR_vectorFunctions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr double pi = 3.141592653589793;

// dst[i] = src[i * step], in single precision.
void gather (const double* src, unsigned step, float* dst, unsigned n) noexcept
{
    for (unsigned i = 0; i < n; ++i)
        dst[i] = static_cast<float> (src[i * step]);
}
} // namespace

QMR0654HilbertFilter::QMR0654HilbertFilter (unsigned channels, unsigned block, unsigned n, double beta)
    : numChannels (channels),
      blockSize (std::max (block, 1u)),
      length (std::max (n | 1u, 1u)),
      firstTap (((length - 1) / 2) % 2 == 0 ? 1u : 0u),
      taps (length),
      dense ((length + 1) / 2),
      evenSamples ((length + blockSize) / 2 + 1),
      oddSamples ((length + blockSize) / 2 + 1),
      result (blockSize / 2 + 1)
{
    std::vector<double> window (length);
    kaiserWindow (window.data(), length, beta, false);
    const int centre = static_cast<int> ((length - 1) / 2);
    for (unsigned k = 0; k < length; ++k)
    {
        const int offset = centre - static_cast<int> (k);
        if (offset % 2 == 0)
        {
            taps[k] = 0.0;
            continue;
        }
        const double u = offset / 2.0;
        const double s = std::sin (pi * u);
        const double sinc = s / (pi * u);
        taps[k] = sinc * s * window[k];
    }
    for (unsigned i = 0, j = firstTap; j < length; ++i, j += 2)
        dense[i] = static_cast<float> (taps[j]);
    history.reserve (numChannels);
    for (unsigned c = 0; c < numChannels; ++c)
        history.emplace_back (length - 1 + blockSize);
}

void QMR0654HilbertFilter::reset()
{
    for (auto& h : history)
        vQMR_simd->clearDouble (h.data(), h.size());
}

void QMR0654HilbertFilter::process (const QMRAudioBuffer<double>& in, QMRAudioBuffer<double>& out, unsigned n)
{
    n = std::min (n, blockSize);
    if (n == 0)
        return;
    const unsigned past = length - 1;
    const unsigned total = past + n;
    const unsigned denseTaps = (length - firstTap + 1) / 2;
    const uint32_t channels = std::min ({ numChannels, in.numChannels, out.numChannels });
    for (uint32_t c = 0; c < channels; ++c)
    {
        double* h = history[c].data();
        std::memcpy (h + past, in.channels[c], n * sizeof (double));
        gather (h, 2, evenSamples.data(), (total + 1) / 2);
        gather (h + 1, 2, oddSamples.data(), total / 2);
        double* y = out.channels[c];
        // Output k reads x_ext[k + firstTap + 2i]: parity (k + firstTap) picks the stream.
        for (unsigned start = 0; start < 2 && start < n; ++start)
        {
            const unsigned count = (n - start + 1) / 2;
            const unsigned index = start + firstTap;
            const float* stream = (index % 2 == 0 ? evenSamples.data() : oddSamples.data()) + index / 2;
            vQMR_simd->convolveFloat (stream, 1, dense.data(), 1, result.data(), 1, count, denseTaps);
            for (unsigned i = 0; i < count; ++i)
                y[start + 2 * i] = static_cast<double> (result[i]);
        }
        std::memmove (h, h + n, past * sizeof (double));
    }
}
