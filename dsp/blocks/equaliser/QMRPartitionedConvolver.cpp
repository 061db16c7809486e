#include "dsp/blocks/equaliser/QMRPartitionedConvolver.h"

#include "dsp/vector/vQMR_simd.h"
#include "dsp/vector/vQMR_vectorFunctions.h"

#include <algorithm>
#include <cstring>

namespace
{
void forwardReal (const std::unique_ptr<vQMR_FFT::FFTData<0, double>>& f, const double* in, double* re, double* im)
{
    vQMR_FFT::forwardRealDouble (f, in, re, im);
}
void forwardReal (const std::unique_ptr<vQMR_FFT::FFTData<0, float>>& f, const float* in, float* re, float* im)
{
    vQMR_FFT::forwardRealFloat (f, in, re, im);
}
// Unscaled: the kernel spectra carry the 1/n.
void inverseReal (const std::unique_ptr<vQMR_FFT::FFTData<0, double>>& f, const double* re, const double* im,
                  double* out)
{
    vQMR_FFT::inverseRealUnscaledDouble (f, re, im, out);
}
void inverseReal (const std::unique_ptr<vQMR_FFT::FFTData<0, float>>& f, const float* re, const float* im, float* out)
{
    vQMR_FFT::inverseRealUnscaledFloat (f, re, im, out);
}
// Two channels' transforms: single precision in one complex transform,
// double precision one by one (bit for bit the single transforms).
void forwardRealPair (const std::unique_ptr<vQMR_FFT::FFTData<0, double>>& f, const double* in0, const double* in1,
                      double* re0, double* im0, double* re1, double* im1)
{
    vQMR_FFT::forwardRealDouble (f, in0, re0, im0);
    vQMR_FFT::forwardRealDouble (f, in1, re1, im1);
}
void forwardRealPair (const std::unique_ptr<vQMR_FFT::FFTData<0, float>>& f, const float* in0, const float* in1,
                      float* re0, float* im0, float* re1, float* im1)
{
    vQMR_FFT::forwardRealPairFloat (f, in0, in1, re0, im0, re1, im1);
}
void inverseRealPair (const std::unique_ptr<vQMR_FFT::FFTData<0, double>>& f, const double* re0, const double* im0,
                      const double* re1, const double* im1, double* out0, double* out1)
{
    vQMR_FFT::inverseRealUnscaledDouble (f, re0, im0, out0);
    vQMR_FFT::inverseRealUnscaledDouble (f, re1, im1, out1);
}
void inverseRealPair (const std::unique_ptr<vQMR_FFT::FFTData<0, float>>& f, const float* re0, const float* im0,
                      const float* re1, const float* im1, float* out0, float* out1)
{
    vQMR_FFT::inverseRealUnscaledPairFloat (f, re0, im0, re1, im1, out0, out1);
}
void mac (const double* ar, const double* ai, const double* br, const double* bi, double* cr, double* ci, uint32_t n)
{
    vQMR_vPackedSpectrumMultiplyAccumulateDouble (ar, ai, br, bi, cr, ci, n);
}
void mac (const float* ar, const float* ai, const float* br, const float* bi, float* cr, float* ci, uint32_t n)
{
    vQMR_vPackedSpectrumMultiplyAccumulateFloat (ar, ai, br, bi, cr, ci, n);
}
void sum2 (const double* xr, const double* xi, const double* yr, const double* yi, const uint32_t* offsets,
           const double* hr, const double* hi, uint32_t stride, uint32_t count, double* c1r, double* c1i, double* c2r,
           double* c2i, uint32_t n, bool packed)
{
    vQMR_simd->splitComplexMultiplySum2Double (xr, xi, yr, yi, offsets, hr, hi, stride, count, c1r, c1i, c2r, c2i, n,
                                               packed);
}
void sum2 (const float* xr, const float* xi, const float* yr, const float* yi, const uint32_t* offsets, const float* hr,
           const float* hi, uint32_t stride, uint32_t count, float* c1r, float* c1i, float* c2r, float* c2i, uint32_t n,
           bool packed)
{
    vQMR_simd->splitComplexMultiplySum2Float (xr, xi, yr, yi, offsets, hr, hi, stride, count, c1r, c1i, c2r, c2i, n,
                                              packed);
}

// Bins of a level's spectrum per product step, in runs of whole vectors. A
// step over all partitions costs less than a transform step even over a
// quarter of the bins, and long runs keep the memory streams long.
uint32_t productRun (uint32_t bins, uint32_t partitions) noexcept
{
    const uint32_t steps = std::min (partitions, 4u);
    const uint32_t run = (bins + steps - 1) / steps;
    return std::min (bins, (run + 15) / 16 * 16);
}

void add (const double* a, const double* b, double* out, uint32_t n)
{
    vQMR_simd->addDouble (a, b, out, n);
}
void add (const float* a, const float* b, float* out, uint32_t n)
{
    vQMR_simd->addFloat (a, b, out, n);
}
void addInPlace (const double* a, double* b, uint32_t n)
{
    vQMR_simd->addInPlaceDouble (a, b, n);
}
void addInPlace (const float* a, float* b, uint32_t n)
{
    vQMR_simd->addInPlaceFloat (a, b, n);
}

template <typename T>
QMRAudioBuffer<T> makeBuffer (uint32_t channels, uint32_t samples)
{
    QMRAudioBuffer<T> b (channels);
    if (channels > 0)
        b.setSize (samples);
    return b;
}

// x = taps / n: the inverse transform's scale, exact for a power of two.
template <typename T>
void scaleInto (T* x, const T* taps, uint32_t length, uint32_t n) noexcept
{
    const T s = T (1) / T (n);
    for (uint32_t i = 0; i < length; ++i)
        x[i] = taps[i] * s;
}

uint32_t ceilDiv (uint32_t a, uint32_t b) noexcept
{
    return (a + b - 1) / b;
}

// The longest power of two within the head's bounds that a block holds.
template <typename T>
uint32_t headFor (unsigned blockSize) noexcept
{
    uint32_t length = QMRPartitionedConvolver<T>::minHead;
    while (2 * length <= std::min<unsigned> (blockSize, QMRPartitionedConvolver<T>::maxHead))
        length *= 2;
    return length;
}
} // namespace

