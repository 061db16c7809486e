/*
 * Each block goes through three stages: the input is appended behind the channel's last K samples,
 * the taps are convolved with that history, and the start moves on by the block. Appending comes
 * before any output is written, which lets input and output share memory, and shifting comes last,
 * since the other two address the history from the old start. Kernel changes end in applyTrim,
 * which sets how many taps the convolution runs over. The start is kept per channel, so one
 * channel can advance without the others.
 */
#include "dsp/blocks/equaliser/QMRFIRFilter.h"

#include "dsp/vector/vQMR_simd.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
void convolveKernel (const double* x, const double* hLast, double* y, uint32_t n, uint32_t taps)
{
    vQMR_getSimd().convolveDouble (x, 1, hLast, -1, y, 1, n, taps);
}

void convolveKernel (const float* x, const float* hLast, float* y, uint32_t n, uint32_t taps)
{
    vQMR_getSimd().convolveFloat (x, 1, hLast, -1, y, 1, n, taps);
}
} // namespace

template <typename T>
QMRFIRFilter<T>::Kernel::Kernel (unsigned lengthIn)
    : length (std::max (lengthIn, 1u)),
      taps (std::max (lengthIn, 1u)),
      effectiveLength (std::max (lengthIn, 1u))
{
    taps[0] = T (1);
}

template <typename T>
void QMRFIRFilter<T>::Kernel::setTaps (const T* src)
{
    setTaps (src, length);
}

template <typename T>
void QMRFIRFilter<T>::Kernel::setTaps (const T* src, unsigned count)
{
    // No more than count values are read from src, so it may be shorter than the kernel.
    count = std::min (count, length);
    std::memcpy (taps.data(), src, count * sizeof (T));
    std::fill (taps.data() + count, taps.data() + length, T (0));
    // Cleared even if the taps happen to be a unit impulse, so processWithShortcut then runs the
    // full convolution.
    identity = false;
    applyTrim();
}

template <typename T>
void QMRFIRFilter<T>::Kernel::setIdentity()
{
    std::fill (taps.begin(), taps.end(), T (0));
    taps[0] = T (1);
    identity = true;
    applyTrim();
}

// Adds up absolute taps from the end and keeps everything up to the tap that takes the sum over
// the threshold. Taps 1, 0.5, 0.01, 0.01 with a threshold of 0.05 give sums 0.01, 0.02 and 0.52,
// so two taps stay and trimmed is 2. Tap 0 is outside the loop and stays.
template <typename T>
void QMRFIRFilter<T>::Kernel::applyTrim()
{
    effectiveLength = length;
    if (trim && length > 1)
    {
        double sum = 0.0;
        effectiveLength = 1;
        for (uint32_t i = length - 1; i >= 1; --i)
        {
            sum += std::abs (static_cast<double> (taps[i]));
            if (sum > trimThreshold)
            {
                effectiveLength = i + 1;
                break;
            }
        }
    }
    trimmed = length - effectiveLength;
}

template <typename T>
QMRFIRFilter<T>::QMRFIRFilter (unsigned channelCount, unsigned blockSizeIn, unsigned kernelLength)
    : kernel (std::make_unique<Kernel> (kernelLength)),
      numChannels (channelCount),
      blockSize (blockSizeIn),
      history (std::make_unique<QMRAudioBuffer<T>> (channelCount)),
      start (channelCount, 0)
{
    // With K = 4 and blocks of 8 this is 24 samples: the start goes from 0 to 8, and at 16 too
    // little room is left, so it returns to 0.
    if (channelCount > 0)
        history->setSize (2 * (blockSizeIn + kernel->length));
}

template <typename T>
void QMRFIRFilter<T>::clear()
{
    for (uint32_t c = 0; c < numChannels; ++c)
        std::fill (history->channels[c], history->channels[c] + history->channelStride, T (0));
    std::fill (start.begin(), start.end(), 0u);
}

template <typename T>
void QMRFIRFilter<T>::append (unsigned channel, const T* in, unsigned n)
{
    std::memcpy (history->channels[channel] + start[channel] + kernel->length, in, n * sizeof (T));
}

