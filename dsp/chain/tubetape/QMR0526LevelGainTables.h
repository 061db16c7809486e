#pragma once

#include "dsp/blocks/base/QMRAudioBuffer.h"
#include "dsp/vector/QMRArray.h"

#include <cstdint>
#include <vector>

// Level-dependent gains: an envelope follower (0.66 ms attack, 20 ms
// release) reads up to three dB tables by level.
class QMR0526LevelGainTables
{
public:
    static constexpr double lowestLevel = 0.0039810717055349725; // -48 dB
    static constexpr double highestLevel = 1.9952623149688793; // +6 dB
    static constexpr double positionOffset = 48.282006430392414;

    QMR0526LevelGainTables (uint32_t blockSize, double sampleRate, uint32_t numChannels);

    // Mode 0: set 1; 1, 2: set 2; 3, 4, 5: set 3 (offset 6, 0, 12 dB); else none.
    void setMode (int mode);
    void resetState();
    void process (const double* data, unsigned channel, unsigned n);
    void processMono (const double* data, unsigned n);

    QMRAudioBuffer<double> gainA, gainB, gainC;
    double attack = 0.0;
    double release = 0.0;
    QMRArray<double> envelope;
    std::vector<double> state;
    double monoState = highestLevel;
    const double* tableA = nullptr;
    const double* tableB = nullptr;
    const double* tableC = nullptr;
    double offsetDb = 0.0;

private:
    void run (const double* data, double& y, unsigned channel, unsigned n);
    void fillGains();
};