// Partitions of `size` taps from tap `start`: input block j (samples
// [jB, jB + B)) meets partition k through the spectrum of block j - k, and
// the inverse of the sum covers the output samples [jB + start, jB + start + 2B).
template <typename T>
struct QMRPartitionedConvolver<T>::Level
{
    Level (uint32_t channels, uint32_t sizeIn, uint32_t startIn, uint32_t countIn, uint32_t first, bool atOnce)
        : size (sizeIn),
          start (startIn),
          count (countIn),
          firstPartition (first),
          immediate (atOnce),
          lag (atOnce ? 0u : startIn - sizeIn),
          slots (atOnce ? countIn + 1 : countIn),
          kernelFirst (atOnce ? 1u : 0u),
          run (atOnce ? sizeIn : productRun (sizeIn, countIn)),
          productSteps ((sizeIn + run - 1) / run),
          totalSteps (2 * channels + productSteps),
          fft (std::make_unique<vQMR_FFT::FFTData<0, T>> (2 * sizeIn)),
          kernelRe ((countIn + kernelFirst) * sizeIn),
          kernelIm ((countIn + kernelFirst) * sizeIn),
          spectrumRe (makeBuffer<T> (channels, slots * sizeIn)),
          spectrumIm (makeBuffer<T> (channels, slots * sizeIn)),
          accRe (makeBuffer<T> (channels, sizeIn)),
          accIm (makeBuffer<T> (channels, sizeIn)),
          output { makeBuffer<T> (channels, atOnce ? 2 * sizeIn : sizeIn),
                   makeBuffer<T> (channels, atOnce ? 2 * sizeIn : sizeIn) },
          tail (makeBuffer<T> (atOnce ? 0u : channels, sizeIn)),
          padded (4 * sizeIn),
          offsets (2 * slots)
    {
        std::fill (padded.data(), padded.data() + 4 * sizeIn, T (0));
        // Slot offsets in falling order, twice round the ring.
        for (uint32_t j = 0; j < 2 * slots; ++j)
            offsets[j] = ((2 * slots - 1 - j) % slots) * sizeIn;
    }

