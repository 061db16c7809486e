#include "dsp/chain/wow/QMR0381WetDelay.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void QMR0381WetDelay::setup (int type, uint32_t numChannels, uint32_t blockSize, uint32_t maximum, uint32_t factor)
{
    interpolator.setKernel (type, factor);
    lookAhead = static_cast<uint32_t> (interpolator.offset) + 1;
    points = 2 * lookAhead;
    maxDelay = maximum;
    capacity = blockSize + points + maxDelay + 1;
    data.clear();
    for (uint32_t c = 0; c < numChannels; ++c)
        data.emplace_back (capacity);
    written = lastBlock = clearMark = cleanFrom = 0;
    samplesZeroed = 0;
}

void QMR0381WetDelay::write (const QMRAudioBuffer<double>& block, unsigned n)
{
    if (data.empty() || block.numChannels == 0)
        return;
    const auto start = static_cast<uint32_t> (written % capacity);
    for (size_t c = 0; c < data.size(); ++c)
    {
        const double* src = block.channels[std::min<size_t> (c, block.numChannels - 1)];
        double* dst = data[c].data();
        const uint32_t head = std::min<uint32_t> (n, capacity - start);
        std::memcpy (dst + start, src, head * sizeof (double));
        if (head < n)
            std::memcpy (dst, src + head, (n - head) * sizeof (double));
    }
    written += n;
    lastBlock = n;
}

void QMR0381WetDelay::clear() noexcept
{
    clearMark = cleanFrom = written;
}

void QMR0381WetDelay::zeroStaleFrom (int64_t deepest) noexcept
{
    // Only samples still in the ring and written before the last clear.
    const int64_t lo = std::max (deepest, written - static_cast<int64_t> (capacity));
    if (lo >= cleanFrom)
        return;
    for (int64_t a = lo; a < cleanFrom;)
    {
        const auto slot = static_cast<uint32_t> (((a % capacity) + capacity) % capacity);
        const auto count = static_cast<uint32_t> (std::min<int64_t> (cleanFrom - a, capacity - slot));
        for (auto& ch : data)
            std::memset (ch.data() + slot, 0, count * sizeof (double));
        a += count;
        samplesZeroed += count;
    }
    cleanFrom = lo;
}

void QMR0381WetDelay::read (unsigned channel, const double* delays, double* out, unsigned n)
{
    if (channel >= data.size())
        return;
    const double* ring = data[channel].data();
    const int64_t first = written - lastBlock;
    const double maxD = static_cast<double> (maxDelay);

    double deepestDelay = 0.0;
    for (unsigned i = 0; i < n; ++i)
        deepestDelay = std::max (deepestDelay, std::clamp (delays[i], 0.0, maxD));
    zeroStaleFrom (first - static_cast<int64_t> (lookAhead) - static_cast<int64_t> (std::ceil (deepestDelay))
                   - static_cast<int64_t> (lookAhead) - 1);

    if (interpolator.kernel == &QMRInterpolator<double>::kernelD)
        readWith (ring, delays, first, maxD, out, n,
                  [] (double x, const double* p) { return QMRInterpolator<double>::kernelD (x, p); });
    else
        readWith (ring, delays, first, maxD, out, n,
                  [this] (double x, const double* p) { return interpolator.evaluate (x, p); });
}

template <typename Kernel>
void QMR0381WetDelay::readWith (const double* ring, const double* delays, int64_t first, double maxD, double* out,
                                unsigned n, Kernel kernel) const
{
    const int64_t cap = capacity;
    double gathered[8];
    for (unsigned i = 0; i < n; ++i)
    {
        // Integer and fractional parts apart, so the fraction does not
        // depend on how many samples have been written.
        const double d = std::clamp (delays[i], 0.0, maxD);
        const double whole = std::floor (d);
        const double part = d - whole;
        int64_t fl = first + i - lookAhead - static_cast<int64_t> (whole);
        double frac = 0.0;
        if (part > 0.0)
        {
            fl -= 1;
            frac = 1.0 - part;
        }
        const int64_t left = fl - (lookAhead - 1);
        int64_t wrapped = left % cap;
        if (wrapped < 0)
            wrapped += cap;
        const auto slot = static_cast<uint32_t> (wrapped);
        const double* p = ring + slot;
        if (slot + points > capacity)
        {
            for (uint32_t k = 0; k < points; ++k)
                gathered[k] = ring[(slot + k) % capacity];
            p = gathered;
        }
        out[i] = kernel (frac, p);
    }
}
