#pragma once

#include "dsp/vector/QMRArray.h"
#include "dsp/blocks/base/QMRAudioBuffer.h"
#include "dsp/blocks/equaliser/QMRPartitionedConvolver.h"

#include <cstdint>
#include <memory>
#include <vector>

// The clipper's Kaiser-windowed Hilbert FIR of odd length N as a streaming
// multichannel filter. Every other tap of the kernel is zero, so only the
// non-zero taps run: the input is kept as two streams of its even and odd
// samples and each output parity is one dense correlation on one of them,
// both parities in one pass over the taps with the outputs in vector lanes.
// The correlations run in single precision: the result feeds an envelope,
// where 1e-7 of relative error does not show. The streams are written on
// and moved back only when full, so a block costs its own samples plus the
// correlations. From fftFromLength taps on (88.2 kHz and up, where the
// direct form's cost grows with the square of the rate) the filter runs as
// a zero-latency partitioned FFT convolution in single precision instead.
// Built on the message thread; process and reset run on the audio thread
// and allocate nothing.
class QMR0654HilbertFilter
{
public:
    // The FFT form runs from fftFrom taps on.
    QMR0654HilbertFilter (unsigned numChannels, unsigned blockSize, unsigned length, double kaiserBeta,
                          unsigned fftFrom = fftFromLength);

    // out[c][k] = sum_j taps[j] x[k + j - (N - 1)], x the input stream;
    // n <= blockSize, in and out may be the same buffer.
    void process (const QMRAudioBuffer<double>& in, QMRAudioBuffer<double>& out, unsigned n);
    void reset();

    // The full kernel, zero taps included.
    const QMRArray<double>& getTaps() const noexcept { return taps; }
    unsigned getLength() const noexcept { return length; }
    bool usesFft() const noexcept { return convolver != nullptr; }

    static constexpr unsigned fftFromLength = 513;

private:
    unsigned numChannels;
    unsigned blockSize;
    unsigned length;
    unsigned firstTap;
    QMRArray<double> taps;
    QMRArray<float> dense;
    // Per channel, the input from a start sample on (the oldest of the N - 1
    // still needed, or one earlier): even samples in streams[2c], odd ones in
    // streams[2c + 1]; written[c] samples are held.
    std::vector<QMRArray<float>> streams;
    std::vector<unsigned> written;
    unsigned capacity; // samples a channel's two streams hold
    QMRArray<float> result, result1;
    // The FFT form: the time-reversed kernel and a block in single precision.
    std::unique_ptr<QMRPartitionedConvolver<float>> convolver;
    QMRAudioBuffer<float> floatBlock;
};