    // Samples since the start of the level's block at time t.
    uint32_t phaseOf (uint64_t t) const noexcept { return static_cast<uint32_t> (t % size); }
    // Spectrum offset of input block b.
    uint32_t slotOf (uint64_t b) const noexcept { return static_cast<uint32_t> (b % slots) * size; }
    // The run of offsets from block b's spectrum back.
    const uint32_t* offsetsFrom (uint64_t b) const noexcept { return offsets.data() + (slots - 1 - b % slots); }
    // Partition k's spectrum (level 0: -1 is the head's).
    const T* partitionRe (int k) const noexcept { return kernelRe.data() + (int (kernelFirst) + k) * int (size); }
    const T* partitionIm (int k) const noexcept { return kernelIm.data() + (int (kernelFirst) + k) * int (size); }

    uint32_t size;
    uint32_t start;
    uint32_t count;
    uint32_t firstPartition;
    // Level 0: the products and their inverse at the start of the block
    // after (with the head's products when that block comes in whole). The
    // others: spread over the lag after the block, the samples from its end
    // to its first output (start - size, up to size).
    bool immediate;
    uint32_t lag;
    // Input spectra held (level 0 one more, as a block's own spectrum joins
    // before the oldest one's product), and the kernel's first partition
    // (level 0's slot 0 holds the head's spectrum).
    uint32_t slots;
    uint32_t kernelFirst;
    // Bins per product step, and the product steps: every partition's
    // product summed over a run of bins.
    uint32_t run;
    uint32_t productSteps;
    // A forward transform per channel, the products, an inverse per channel.
    uint32_t totalSteps;
    std::unique_ptr<vQMR_FFT::FFTData<0, T>> fft;
    QMRArray<T> kernelRe, kernelIm; // partition k at (kernelFirst + k) * size, packed split
    QMRAudioBuffer<T> spectrumRe, spectrumIm; // input block j at (j mod slots) * size
    QMRAudioBuffer<T> accRe, accIm;
    // Read during the current block, and being built for the next one. Level
    // 0 keeps its last two inverses whole there (its data stays in cache): the
    // output is the first half of output[reading], the one before's tail
    // added in, and the next tail its second half. The others, whose
    // buffers are cold by their next block, take each inverse in the scratch
    // and keep its second half in tail.
    QMRAudioBuffer<T> output[2];
    QMRAudioBuffer<T> tail;
    T* tailOf (uint32_t c) noexcept { return immediate ? output[reading].channels[c] + size : tail.channels[c]; }
    // Forward transform inputs of two channels, 2 * size each: a block,
    // then zeros that stay.
    QMRArray<T> padded;
    // Spectrum offsets of the slots slots - 1 down to 0, twice: from entry
    // slots - 1 - (b mod slots) on, those of blocks b, b - 1, ...
    std::vector<uint32_t> offsets;
    // The pending block's run of offsets, and how many partitions have an
    // input spectrum since the reset.
    const uint32_t* blockOffsets = nullptr;
    uint32_t active = 0;
    uint32_t reading = 0;
    bool readValid = false, nextValid = false, tailValid = false;
    // A block's work is under way (levels after the first).
    bool pending = false;
    uint32_t stepsDone = 0;
    uint64_t block = 0; // the pending block, counted since the reset
};