template <typename T>
void QMRFIRFilter<T>::convolve (unsigned channel, T* out, unsigned n) const
{
    // out[k] = sum_m taps[m] h[K + k - m], m < L: the taps read backwards
    // from tap L - 1 against the history from K - L + 1.
    const uint32_t K = kernel->length;
    const uint32_t L = std::max (kernel->effectiveLength, 1u);
    const T* h = history->channels[channel] + start[channel];
    // With K = 4 and L = 2, out[0] is h[3] taps[1] + h[4] taps[0], where h[4] is the first sample
    // of the new block.
    convolveKernel (h + K - L + 1, kernel->taps.data() + L - 1, out, n, L);
}

template <typename T>
void QMRFIRFilter<T>::shift (unsigned channel, unsigned n)
{
    T* h = history->channels[channel];
    uint32_t& s = start[channel];
    s += n;
    // The next append may write blockSize samples behind the K kept ones, so the room for it is
    // made sure of here.
    if (s + kernel->length + blockSize > history->numSamples)
    {
        std::memmove (h, h + s, kernel->length * sizeof (T));
        s = 0;
    }
}

template <typename T>
void QMRFIRFilter<T>::processChannel (unsigned channel, const T* in, T* out, unsigned n)
{
    if (channel >= numChannels || n == 0)
        return;
    // Samples past blockSize are neither stored nor output, so a caller with a longer run has to
    // split it.
    n = std::min (n, blockSize);
    append (channel, in, n);
    convolve (channel, out, n);
    shift (channel, n);
}

template <typename T>
void QMRFIRFilter<T>::pushChannel (unsigned channel, const T* in, unsigned n)
{
    if (channel >= numChannels || n == 0)
        return;
    n = std::min (n, blockSize);
    append (channel, in, n);
    shift (channel, n);
}

template <typename T>
void QMRFIRFilter<T>::appendAll (const QMRAudioBuffer<T>& in, unsigned n)
{
    if (in.numChannels == 0)
        return;
    if (in.numChannels == 1)
    {
        for (uint32_t c = 0; c < numChannels; ++c)
            append (c, in.channels[0], n);
        return;
    }
    const uint32_t count = std::min (in.numChannels, numChannels);
    for (uint32_t c = 0; c < count; ++c)
        append (c, in.channels[c], n);
}

template <typename T>
void QMRFIRFilter<T>::shiftAll (unsigned n)
{
    for (uint32_t c = 0; c < numChannels; ++c)
        shift (c, n);
}

template <typename T>
void QMRFIRFilter<T>::process (const QMRAudioBuffer<T>& in, QMRAudioBuffer<T>& out, unsigned n)
{
    if (numChannels == 0 || n == 0)
        return;
    n = std::min (n, blockSize);
    // Every input channel is read before the first output is written, so an output may overwrite
    // any of them.
    appendAll (in, n);
    const uint32_t count = std::min ({ in.numChannels, numChannels, out.numChannels });
    for (uint32_t c = 0; c < count; ++c)
        convolve (c, out.channels[c], n);
    shiftAll (n);
}

template <typename T>
void QMRFIRFilter<T>::processWithShortcut (const QMRAudioBuffer<T>& in, QMRAudioBuffer<T>& out, unsigned n)
{
    if (! kernel->identity)
    {
        process (in, out, n);
        return;
    }
    if (numChannels == 0 || n == 0)
        return;
    n = std::min (n, blockSize);
    // The history still takes the block, so a later switch to a real kernel convolves with the
    // true past inputs.
    appendAll (in, n);
    shiftAll (n);
    if (&in != &out)
    {
        const uint32_t count = std::min ({ in.numChannels, numChannels, out.numChannels });
        for (uint32_t c = 0; c < count; ++c)
            if (in.channels[c] != out.channels[c])
                std::memmove (out.channels[c], in.channels[c], n * sizeof (T));
    }
}

template class QMRFIRFilter<float>;
template class QMRFIRFilter<double>;
