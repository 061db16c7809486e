/*
 * Keeps the recent input of each channel in a ring and reads it back at a fractional delay per
 * output sample. setup sizes the rings, write appends a block, and reads are placed relative to
 * the block written last, so write comes before the reads that belong to it. A read first zeroes
 * stale samples within its reach, then packs its arguments into a ReadJob and hands that to one of
 * the reading loops. Positions are running sample counts; they become ring slots modulo the
 * capacity. The first samples are repeated past the ring's end, so a read that crosses it needs no
 * wrap inside the kernel.
 */
#include "dsp/chain/wow/QMR0381WetDelay.h"

#include "dsp/vector/vQMR_CpuDetector.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// N doubles in the lanes of one vector, with the arithmetic of double in
// each lane. Plain vector types, so that the kernel inlined into a unit of
// wider instructions runs in them. Their alignment is held at 16 so that
// passing them by value is the same at every instruction set.
template <int N>
struct VectorOf;
template <>
struct VectorOf<2>
{
    typedef double type __attribute__ ((vector_size (16)));
};
template <>
struct VectorOf<4>
{
    typedef double type __attribute__ ((vector_size (32), aligned (16)));
};
template <>
struct VectorOf<8>
{
    typedef double type __attribute__ ((vector_size (64), aligned (16)));
};

// Gives a vector the operators of a number, so that lagrange8 can be called with Lanes as it is
// with double. The default constructor leaves v unset; the double constructor spreads x over every
// lane by adding it to a zero vector.
template <int N>
struct Lanes
{
    using V = typename VectorOf<N>::type;
    Lanes() = default;
    Lanes (double x) : v (V {} + x) {}
    Lanes (const V& x) : v (x) {}
    V v;
};
template <int N>
inline Lanes<N> operator+ (Lanes<N> a, Lanes<N> b)
{
    return Lanes<N> (a.v + b.v);
}
template <int N>
inline Lanes<N> operator- (Lanes<N> a, Lanes<N> b)
{
    return Lanes<N> (a.v - b.v);
}
template <int N>
inline Lanes<N> operator* (Lanes<N> a, Lanes<N> b)
{
    return Lanes<N> (a.v * b.v);
}
template <int N>
inline Lanes<N> operator/ (Lanes<N> a, Lanes<N> b)
{
    return Lanes<N> (a.v / b.v);
}

// One read of any number of channels at the same delays.
struct ReadJob
{
    // Already moved on to the first channel to read, so index 0 here matches out[0].
    const double* const* rings;
    double* const* out;
    unsigned channels;
    // One delay per output, shared by all channels of the job.
    const double* delays;
    int32_t start; // slot of the first point of output 0 at delay 0, in [0, capacity)
    int32_t capacity;
    double maxD;
    unsigned n;
};

// The delay clamped to [0, maxD], NaN to 0.
inline double clampDelay (double delay, double maxD) noexcept
{
    // Every comparison with NaN is false, so testing for delay > 0 sends NaN to 0 along with the
    // negative delays.
    const double d = delay > 0.0 ? delay : 0.0;
    return d < maxD ? d : maxD;
}

// The slot of the first point of output i and its fraction. Integer and
// fractional parts apart, so the fraction does not depend on how many
// samples have been written.
inline int32_t firstPoint (const ReadJob& job, unsigned i, double& frac) noexcept
{
    const double d = clampDelay (job.delays[i], job.maxD);
    const double whole = std::floor (d);
    const double part = d - whole;
    int32_t slot = job.start + static_cast<int32_t> (i) - static_cast<int32_t> (whole);
    frac = 0.0;
    // A delay of 2.25 has whole 2 and part 0.25: the read starts one slot earlier, three back, and
    // goes 0.75 forward from there. A whole delay needs no step back and keeps frac at 0.
    if (part > 0.0)
    {
        slot -= 1;
        frac = 1.0 - part;
    }
    // One correction is enough: start is within the ring, the delay goes back at most maxDelay and
    // i forward less than a block, and the capacity is larger than either.
    if (slot < 0)
        slot += job.capacity;
    else if (slot >= job.capacity)
        slot -= job.capacity;
    return slot;
}

// The slot and fraction are found once per output and used for every channel. from lets the lane
// versions hand over the outputs they have left.
template <typename Kernel>
void readEach (const ReadJob& job, unsigned from, Kernel kernel)
{
    for (unsigned i = from; i < job.n; ++i)
    {
        double frac = 0.0;
        const int32_t slot = firstPoint (job, i, frac);
        for (unsigned c = 0; c < job.channels; ++c)
            job.out[c][i] = kernel (frac, job.rings[c] + slot);
    }
}

