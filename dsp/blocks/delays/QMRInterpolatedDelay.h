#pragma once

#include "dsp/blocks/base/QMRAudioBuffer.h"
#include "dsp/blocks/delays/QMRDelay.h"
#include "dsp/blocks/delays/QMRInterpolatorOS.h"

#include <cstdint>

// A delay line whose reads go through a polynomial interpolator, so that
// delays may be fractional and change from sample to sample. Every read
// lies lookAhead samples further back than asked, so that all points of the
// kernel have been written.
template <typename T>
class QMRInterpolatedDelay : public QMRDelay<T>
{
public:
    QMRInterpolatedDelay();
    ~QMRInterpolatedDelay() override;

    // Kernel by type and factor; ring of blockSize + ring room + maxDelay
    // samples per channel. Returns true.
    bool setup (int type, uint32_t numChannels, uint32_t blockSize, uint32_t maxDelay, double sampleRate,
                uint32_t factor);

    using QMRDelay<T>::write;
    void write (const QMRAudioBuffer<T>& block, unsigned n) override;

    // Output i lies extraDelay + lookAhead + delays[i] samples behind input
    // sample i of the block written last; base is the ring index of that
    // block's first sample (the ring's lastWriteStart).
    void readAtPositions (const T* channel, T base, const T* delays, T* out, unsigned n) override;
    // One integer delay: extraDelay + lookAhead + delay samples behind.
    void readCore (const T* channel, uint32_t delay, T* out, unsigned n) override;

    // readAtPositions on one channel of the ring, from its last write.
    void readFractional (uint32_t channel, const T* delays, T* out, unsigned n);

    uint8_t lookAhead = 4;
    QMRAudioBuffer<T> emphasisBuffer;
    QMRInterpolatorOS<T> interpolator;

private:
    uint32_t wrap (int64_t index) const noexcept;
};

extern template class QMRInterpolatedDelay<double>;