template <typename T>
QMRPartitionedConvolver<T>::QMRPartitionedConvolver (unsigned channelCount, unsigned kernelLengthIn, unsigned blockSize)
    : numChannels (channelCount),
      kernelLength (kernelLengthIn),
      headLength (headFor<T> (blockSize)),
      head (channelCount, headLength, headLength)
{
    const bool longOne = kernelLength > longKernel;
    const uint32_t factor = longOne ? longGrowth : growth;
    const uint32_t largest = longOne ? longLargestPartition : largestPartition;
    uint32_t size = headLength, start = headLength;
    uint32_t maxSize = headLength;
    while (start < kernelLength)
    {
        const bool first = levels.empty();
        const uint32_t needed = ceilDiv (kernelLength - start, size);
        const uint32_t nextSize = std::min (size * factor, largest);
        // The next level starts a quarter of its partition length or more
        // after its first input block ends: its time for that block's work.
        const uint32_t toNext = size < largest ? ceilDiv (nextSize + nextSize / 4 - start, size) : needed;
        const bool last = needed <= toNext + extension;
        const uint32_t count = last ? needed : toNext;
        levels.push_back (std::make_unique<Level> (numChannels, size, start, count, numPartitions, first));
        numPartitions += count;
        maxSize = size;
        if (last)
            break;
        start += count * size;
        size = nextSize;
    }
    if (! levels.empty())
    {
        spillRe = makeBuffer<T> (numChannels, headLength);
        spillIm = makeBuffer<T> (numChannels, headLength);
    }
    ringCapacity = 2 * maxSize;
    inputRing = makeBuffer<T> (numChannels, ringCapacity);
    scratch = QMRArray<T> (4 * maxSize);
    reset();
}

template <typename T>
QMRPartitionedConvolver<T>::~QMRPartitionedConvolver() = default;

template <typename T>
unsigned QMRPartitionedConvolver<T>::getLevelPartitionLength (unsigned level) const noexcept
{
    return levels[level]->size;
}

template <typename T>
unsigned QMRPartitionedConvolver<T>::getLevelStart (unsigned level) const noexcept
{
    return levels[level]->start;
}

template <typename T>
void QMRPartitionedConvolver<T>::setKernel (const T* taps)
{
    loadKernelPartitions (taps, 0, std::max (numPartitions, 1u));
}

template <typename T>
void QMRPartitionedConvolver<T>::loadKernelPartitions (const T* taps, uint32_t firstPartition, uint32_t count)
{
    passThrough = false;
    T* x = scratch.data();
    if (firstPartition == 0)
    {
        const uint32_t length = std::min (kernelLength, headLength);
        head.getKernel().setTaps (taps, length);
        if (! levels.empty())
        {
            std::fill (x, x + 2 * headLength, T (0));
            scaleInto (x, taps, length, 2 * headLength);
            forwardReal (levels[0]->fft, x, levels[0]->kernelRe.data(), levels[0]->kernelIm.data());
        }
    }
    const uint32_t end = firstPartition + std::min (count, numPartitions - std::min (firstPartition, numPartitions));
    for (auto& level : levels)
    {
        const uint32_t B = level->size;
        const uint32_t from = std::max (firstPartition, level->firstPartition);
        const uint32_t to = std::min (end, level->firstPartition + level->count);
        for (uint32_t p = from; p < to; ++p)
        {
            const uint32_t k = p - level->firstPartition;
            const uint32_t first = level->start + k * B;
            const uint32_t length = first < kernelLength ? std::min (B, kernelLength - first) : 0u;
            std::fill (x, x + 2 * B, T (0));
            scaleInto (x, taps + first, length, 2 * B);
            const uint32_t at = (level->kernelFirst + k) * B;
            forwardReal (level->fft, x, level->kernelRe.data() + at, level->kernelIm.data() + at);
        }
    }
}

template <typename T>
uint32_t QMRPartitionedConvolver<T>::partitionsReadBy (uint64_t t) const noexcept
{
    // Partition 0 carries the head, read from the first sample.
    uint32_t needed = 1;
    for (const auto& level : levels)
    {
        const uint64_t B = level->size;
        // Every level reads partition k from the sample after its block k on
        // (level 0 at the start of block k + 1).
        const uint64_t read = t > B ? (t - 1) / B : 0;
        const auto count = static_cast<uint32_t> (std::min<uint64_t> (level->count, read));
        if (count > 0)
            needed = std::max (needed, level->firstPartition + count);
    }
    return needed;
}

template <typename T>
uint32_t QMRPartitionedConvolver<T>::tapsOfPartitions (uint32_t count) const noexcept
{
    // Partition 0 carries the head.
    uint32_t end = count > 0 ? std::min (kernelLength, headLength) : 0u;
    for (const auto& level : levels)
        if (count > level->firstPartition)
            end = level->start + std::min (count - level->firstPartition, level->count) * level->size;
    return std::min (end, kernelLength);
}

