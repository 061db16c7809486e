#include "core/base/QMRRandom.h"

#include <array>
#include <cmath>

QMRRandom::QMRRandom()
{
    std::random_device device;
    std::array<std::uint32_t, 8> words {};
    for (auto& w : words)
        w = static_cast<std::uint32_t> (device());
    std::seed_seq sequence (words.begin(), words.end());
    mEngine.seed (sequence);
}

void QMRRandom::fillUniform (double* out, unsigned count, double min, double max)
{
    for (unsigned i = 0; i < count; ++i)
        out[i] = nextDouble (min, max);
}

double QMRRandom::nextDouble (double min, double max)
{
    const auto a = static_cast<std::uint32_t> (mEngine());
    const auto b = static_cast<std::uint32_t> (mEngine());
    const double unit = toUnitInterval (a, b);
    const double r = unit * (max - min) + min;
    if (max > min && r >= max)
        return std::nextafter (max, min);
    return r;
}

void QMRRandom::setSeed (int seed)
{
    mEngine.seed (static_cast<std::uint32_t> (seed));
}

std::uint32_t QMRRandom::nextIntOffset (std::uint32_t min, std::uint32_t max)
{
    const std::uint32_t range = max - min + 1u;
    if (range == 0)
        return static_cast<std::uint32_t> (mEngine());

    auto m = static_cast<std::uint64_t> (static_cast<std::uint32_t> (mEngine())) * range;
    auto low = static_cast<std::uint32_t> (m);
    if (low < range)
    {
        const std::uint32_t threshold = (0u - range) % range;
        while (low < threshold)
        {
            m = static_cast<std::uint64_t> (static_cast<std::uint32_t> (mEngine())) * range;
            low = static_cast<std::uint32_t> (m);
        }
    }
    return static_cast<std::uint32_t> (m >> 32);
}

std::int32_t QMRRandom::nextInt (std::int32_t min, std::int32_t max)
{
    const auto umin = static_cast<std::uint32_t> (min);
    return static_cast<std::int32_t> (umin + nextIntOffset (umin, static_cast<std::uint32_t> (max)));
}

std::uint32_t QMRRandom::nextInt (std::uint32_t min, std::uint32_t max)
{
    return min + nextIntOffset (min, max);
}
