/*
 * Delays blocks of audio by whole samples: write appends a block to the history ring, and the
 * reads locate a run relative to the first sample of that block, so a block has to be written
 * before it is read back. The copying reads end in the virtual readCore, which joins a run from
 * two pieces when it is longer than the mirror allows. Until allocate has made the ring, writes
 * and reads return without touching their buffers.
 */
#include "dsp/blocks/delays/QMRDelay.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

template <typename T>
QMRDelay<T>::QMRDelay() = default;

template <typename T>
QMRDelay<T>::~QMRDelay() = default;

template <typename T>
bool QMRDelay<T>::allocate (uint32_t numChannels, uint32_t blockSize, uint32_t maxDelay)
{
    indexScratch = QMRArray<T> (blockSize);
    // At the longest delay a read starts maxDelay samples before the last block and runs for up to
    // blockSize samples, so both have to fit: 64 and 100 give 164. extraDelay counts towards
    // maxDelay.
    ring = std::make_unique<QMRCircularBuffer<T>> (numChannels, blockSize + maxDelay, true);
    // Reads are blocks: only their length needs the mirror.
    ring->mirrorLength = std::min (ring->capacity, std::max (blockSize, 1u));
    sources.assign (numChannels, nullptr);
    allocated = true;
    return true;
}

template <typename T>
void QMRDelay<T>::clear()
{
    if (ring != nullptr)
        ring->clear();
}

template <typename T>
void QMRDelay<T>::fill (T value)
{
    // Writing a full capacity replaces the samples at every position, wherever writeIndex stands.
    if (ring != nullptr)
        ring->writeValue (value, ring->capacity);
}

template <typename T>
void QMRDelay<T>::write (const QMRArray<T>& mono, unsigned n)
{
    if (ring == nullptr || ring->numChannels == 0)
        return;
    for (auto& source : sources)
        source = mono.data();
    ring->write (sources.data(), 0, n);
}

template <typename T>
void QMRDelay<T>::write (const QMRAudioBuffer<T>& block, unsigned n)
{
    if (ring == nullptr || ring->numChannels == 0 || block.numChannels == 0)
        return;
    // A block with fewer channels repeats its last channel.
    for (uint32_t c = 0; c < ring->numChannels; ++c)
        sources[c] = block.channels[std::min (c, block.numChannels - 1)];
    ring->write (sources.data(), 0, n);
}

template <typename T>
void QMRDelay<T>::readCore (const T* channel, uint32_t delay, T* out, unsigned n)
{
    assert (n <= ring->capacity);
    const uint32_t start = ring->startOfRunBeforeLastWrite (extraDelay + delay);
    // With capacity 164 and a mirror of 64, start = 150 and n = 64 end at 214, within 228, and
    // take one copy. n = 100 would end at 250, so 14 samples come from the end and 86 from the
    // beginning.
    if (start + n <= ring->capacity + ring->mirrorLength)
        std::memcpy (out, channel + start, n * sizeof (T));
    else
    {
        // Longer than a block: the part past the end from the start.
        const uint32_t head = ring->capacity - start;
        std::memcpy (out, channel + start, head * sizeof (T));
        std::memcpy (out + head, channel, (n - head) * sizeof (T));
    }
}

template <typename T>
void QMRDelay<T>::read (uint32_t delay, T* out, unsigned n)
{
    if (ring == nullptr || ring->numChannels == 0)
        return;
    readCore (ring->channelData[0].data(), delay, out, n);
}

template <typename T>
void QMRDelay<T>::read (uint32_t delay, QMRArray<T>& out, unsigned n)
{
    read (delay, out.data(), n);
}

template <typename T>
void QMRDelay<T>::read (const uint32_t* delays, QMRAudioBuffer<T>& out, unsigned n)
{
    if (ring == nullptr)
        return;
    const auto count = std::min (out.numChannels, ring->numChannels);
    for (uint32_t c = 0; c < count; ++c)
        readCore (ring->channelData[c].data(), delays[c], out.channels[c], n);
}

template <typename T>
void QMRDelay<T>::read (uint32_t delay, QMRAudioBuffer<T>& out, unsigned n)
{
    if (ring == nullptr)
        return;
    const auto count = std::min (out.numChannels, ring->numChannels);
    for (uint32_t c = 0; c < count; ++c)
        readCore (ring->channelData[c].data(), delay, out.channels[c], n);
}

template <typename T>
void QMRDelay<T>::view (uint32_t delay, QMRAudioBuffer<T>& out) const noexcept
{
    if (ring == nullptr)
        return;
    const auto count = std::min (out.numChannels, ring->numChannels);
    // One start serves all channels because a write moves them together.
    const uint32_t start = ring->startOfRunBeforeLastWrite (extraDelay + delay);
    for (uint32_t c = 0; c < count; ++c)
        out.channels[c] = ring->channelData[c].data() + start;
}

template <typename T>
void QMRDelay<T>::readAtPositions (const T* channel, T base, const T* delays, T* out, unsigned n)
{
    if (ring == nullptr || ring->capacity == 0)
        return;
    const auto cap = static_cast<int64_t> (ring->capacity);
    // indexScratch was made with blockSize elements, which bounds n.
    T* positions = indexScratch.data();
    for (unsigned i = 0; i < n; ++i)
        positions[i] = static_cast<T> (i) - delays[i] + (base - static_cast<T> (extraDelay));
    for (unsigned i = 0; i < n; ++i)
    {
        // Truncation goes towards zero and % keeps the sign, so -3.5 becomes -3 and then 161 in a
        // ring of 164.
        int64_t index = static_cast<int64_t> (std::trunc (positions[i])) % cap;
        if (index < 0)
            index += cap;
        out[i] = channel[index];
    }
}

template class QMRDelay<float>;
template class QMRDelay<double>;
