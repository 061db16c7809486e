#pragma once

#include "core/base/QMRRandomGeneric.h"

#include <cstdint>
#include <random>

// Uniform random numbers from a 32-bit Mersenne Twister (MT19937).
class QMRRandom : public QMRRandomGeneric
{
public:
    // Seeded from eight words of the system's non-deterministic source.
    QMRRandom();

    void fillUniform (double* out, unsigned count, double min, double max) override;
    double nextDouble (double min, double max) override;
    void setSeed (int seed) override;

    // A uniform integer in [min, max], both ends included, without bias.
    std::int32_t nextInt (std::int32_t min, std::int32_t max);
    std::uint32_t nextInt (std::uint32_t min, std::uint32_t max);

    // (a + b * 2^32) / 2^64, kept below 1.
    static double toUnitInterval (std::uint32_t a, std::uint32_t b) noexcept;

private:
    std::uint32_t nextIntOffset (std::uint32_t min, std::uint32_t max);

    std::mt19937 mEngine;
};
