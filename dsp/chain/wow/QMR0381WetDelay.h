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
class QMR0381WetDelay
{
public:
    // Kernel type 4 (8 points, look-ahead 4) or 2 (6 points, look-ahead 3).
    void setup (int type, uint32_t numChannels, uint32_t blockSize, uint32_t maxDelay, uint32_t factor);

    void write (const QMRAudioBuffer<double>& block, unsigned n);
    // out[i] = the signal lookAhead + delays[i] samples behind input sample i
    // of the last written block; delays are clamped to [0, maxDelay].
    void read (unsigned channel, const double* delays, double* out, unsigned n);
    void clear() noexcept;

    uint32_t getLookAhead() const noexcept { return lookAhead; }
    uint32_t getCapacity() const noexcept { return capacity; }
    uint32_t getMaxDelay() const noexcept { return maxDelay; }
    // Samples zeroed by reads since setup (for tests and benchmarks).
    uint64_t getSamplesZeroed() const noexcept { return samplesZeroed; }

private:
    void zeroStaleFrom (int64_t deepest) noexcept;
    // The kernel's points for a delay read at input sample `at`, and its fraction.
    const double* readPoints (const double* ring, double delay, int64_t at, double maxD, double* gathered,
                              double& frac) const;
    // The interpolated reads of read(): the 8-point kernel two at a time, any
    // other one a read at a time.
    void readLagrange (const double* ring, const double* delays, int64_t first, double maxD, double* out,
                       unsigned n) const;
    template <typename Kernel>
    void readWith (const double* ring, const double* delays, int64_t first, double maxD, double* out, unsigned n,
                   Kernel kernel) const;

    QMRInterpolator<double> interpolator;
    std::vector<QMRArray<double>> data;
    uint32_t capacity = 0;
    uint32_t maxDelay = 0;
    uint32_t lookAhead = 4;
    uint32_t points = 8;
    int64_t written = 0; // samples written per channel since setup
    int64_t lastBlock = 0; // length of the last write
    int64_t clearMark = 0; // samples before this index read as zero
    int64_t cleanFrom = 0; // stale samples from here to clearMark are already zero
    uint64_t samplesZeroed = 0;
};
