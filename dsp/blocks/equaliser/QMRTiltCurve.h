#pragma once

#include <cstdint>

// Offset modes of designTiltCurve.
enum QMRTiltOffsetMode : int
{
    tiltOffsetLevelMatched = 0,
    tiltOffsetNone = 2
};

// A smooth two-corner tilt of 2 gainDb from below lowHz to above highHz,
// as n dB values at freqs into out. Returns the level-matching offset in dB
// (mode 0: weights and scratch of n values are used; mode 2: 0); the caller
// decides whether to add it.
double designTiltCurve (const double* freqs, double gainDb, double lowHz, double highHz, int offsetMode,
                        const double* weights, double* scratch, double* out, uint32_t n);

// The level weighting of one frequency.
double tiltLevelWeight (double hz);
