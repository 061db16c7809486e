#pragma once

#include <cstdint>

// The constant data of the nine tube modes: filters, trim, bias range,
// transfer tables, response curves and the amount constants.
struct QMR0526TubeVoicing
{
    static constexpr uint32_t tableLength = 8191;
    static constexpr uint32_t curveLength = 8192;
    static constexpr uint32_t twoBandLength = 4752;

    struct Filter
    {
        double freq, gainDb, q, order;
        int type;
    };

    int numPre = 0, numPost = 0;
    Filter pre[4] {};
    Filter post[3] {};
    double dcFrequency = 3.0;
    double dcOrder = 1.0;
    double trim = 1.0;
    double biasLow = -1.0, biasHigh = 1.0;
    const double* table1 = nullptr;
    const double* table2 = nullptr;
    const double* response = nullptr; // dB over 0 .. 48 kHz; null: unchanged
    double r = 0.0, m = 1.0, k = 0.0;
    bool flatterLevel = false; // h = k (0.25 sqrt d + 0.75)

    // Mode 0 .. 8; any other value gives mode 0.
    static const QMR0526TubeVoicing& forMode (int mode) noexcept;
    // Read at (v + 4) x 8190 / 8, linear inside, extrapolating outside.
    static double readTable (const double* table, double v) noexcept;
    // Read at f x 8192 / 48000, clamped to the ends.
    static double readCurve (const double* curve, double f) noexcept;
    // The two-band engine's curve, read at 3071.25 + 1023.75 (x + 1), clamped.
    static double readTwoBand (double x) noexcept;
    static const double* twoBandCurve() noexcept;
    // Drive-compensation pair (amount 1, amount 2); (1, 1) above mode 8.
    static void compensationPair (int mode, double& a, double& b) noexcept;
};