// The one-at-a-time form of the 8-point read, which finishes the tails of the lane versions.
void readLagrangeEach (const ReadJob& job, unsigned from)
{
    readEach (job, from, [] (double x, const double* p) { return lagrange8 (x, p); });
}

// Two outputs at a time in SSE2 lanes.
__attribute__ ((flatten)) void readLagrange2 (const ReadJob& job)
{
    unsigned i = 0;
    for (; i + 2 <= job.n; i += 2)
    {
        double fa = 0.0, fb = 0.0;
        const int32_t sa = firstPoint (job, i, fa);
        const int32_t sb = firstPoint (job, i + 1, fb);
        // _mm_set_pd takes the high lane first, so output i is in lane 0 and the store below
        // writes in order.
        const Lanes<2> x (_mm_set_pd (fb, fa));
        for (unsigned c = 0; c < job.channels; ++c)
        {
            const double* a = job.rings[c] + sa;
            const double* b = job.rings[c] + sb;
            Lanes<2> p[8];
            for (unsigned k = 0; k < 8; ++k)
                p[k] = Lanes<2> (_mm_set_pd (b[k], a[k]));
            _mm_storeu_pd (job.out[c] + i, lagrange8 (x, p).v);
        }
    }
    // At most one output is left here.
    readLagrangeEach (job, i);
}

// Four outputs at a time: the slots and fractions as firstPoint finds them,
// then the points of the four reads turned into one vector per point.
__attribute__ ((target ("avx2"), flatten)) void readLagrange4 (const ReadJob& job, unsigned from)
{
    // Must be the second operand of the max below: the instruction returns that operand when
    // either one is NaN. Swapped, NaN would pass on to the min.
    const __m256d zero = _mm256_setzero_pd();
    const __m256d one = _mm256_set1_pd (1.0);
    const __m256d most = _mm256_set1_pd (job.maxD);
    const __m128i capacity = _mm_set1_epi32 (job.capacity);
    const __m128i last = _mm_set1_epi32 (job.capacity - 1);
    unsigned i = from;
    // Slots of the four outputs at delay 0, not yet wrapped. The wrap is applied to slot after the
    // delay is taken off, while at itself just advances by 4.
    __m128i at = _mm_add_epi32 (_mm_set1_epi32 (job.start + static_cast<int32_t> (i)), _mm_setr_epi32 (0, 1, 2, 3));
    for (; i + 4 <= job.n; i += 4)
    {
        // max before min: NaN reads at 0.
        const __m256d d = _mm256_min_pd (_mm256_max_pd (_mm256_loadu_pd (job.delays + i), zero), most);
        const __m256d whole = _mm256_floor_pd (d);
        const __m256d part = _mm256_sub_pd (d, whole);
        // All bits set in lanes with a fractional part. ANDing with it leaves 0 elsewhere, which
        // replaces the branch in firstPoint.
        const __m256d later = _mm256_cmp_pd (part, zero, _CMP_GT_OQ);
        const Lanes<4> x (_mm256_and_pd (later, _mm256_sub_pd (one, part)));
        // whole plus the extra step back is already a whole number, so the truncation is exact.
        const __m128i back = _mm256_cvttpd_epi32 (_mm256_add_pd (whole, _mm256_and_pd (later, one)));
        __m128i slot = _mm_sub_epi32 (at, back);
        // The mask picks capacity or 0 per lane: negative slots gain one capacity, slots past the
        // last one lose it.
        slot = _mm_add_epi32 (slot, _mm_and_si128 (_mm_cmplt_epi32 (slot, _mm_setzero_si128()), capacity));
        slot = _mm_sub_epi32 (slot, _mm_and_si128 (_mm_cmpgt_epi32 (slot, last), capacity));
        at = _mm_add_epi32 (at, _mm_set1_epi32 (4));
        alignas (16) int32_t s[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (s), slot);
        for (unsigned c = 0; c < job.channels; ++c)
        {
            const double* ring = job.rings[c];
            const double *r0 = ring + s[0], *r1 = ring + s[1], *r2 = ring + s[2], *r3 = ring + s[3];
            Lanes<4> p[8];
            for (unsigned k = 0; k < 8; k += 2)
            {
                // (r0[k], r0[k + 1], r2[k], r2[k + 1]) and the same of r1 and r3.
                const __m256d a = _mm256_insertf128_pd (_mm256_castpd128_pd256 (_mm_loadu_pd (r0 + k)),
                                                        _mm_loadu_pd (r2 + k), 1);
                const __m256d b = _mm256_insertf128_pd (_mm256_castpd128_pd256 (_mm_loadu_pd (r1 + k)),
                                                        _mm_loadu_pd (r3 + k), 1);
                // Takes the even elements: (r0[k], r1[k], r2[k], r3[k]), point k of all four
                // reads. The next line does the same for point k + 1.
                p[k] = Lanes<4> (_mm256_unpacklo_pd (a, b));
                p[k + 1] = Lanes<4> (_mm256_unpackhi_pd (a, b));
            }
            _mm256_storeu_pd (job.out[c] + i, lagrange8 (x, p).v);
        }
    }
    // Up to three outputs are left for the scalar loop.
    readLagrangeEach (job, i);
}

