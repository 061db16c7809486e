/*
 * Follows the level of a signal sample by sample and turns it into up to three gain blocks by
 * reading dB tables. setMode picks the tables, then process or processMono runs the follower and
 * refills the gains for one block. The follower's value is carried from block to block, one per
 * channel plus a separate one for mono. n must not exceed the block size given at construction.
 */
#include "dsp/chain/tubetape/QMR0526LevelGainTables.h"
#include "dsp/vector/vQMR_constants.h"

#include "dsp/chain/tubetape/QMR0526Tables.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double lnFivePercent = -2.99573227355399;

// Linear reading with one entry per dB: -48 dB gives position 0.282, so entry 0 plus 0.282 of the
// step to entry 1. Positions past either end hold the end entry.
double readTable (const double* table, double db)
{
    constexpr double last = QMR0526Tables::levelGainTableLength - 1;
    const double p = std::clamp (db + QMR0526LevelGainTables::positionOffset, 0.0, last);
    const auto i = static_cast<uint32_t> (p);
    // The last entry has no neighbour to interpolate towards.
    if (i >= QMR0526Tables::levelGainTableLength - 1)
        return table[QMR0526Tables::levelGainTableLength - 1];
    return table[i] + (p - i) * (table[i + 1] - table[i]);
}

double dbToGain (double db)
{
    return std::exp (db * vQMR_constants::dbToLn);
}
} // namespace

QMR0526LevelGainTables::QMR0526LevelGainTables (uint32_t blockSize, double sampleRate, uint32_t numChannels)
    : gainA (numChannels),
      gainB (numChannels),
      gainC (numChannels),
      attack (std::exp (lnFivePercent / (6.6e-4 * sampleRate))),
      release (std::exp (lnFivePercent / (0.02 * sampleRate))),
      envelope (blockSize),
      state (numChannels, highestLevel)
{
    gainA.setSize (blockSize);
    gainB.setSize (blockSize);
    gainC.setSize (blockSize);
    setMode (0);
    resetState();
}

void QMR0526LevelGainTables::fillGains()
{
    for (auto* b : { &gainA, &gainB, &gainC })
        for (uint32_t c = 0; c < b->numChannels; ++c)
            std::fill (b->channels[c], b->channels[c] + b->channelStride, 1.0);
}

void QMR0526LevelGainTables::setMode (int mode)
{
    offsetDb = 0.0;
    tableA = tableB = tableC = nullptr;
    int set = -1;
    if (mode == 0)
        set = 0;
    else if (mode == 1 || mode == 2)
        set = 1;
    else if (mode >= 3 && mode <= 5)
    {
        set = 2;
        offsetDb = mode == 3 ? 6.0 : mode == 5 ? 12.0 : 0.0;
    }
    if (set >= 0)
    {
        tableA = QMR0526Tables::levelGainTables[set][0];
        tableB = QMR0526Tables::levelGainTables[set][1];
        tableC = QMR0526Tables::levelGainTables[set][2];
    }
    // Gains that the new mode does not write would otherwise keep the last block's values.
    fillGains();
}

void QMR0526LevelGainTables::resetState()
{
    std::fill (state.begin(), state.end(), highestLevel);
    monoState = highestLevel;
    fillGains();
}

void QMR0526LevelGainTables::run (const double* data, double& y, unsigned channel, unsigned n)
{
    double* e = envelope.data();
    for (unsigned i = 0; i < n; ++i)
    {
        // The lower bound keeps the logarithm below finite on silence.
        const double level = std::clamp (std::abs (data[i]), lowestLevel, highestLevel);
        // The distance to the level shrinks by a factor per sample; attack leaves 5 % of it after
        // 0.66 ms, about 32 samples at 48 kHz.
        y = level + (y - level) * (level > y ? attack : release);
        e[i] = y;
    }
    // Without tables the envelope still advances, and the gains stay at the 1 set by setMode.
    if (tableA == nullptr && tableB == nullptr && tableC == nullptr)
        return;
    for (unsigned i = 0; i < n; ++i)
        e[i] = 20.0 * std::log10 (e[i]);
    if (tableA != nullptr && tableB != nullptr)
        for (unsigned i = 0; i < n; ++i)
        {
            gainA.channels[channel][i] = dbToGain (readTable (tableA, e[i]));
            gainB.channels[channel][i] = dbToGain (readTable (tableB, e[i]));
        }
    if (tableC != nullptr)
        for (unsigned i = 0; i < n; ++i)
            gainC.channels[channel][i] = dbToGain (readTable (tableC, e[i]) + offsetDb);
}

void QMR0526LevelGainTables::process (const double* data, unsigned channel, unsigned n)
{
    if (channel < state.size())
        run (data, state[channel], channel, n);
}

void QMR0526LevelGainTables::processMono (const double* data, unsigned n)
{
    run (data, monoState, 0, n);
}
