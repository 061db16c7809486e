#pragma once

// The analogue model shared by the ladder filters and the emphasis pairs:
// how a gain in dB moves the corner and shapes the peak of the modelled
// circuit.

// Corner warp P(g) for g = |gain in dB|.
double analogCornerWarp (double absGainDb) noexcept;

// Corner factor h(g): the analogue corner of a control frequency f is f / h
// when the filter looks downwards, f * h otherwise.
double analogCornerFactor (double absGainDb) noexcept;

// Q of the peak section; e = analogCornerWarp (|gainDb|).
double analogCornerQ (double e, double gainDb) noexcept;

// Peak gain in dB (callers apply the sign of the gain).
double analogPeakGain (double absGainDb, double freq, double corner, double slope, bool downwards) noexcept;