template <typename T>
void QMRPartitionedConvolver<T>::reset()
{
    // Blocks are counted from here: spectra of older blocks are never read,
    // and the first inverse of a level takes no tail.
    time = 0;
    fftHead = lastFftHead = transformedAhead = false;
    head.clear();
    for (auto& level : levels)
    {
        level->readValid = level->nextValid = level->tailValid = false;
        level->pending = false;
        level->stepsDone = 0;
        level->block = 0;
    }
}

template <typename T>
void QMRPartitionedConvolver<T>::forwardStep (Level& level, uint32_t c)
{
    const uint32_t B = level.size;
    const uint32_t slot = level.slotOf (level.block);
    const uint32_t from = static_cast<uint32_t> ((level.block * B) % ringCapacity);
    T* x = level.padded.data();
    std::memcpy (x, inputRing.channels[c] + from, B * sizeof (T));
    if (c + 1 >= numChannels)
    {
        forwardReal (level.fft, x, level.spectrumRe.channels[c] + slot, level.spectrumIm.channels[c] + slot);
        return;
    }
    T* y = x + 2 * B;
    std::memcpy (y, inputRing.channels[c + 1] + from, B * sizeof (T));
    forwardRealPair (level.fft, x, y, level.spectrumRe.channels[c] + slot, level.spectrumIm.channels[c] + slot,
                     level.spectrumRe.channels[c + 1] + slot, level.spectrumIm.channels[c + 1] + slot);
}

template <typename T>
void QMRPartitionedConvolver<T>::multiplyStep (Level& level, uint32_t step)
{
    if (step == 0)
    {
        // Blocks from before the reset count as zero.
        level.active = static_cast<uint32_t> (std::min<uint64_t> (level.count, level.block + 1));
        level.blockOffsets = level.offsetsFrom (level.block);
    }
    const uint32_t from = step * level.run;
    sumProducts (level, level.blockOffsets, level.partitionRe (0), level.partitionIm (0), level.active, from,
                 std::min (level.run, level.size - from));
}

template <typename T>
void QMRPartitionedConvolver<T>::sumProducts (Level& level, const uint32_t* o, const T* hr, const T* hi, uint32_t terms,
                                              uint32_t from, uint32_t n)
{
    const uint32_t B = level.size;
    auto& xr = level.spectrumRe.channels;
    auto& xi = level.spectrumIm.channels;
    auto& ar = level.accRe.channels;
    auto& ai = level.accIm.channels;
    hr += from;
    hi += from;
    uint32_t c = 0;
    for (; c + 1 < numChannels; c += 2)
        sum2 (xr[c] + from, xi[c] + from, xr[c + 1] + from, xi[c + 1] + from, o, hr, hi, B, terms, ar[c] + from,
              ai[c] + from, ar[c + 1] + from, ai[c + 1] + from, n, from == 0);
    if (c < numChannels)
        sum2 (xr[c] + from, xi[c] + from, nullptr, nullptr, o, hr, hi, B, terms, ar[c] + from, ai[c] + from, nullptr,
              nullptr, n, from == 0);
}

template <typename T>
void QMRPartitionedConvolver<T>::inverseStep (Level& level, uint32_t c)
{
    const uint32_t B = level.size;
    auto& next = level.output[level.reading ^ 1u];
    const bool pair = c + 1 < numChannels;
    const uint32_t count = pair ? 2u : 1u;
    // Level 0: into the buffer not being read, the tail of the one being
    // read added to its first half.
    T* x = level.immediate ? next.channels[c] : scratch.data();
    T* y = level.immediate ? (pair ? next.channels[c + 1] : nullptr) : x + 2 * B;
    if (pair)
        inverseRealPair (level.fft, level.accRe.channels[c], level.accIm.channels[c], level.accRe.channels[c + 1],
                         level.accIm.channels[c + 1], x, y);
    else
        inverseReal (level.fft, level.accRe.channels[c], level.accIm.channels[c], x);
    if (level.immediate)
    {
        if (level.tailValid)
            for (uint32_t k = 0; k < count; ++k)
                addInPlace (level.tailOf (c + k), next.channels[c + k], B);
        return;
    }
    for (uint32_t k = 0; k < count; ++k)
    {
        const T* z = k == 0 ? x : y;
        T* tail = level.tail.channels[c + k];
        if (level.tailValid)
            add (z, tail, next.channels[c + k], B);
        else
            std::memcpy (next.channels[c + k], z, B * sizeof (T));
        std::memcpy (tail, z + B, B * sizeof (T));
    }
}

