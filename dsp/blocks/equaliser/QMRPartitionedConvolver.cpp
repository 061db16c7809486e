#include "dsp/blocks/equaliser/QMRPartitionedConvolver.h"

#include "dsp/vector/vQMR_vectorFunctions.h"

#include <algorithm>
#include <cstring>

namespace
{
void forwardReal (const std::unique_ptr<vQMR_FFT::FFTData<0, double>>& f, const double* in, double* re, double* im)
{
    vQMR_FFT::forwardRealDouble (f, in, re, im);
}
void forwardReal (const std::unique_ptr<vQMR_FFT::FFTData<0, float>>& f, const float* in, float* re, float* im)
{
    vQMR_FFT::forwardRealFloat (f, in, re, im);
}
void inverseReal (const std::unique_ptr<vQMR_FFT::FFTData<0, double>>& f, const double* re, const double* im,
                  double* out)
{
    vQMR_FFT::inverseRealDouble (f, re, im, out);
}
void inverseReal (const std::unique_ptr<vQMR_FFT::FFTData<0, float>>& f, const float* re, const float* im, float* out)
{
    vQMR_FFT::inverseRealFloat (f, re, im, out);
}
void mac (const double* ar, const double* ai, const double* br, const double* bi, double* cr, double* ci, uint32_t n)
{
    vQMR_vPackedSpectrumMultiplyAccumulateDouble (ar, ai, br, bi, cr, ci, n);
}
void mac (const float* ar, const float* ai, const float* br, const float* bi, float* cr, float* ci, uint32_t n)
{
    vQMR_vPackedSpectrumMultiplyAccumulateFloat (ar, ai, br, bi, cr, ci, n);
}
void mac2 (const double* xr, const double* xi, const double* yr, const double* yi, const double* sr, const double* si,
           double* c1r, double* c1i, double* c2r, double* c2i, uint32_t n)
{
    vQMR_vPackedSpectrumMultiplyAccumulate2Double (xr, xi, yr, yi, sr, si, c1r, c1i, c2r, c2i, n);
}
void mac2 (const float* xr, const float* xi, const float* yr, const float* yi, const float* sr, const float* si,
           float* c1r, float* c1i, float* c2r, float* c2i, uint32_t n)
{
    vQMR_vPackedSpectrumMultiplyAccumulate2Float (xr, xi, yr, yi, sr, si, c1r, c1i, c2r, c2i, n);
}

template <typename T>
QMRAudioBuffer<T> makeBuffer (uint32_t channels, uint32_t samples)
{
    QMRAudioBuffer<T> b (channels);
    if (channels > 0)
        b.setSize (samples);
    return b;
}
} // namespace

template <typename T>
QMRPartitionedConvolver<T>::QMRPartitionedConvolver (unsigned channelCount, unsigned kernelLengthIn)
    : numChannels (channelCount),
      kernelLength (kernelLengthIn),
      numPartitions (std::max (3u, (kernelLengthIn + partitionLength - 1) / partitionLength)),
      head (channelCount, partitionLength, 2 * partitionLength),
      fftInput (fftLength),
      partitionRe (numPartitions * partitionLength),
      partitionIm (numPartitions * partitionLength),
      accRe (makeBuffer<T> (channelCount, partitionLength)),
      accIm (makeBuffer<T> (channelCount, partitionLength)),
      headAccRe (makeBuffer<T> (channelCount, partitionLength)),
      headAccIm (makeBuffer<T> (channelCount, partitionLength)),
      olderTail (makeBuffer<T> (channelCount, partitionLength)),
      headTail (makeBuffer<T> (channelCount, partitionLength)),
      headOut (makeBuffer<T> (channelCount, fftLength)),
      olderOut (makeBuffer<T> (channelCount, partitionLength)),
      forwardFft (std::make_unique<vQMR_FFT::FFTData<0, T>> (fftLength)),
      inverseFft (std::make_unique<vQMR_FFT::FFTData<0, T>> (fftLength)),
      spectrumHistory (makeBuffer<T> (2 * channelCount, (numPartitions + 1) * partitionLength)),
      inputRing (channelCount, fftLength, false),
      outputRing (channelCount, fftLength, false),
      sources (std::max (channelCount, 2u), nullptr)
{
    spectrumHistory.clear ((numPartitions + 1) * partitionLength);
    reset();
}

template <typename T>
void QMRPartitionedConvolver<T>::setKernel (const T* taps)
{
    loadKernelPartitions (taps, 0, numPartitions);
}

