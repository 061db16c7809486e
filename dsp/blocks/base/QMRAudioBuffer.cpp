/*
 * Lays out multichannel sample storage and copies samples between float and double buffers.
 * setSize fixes the stride and the storage, then pointIntoStorage derives the channel pointers,
 * through which the copies, shifts and clears work, skipping null ones. A buffer with empty
 * storage only borrows its pointers, so a copy of it refers to the same samples, while a copy of
 * an owning buffer points into its own storage. Callers keep sample counts and offsets within the
 * channel length.
 */
#include "dsp/blocks/base/QMRAudioBuffer.h"

#include "dsp/blocks/base/QMRScalarHelpers.h"
#include "dsp/vector/vQMR_simd.h"
#include "platform/ipp/ipps.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <type_traits>

namespace
{
template <typename D, typename S>
void copySamples (D* dst, const S* src, uint32_t n) noexcept
{
    // memmove permits source and destination to overlap, which can happen when both buffers point
    // into the same storage.
    if constexpr (std::is_same_v<D, S>)
        std::memmove (dst, src, n * sizeof (D));
    else if constexpr (std::is_same_v<D, float>)
        ippsConvert_64f32f (src, dst, static_cast<int> (n));
    else
        ippsConvert_32f64f (src, dst, static_cast<int> (n));
}

template <typename D, typename S>
void copyChannels (std::vector<D*>& dst, uint32_t dstCount, const std::vector<S*>& src, uint32_t srcCount, uint32_t n,
                   uint32_t offset) noexcept
{
    if (n == 0 || srcCount == 0)
        return;
    if (srcCount == 1 && dstCount != 1)
    {
        for (uint32_t c = 0; c < dstCount; ++c)
            if (dst[c] != nullptr && src[0] != nullptr)
                copySamples (dst[c] + offset, src[0], n);
        return;
    }
    // Surplus destination channels keep their old samples: a stereo source into six channels
    // writes the first two and leaves the other four as they were.
    const auto count = std::min (dstCount, srcCount);
    for (uint32_t c = 0; c < count; ++c)
        if (dst[c] != nullptr && src[c] != nullptr)
            copySamples (dst[c] + offset, src[c], n);
}
} // namespace

template <typename T>
QMRAudioBuffer<T>::QMRAudioBuffer (uint32_t channelCount) : numChannels (channelCount),
                                                            channels (channelCount, nullptr)
{
}

template <typename T>
QMRAudioBuffer<T>::QMRAudioBuffer (const QMRAudioBuffer& source, std::pair<uint32_t, uint32_t> range)
{
    if (range.first > range.second || range.second > source.numChannels)
        throw std::out_of_range ("QMRAudioBuffer: view range is out of range");
    // A view takes over only the stride and the pointers: numSamples stays 0 and storage stays
    // empty. The pointers go stale once the storage behind them is replaced or destroyed. The
    // range { 2, 3 } gives one channel, the source's third.
    numChannels = range.second - range.first;
    channelStride = source.channelStride;
    channels.assign (source.channels.begin() + range.first, source.channels.begin() + range.second);
}

template <typename T>
QMRAudioBuffer<T>::QMRAudioBuffer (const QMRAudioBuffer& other)
    : numSamples (other.numSamples),
      channelStride (other.channelStride),
      numChannels (other.numChannels),
      channels (other.channels),
      storage (other.storage)
{
    // The pointers just copied still lead into the other buffer's storage, so an owning copy has
    // to aim them at its own.
    if (! storage.empty())
        pointIntoStorage();
}

// The pointers are taken over as they are, which relies on moved storage keeping its address. The
// moved-from buffer keeps its counts but loses its pointers, so it must be assigned or sized again
// before use.
template <typename T>
QMRAudioBuffer<T>::QMRAudioBuffer (QMRAudioBuffer&& other) noexcept
    : numSamples (other.numSamples),
      channelStride (other.channelStride),
      numChannels (other.numChannels),
      channels (std::move (other.channels)),
      storage (std::move (other.storage))
{
}

