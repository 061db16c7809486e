#include "dsp/chain/wow/QMR0381WetDelay.h"

#include <emmintrin.h>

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
        readLagrange (ring, delays, first, maxD, out, n);
    else
        readWith (ring, delays, first, maxD, out, n,
                  [this] (double x, const double* p) { return interpolator.evaluate (x, p); });
}

// Where the run wraps, its points are gathered into `gathered`.
const double* QMR0381WetDelay::readPoints (const double* ring, double delay, int64_t at, double maxD, double* gathered,
                                           double& frac) const
{
    const int64_t cap = capacity;
    // Integer and fractional parts apart, so the fraction does not depend
    // on how many samples have been written.
    const double d = std::clamp (delay, 0.0, maxD);
    const double whole = std::floor (d);
    const double part = d - whole;
    int64_t fl = at - lookAhead - static_cast<int64_t> (whole);
    frac = 0.0;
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
    if (slot + points <= capacity)
        return ring + slot;
    for (uint32_t k = 0; k < points; ++k)
        gathered[k] = ring[(slot + k) % capacity];
    return gathered;
}

template <typename Kernel>
void QMR0381WetDelay::readWith (const double* ring, const double* delays, int64_t first, double maxD, double* out,
                                unsigned n, Kernel kernel) const
{
    double gathered[8];
    for (unsigned i = 0; i < n; ++i)
    {
        double frac = 0.0;
        const double* p = readPoints (ring, delays[i], first + i, maxD, gathered, frac);
        out[i] = kernel (frac, p);
    }
}

namespace
{
// Two doubles in the lanes of one SSE2 vector, with the arithmetic of
// double in each lane.
struct Lanes2
{
    Lanes2() = default;
    Lanes2 (double x) : v (_mm_set1_pd (x)) {}
    Lanes2 (__m128d x) : v (x) {}
    __m128d v;
};
inline Lanes2 operator+ (Lanes2 a, Lanes2 b)
{
    return _mm_add_pd (a.v, b.v);
}
inline Lanes2 operator- (Lanes2 a, Lanes2 b)
{
    return _mm_sub_pd (a.v, b.v);
}
inline Lanes2 operator* (Lanes2 a, Lanes2 b)
{
    return _mm_mul_pd (a.v, b.v);
}
inline Lanes2 operator/ (Lanes2 a, Lanes2 b)
{
    return _mm_div_pd (a.v, b.v);
}
} // namespace

// The 8-point kernel two samples at a time, to the bits of one at a time.
void QMR0381WetDelay::readLagrange (const double* ring, const double* delays, int64_t first, double maxD, double* out,
                                    unsigned n) const
{
    double gatheredA[8], gatheredB[8];
    unsigned i = 0;
    for (; i + 1 < n; i += 2)
    {
        double fa = 0.0, fb = 0.0;
        const double* a = readPoints (ring, delays[i], first + i, maxD, gatheredA, fa);
        const double* b = readPoints (ring, delays[i + 1], first + i + 1, maxD, gatheredB, fb);
        Lanes2 p[8];
        for (unsigned k = 0; k < 8; ++k)
            p[k] = _mm_set_pd (b[k], a[k]);
        const Lanes2 y = lagrange8 (Lanes2 (_mm_set_pd (fb, fa)), p);
        _mm_storel_pd (out + i, y.v);
        _mm_storeh_pd (out + i + 1, y.v);
    }
    if (i < n)
        readWith (ring, delays + i, first + i, maxD, out + i, n - i,
                  [] (double x, const double* p) { return lagrange8 (x, p); });
}