template <typename T>
void QMRPartitionedConvolver<T>::loadKernelPartitions (const T* taps, uint32_t firstPartition, uint32_t count)
{
    passThrough = false;
    if (firstPartition == 0)
        head.getKernel().setTaps (taps, std::min (kernelLength, 2 * partitionLength));
    const uint32_t P = numPartitions;
    if (firstPartition >= P)
        return;
    const uint32_t end = firstPartition + std::min (count, P - firstPartition);
    T* x = fftInput.data();
    for (uint32_t p = firstPartition; p < end; ++p)
    {
        const uint32_t first = p * partitionLength;
        const uint32_t length = first < kernelLength ? std::min (partitionLength, kernelLength - first) : 0u;
        std::fill (x, x + fftLength, T (0));
        if (length > 0)
            std::memcpy (x, taps + first, length * sizeof (T));
        const uint32_t slot = P - 1 - p;
        forwardReal (forwardFft, x, partitionRe.data() + slot * partitionLength,
                     partitionIm.data() + slot * partitionLength);
    }
}

template <typename T>
void QMRPartitionedConvolver<T>::clearAccumulators (QMRAudioBuffer<T>& re, QMRAudioBuffer<T>& im)
{
    re.clear (partitionLength);
    im.clear (partitionLength);
}

template <typename T>
void QMRPartitionedConvolver<T>::reset()
{
    // The spectra stay where they are and read as zero until overwritten.
    freshSpectra = 0;
    head.clear();
    inputRing.clear();
    outputRing.clear();
    outputRing.writeValue (T (0), fftLength);
    olderTail.clear (partitionLength);
    headTail.clear (partitionLength);
    clearAccumulators (accRe, accIm);
    clearAccumulators (headAccRe, headAccIm);
    olderDone = 0;
    olderPending = false;
    slowPathUsed = true;
}

template <typename T>
const T* QMRPartitionedConvolver<T>::spectrumRe (uint32_t channel, uint32_t index) const
{
    return spectrumHistory.channels[2 * channel] + (nextSlot + index) % (numPartitions + 1) * partitionLength;
}

template <typename T>
const T* QMRPartitionedConvolver<T>::spectrumIm (uint32_t channel, uint32_t index) const
{
    return spectrumHistory.channels[2 * channel + 1] + (nextSlot + index) % (numPartitions + 1) * partitionLength;
}

template <typename T>
void QMRPartitionedConvolver<T>::accumulate (uint32_t spectrumIndex, uint32_t slot, QMRAudioBuffer<T>& re,
                                             QMRAudioBuffer<T>& im)
{
    // A spectrum from before the last reset counts as zero: adding nothing
    // leaves the sums exactly as adding its zeros would.
    if (spectrumIndex + freshSpectra < numPartitions + 1)
        return;
    const T* sr = partitionRe.data() + slot * partitionLength;
    const T* si = partitionIm.data() + slot * partitionLength;
    uint32_t c = 0;
    for (; c + 1 < numChannels; c += 2)
        mac2 (spectrumRe (c, spectrumIndex), spectrumIm (c, spectrumIndex), spectrumRe (c + 1, spectrumIndex),
              spectrumIm (c + 1, spectrumIndex), sr, si, re.channels[c], im.channels[c], re.channels[c + 1],
              im.channels[c + 1], partitionLength);
    if (c < numChannels)
        mac (spectrumRe (c, spectrumIndex), spectrumIm (c, spectrumIndex), sr, si, re.channels[c], im.channels[c],
             partitionLength);
}

template <typename T>
void QMRPartitionedConvolver<T>::transformInput()
{
    T* x = fftInput.data();
    const uint32_t at = nextSlot * partitionLength;
    for (uint32_t c = 0; c < numChannels; ++c)
    {
        std::memcpy (x, inputRing.channelData[c].data() + inputRing.readIndex, partitionLength * sizeof (T));
        std::fill (x + partitionLength, x + fftLength, T (0));
        forwardReal (forwardFft, x, spectrumHistory.channels[2 * c] + at, spectrumHistory.channels[2 * c + 1] + at);
    }
    nextSlot = (nextSlot + 1) % (numPartitions + 1);
    freshSpectra = std::min (freshSpectra + 1, numPartitions + 1);
    inputRing.readIndex = (inputRing.readIndex + partitionLength) % inputRing.capacity;
    inputRing.stored -= partitionLength;
    olderPending = true;
    olderDone = 0;
}

template <typename T>
void QMRPartitionedConvolver<T>::finishOlderPartitions()
{
    if (! olderPending)
        return;
    const uint32_t P = numPartitions;
    // Partitions 2 .. P-1 of the output block two blocks after the newest
    // transformed one: X[k + 3] H[P - 1 - k], H[P - 1 - k] at slot k.
    for (uint32_t k = olderDone; k + 3 <= P; ++k)
        accumulate (k + 3, k, accRe, accIm);
    olderDone = P - 2;

    // The inverse waits for the second half of the next block when blocks
    // come in small pieces.
    if (inputRing.stored * 2 / partitionLength <= 1)
        return;
    olderPending = false;
    T* x = fftInput.data();
    for (uint32_t c = 0; c < numChannels; ++c)
    {
        inverseReal (inverseFft, accRe.channels[c], accIm.channels[c], x);
        T* o = olderOut.channels[c];
        T* tail = olderTail.channels[c];
        for (uint32_t i = 0; i < partitionLength; ++i)
            o[i] = x[i] + tail[i];
        std::memcpy (tail, x + partitionLength, partitionLength * sizeof (T));
        sources[c] = o;
    }
    outputRing.write (sources.data(), 0, partitionLength);
    clearAccumulators (accRe, accIm);
}

