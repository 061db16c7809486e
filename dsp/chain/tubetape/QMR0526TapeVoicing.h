#pragma once

#include "dsp/blocks/filters/QMRBiquadCoefficients.h"

#include <array>
#include <cstdint>
#include <vector>

// Everything that distinguishes one tape mode from another. The six
// voicings are constant and built once, before any audio runs.
struct QMR0526TapeVoicing
{
    static constexpr int numModes = 6;

    double driveCompensation[2]; // amount 1, amount 2
    double modulationDepth;
    double modulationOffset;
    double modulationRange;
    const double* responseCurve; // 8192 dB values
    double levelExponent;
    double modulationNoiseDb;
    double hissDb;
    double outputDb;
    double lowCutHz;
    double lowCutOrder;
    const double* transferTable; // 4097 values
    std::vector<QMRFilterSpec> voicingEq;
    float wowSpeed;

    // Filters set on a mode change.
    QMRFilterSpec signalFilter; // low shelf
    QMRFilterSpec noiseFilter; // band-pass with gain
    std::array<QMRFilterSpec, 3> hissFilter; // low shelf, two high shelves

    // The voicing of a mode; modes outside 0 .. 5 give mode 0's.
    static const QMR0526TapeVoicing& forMode (int mode) noexcept;
    static const std::array<QMR0526TapeVoicing, numModes>& all() noexcept;

    // Response curve in dB at a frequency for the speed factor v: linear
    // interpolation at f x 8192 / (v x 48000), clamped at the table's ends.
    double responseAt (double frequency, double speedFactor) const noexcept;
    // responseAt (frequencies[k], speedFactor) x mix x drive for n frequencies.
    void scaledResponses (const double* frequencies, uint32_t n, double speedFactor, double mix, double drive,
                          double* out) const noexcept;
};
