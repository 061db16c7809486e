/*
 * Estimates distortion by comparing two signals, inputA and inputB, sample by sample. The ratio B
 * / A is split by a high-pass into a slow part, taken as linear gain, and a fast part, taken as
 * distortion. Each part is multiplied by A again, squared and stored in a history, and the roots
 * of the windowed sums are divided to give result. The work and ratio buffers are reused at each
 * stage, so the order of the loops matters.
 */
#include "dsp/blocks/noise/QMRAnalogTHD.h"

#include "dsp/vector/vQMR_vectorFunctions.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kSilence = 1.5848931e-5f; // -96 dB

QMRAudioBuffer<float> sized (uint32_t channels, uint32_t samples)
{
    QMRAudioBuffer<float> b (channels);
    if (channels > 0)
        b.setSize (samples);
    return b;
}
} // namespace

// window is one millisecond of samples, rounded up. The histories are sized from the member
// itself, so it must be declared before them. They have room for one window plus one full block,
// so the window before the block's first sample is still held.
template <typename T>
QMRAnalogTHD<T>::QMRAnalogTHD (const QMRAudioParams& params)
    : QMRAudioBaseM (params),
      window (static_cast<uint32_t> (std::ceil (params.sampleRate / 1000.0))),
      inputA (sized (params.numChannels, params.blockSize)),
      inputB (sized (params.numChannels, params.blockSize)),
      ratio (sized (params.numChannels, params.blockSize)),
      work (sized (params.numChannels, params.blockSize)),
      result (sized (params.numChannels, params.blockSize)),
      ratioDouble (std::make_unique<QMRAudioBuffer<double>> (params.numChannels)),
      dcBlock (params.numChannels, 1, params.blockSize, params.sampleRate, false, params.resetter),
      linearEnergy (params.numChannels, window + params.blockSize, true),
      distortionEnergy (params.numChannels, window + params.blockSize, true),
      lastRatio (params.numChannels, 1.0f)
{
    if (params.numChannels > 0)
        ratioDouble->setSize (params.blockSize);
    dcBlock.setFilters ({ QMRFilterSpec { 20.0, 0.0, 0.5, 2.0, linkwitzRileyHighPass, false } });
    restart();
}

template <typename T>
QMRAnalogTHD<T>::~QMRAnalogTHD() = default;

template <typename T>
void QMRAnalogTHD<T>::restart()
{
    linearEnergy.clear();
    // Starting with some linear energy and no distortion makes the first results begin near zero
    // instead of dividing by an empty window.
    linearEnergy.writeValue (1e-6f, linearEnergy.capacity);
    distortionEnergy.clear();
    distortionEnergy.stored = distortionEnergy.capacity;
    std::fill (lastRatio.begin(), lastRatio.end(), 1.0f);
}

template <typename T>
void QMRAnalogTHD<T>::reset()
{
    restart();
}

template <typename T>
void QMRAnalogTHD<T>::measure (unsigned n)
{
    n = std::min (n, blockSize);
    if (n == 0 || numChannels == 0)
        return;

    for (uint32_t c = 0; c < numChannels; ++c)
    {
        const float* a = inputA.channels[c];
        const float* b = inputB.channels[c];
        float* r = ratio.channels[c];
        float* w = work.channels[c];
        float last = lastRatio[c];
        for (unsigned i = 0; i < n; ++i)
        {
            // Near silence in either signal the last good ratio is held, also across blocks, which
            // avoids division by zero and ratios made of noise.
            if (std::abs (a[i]) >= kSilence && std::abs (b[i]) >= kSilence)
                last = b[i] / a[i];
            w[i] = last;
            r[i] = last;
        }
        lastRatio[c] = last;
    }

    // Only ratio goes through the filter, in double precision; work keeps the unfiltered copy for
    // the subtraction below.
    ratioDouble->copyFrom (ratio, n);
    dcBlock.process (*ratioDouble, n);
    ratio.copyFrom (*ratioDouble, n);

    for (uint32_t c = 0; c < numChannels; ++c)
    {
        const float* a = inputA.channels[c];
        float* r = ratio.channels[c];
        float* w = work.channels[c];
        for (unsigned i = 0; i < n; ++i)
        {
            // With A = 0.5, an unfiltered ratio of 1.1 and a filtered one of 0.1, linear is 0.5
            // and distortion 0.05.
            const float linear = (w[i] - r[i]) * a[i];
            const float distortion = r[i] * a[i];
            w[i] = linear * linear;
            r[i] = distortion * distortion;
        }
    }

    linearEnergy.write (work.channels.data(), 0, n);
    distortionEnergy.write (ratio.channels.data(), 0, n);

    // Sum i covers the window just before sample i of the block, whatever
    // the block length (for full blocks that run starts at the oldest held
    // sample).
    const float floor = static_cast<float> (window) * 1e-12f;
    const uint32_t cap = linearEnergy.capacity;
    // Steps back one window from the block's start; adding cap first keeps the unsigned value from
    // wrapping below zero. With cap 560, window 48 and a block written at 0, start is 512. Both
    // histories are written with the same lengths, so one start serves both.
    const uint32_t start = (linearEnergy.lastWriteStart + cap - window % cap) % cap;
    for (uint32_t c = 0; c < numChannels; ++c)
    {
        float* w = work.channels[c];
        float* r = ratio.channels[c];
        vQMR_vSlidingSumFloat (linearEnergy.channelData[c].data() + start, w, n, window);
        vQMR_vSlidingSumFloat (distortionEnergy.channelData[c].data() + start, r, n, window);
        float* out = result.channels[c];
        for (unsigned i = 0; i < n; ++i)
        {
            // The floor keeps the divisor above zero in silence. The clamp on the next line keeps
            // a sum rounded slightly below zero from giving NaN.
            const float lin = std::sqrt (std::max (w[i], floor));
            const float dist = std::sqrt (std::max (r[i], 0.0f));
            out[i] = dist / lin * 0.70710677f;
        }
    }
}

template class QMRAnalogTHD<float>;
