#pragma once

#include "dsp/blocks/base/QMRAudioBuffer.h"
#include "dsp/vector/QMRArray.h"

#include <cstdint>
#include <random>

// Per-channel noise from a table of values that a fixed recurrence advances
// in double arithmetic; every output sample is the mean of two table values
// (a triangular distribution in [-1, 1] at the default scale). The sequence
// for a given seed and block pattern is fixed to the bit.
class QMRNoiseSource
{
public:
    explicit QMRNoiseSource (unsigned maxBlockSize);

    // Reseeds and refills the whole table.
    void seed (unsigned n);
    void setOutputScale (double s);
    void setGain (double g);

    // Overwrites n samples of every channel (n <= maxBlockSize).
    void process (QMRAudioBuffer<double>& buffer, unsigned n);

    bool isMuted() const noexcept { return muted; }
    double getOutputScale() const noexcept { return outputScale; }
    int32_t getPosition() const noexcept { return position; }
    const QMRArray<double>& getTable() const noexcept { return table; }

private:
    double freshValue();

    uint32_t maxBlockSize;
    bool twoPerSample = true;
    // The 32-bit Mersenne twister of the library's random source, drawn the
    // same way (two words per value).
    std::mt19937 random;
    uint32_t valuesPerSample = 2;
    double outputScale = 0.0000000009313225754828403;
    double gain = 1.0;
    bool muted = false;
    QMRArray<double> table;
    QMRArray<double> work;
    int32_t position = 0;
};
