#pragma once

#include "dsp/blocks/base/QMRAudioBuffer.h"
#include "dsp/blocks/delays/QMRInterpolator.h"
#include "dsp/vector/QMRArray.h"

#include <cstdint>
#include <vector>

// The long modulated delay of the wow-and-flutter processor: a ring read at
// fractional per-sample delays through a polynomial kernel. clear() costs
// nothing up front: space written before the clear reads as zero, because
// every read first zeroes the stale samples it is about to reach (each at
// most once per clear), so the audible result equals a full clear.
// Audio thread only, except setup (the building thread).
class QMR0381WetDelay
{
public:
    // How the 8-point kernel runs: two outputs at a time in SSE2 lanes, four
    // in AVX2 lanes or eight in AVX-512 lanes. Every way gives the same bits.
    enum class Lanes
    {
        two,
        four,
        eight
    };

    // Kernel type 4 (8 points, look-ahead 4) or 2 (6 points, look-ahead 3).
    // The 8-point kernel takes the widest lanes the processor has.
    void setup (int type, uint32_t numChannels, uint32_t blockSize, uint32_t maxDelay, uint32_t factor);

    void write (const QMRAudioBuffer<double>& block, unsigned n);
    // out[i] = the signal lookAhead + delays[i] samples behind input sample i
    // of the last written block; delays are clamped to [0, maxDelay] (NaN
    // reads at 0).
    void read (unsigned channel, const double* delays, double* out, unsigned n);
    // The same for channels 0 .. count - 1 at one set of delays, into out[c].
    void read (const double* delays, double* const* out, unsigned count, unsigned n);
    void clear() noexcept;

    uint32_t getLookAhead() const noexcept { return lookAhead; }
    uint32_t getCapacity() const noexcept { return capacity; }
    uint32_t getMaxDelay() const noexcept { return maxDelay; }
    // Samples zeroed by reads since setup (for tests and benchmarks).
    uint64_t getSamplesZeroed() const noexcept { return samplesZeroed; }

    // The widest lanes this processor runs.
    static Lanes widestLanes();
    // For tests and benchmarks: the lanes of the 8-point reads; false (and
    // nothing changed) when the processor lacks them.
    bool useLanes (Lanes lanes);
    Lanes getLanes() const noexcept { return lanes; }

private:
    void zeroStaleFrom (int64_t deepest) noexcept;
    // Copies the first points - 1 samples of every channel past its end, so
    // that the points of any read lie in one run.
    void mirrorHead() noexcept;
    void readChannels (const double* delays, double* const* out, unsigned channel, unsigned count, unsigned n);

    QMRInterpolator<double> interpolator;
    std::vector<QMRArray<double>> data; // capacity samples and the mirrored head
    std::vector<const double*> rings;
    uint32_t capacity = 0;
    uint32_t maxDelay = 0;
    uint32_t lookAhead = 4;
    uint32_t points = 8;
    Lanes lanes = Lanes::two;
    int64_t written = 0; // samples written per channel since setup
    int64_t lastBlock = 0; // length of the last write
    int64_t clearMark = 0; // samples before this index read as zero
    int64_t cleanFrom = 0; // stale samples from here to clearMark are already zero
    uint64_t samplesZeroed = 0;
};
