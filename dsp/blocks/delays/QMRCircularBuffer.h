#pragma once

#include "dsp/vector/QMRArray.h"

#include <cstdint>
#include <vector>

// A multichannel ring that stores every sample twice, at its position p and
// at p + capacity, so that any run of up to capacity consecutive samples can
// be read as one contiguous array. With a shorter mirrorLength only the
// positions below it are mirrored: runs of up to mirrorLength samples stay
// contiguous. As a FIFO it refuses writes when full; in
// history mode (discardOldest) a write first drops as many old samples as
// it brings new ones.
template <typename T>
class QMRCircularBuffer
{
public:
    QMRCircularBuffer (uint32_t numChannels, uint32_t capacity, bool discardOldest);

    // Appends count samples of every channel from sources[c] + offset.
    bool write (const T* const* sources, uint32_t offset, uint32_t count) noexcept;
    bool writeValue (T value, uint32_t count) noexcept;

    // Indices to 0; in history mode the storage is zeroed as well.
    void clear() noexcept;

    // The oldest stored sample of a channel; the stored samples follow it
    // contiguously.
    const T* readPointer (uint32_t channel) const noexcept { return channelData[channel].data() + readIndex; }
    // Forgets the n oldest samples (at most as many as are stored).
    void advanceRead (uint32_t n) noexcept;

    // Position of the run of n samples that starts `back` samples before the
    // first sample of the last write, reduced into [0, capacity): the run
    // always lies within the doubled storage.
    uint32_t startOfRunBeforeLastWrite (uint32_t back) const noexcept;

    uint32_t numChannels = 0;
    uint32_t capacity = 0;
    bool discardOldest = false;
    uint32_t readIndex = 0;
    uint32_t lastWriteStart = 0;
    uint32_t writeIndex = 0;
    uint32_t stored = 0;
    // At most capacity; capacity unless the owner reads only shorter runs.
    uint32_t mirrorLength = 0;
    std::vector<QMRArray<T>> channelData;

private:
    template <typename Source>
    bool writeWith (uint32_t count, Source source) noexcept;
};

extern template class QMRCircularBuffer<float>;
extern template class QMRCircularBuffer<double>;