template <typename T>
QMRAudioBuffer<T>& QMRAudioBuffer<T>::operator= (const QMRAudioBuffer& other)
{
    if (this == &other)
        return *this;
    storage = other.storage;
    numSamples = other.numSamples;
    channelStride = other.channelStride;
    numChannels = other.numChannels;
    if (! storage.empty())
        pointIntoStorage();
    else
        channels = other.channels;
    return *this;
}

template <typename T>
QMRAudioBuffer<T>& QMRAudioBuffer<T>::operator= (QMRAudioBuffer&& other) noexcept
{
    if (this == &other)
        return *this;
    storage = std::move (other.storage);
    channels = std::move (other.channels);
    numSamples = other.numSamples;
    channelStride = other.channelStride;
    numChannels = other.numChannels;
    return *this;
}

template <typename T>
QMRAudioBuffer<T>::~QMRAudioBuffer() = default;

template <typename T>
void QMRAudioBuffer<T>::setSize (uint32_t n)
{
    const auto alignment = static_cast<uint32_t> (vQMR_simd->getAlignment());
    const auto size = static_cast<uint32_t> (sizeof (T));
    // The stride must be a multiple of both the alignment and the sample size, so that every
    // channel starts aligned. With an alignment of 32 and float samples, lcm is 32 and step is 8,
    // so n = 100 gives a stride of 104.
    const auto lcm = alignment / greatestCommonDivisor (alignment, size) * size;
    const auto step = lcm / size;
    channelStride = (n + step - 1) / step * step;
    const auto count = numChannels * channelStride;
    // Different n can give the same count: with a step of 8, both 97 and 104 round to 104, so the
    // storage is kept and only zeroed.
    if (storage.size() != count)
        storage = QMRArray<T> (count);
    else if (count > 0)
        std::memset (storage.data(), 0, count * sizeof (T));
    numSamples = n;
    pointIntoStorage();
}

template <typename T>
void QMRAudioBuffer<T>::pointIntoStorage()
{
    // Channel i starts at element i * channelStride, so the stride and storage must be set first;
    // with a stride of 104, channel 2 starts at element 208.
    channels.resize (numChannels, nullptr);
    for (uint32_t i = 0; i < numChannels; ++i)
        channels[i] = &storage.at (i * channelStride);
}

template <typename T>
void QMRAudioBuffer<T>::copyFrom (const QMRAudioBuffer<float>& source, uint32_t n) noexcept
{
    copyChannels (channels, numChannels, source.channels, source.numChannels, n, 0);
}

template <typename T>
void QMRAudioBuffer<T>::copyFrom (const QMRAudioBuffer<double>& source, uint32_t n) noexcept
{
    copyChannels (channels, numChannels, source.channels, source.numChannels, n, 0);
}

template <typename T>
void QMRAudioBuffer<T>::copyFrom (const QMRAudioBuffer<T>& source, uint32_t n, uint32_t destinationOffset) noexcept
{
    // The offset shifts only the writes; the source is still read from its first sample.
    copyChannels (channels, numChannels, source.channels, source.numChannels, n, destinationOffset);
}

template <typename T>
void QMRAudioBuffer<T>::shiftLeft (uint32_t from, uint32_t count) noexcept
{
    // The ranges overlap when count exceeds from, hence memmove: from = 64 and count = 100 move
    // samples 64 to 163 onto 0 to 99.
    for (uint32_t c = 0; c < numChannels; ++c)
        if (channels[c] != nullptr && count > 0)
            std::memmove (channels[c], channels[c] + from, count * sizeof (T));
}

template <typename T>
void QMRAudioBuffer<T>::clear (uint32_t n) noexcept
{
    for (uint32_t c = 0; c < numChannels; ++c)
        if (channels[c] != nullptr && n > 0)
            std::memset (channels[c], 0, n * sizeof (T));
}

// The header declares both instantiations extern, so the member definitions can stay in this
// source file.
template class QMRAudioBuffer<float>;
template class QMRAudioBuffer<double>;