// Eight outputs at a time, the points of the eight reads transposed.
__attribute__ ((target ("avx512f"))) void readLagrange8 (const ReadJob& job)
{
    // Masked forms with every lane set: the plain ones leave GCC 12 warning
    // about their undefined sources.
    const __mmask8 all = 0xff;
    const __m512d zero = _mm512_setzero_pd();
    const __m512d one = _mm512_set1_pd (1.0);
    const __m512d most = _mm512_set1_pd (job.maxD);
    const __m256i capacity = _mm256_set1_epi32 (job.capacity);
    const __m256i last = _mm256_set1_epi32 (job.capacity - 1);
    // Indices 0 to 7 pick from the first source and 8 to 15 from the second. evenPairs joins
    // 128-bit pairs 0 and 2 of both sources, oddPairs pairs 1 and 3.
    const __m512i evenPairs = _mm512_setr_epi64 (0, 1, 8, 9, 4, 5, 12, 13);
    const __m512i oddPairs = _mm512_setr_epi64 (2, 3, 10, 11, 6, 7, 14, 15);
    __m256i at = _mm256_add_epi32 (_mm256_set1_epi32 (job.start), _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7));
    unsigned i = 0;
    for (; i + 8 <= job.n; i += 8)
    {
        const __m512d d = _mm512_maskz_min_pd (all, _mm512_maskz_max_pd (all, _mm512_loadu_pd (job.delays + i), zero),
                                               most);
        const __m512d whole = _mm512_maskz_roundscale_pd (all, d, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
        const __m512d part = _mm512_sub_pd (d, whole);
        const __mmask8 later = _mm512_cmp_pd_mask (part, zero, _CMP_GT_OQ);
        // Lanes without a fractional part are zeroed by the mask, so x is 0 there, as in
        // firstPoint.
        const Lanes<8> x (_mm512_maskz_sub_pd (later, one, part));
        // Adds the extra step back in lanes with a fractional part and keeps whole in the others.
        const __m256i back = _mm512_maskz_cvttpd_epi32 (all, _mm512_mask_add_pd (whole, later, whole, one));
        __m256i slot = _mm256_sub_epi32 (at, back);
        // Written as 0 > slot because AVX2 compares integers only for greater and equal.
        slot = _mm256_add_epi32 (slot, _mm256_and_si256 (_mm256_cmpgt_epi32 (_mm256_setzero_si256(), slot), capacity));
        slot = _mm256_sub_epi32 (slot, _mm256_and_si256 (_mm256_cmpgt_epi32 (slot, last), capacity));
        at = _mm256_add_epi32 (at, _mm256_set1_epi32 (8));
        alignas (32) int32_t s[8];
        _mm256_store_si256 (reinterpret_cast<__m256i*> (s), slot);
        for (unsigned c = 0; c < job.channels; ++c)
        {
            const double* ring = job.rings[c];
            __m512d r[8];
            for (unsigned j = 0; j < 8; ++j)
                r[j] = _mm512_loadu_pd (ring + s[j]);
            // Rows 2j, 2j + 1 interleaved: columns 0, 2, 4, 6 and 1, 3, 5, 7.
            __m512d t[8];
            for (unsigned j = 0; j < 4; ++j)
            {
                t[2 * j] = _mm512_maskz_unpacklo_pd (all, r[2 * j], r[2 * j + 1]);
                t[2 * j + 1] = _mm512_maskz_unpackhi_pd (all, r[2 * j], r[2 * j + 1]);
            }
            // Four rows at a time: columns (0, 4), (2, 6), (1, 5), (3, 7).
            __m512d u[8];
            for (unsigned h = 0; h < 2; ++h)
            {
                __m512d* q = u + 4 * h;
                const __m512d* e = t + 4 * h;
                q[0] = _mm512_permutex2var_pd (e[0], evenPairs, e[2]);
                q[1] = _mm512_permutex2var_pd (e[0], oddPairs, e[2]);
                q[2] = _mm512_permutex2var_pd (e[1], evenPairs, e[3]);
                q[3] = _mm512_permutex2var_pd (e[1], oddPairs, e[3]);
            }
            // 0x44 joins the low halves of its two sources and 0xee the high halves. u[0] and u[4]
            // hold columns 0 and 4 of rows 0 to 3 and 4 to 7, so they yield p[0] and p[4]. The u
            // indices run 0, 2, 1, 3 because u[1] holds columns 2 and 6.
            const Lanes<8> p[8] = {
                Lanes<8> (_mm512_maskz_shuffle_f64x2 (all, u[0], u[4], 0x44)),
                Lanes<8> (_mm512_maskz_shuffle_f64x2 (all, u[2], u[6], 0x44)),
                Lanes<8> (_mm512_maskz_shuffle_f64x2 (all, u[1], u[5], 0x44)),
                Lanes<8> (_mm512_maskz_shuffle_f64x2 (all, u[3], u[7], 0x44)),
                Lanes<8> (_mm512_maskz_shuffle_f64x2 (all, u[0], u[4], 0xee)),
                Lanes<8> (_mm512_maskz_shuffle_f64x2 (all, u[2], u[6], 0xee)),
                Lanes<8> (_mm512_maskz_shuffle_f64x2 (all, u[1], u[5], 0xee)),
                Lanes<8> (_mm512_maskz_shuffle_f64x2 (all, u[3], u[7], 0xee)),
            };
            _mm512_storeu_pd (job.out[c] + i, lagrange8 (x, p).v);
        }
    }
    // Up to seven outputs are left: with n = 15, eight are done here, four there and three by the
    // scalar loop.
    readLagrange4 (job, i);
}
} // namespace

