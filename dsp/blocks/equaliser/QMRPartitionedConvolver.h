#pragma once

#include "dsp/blocks/base/QMRAudioBuffer.h"
#include "dsp/blocks/equaliser/QMRFIRFilter.h"
#include "dsp/vector/QMRArray.h"
#include "dsp/vector/vQMR_FFT.h"

#include <cstdint>
#include <memory>
#include <vector>

// Zero-latency convolution of every channel with one long kernel, by
// non-uniformly partitioned overlap-add. The kernel lies in levels of FFT
// partitions, each level's partitions growth times longer than the last's,
// up to the largest partition, after a head of B0 taps, B0 the owner's block
// length within [minHead, maxHead] (a power of two):
//   head:    taps [0, B0): by FFT with level 0 when a whole block of B0
//            inputs comes in at once, else by direct convolution;
//   level 0: partitions of B0 from tap B0, multiplied and inverse-
//            transformed at the start of the block after their input block,
//            in one pass with the head when that block comes in whole;
//   level l: partitions of B from tap B + lag, the lag from B / 4 up to B
//            (a multiple of B0), computed in even steps over the lag samples
//            after their input block is complete (the deadline of their
//            first output), so that no call pays for a whole level, and
//            level 0 stops that much sooner than at tap 2B.
// The last level takes the rest of the kernel. Channels are transformed in
// pairs, in single precision as one complex transform (the pair agrees with
// separate transforms within rounding). Everything is allocated at
// construction. Audio thread only, but for construction.
template <typename T>
class QMRPartitionedConvolver
{
public:
    // The head's bounds: blocks of the longest head's length run every
    // product by FFT, shorter blocks its taps directly.
    static constexpr uint32_t minHead = 64, maxHead = 256;
    // Each level's partitions are growth times longer than the last's, up to
    // the largest partition (beyond it the transforms cost more than the
    // products they save): 8 and 4096 up to longKernel taps, 16 and 1024
    // beyond (a kernel of 32768 taps costs a tenth less in 64 and 1024 than
    // in 64, 512 and 4096).
    static constexpr uint32_t growth = 8, largestPartition = 4096;
    static constexpr uint32_t longKernel = 16384;
    static constexpr uint32_t longGrowth = 16, longLargestPartition = 1024;
    // A level takes up to this many partitions more than it needs to reach
    // the next, when that saves opening the next (16384 taps in 64, 512 and
    // 4096 cost half as much again as in 64 and 512).
    static constexpr uint32_t extension = 24;

    // Starts in pass-through. The head is as long as blockSize, the length of
    // the owner's calls, rounded down to a power of two within the bounds.
    QMRPartitionedConvolver (unsigned numChannels, unsigned kernelLength, unsigned blockSize = minHead);
    ~QMRPartitionedConvolver();

    // Reads kernelLength taps and leaves pass-through.
    void setKernel (const T* taps);
    // setKernel in pieces: partitions [first, first + count) of the same taps
    // (the direct head with partition 0), counted over all levels from the
    // smallest. The engine must not process until every partition is in.
    void loadKernelPartitions (const T* taps, uint32_t first, uint32_t count);
    // How many partitions, from the first, the engine reads in the blocks
    // that end by `time` samples after its reset: loading that many before
    // each block serves it as well as the whole kernel would.
    uint32_t partitionsReadBy (uint64_t time) const noexcept;
    // The taps that partitions [0, count) hold: those before the returned one.
    uint32_t tapsOfPartitions (uint32_t count) const noexcept;
    // Samples since the last reset.
    uint64_t getTime() const noexcept { return time; }
    void setPassThrough() noexcept { passThrough = true; }
    bool isPassThrough() const noexcept { return passThrough; }

    // Back to silence. Costs the same at any kernel length: old spectra,
    // inputs and overlaps stay in place but count as zero until overwritten.
    void reset();

    // Any n; in and out may be the same buffer.
    void process (const QMRAudioBuffer<T>& in, QMRAudioBuffer<T>& out, uint32_t n);

    unsigned getNumPartitions() const noexcept { return numPartitions; }
    unsigned getHeadLength() const noexcept { return headLength; }
    unsigned getKernelLength() const noexcept { return kernelLength; }
    unsigned getNumLevels() const noexcept { return static_cast<unsigned> (levels.size()); }
    // Partition length of a level and its first tap.
    unsigned getLevelPartitionLength (unsigned level) const noexcept;
    unsigned getLevelStart (unsigned level) const noexcept;

private:
    struct Level;

    void processChunk (const QMRAudioBuffer<T>& in, QMRAudioBuffer<T>& out, uint32_t offset, uint32_t n);
    // Work of a level's pending block up to `target` steps of its total.
    void runSteps (Level& level, uint32_t target);
    // The transforms of channel and the next one, if any, together.
    void forwardStep (Level& level, uint32_t channel);
    // The sum of every partition's product over the step's run of bins.
    void multiplyStep (Level& level, uint32_t step);
    // acc = the sum over k < terms of X (at o[k] in the level's spectra)
    // times partition k of hr, hi, over bins [from, from + n), every channel.
    void sumProducts (Level& level, const uint32_t* o, const T* hr, const T* hi, uint32_t terms, uint32_t from,
                      uint32_t n);
    // The inverse of channel and the next one, if any, together.
    void inverseStep (Level& level, uint32_t channel);
    // The end of a level's block: its work begins (level 0: its spectrum).
    void atBoundary (Level& level);
    // The pending block's first output is due: its work ends.
    void atDeadline (Level& level);
    // Level 0 at the end of its block: its spectrum, unless taken at the start.
    void endHeadBlock (Level& level);
    // Level 0 at the start of its block: the products and their inverse,
    // with the head taps by FFT when the whole block came in at once.
    void startHeadBlock (Level& level, bool whole);
    // tail += sign * the part of the head's output from the last block that
    // falls into this one.
    void moveHeadSpill (Level& level, T sign);

    uint32_t numChannels;
    uint32_t kernelLength;
    uint32_t numPartitions = 0;
    uint32_t headLength;
    QMRFIRFilter<T> head;
    std::vector<std::unique_ptr<Level>> levels;
    // Input history of every channel, ringCapacity samples (a multiple of
    // every partition length), written at time mod ringCapacity.
    QMRAudioBuffer<T> inputRing;
    uint32_t ringCapacity = 0;
    // Transform inputs and outputs of two channels, twice the largest
    // partition each.
    QMRArray<T> scratch;
    // The products of the head's spill (its spectrum is level 0's first).
    QMRAudioBuffer<T> spillRe, spillIm;
    // The head of this block, and of the last one, runs by FFT.
    bool fftHead = false, lastFftHead = false;
    // This block's spectrum was taken at its start.
    bool transformedAhead = false;
    // Samples since the last reset.
    uint64_t time = 0;
    bool passThrough = true;
};

extern template class QMRPartitionedConvolver<float>;
extern template class QMRPartitionedConvolver<double>;
