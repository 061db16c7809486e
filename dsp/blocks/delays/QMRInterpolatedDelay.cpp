/*
 * Delays blocks by fractional or whole amounts using a mirrored history ring and a polynomial
 * kernel. setup picks the kernel and sizes the ring from it, write stores each block,
 * pre-emphasised when the kernel calls for it, and the reads count back from the start of the last
 * write. setup has to run before the rest, since the look-ahead and the ring come from it.
 */
#include "dsp/blocks/delays/QMRInterpolatedDelay.h"

#include <algorithm>
#include <cmath>
#include <cstring>

template <typename T>
QMRInterpolatedDelay<T>::QMRInterpolatedDelay() = default;

template <typename T>
QMRInterpolatedDelay<T>::~QMRInterpolatedDelay() = default;

template <typename T>
bool QMRInterpolatedDelay<T>::setup (int type, uint32_t numChannels, uint32_t blockSize, uint32_t maxDelay,
                                     double sampleRate, uint32_t factor)
{
    interpolator.setInterpolationType (type, numChannels, blockSize, sampleRate, factor);
    const bool sixPoint = interpolator.type == 2;
    // Equals the kernel points after the read position. With 8 points and no delay, output i has
    // its kernel at base + i - 7 .. base + i, so the newest point is input sample i itself.
    lookAhead = sixPoint ? 3 : 4;
    const uint32_t room = sixPoint ? 6 : 8;
    // A history ring of blockSize + room + maxDelay samples per channel.
    this->allocate (numChannels, blockSize, room + maxDelay);
    // Kernel runs reach past a block: the whole ring is mirrored.
    this->ring->mirrorLength = this->ring->capacity;
    emphasisBuffer = QMRAudioBuffer<T> (interpolator.preEmphasis ? numChannels : 0u);
    if (interpolator.preEmphasis && numChannels > 0)
        emphasisBuffer.setSize (blockSize);
    return true;
}

template <typename T>
void QMRInterpolatedDelay<T>::write (const QMRAudioBuffer<T>& block, unsigned n)
{
    if (! interpolator.preEmphasis || interpolator.getEmphasis() == nullptr)
    {
        QMRDelay<T>::write (block, n);
        return;
    }
    // The input is const and the filter works in place, so a copy is filtered.
    n = std::min (n, emphasisBuffer.channelStride);
    emphasisBuffer.copyFrom (block, n);
    interpolator.getEmphasis()->process (emphasisBuffer, n);
    QMRDelay<T>::write (emphasisBuffer, n);
}

template <typename T>
uint32_t QMRInterpolatedDelay<T>::wrap (int64_t index) const noexcept
{
    const auto cap = static_cast<int64_t> (this->ring->capacity);
    // % keeps the sign of the dividend: with cap 16, index -3 gives -3, then 13.
    int64_t r = index % cap;
    if (r < 0)
        r += cap;
    return static_cast<uint32_t> (r);
}

template <typename T>
void QMRInterpolatedDelay<T>::readAtPositions (const T* channel, T base, const T* delays, T* out, unsigned n)
{
    if (this->ring == nullptr || this->ring->capacity == 0)
        return;
    n = std::min (n, this->indexScratch.size());
    T* positions = this->indexScratch.data();
    const T shift = base - static_cast<T> (this->extraDelay) - static_cast<T> (lookAhead);
    for (unsigned i = 0; i < n; ++i)
        positions[i] = shift - delays[i] + static_cast<T> (i);
    // Each kernel run starts within the first copy of the ring and so lies
    // within the doubled storage.
    const int32_t offset = interpolator.offset;
    for (unsigned i = 0; i < n; ++i)
    {
        // Positions go negative when the last write began near the ring's start. floor keeps the
        // fraction in 0 .. 1: -4.25 gives -5 and 0.75, where truncation would give -0.25.
        const T whole = std::floor (positions[i]);
        const uint32_t start = wrap (static_cast<int64_t> (whole) - offset);
        out[i] = interpolator.evaluate (positions[i] - whole, channel + start);
    }
}

template <typename T>
void QMRInterpolatedDelay<T>::readCore (const T* channel, uint32_t delay, T* out, unsigned n)
{
    // Without a ring, out is left as it was.
    if (this->ring == nullptr || this->ring->capacity == 0)
        return;
    n = std::min (n, this->ring->capacity);
    const int64_t p = static_cast<int64_t> (this->ring->lastWriteStart)
        - (static_cast<int64_t> (lookAhead) + this->extraDelay + delay);
    // At fraction 0 the kernels used without emphasis return the stored sample exactly, so a plain
    // copy does. The mirror keeps the run contiguous past the ring's end.
    if (! interpolator.preEmphasis)
    {
        std::memcpy (out, channel + wrap (p), n * sizeof (T));
        return;
    }
    // The emphasised kernel smooths even at fraction 0, so it has to run for whole delays too, or
    // their tone would differ from fractional ones.
    const int32_t offset = interpolator.offset;
    for (unsigned i = 0; i < n; ++i)
        out[i] = interpolator.evaluate (T (0), channel + wrap (p + i - offset));
}

template <typename T>
void QMRInterpolatedDelay<T>::readFractional (uint32_t channel, const T* delays, T* out, unsigned n)
{
    if (this->ring == nullptr || channel >= this->ring->numChannels)
        return;
    readAtPositions (this->ring->channelData[channel].data(), static_cast<T> (this->ring->lastWriteStart), delays, out,
                     n);
}

template class QMRInterpolatedDelay<double>;
