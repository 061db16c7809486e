#include "dsp/chain/softclip/QMR0654HilbertFilter.h"

#include "dsp/blocks/equaliser/QMRKaiserWindow.h"
#include "dsp/vector/vQMR_simd.h"
#include "dsp/vector/vQMR_vectorFunctions.h"
#include "platform/ipp/ipps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr double pi = 3.141592653589793;
} // namespace

QMR0654HilbertFilter::QMR0654HilbertFilter (unsigned channels, unsigned block, unsigned n, double beta,
                                            unsigned fftFrom)
    : numChannels (channels),
      blockSize (std::max (block, 1u)),
      length (std::max (n | 1u, 1u)),
      firstTap (((length - 1) / 2) % 2 == 0 ? 1u : 0u),
      taps (length),
      dense ((length + 1) / 2),
      written (numChannels, length - 1),
      capacity (2 * (length + blockSize)),
      result (blockSize / 2 + 1),
      result1 (blockSize / 2 + 1)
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
    if (length >= fftFrom)
    {
        // out[k] = sum_m taps[N - 1 - m] x[k - m]: a convolution with the kernel reversed.
        // With the odd taps non-zero, tap 0 is one of the zeros (its sine
        // rounds to 1e-30 or so) and the reversed kernel ends a tap earlier.
        const unsigned used = firstTap == 1 ? length - 1 : length;
        std::vector<float> reversed (used);
        for (unsigned m = 0; m < used; ++m)
            reversed[m] = static_cast<float> (taps[length - 1 - m]);
        convolver = std::make_unique<QMRPartitionedConvolver<float>> (numChannels, used, blockSize);
        convolver->setKernel (reversed.data());
        floatBlock = QMRAudioBuffer<float> (numChannels);
        if (numChannels > 0)
            floatBlock.setSize (blockSize);
        return;
    }
    // The stream starts with N - 1 samples of silence.
    streams.reserve (2 * numChannels);
    for (unsigned c = 0; c < 2 * numChannels; ++c)
        streams.emplace_back (capacity / 2 + 1);
}

void QMR0654HilbertFilter::reset()
{
    if (convolver != nullptr)
    {
        convolver->reset();
        return;
    }
    const unsigned past = length - 1;
    for (unsigned c = 0; c < numChannels; ++c)
    {
        vQMR_simd->clearFloat (streams[2 * c].data(), (past + 1) / 2);
        vQMR_simd->clearFloat (streams[2 * c + 1].data(), past / 2);
        written[c] = past;
    }
}

void QMR0654HilbertFilter::process (const QMRAudioBuffer<double>& in, QMRAudioBuffer<double>& out, unsigned n)
{
    n = std::min (n, blockSize);
    if (n == 0)
        return;
    const unsigned past = length - 1;
    const unsigned denseTaps = (length - firstTap + 1) / 2;
    const uint32_t channels = std::min ({ numChannels, in.numChannels, out.numChannels });
    if (convolver != nullptr)
    {
        for (uint32_t c = 0; c < channels; ++c)
            ippsConvert_64f32f (in.channels[c], floatBlock.channels[c], static_cast<int> (n));
        convolver->process (floatBlock, floatBlock, n);
        for (uint32_t c = 0; c < channels; ++c)
            ippsConvert_32f64f (floatBlock.channels[c], out.channels[c], static_cast<int> (n));
        return;
    }
    for (uint32_t c = 0; c < channels; ++c)
    {
        float* even = streams[2 * c].data();
        float* odd = streams[2 * c + 1].data();
        unsigned& held = written[c];
        if (held + n > capacity)
        {
            // Keep the last N - 1 samples (one more when that keeps the parity).
            const unsigned drop = (held - past) & ~1u;
            std::memmove (even, even + drop / 2, ((held - drop + 1) / 2) * sizeof (float));
            std::memmove (odd, odd + drop / 2, ((held - drop) / 2) * sizeof (float));
            held -= drop;
        }
        const double* x = in.channels[c];
        // Input i goes to stream sample held + i: every other input to each.
        for (unsigned first = 0; first < 2 && first < n; ++first)
        {
            const unsigned t = held + first;
            float* to = ((t & 1u) != 0 ? odd : even) + t / 2;
            const unsigned count = (n - first + 1) / 2;
            for (unsigned j = 0; j < count; ++j)
                to[j] = static_cast<float> (x[first + 2 * j]);
        }
        // This block's window starts N - 1 samples before its first input.
        const unsigned origin = held - past;
        double* y = out.channels[c];
        // Output k reads the window at k + firstTap + 2i: its parity picks
        // the stream. Both parities in one pass, the first one's last output
        // of an odd block alone.
        const float* from[2];
        for (unsigned start = 0; start < 2; ++start)
        {
            const unsigned index = origin + start + firstTap;
            from[start] = ((index & 1u) != 0 ? odd : even) + index / 2;
        }
        const unsigned pairs = n / 2;
        float* r0 = result.data();
        float* r1 = result1.data();
        vQMR_simd->correlate2Float (from[0], from[1], dense.data(), denseTaps, r0, r1, pairs);
        if ((n & 1u) != 0)
            vQMR_simd->correlate2Float (from[0] + pairs, from[0] + pairs, dense.data(), denseTaps, r0 + pairs,
                                        r0 + pairs, 1);
        for (unsigned i = 0; i < pairs; ++i)
        {
            y[2 * i] = static_cast<double> (r0[i]);
            y[2 * i + 1] = static_cast<double> (r1[i]);
        }
        if ((n & 1u) != 0)
            y[n - 1] = static_cast<double> (r0[pairs]);
        held += n;
    }
}
