#pragma once

#include "dsp/blocks/base/QMRAudioBuffer.h"
#include "dsp/vector/QMRArray.h"

#include <cstdint>
#include <memory>
#include <vector>

// A multichannel direct-form FIR filter with a swappable kernel. The history
// of each channel holds the last K inputs from a moving start, followed by
// room for one block; the start moves on by each block and back to 0 only
// when the room runs out, so a block moves K samples only now and then.
// Built on the message thread; processing runs on the audio thread and
// allocates nothing.
template <typename T>
class QMRFIRFilter
{
public:
    class Kernel
    {
    public:
        // The unit impulse at tap 0.
        explicit Kernel (unsigned length);

        // Copies K taps.
        void setTaps (const T* taps);
        // Copies min (count, K) taps and zeroes the rest.
        void setTaps (const T* taps, unsigned count);
        void setIdentity();

        uint32_t length;
        bool identity = true;
        QMRArray<T> taps;
        uint32_t effectiveLength;
        uint32_t trimmed = 0;
        // Tail trimming: the tail dropped sums to at most trimThreshold in
        // absolute value. Applied at the next change of the taps.
        double trimThreshold = 0.0;
        bool trim = false;

    private:
        void applyTrim();
    };

    QMRFIRFilter (unsigned numChannels, unsigned blockSize, unsigned kernelLength);

    // n <= blockSize; in and out may be the same buffer. Inputs with as many
    // channels as the filter go channel to channel, a mono input into every
    // history channel; output is written for min (input, filter, output)
    // channels.
    void process (const QMRAudioBuffer<T>& in, QMRAudioBuffer<T>& out, unsigned n);
    // As process, but an identity kernel only moves the block through the
    // history and copies it.
    void processWithShortcut (const QMRAudioBuffer<T>& in, QMRAudioBuffer<T>& out, unsigned n);

    // One channel: in and out may be the same array (n <= blockSize).
    void processChannel (unsigned channel, const T* in, T* out, unsigned n);
    // One channel's history takes n inputs without computing output.
    void pushChannel (unsigned channel, const T* in, unsigned n);

    // Zeroes every history channel.
    void clear();

    Kernel& getKernel() noexcept { return *kernel; }
    const Kernel& getKernel() const noexcept { return *kernel; }
    unsigned getNumChannels() const noexcept { return numChannels; }
    unsigned getBlockSize() const noexcept { return blockSize; }

private:
    void append (unsigned channel, const T* in, unsigned n);
    void convolve (unsigned channel, T* out, unsigned n) const;
    void shift (unsigned channel, unsigned n);
    void appendAll (const QMRAudioBuffer<T>& in, unsigned n);
    void shiftAll (unsigned n);

    std::unique_ptr<Kernel> kernel;
    uint32_t numChannels;
    uint32_t blockSize;
    std::unique_ptr<QMRAudioBuffer<T>> history;
    // Where each channel's last K inputs start in its history.
    std::vector<uint32_t> start;
};

extern template class QMRFIRFilter<float>;
extern template class QMRFIRFilter<double>;