// Within the class, Lanes is the enum of the header, not the template above.
QMR0381WetDelay::Lanes QMR0381WetDelay::widestLanes()
{
    const int level = vQMR_getCpuLevel();
    // The level alone does not settle it: without avx512f the choice falls through to four lanes.
    if (level >= 9 && __builtin_cpu_supports ("avx512f"))
        return Lanes::eight;
    if (level >= 8)
        return Lanes::four;
    return Lanes::two;
}

// The comparison relies on the enumerators standing in rising order of width. setup puts the
// widest lanes back, so call this after it.
bool QMR0381WetDelay::useLanes (Lanes wanted)
{
    if (static_cast<int> (wanted) > static_cast<int> (widestLanes()))
        return false;
    lanes = wanted;
    return true;
}

void QMR0381WetDelay::setup (int type, uint32_t numChannels, uint32_t blockSize, uint32_t maximum, uint32_t factor)
{
    // Has to come first, as the offset that sizes everything below is read from the interpolator.
    // An offset of 3 gives lookAhead 4 and 8 points.
    interpolator.setKernel (type, factor);
    lookAhead = static_cast<uint32_t> (interpolator.offset) + 1;
    points = 2 * lookAhead;
    maxDelay = maximum;
    // Room for a full block plus the longest delay and the kernel's points, so output 0 at
    // maxDelay still finds samples not yet overwritten. Blocks of 512, a maxDelay of 4800 and 8
    // points give 5321.
    capacity = blockSize + points + maxDelay + 1;
    data.clear();
    rings.clear();
    // points - 1 extra samples, because a read that starts in the last slot runs that far past the
    // end. The array starts out zeroed.
    for (uint32_t c = 0; c < numChannels; ++c)
        data.emplace_back (capacity + points - 1);
    for (const auto& ch : data)
        rings.push_back (ch.data());
    lanes = widestLanes();
    written = lastBlock = clearMark = cleanFrom = 0;
    samplesZeroed = 0;
}

void QMR0381WetDelay::mirrorHead() noexcept
{
    for (auto& ch : data)
        std::memcpy (ch.data() + capacity, ch.data(), (points - 1) * sizeof (double));
}

