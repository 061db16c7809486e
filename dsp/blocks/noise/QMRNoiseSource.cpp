/*
 * Produces repeatable noise from a table that lives on between blocks. Seeding fills the table
 * from the Mersenne twister; each processed channel then refreshes one slot, steps the front of
 * the table through a modular recurrence and turns neighbouring pairs into scaled samples. The
 * channels take turns on the same table, so channel count and block length both shape the
 * sequence.
 */
#include "dsp/blocks/noise/QMRNoiseSource.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kModulus = 2147483647.0;
constexpr double kInverseModulus = 1.0 / 2147483647.0;
constexpr double kMultiplier = 2147483629.0;
constexpr double kIncrement = 2147483587.0;
constexpr double kCentre = 1073741823.0;
} // namespace

QMRNoiseSource::QMRNoiseSource (unsigned maxBlockSizeIn)
    : maxBlockSize (maxBlockSizeIn),
      valuesPerSample (twoPerSample ? 2u : 1u),
      table (valuesPerSample * maxBlockSizeIn),
      work (valuesPerSample * maxBlockSizeIn)
{
    seed (33333);
}

double QMRNoiseSource::freshValue()
{
    // (d1 + d2 2^32) / 2^64, kept below 1, scaled to [0, modulus).
    const auto d1 = static_cast<uint64_t> (static_cast<uint32_t> (random()));
    const auto d2 = static_cast<uint64_t> (static_cast<uint32_t> (random()));
    double unit = static_cast<double> (d1 + (d2 << 32)) * 0x1.0p-64;
    // A sum close to 2^64 rounds up when converted to double and would give exactly 1.0.
    if (unit >= 1.0)
        unit = std::nextafter (1.0, 0.0);
    const double r = unit * kModulus + 0.0;
    return r < kModulus ? r : std::nextafter (kModulus, 0.0);
}

void QMRNoiseSource::seed (unsigned n)
{
    random.seed (static_cast<uint32_t> (n));
    for (uint32_t i = 0; i < table.size(); ++i)
        table[i] = freshValue();
    position = 0;
}

void QMRNoiseSource::setOutputScale (double s)
{
    outputScale = s;
    muted = gain == 0.0 || s == 0.0;
}

void QMRNoiseSource::setGain (double g)
{
    gain = g;
    muted = g == 0.0 || outputScale == 0.0;
}

void QMRNoiseSource::process (QMRAudioBuffer<double>& buffer, unsigned n)
{
    n = std::min (n, maxBlockSize);
    // Muted blocks are zeroed over the full stride and leave the table and position untouched, so
    // the sequence resumes where it stopped.
    if (muted)
    {
        const uint32_t length = std::max<uint32_t> (n, buffer.channelStride);
        for (uint32_t c = 0; c < buffer.numChannels; ++c)
            if (buffer.channels[c] != nullptr)
                std::fill (buffer.channels[c], buffer.channels[c] + length, 0.0);
        return;
    }
    if (table.empty())
        return;

    const uint32_t slots = valuesPerSample * maxBlockSize;
    const uint32_t count = valuesPerSample * n;
    double* v = table.data();
    double* w = work.data();
    for (uint32_t c = 0; c < buffer.numChannels; ++c)
    {
        // The refreshed slot wraps over the whole table, while the recurrence below steps just the
        // first count entries.
        position = static_cast<int32_t> ((static_cast<uint32_t> (position) + 1) % slots);
        v[position] = freshValue();

        for (uint32_t i = 0; i < count; ++i)
        {
            // The product can exceed 53 bits, so its rounding is part of the sequence; regrouping
            // these operations would change the output.
            double x = v[i] * kMultiplier;
            x = x + kIncrement;
            const double q = x * kInverseModulus;
            x = kModulus * (q - std::floor (q));
            v[i] = x;
        }
        for (uint32_t i = 0; i < count; ++i)
            w[i] = v[i] - kCentre;

        double k = outputScale * gain;
        if (twoPerSample)
        {
            k = k / 2.0;
            // Compacting in place works because the reads at 2i and 2i + 1 never fall behind the
            // write at i.
            for (uint32_t i = 0; i < n; ++i)
                w[i] = w[2 * i] + w[2 * i + 1];
        }
        double* out = buffer.channels[c];
        for (uint32_t i = 0; i < n; ++i)
            out[i] = w[i] * k;
    }
}
