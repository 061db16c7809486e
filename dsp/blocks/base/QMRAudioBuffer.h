#pragma once

#include "dsp/vector/QMRArray.h"

#include <cstdint>
#include <utility>
#include <vector>

// Samples of several channels in one aligned block, channel after channel at
// a fixed stride, with one pointer per channel. A buffer built with a channel
// count only has no storage: either setSize gives it some, or its owner sets
// the channel pointers itself. A view points into another buffer's storage
// and owns nothing.
template <typename T>
class QMRAudioBuffer
{
public:
    QMRAudioBuffer() = default;
    explicit QMRAudioBuffer (uint32_t channelCount);
    // Channels [range.first, range.second) of source; throws std::out_of_range
    // when the range does not lie within the source's channels.
    QMRAudioBuffer (const QMRAudioBuffer& source, std::pair<uint32_t, uint32_t> range);

    QMRAudioBuffer (const QMRAudioBuffer& other);
    QMRAudioBuffer (QMRAudioBuffer&& other) noexcept;
    QMRAudioBuffer& operator= (const QMRAudioBuffer& other);
    QMRAudioBuffer& operator= (QMRAudioBuffer&& other) noexcept;
    ~QMRAudioBuffer();

    // Zeroed storage of n samples per channel (the stride rounded up to the
    // kernel alignment); the channel pointers point into it. Allocates only
    // when the element count changes. n = 0 with channels throws
    // std::out_of_range.
    void setSize (uint32_t n);

    // Copies the first n samples of each channel: equal counts channel by
    // channel, a mono source into every channel, otherwise the smaller count.
    // numSamples is not changed.
    void copyFrom (const QMRAudioBuffer<float>& source, uint32_t n) noexcept;
    void copyFrom (const QMRAudioBuffer<double>& source, uint32_t n) noexcept;
    // As above, writing from sample destinationOffset on.
    void copyFrom (const QMRAudioBuffer<T>& source, uint32_t n, uint32_t destinationOffset) noexcept;

    // Moves count samples from index from to the start of every channel.
    void shiftLeft (uint32_t from, uint32_t count) noexcept;

    // Sets the first n samples of every channel to zero.
    void clear (uint32_t n) noexcept;

    bool ownsStorage() const noexcept { return ! storage.empty(); }
    uint32_t getAllocatedSamples() const noexcept { return channelStride; }

    uint32_t numSamples = 0;
    uint32_t channelStride = 0;
    uint32_t numChannels = 0;
    std::vector<T*> channels;
    QMRArray<T> storage;

private:
    void pointIntoStorage();
};

extern template class QMRAudioBuffer<float>;
extern template class QMRAudioBuffer<double>;
