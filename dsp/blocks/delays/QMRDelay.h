#pragma once

#include "dsp/blocks/base/QMRAudioBuffer.h"
#include "dsp/blocks/delays/QMRCircularBuffer.h"
#include "dsp/vector/QMRArray.h"

#include <cstdint>
#include <memory>
#include <vector>

// A multichannel delay line on a history ring: a block is written, then
// blocks are read back at whole-sample delays counted from the first sample
// of the last written block (delay 0 returns that block). Reads are single
// contiguous copies whatever the delay and the block length.
template <typename T>
class QMRDelay
{
public:
    QMRDelay();
    virtual ~QMRDelay();

    // Ring of blockSize + maxDelay samples per channel, mirrored for runs of
    // blockSize; returns true.
    bool allocate (uint32_t numChannels, uint32_t blockSize, uint32_t maxDelay);

    virtual void clear();
    virtual void fill (T value);
    // The mono block goes into every channel.
    virtual void write (const QMRArray<T>& mono, unsigned n);
    virtual void write (const QMRAudioBuffer<T>& block, unsigned n);
    virtual void read (uint32_t delay, T* out, unsigned n);
    virtual void read (uint32_t delay, QMRArray<T>& out, unsigned n);
    virtual void read (const uint32_t* delays, QMRAudioBuffer<T>& out, unsigned n);
    virtual void read (uint32_t delay, QMRAudioBuffer<T>& out, unsigned n);
    // Points out's channels (at most the ring's) at the runs that
    // read (delay, out, n) would copy, without copying: they stay valid until
    // the next write; runs of at most blockSize samples. Reads whole samples
    // only (readCore is not called).
    void view (uint32_t delay, QMRAudioBuffer<T>& out) const noexcept;
    // out[i] = channel[trunc(i - delays[i] + base - extraDelay)], the index
    // taken modulo the capacity; channel is a channel array of the ring and
    // base an index into it (e.g. lastWriteStart).
    virtual void readAtPositions (const T* channel, T base, const T* delays, T* out, unsigned n);
    // Copies n samples that begin extraDelay + delay samples before the last
    // written block of the given channel array.
    virtual void readCore (const T* channel, uint32_t delay, T* out, unsigned n);

    uint32_t extraDelay = 0;
    std::unique_ptr<QMRCircularBuffer<T>> ring;
    QMRArray<T> indexScratch;
    bool allocated = false;

private:
    std::vector<const T*> sources;
};

extern template class QMRDelay<float>;
extern template class QMRDelay<double>;
