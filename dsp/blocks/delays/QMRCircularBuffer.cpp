/*
 * Keeps recent samples in a ring per channel, with a second copy one capacity further on, so that
 * a run crossing the end can be read in one piece. Both write methods go through writeWith, which
 * makes room, places the samples with their mirror and then moves the indices that the channels
 * share. Reading either consumes from readIndex as a FIFO or looks back from lastWriteStart
 * without consulting stored.
 */
#include "dsp/blocks/delays/QMRCircularBuffer.h"

#include <algorithm>
#include <cstring>

template <typename T>
QMRCircularBuffer<T>::QMRCircularBuffer (uint32_t channels, uint32_t cap, bool discard)
    : numChannels (channels),
      capacity (cap),
      discardOldest (discard),
      mirrorLength (cap)
{
    channelData.reserve (channels);
    for (uint32_t c = 0; c < channels; ++c)
        channelData.emplace_back (2 * cap);
}

template <typename T>
template <typename Source>
bool QMRCircularBuffer<T>::writeWith (uint32_t count, Source source) noexcept
{
    // Returning here also keeps the modulo below from dividing by zero.
    if (capacity == 0)
        return count == 0;
    if (discardOldest)
    {
        const uint32_t m = std::min (count, stored);
        readIndex = (readIndex + m) % capacity;
        stored -= m;
    }
    // The block is refused whole, not in part. In history mode this happens only when count
    // exceeds capacity.
    if (count > capacity - stored)
        return false;

    const uint32_t w = writeIndex;
    // The mirrored part of [w, capacity).
    const uint32_t mirrorEnd = std::min ({ w + count, capacity, mirrorLength });
    for (uint32_t c = 0; c < numChannels; ++c)
    {
        // With capacity 8, a full mirror, w = 6 and count = 4, the samples go to 6 to 9, the last
        // two again to 0 and 1, and the first two again to 14 and 15.
        T* d = channelData[c].data();
        // All samples at w (running into the second half when they pass the
        // end, where they are the mirror of the first), the samples past the
        // end at the start, then the mirror of those below mirrorLength.
        source (c, d + w, 0, count);
        if (w + count > capacity)
            source (c, d, capacity - w, w + count - capacity);
        if (w < mirrorEnd)
            source (c, d + w + capacity, 0, mirrorEnd - w);
    }
    writeIndex = w + count < capacity ? w + count : w + count - capacity;
    lastWriteStart = w % capacity;
    stored += count;
    return true;
}

template <typename T>
bool QMRCircularBuffer<T>::write (const T* const* sources, uint32_t offset, uint32_t count) noexcept
{
    return writeWith (count, [&] (uint32_t c, T* dst, uint32_t from, uint32_t k) {
        if (k > 0)
            std::memcpy (dst, sources[c] + offset + from, k * sizeof (T));
    });
}

template <typename T>
bool QMRCircularBuffer<T>::writeValue (T value, uint32_t count) noexcept
{
    return writeWith (count, [&] (uint32_t, T* dst, uint32_t, uint32_t k) { std::fill (dst, dst + k, value); });
}

template <typename T>
void QMRCircularBuffer<T>::clear() noexcept
{
    readIndex = lastWriteStart = writeIndex = stored = 0;
    // A look back can reach positions not written since the clear, so history mode needs zeros
    // there.
    if (discardOldest)
        for (auto& data : channelData)
            if (! data.empty())
                std::memset (data.data(), 0, data.size() * sizeof (T));
}

template <typename T>
void QMRCircularBuffer<T>::advanceRead (uint32_t n) noexcept
{
    n = std::min (n, stored);
    if (n == 0)
        return;
    readIndex = (readIndex + n) % capacity;
    stored -= n;
}

template <typename T>
uint32_t QMRCircularBuffer<T>::startOfRunBeforeLastWrite (uint32_t back) const noexcept
{
    if (capacity == 0)
        return 0;
    // With capacity 10 and lastWriteStart 3, back = 5 gives 3 + (10 - 5) = 8.
    const uint32_t b = back < capacity ? back : back % capacity;
    if (lastWriteStart >= capacity)
        return static_cast<uint32_t> ((uint64_t (lastWriteStart) + capacity - b) % capacity);
    // Without a division when back is within the ring.
    return lastWriteStart >= b ? lastWriteStart - b : lastWriteStart + (capacity - b);
}

template class QMRCircularBuffer<float>;
template class QMRCircularBuffer<double>;
