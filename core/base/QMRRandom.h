#pragma once

#include "core/base/QMRRandomGeneric.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <random>

// Uniform random numbers from a 32-bit Mersenne Twister (MT19937), word for
// word the sequence of std::mt19937. The state is refilled 624 words at a
// time and fillUniform converts whole runs of it at once.
// One thread at a time per object; no call allocates after construction.
class QMRRandom final : public QMRRandomGeneric
{
public:
    // Seeded from eight words of the system's non-deterministic source.
    QMRRandom();
    // Seeded from the sequence as std::mt19937::seed (sequence) does.
    explicit QMRRandom (std::seed_seq& sequence);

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

    // MT19937's output tempering of one state word.
    static std::uint32_t temper (std::uint32_t y) noexcept
    {
        y ^= y >> 11;
        y ^= (y << 7) & 0x9d2c5680u;
        y ^= (y << 15) & 0xefc60000u;
        return y ^ (y >> 18);
    }

    // Whether the AVX2 kernels run (where the processor has AVX2); false
    // keeps every object of the process on the baseline ones. Returns
    // whether the wanted kernels are in use. For tests and benchmarks.
    static bool useWideKernels (bool wanted) noexcept;

private:
    static constexpr unsigned stateSize = 624;

    std::uint32_t nextWord() noexcept
    {
        if (mIndex >= stateSize)
            refill();
        return temper (mState[mIndex++]);
    }

    // The next 624 words of state, by the twist of the whole block.
    void refill() noexcept;
    std::uint32_t nextIntOffset (std::uint32_t min, std::uint32_t max);

    std::array<std::uint32_t, stateSize> mState {};
    unsigned mIndex = stateSize;
};