// n must not exceed the blockSize given to setup. Without channels on either side nothing is
// written and the counters stay, so reads still refer to the block before.
void QMR0381WetDelay::write (const QMRAudioBuffer<double>& block, unsigned n)
{
    if (data.empty() || block.numChannels == 0)
        return;
    const auto start = static_cast<uint32_t> (written % capacity);
    // Samples that fit before the end; the rest go to slot 0. With capacity 100 and start 90, a
    // block of 20 splits into 10 and 10.
    const uint32_t head = std::min<uint32_t> (n, capacity - start);
    for (size_t c = 0; c < data.size(); ++c)
    {
        // When the block has fewer channels than the ring, its last channel feeds the remaining
        // ones.
        const double* src = block.channels[std::min<size_t> (c, block.numChannels - 1)];
        double* dst = data[c].data();
        std::memcpy (dst + start, src, head * sizeof (double));
        if (head < n)
            std::memcpy (dst, src + head, (n - head) * sizeof (double));
    }
    // The mirror is out of date only if one of the first points - 1 slots was written, by wrapping
    // round or by starting there.
    if (head < n || start < points - 1)
        mirrorHead();
    written += n;
    lastBlock = n;
}

void QMR0381WetDelay::clear() noexcept
{
    // Marks everything written so far as stale without touching memory; readChannels does the
    // zeroing when a read comes near.
    clearMark = cleanFrom = written;
}

void QMR0381WetDelay::zeroStaleFrom (int64_t deepest) noexcept
{
    // Only samples still in the ring and written before the last clear.
    const int64_t lo = std::max (deepest, written - static_cast<int64_t> (capacity));
    if (lo >= cleanFrom)
        return;
    bool head = false;
    for (int64_t a = lo; a < cleanFrom;)
    {
        // Positions before the first write are negative and so is their remainder; adding capacity
        // corrects it: with capacity 100, -3 becomes slot 97.
        const auto slot = static_cast<uint32_t> (((a % capacity) + capacity) % capacity);
        const auto count = static_cast<uint32_t> (std::min<int64_t> (cleanFrom - a, capacity - slot));
        for (auto& ch : data)
            std::memset (ch.data() + slot, 0, count * sizeof (double));
        head = head || slot < points - 1;
        a += count;
        // Counts positions, not memory cells: a sample zeroed in two channels counts once.
        samplesZeroed += count;
    }
    if (head)
        mirrorHead();
    // After a clear at 1000, a read reaching 900 zeroes 100 samples; a later one reaching 850
    // zeroes only 850 to 899.
    cleanFrom = lo;
}

// A channel that does not exist leaves out untouched.
void QMR0381WetDelay::read (unsigned channel, const double* delays, double* out, unsigned n)
{
    if (channel < data.size())
        readChannels (delays, &out, channel, 1, n);
}

// Outputs beyond the channels held are left untouched.
void QMR0381WetDelay::read (const double* delays, double* const* out, unsigned count, unsigned n)
{
    readChannels (delays, out, 0, std::min (count, static_cast<unsigned> (data.size())), n);
}

void QMR0381WetDelay::readChannels (const double* delays, double* const* out, unsigned channel, unsigned count,
                                    unsigned n)
{
    if (count == 0)
        return;
    const int64_t first = written - lastBlock;
    const double maxD = static_cast<double> (maxDelay);

    // Nothing stale is left once the ring has been written round since the clear.
    if (cleanFrom > written - static_cast<int64_t> (capacity))
    {
        // One pass finds the deepest delay of the block, so the reading loops need no check for
        // stale samples.
        double deepestDelay = 0.0;
        for (unsigned i = 0; i < n; ++i)
            deepestDelay = std::max (deepestDelay, clampDelay (delays[i], maxD));
        // Output 0 at the deepest delay bounds all outputs, since later ones start further on. The
        // limit lies two samples below the oldest point that can be read.
        zeroStaleFrom (first - static_cast<int64_t> (lookAhead) - static_cast<int64_t> (std::ceil (deepestDelay))
                       - static_cast<int64_t> (lookAhead) - 1);
    }

    // The first point of output 0 at delay 0 lies 2 lookAhead - 1 samples
    // before input sample 0.
    const int64_t cap = capacity;
    // Negative in the first blocks, hence the second modulo: with first 0, lookAhead 4 and
    // capacity 100, -7 becomes 93.
    const int64_t start = ((first - 2 * static_cast<int64_t> (lookAhead) + 1) % cap + cap) % cap;
    const ReadJob job { rings.data() + channel,          out,  count, delays, static_cast<int32_t> (start),
                        static_cast<int32_t> (capacity), maxD, n };
    // The lane versions have lagrange8 built in, so any other kernel goes through evaluate one
    // output at a time, whatever lanes says.
    if (interpolator.kernel != &QMRInterpolator<double>::kernelD)
        readEach (job, 0, [this] (double x, const double* p) { return interpolator.evaluate (x, p); });
    else if (lanes == Lanes::eight)
        readLagrange8 (job);
    else if (lanes == Lanes::four)
        readLagrange4 (job, 0);
    else
        readLagrange2 (job);
}
