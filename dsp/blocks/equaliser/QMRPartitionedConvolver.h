#pragma once

#include "dsp/blocks/base/QMRAudioBuffer.h"
#include "dsp/blocks/delays/QMRCircularBuffer.h"
#include "dsp/blocks/equaliser/QMRFIRFilter.h"
#include "dsp/vector/QMRArray.h"
#include "dsp/vector/vQMR_FFT.h"

#include <cstdint>
#include <memory>
#include <vector>

// Zero-latency convolution of every channel with one long kernel: uniformly
// partitioned overlap-add with 128-tap partitions and an FFT of 256. The
// first two partitions act on the newest input (by direct convolution for
// partial blocks, by FFT for whole aligned blocks); the older ones come out
// of an output ring that is kept one block ahead. Everything is allocated
// at construction.
template <typename T>
class QMRPartitionedConvolver
{
public:
    static constexpr uint32_t partitionLength = 128;
    static constexpr uint32_t fftLength = 256;

    // Starts in pass-through. Kernels shorter than three partitions are
    // zero-padded to three.
    QMRPartitionedConvolver (unsigned numChannels, unsigned kernelLength);

    // Reads kernelLength taps (the rest of the last partition is zero) and
    // leaves pass-through.
    void setKernel (const T* taps);
    // setKernel in pieces: partitions [first, first + count) of the same taps
    // (the head with partition 0). The engine must not process until every
    // partition is in.
    void loadKernelPartitions (const T* taps, uint32_t first, uint32_t count);
    void setPassThrough() noexcept { passThrough = true; }
    bool isPassThrough() const noexcept { return passThrough; }

    // Back to silence: rings and tails cleared; the input spectra are not
    // touched (so a reset costs the same at any kernel length) but count as
    // zero until overwritten.
    void reset();

    // Any n; in and out may be the same buffer.
    void process (const QMRAudioBuffer<T>& in, QMRAudioBuffer<T>& out, uint32_t n);

    unsigned getNumPartitions() const noexcept { return numPartitions; }
    unsigned getKernelLength() const noexcept { return kernelLength; }

private:
    void processChunk (const QMRAudioBuffer<T>& in, QMRAudioBuffer<T>& out, uint32_t offset, uint32_t n);
    void transformInput();
    void finishOlderPartitions();
    void headPass (uint32_t a, bool current);
    // acc += X[spectrumIndex] H (partition slot) for every channel.
    void accumulate (uint32_t spectrumIndex, uint32_t slot, QMRAudioBuffer<T>& re, QMRAudioBuffer<T>& im);
    void addOutputRing (uint32_t channel, T* out, uint32_t n) const;
    void advanceOutputRing (uint32_t n);
    void clearAccumulators (QMRAudioBuffer<T>& re, QMRAudioBuffer<T>& im);
    const T* spectrumRe (uint32_t channel, uint32_t index) const;
    const T* spectrumIm (uint32_t channel, uint32_t index) const;

    uint32_t numChannels;
    uint32_t kernelLength;
    uint32_t numPartitions;
    QMRFIRFilter<T> head;
    QMRArray<T> fftInput;
    QMRArray<T> partitionRe;
    QMRArray<T> partitionIm;
    QMRAudioBuffer<T> accRe, accIm;
    QMRAudioBuffer<T> headAccRe, headAccIm;
    QMRAudioBuffer<T> olderTail;
    QMRAudioBuffer<T> headTail;
    bool slowPathUsed = true;
    QMRAudioBuffer<T> headOut;
    QMRAudioBuffer<T> olderOut;
    bool olderPending = false;
    uint32_t olderDone = 0;
    std::unique_ptr<vQMR_FFT::FFTData<0, T>> forwardFft;
    std::unique_ptr<vQMR_FFT::FFTData<0, T>> inverseFft;
    // The last numPartitions + 1 input spectra of every channel, one slot
    // of partitionLength each: channel 2c holds the real parts of channel c,
    // 2c + 1 the imaginary ones. The next write replaces the oldest, at
    // nextSlot.
    QMRAudioBuffer<T> spectrumHistory;
    uint32_t nextSlot = 0;
    uint32_t freshSpectra = 0; // spectra transformed since the last reset, at most numPartitions + 1
    QMRCircularBuffer<T> inputRing;
    QMRCircularBuffer<T> outputRing;
    std::vector<const T*> sources;
    bool passThrough = true;
};

extern template class QMRPartitionedConvolver<float>;
extern template class QMRPartitionedConvolver<double>;