template <typename T>
void QMRPartitionedConvolver<T>::runSteps (Level& level, uint32_t target)
{
    const uint32_t C = numChannels;
    for (; level.stepsDone < target; ++level.stepsDone)
    {
        // A channel pair's transforms run at the pair's first step.
        const uint32_t s = level.stepsDone;
        if (s < C)
        {
            if (s % 2 == 0)
                forwardStep (level, s);
        }
        else if (s < C + level.productSteps)
            multiplyStep (level, s - C);
        else if ((s - C - level.productSteps) % 2 == 0)
            inverseStep (level, s - C - level.productSteps);
    }
    if (level.stepsDone == level.totalSteps && level.pending)
    {
        level.pending = false;
        level.tailValid = true;
        level.nextValid = true;
    }
}

template <typename T>
void QMRPartitionedConvolver<T>::atBoundary (Level& level)
{
    // The block that ended at `time`.
    const uint64_t completed = time / level.size - 1;
    if (level.immediate)
    {
        endHeadBlock (level);
        return;
    }
    level.pending = true;
    level.stepsDone = 0;
    level.block = completed;
}

template <typename T>
void QMRPartitionedConvolver<T>::atDeadline (Level& level)
{
    // The pending block's first output is due: its work ends, and the
    // output it built is read from here.
    if (level.pending)
        runSteps (level, level.totalSteps);
    level.reading ^= 1u;
    level.readValid = level.nextValid;
    level.nextValid = false;
}

template <typename T>
void QMRPartitionedConvolver<T>::endHeadBlock (Level& level)
{
    // The block's spectrum, for the products at the start of the next.
    level.block = time / level.size - 1;
    if (! transformedAhead)
        for (uint32_t c = 0; c < numChannels; c += 2)
            forwardStep (level, c);
    transformedAhead = false;
}

template <typename T>
void QMRPartitionedConvolver<T>::moveHeadSpill (Level& level, T sign)
{
    // The spill of the last block: the second half of its spectrum times the
    // head's, inverse-transformed.
    const uint32_t B = level.size;
    const uint32_t slot = level.slotOf (time / B - 1);
    T* x = scratch.data();
    for (uint32_t c = 0; c < numChannels; ++c)
    {
        spillRe.clear (B);
        spillIm.clear (B);
        mac (level.spectrumRe.channels[c] + slot, level.spectrumIm.channels[c] + slot, level.partitionRe (-1),
             level.partitionIm (-1), spillRe.channels[c], spillIm.channels[c], B);
        inverseReal (level.fft, spillRe.channels[c], spillIm.channels[c], x);
        T* tail = level.tailOf (c);
        if (! level.tailValid)
            std::fill (tail, tail + B, T (0));
        for (uint32_t i = 0; i < B; ++i)
            tail[i] += sign * x[B + i];
    }
    level.tailValid = true;
}