template <typename T>
void QMRPartitionedConvolver<T>::headPass (uint32_t a, bool current)
{
    const uint32_t P = numPartitions;
    clearAccumulators (headAccRe, headAccIm);
    accumulate (a, P - 2, headAccRe, headAccIm); // partition 1
    accumulate (a + 1, P - 1, headAccRe, headAccIm); // partition 0
    T* x = fftInput.data();
    for (uint32_t c = 0; c < numChannels; ++c)
    {
        inverseReal (inverseFft, headAccRe.channels[c], headAccIm.channels[c], x);
        T* tail = headTail.channels[c];
        if (current)
        {
            T* o = headOut.channels[c];
            for (uint32_t i = 0; i < partitionLength; ++i)
                o[i] = x[i] + tail[i];
        }
        std::memcpy (tail, x + partitionLength, partitionLength * sizeof (T));
    }
}

template <typename T>
void QMRPartitionedConvolver<T>::addOutputRing (uint32_t channel, T* out, uint32_t n) const
{
    const T* r = outputRing.channelData[channel].data() + outputRing.readIndex;
    const uint32_t m = std::min (n, outputRing.stored);
    for (uint32_t i = 0; i < m; ++i)
        out[i] += r[i];
}

template <typename T>
void QMRPartitionedConvolver<T>::advanceOutputRing (uint32_t n)
{
    const uint32_t m = std::min (n, outputRing.stored);
    outputRing.readIndex = (outputRing.readIndex + m) % outputRing.capacity;
    outputRing.stored -= m;
}

template <typename T>
void QMRPartitionedConvolver<T>::processChunk (const QMRAudioBuffer<T>& in, QMRAudioBuffer<T>& out, uint32_t offset,
                                               uint32_t n)
{
    const uint32_t outChannels = std::min (numChannels, out.numChannels);
    for (uint32_t c = 0; c < numChannels; ++c)
        sources[c] = in.channels[std::min (c, in.numChannels - 1)] + offset;
    inputRing.write (sources.data(), 0, n);

    if (n == partitionLength && inputRing.stored == partitionLength)
    {
        finishOlderPartitions();
        transformInput();
        if (slowPathUsed)
            headPass (numPartitions - 2, false);
        headPass (numPartitions - 1, true);
        clearAccumulators (headAccRe, headAccIm);
        slowPathUsed = false;
        for (uint32_t c = 0; c < numChannels; ++c)
        {
            const T* src = in.channels[std::min (c, in.numChannels - 1)] + offset;
            head.pushChannel (c, src, n);
            if (c < outChannels)
            {
                T* o = out.channels[c] + offset;
                const T* h = headOut.channels[c];
                for (uint32_t i = 0; i < n; ++i)
                    o[i] = h[i];
                addOutputRing (c, o, n);
            }
        }
        advanceOutputRing (n);
        return;
    }

    finishOlderPartitions();
    if (inputRing.stored >= partitionLength)
        transformInput();
    slowPathUsed = true;
    for (uint32_t c = 0; c < numChannels; ++c)
    {
        const T* src = in.channels[std::min (c, in.numChannels - 1)] + offset;
        if (c < outChannels)
        {
            T* o = out.channels[c] + offset;
            head.processChannel (c, src, o, n);
            addOutputRing (c, o, n);
        }
        else
            head.pushChannel (c, src, n);
    }
    advanceOutputRing (n);
}

template <typename T>
void QMRPartitionedConvolver<T>::process (const QMRAudioBuffer<T>& in, QMRAudioBuffer<T>& out, uint32_t n)
{
    if (n == 0 || numChannels == 0 || in.numChannels == 0)
        return;
    if (passThrough)
    {
        if (&in == &out)
            return;
        const uint32_t count = std::min (in.numChannels, out.numChannels);
        for (uint32_t c = 0; c < count; ++c)
            if (in.channels[c] != out.channels[c])
                std::memmove (out.channels[c], in.channels[c], n * sizeof (T));
        return;
    }
    if (n <= partitionLength)
    {
        processChunk (in, out, 0, n);
        return;
    }
    uint32_t offset = 0;
    while (offset < n)
    {
        const uint32_t remaining = n - offset;
        const uint32_t fill = inputRing.stored;
        const uint32_t chunk = remaining + fill < partitionLength ? remaining : partitionLength - fill;
        processChunk (in, out, offset, chunk);
        offset += chunk;
    }
}

template class QMRPartitionedConvolver<float>;
template class QMRPartitionedConvolver<double>;
