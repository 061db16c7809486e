#pragma once

#include "core/base/QMRRandomGeneric.h"

#include <cmath>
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
    static double toUnitInterval (std::uint32_t a, std::uint32_t b) noexcept
    {
        const double unit = static_cast<double> (static_cast<std::uint64_t> (a)
                                                 + (static_cast<std::uint64_t> (b) << 32))
            * 0x1.0p-64;
        // Sums within 2^10 of 2^64 round to 1.0 in double precision.
        return unit < 1.0 ? unit : std::nextafter (1.0, 0.0);
    }

private:
    std::uint32_t nextIntOffset (std::uint32_t min, std::uint32_t max);

    std::mt19937 mEngine;
};