template <typename T>
void QMRPartitionedConvolver<T>::startHeadBlock (Level& level, bool whole)
{
    const uint32_t B = level.size;
    const uint64_t j = time / B;
    // The tail holds the head's spill from the last block exactly when that
    // block's head ran by FFT.
    if (j > 0 && whole != lastFftHead)
        moveHeadSpill (level, whole ? T (1) : T (-1));
    // Blocks whose head ran by FFT left the direct head's history behind: it
    // takes the last block's inputs from the ring.
    if (! whole && lastFftHead)
    {
        const auto from = static_cast<uint32_t> ((time - headLength) % ringCapacity);
        for (uint32_t c = 0; c < numChannels; ++c)
            head.pushChannel (c, inputRing.channels[c] + from, headLength);
    }
    fftHead = whole;
    lastFftHead = whole;
    // Every partition's product with the blocks since the reset before this
    // one, and the head's with this one when it came in whole: their sum in
    // one pass, from the newest spectrum back.
    auto terms = static_cast<uint32_t> (std::min<uint64_t> (level.count, j));
    int first = 0;
    uint64_t newest = j > 0 ? j - 1 : 0;
    if (whole)
    {
        level.block = j;
        for (uint32_t c = 0; c < numChannels; c += 2)
            forwardStep (level, c);
        transformedAhead = true;
        ++terms;
        first = -1;
        newest = j;
    }
    sumProducts (level, level.offsetsFrom (newest), level.partitionRe (first), level.partitionIm (first), terms, 0, B);
    for (uint32_t c = 0; c < numChannels; c += 2)
        inverseStep (level, c);
    level.tailValid = true;
    level.reading ^= 1u;
    level.readValid = true;
    level.pending = false;
}

template <typename T>
void QMRPartitionedConvolver<T>::processChunk (const QMRAudioBuffer<T>& in, QMRAudioBuffer<T>& out, uint32_t offset,
                                               uint32_t n)
{
    const uint32_t outChannels = std::min (numChannels, out.numChannels);
    const uint32_t at = static_cast<uint32_t> (time % ringCapacity);
    for (uint32_t c = 0; c < numChannels; ++c)
        std::memcpy (inputRing.channels[c] + at, in.channels[std::min (c, in.numChannels - 1)] + offset,
                     n * sizeof (T));
    if (! levels.empty() && time % headLength == 0)
        startHeadBlock (*levels[0], n == headLength);
    for (uint32_t c = 0; c < numChannels; ++c)
    {
        const T* src = inputRing.channels[c] + at;
        if (c >= outChannels && ! fftHead)
            head.pushChannel (c, src, n);
        if (c >= outChannels)
            continue;
        T* o = out.channels[c] + offset;
        // By FFT, level 0 (always ready then) holds the head's output too.
        if (! fftHead)
            head.processChannel (c, src, o, n);
        bool written = ! fftHead;
        for (auto& level : levels)
        {
            if (! level->readValid)
                continue;
            const T* r = level->output[level->reading].channels[c] + level->phaseOf (time - level->lag);
            if (! written)
                std::memcpy (o, r, n * sizeof (T));
            else
                addInPlace (r, o, n);
            written = true;
        }
    }

    time += n;
    for (auto& level : levels)
    {
        // The lag is a multiple of the head's length, so deadlines fall on
        // chunk ends (the boundary's after the deadline's when they meet).
        const uint32_t phase = level->phaseOf (time);
        if (! level->immediate && time >= level->lag && level->phaseOf (time - level->lag) == 0)
            atDeadline (*level);
        if (phase == 0)
            atBoundary (*level);
        else if (level->pending && ! level->immediate)
            runSteps (*level, std::min (level->totalSteps, ceilDiv (level->totalSteps * phase, level->lag)));
    }
}

template <typename T>
void QMRPartitionedConvolver<T>::process (const QMRAudioBuffer<T>& in, QMRAudioBuffer<T>& out, uint32_t n)
{
    if (n == 0 || numChannels == 0 || in.numChannels == 0)
        return;
    if (passThrough)
    {
        if (&in == &out)
            return;
        const uint32_t count = std::min (in.numChannels, out.numChannels);
        for (uint32_t c = 0; c < count; ++c)
            if (in.channels[c] != out.channels[c])
                std::memmove (out.channels[c], in.channels[c], n * sizeof (T));
        return;
    }
    // Chunks end at the head's block boundaries, and so at every level's.
    for (uint32_t offset = 0; offset < n;)
    {
        const uint32_t chunk = std::min (n - offset, headLength - static_cast<uint32_t> (time % headLength));
        processChunk (in, out, offset, chunk);
        offset += chunk;
    }
}

template class QMRPartitionedConvolver<float>;
template class QMRPartitionedConvolver<double>;
