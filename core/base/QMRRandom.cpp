/*
 * Holds the generator state as one block of 624 words and turns it into integers and doubles.
 * Scalar draws and fillUniform advance the same index, so mixing them yields the same number
 * stream as drawing one value at a time. Seeding fills the block and marks it used up; the next
 * draw then twists it. The twist and the conversion are written once as a template over vector
 * width, and a run-time AVX2 check combined with a process-wide switch picks the 16-byte or
 * 32-byte instance.
 */
#include "core/base/QMRRandom.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>

namespace
{
constexpr unsigned n = 624;
constexpr unsigned m = 397;
constexpr std::uint32_t matrix = 0x9908b0dfu;
constexpr std::uint32_t upperBit = 0x80000000u;
constexpr std::uint32_t lowerBits = 0x7fffffffu;

// The low bit of next decides whether matrix is mixed in. With x = 0x80000000, next = 1 and far =
// 0, y is 0x80000001, so the result is 0x40000000 ^ matrix = 0xd908b0df.
inline std::uint32_t twisted (std::uint32_t x, std::uint32_t next, std::uint32_t far) noexcept
{
    const std::uint32_t y = (x & upperBit) | (next & lowerBits);
    return far ^ (y >> 1) ^ ((y & 1u) != 0 ? matrix : 0u);
}

// r = unit * (max - min) + min, kept below max when max > min.
inline double scaled (double unit, double min, double max) noexcept
{
    const double r = unit * (max - min) + min;
    // Rounding can reach max even though unit is below 1: for [1, 2) the largest unit gives 2 -
    // 2^-53, which rounds to 2.0. The next double towards min is returned instead.
    if (max > min && r >= max)
        return std::nextafter (max, min);
    return r;
}

typedef std::uint32_t U32x4 __attribute__ ((vector_size (16)));
typedef std::uint64_t U64x2 __attribute__ ((vector_size (16)));
typedef double F64x2 __attribute__ ((vector_size (16)));
typedef std::uint32_t U32x8 __attribute__ ((vector_size (32)));
typedef std::uint64_t U64x4 __attribute__ ((vector_size (32)));
typedef double F64x4 __attribute__ ((vector_size (32)));

// scaled() for one range, with its clamp as a minimum: no double lies
// between top and max, and top is infinite unless max > min.
struct Scale
{
    Scale (double lo, double hi) noexcept
        : min (lo),
          span (hi - lo),
          top (hi > lo ? std::nextafter (hi, lo) : std::numeric_limits<double>::infinity())
    {
    }

    double operator() (double unit) const noexcept
    {
        const double r = unit * span + min;
        // A NaN fails the comparison and passes through, as it does in scaled().
        return top < r ? top : r;
    }

    double min, span, top;
};

// The twist and the conversion over vectors of one width; the same
// operations as the scalar forms, lane by lane.
template <typename U32, typename U64, typename F64>
struct Kernels
{
    static constexpr unsigned Bytes = sizeof (U32);
    static constexpr unsigned words = Bytes / 4;

    // Every lane x, -0 included.
    [[gnu::always_inline]] static inline void splat (F64& v, double x) noexcept
    {
        for (unsigned i = 0; i < words / 2; ++i)
            v[i] = x;
    }

    // s[k] for k in [from, to) from s[k], s[k + 1] and s[k + offset]. The
    // words at k + offset are new ones when offset < 0 (at least a vector back).
    [[gnu::always_inline]] static inline void twistRange (std::uint32_t* s, unsigned from, unsigned to,
                                                          int offset) noexcept
    {
        unsigned k = from;
        for (; k + words <= to; k += words)
        {
            // All three loads come before the store, because next overlaps the following vector
            // and must still see old words. The load at k + 1 reaches at most s[to], so to must be
            // a valid index.
            U32 x, next, far;
            std::memcpy (&x, s + k, Bytes);
            std::memcpy (&next, s + k + 1, Bytes);
            std::memcpy (&far, s + static_cast<int> (k) + offset, Bytes);
            const U32 y = (x & upperBit) | (next & lowerBits);
            // Negating the low bit gives a mask of all ones or all zeros per lane, replacing the
            // scalar form's branch.
            const U32 r = far ^ (y >> 1) ^ (-(y & 1u) & matrix);
            std::memcpy (s + k, &r, Bytes);
        }
        // Takes the words that do not fill a vector: the first range has 227, so 3 are left at
        // either width.
        for (; k < to; ++k)
            s[k] = twisted (s[k], s[k + 1], s[static_cast<int> (k) + offset]);
    }

    // The order matters: words from n - m on read words the first range has just renewed (s[227]
    // uses the new s[0]), and the last word wraps round to the new s[0].
    [[gnu::always_inline]] static inline void twist (std::uint32_t* s) noexcept
    {
        twistRange (s, 0, n - m, static_cast<int> (m));
        twistRange (s, n - m, n - 1, static_cast<int> (m) - static_cast<int> (n));
        s[n - 1] = twisted (s[n - 1], s[0], s[m - 1]);
    }

    // out[i] from the tempered words w[2i] (low) and w[2i + 1] (high). The
    // 64-bit sum goes to double by halves: (2^84 + b 2^32 - (2^84 + 2^52))
    // is exact, and adding 2^52 + a rounds the sum once, as a conversion does.
    [[gnu::always_inline]] static inline void fill (const std::uint32_t* w, double* out, unsigned pairs,
                                                    const Scale& scale) noexcept
    {
        constexpr unsigned perVector = words / 2;
        F64 belowOne, low, span, top;
        splat (belowOne, std::nextafter (1.0, 0.0));
        splat (low, scale.min);
        splat (span, scale.span);
        splat (top, scale.top);
        unsigned i = 0;
        for (; i + perVector <= pairs; i += perVector)
        {
            U32 y;
            std::memcpy (&y, w + 2 * i, Bytes);
            // Must stay equal to QMRRandom::temper, which the tail loop below uses.
            y ^= y >> 11;
            y ^= (y << 7) & 0x9d2c5680u;
            y ^= (y << 15) & 0xefc60000u;
            y ^= y >> 18;
            // Same-size vector casts keep the bits.
            const U64 x = (U64) y;
            // Each half is placed in the mantissa bits of a large power of two, which converts it
            // without an integer-to-double instruction. For a = 0 and b = 0x80000000 the sum is
            // (2^63 - 2^52) + 2^52 = 2^63, so unit is 0.5.
            const U64 high = (x >> 32) | 0x4530000000000000ull;
            const U64 lowWord = (x & 0xffffffffull) | 0x4330000000000000ull;
            const F64 sum = ((F64) high - 0x1.00000001p84) + (F64) lowWord;
            F64 unit = sum * 0x1.0p-64;
            // unit is at most 1: below 1 it is at most belowOne.
            unit = unit < belowOne ? unit : belowOne;
            F64 r = unit * span + low;
            r = top < r ? top : r;
            std::memcpy (out + i, &r, Bytes);
        }
        for (; i < pairs; ++i)
            out[i] = scale (QMRRandom::toUnitInterval (QMRRandom::temper (w[2 * i]), QMRRandom::temper (w[2 * i + 1])));
    }
};

// The target attribute covers just this function and the kernel inlined into it, so call it only
// after hasAvx2() has returned true.
__attribute__ ((target ("avx2"))) void twistWide (std::uint32_t* s) noexcept
{
    Kernels<U32x8, U64x4, F64x4>::twist (s);
}

__attribute__ ((target ("avx2"))) void fillWide (const std::uint32_t* w, double* out, unsigned pairs,
                                                 const Scale& scale) noexcept
{
    Kernels<U32x8, U64x4, F64x4>::fill (w, out, pairs, scale);
}

void twistBaseline (std::uint32_t* s) noexcept
{
    Kernels<U32x4, U64x2, F64x2>::twist (s);
}

void fillBaseline (const std::uint32_t* w, double* out, unsigned pairs, const Scale& scale) noexcept
{
    Kernels<U32x4, U64x2, F64x2>::fill (w, out, pairs, scale);
}

bool hasAvx2() noexcept
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") != 0;
    }();
    return has;
}

// Relaxed order is enough: the flag publishes no other data.
std::atomic<bool> wideWanted { true };

bool wideKernels() noexcept
{
    return wideWanted.load (std::memory_order_relaxed) && hasAvx2();
}
} // namespace

QMRRandom::QMRRandom()
{
    std::random_device device;
    std::array<std::uint32_t, 8> words {};
    for (auto& w : words)
        w = static_cast<std::uint32_t> (device());
    std::seed_seq sequence (words.begin(), words.end());
    *this = QMRRandom (sequence);
}

QMRRandom::QMRRandom (std::seed_seq& sequence)
{
    sequence.generate (mState.begin(), mState.end());
    // An all-zero state (the top bit of the first word aside) never leaves zero.
    const bool zero = (mState[0] & upperBit) == 0
        && std::all_of (mState.begin() + 1, mState.end(), [] (std::uint32_t w) { return w == 0; });
    // The twist reads just the top bit of the old first word, so setting that bit is enough to
    // leave the zero state.
    if (zero)
        mState[0] = upperBit;
    mIndex = stateSize;
}

// Asking for the wide kernels on a processor without AVX2 returns false, and the baseline ones
// stay in use.
bool QMRRandom::useWideKernels (bool wanted) noexcept
{
    wideWanted.store (wanted, std::memory_order_relaxed);
    return wanted == wideKernels();
}

void QMRRandom::refill() noexcept
{
    if (wideKernels())
        twistWide (mState.data());
    else
        twistBaseline (mState.data());
    mIndex = 0;
}

void QMRRandom::fillUniform (double* out, unsigned count, double min, double max)
{
    const bool wide = wideKernels();
    const Scale scale (min, max);
    while (count > 0)
    {
        if (mIndex >= stateSize)
            refill();
        // Each pass converts what the block still holds: 400 values from a fresh block take 312
        // pairs, then 88 after a refill. At index 623 no pair is left, and the scalar path uses
        // word 623 with word 0 of the next block.
        const unsigned pairs = std::min (count, (stateSize - mIndex) / 2);
        if (pairs == 0)
        {
            // One word left: the pair straddles a refill.
            *out++ = nextDouble (min, max);
            --count;
            continue;
        }
        const std::uint32_t* w = mState.data() + mIndex;
        if (wide)
            fillWide (w, out, pairs, scale);
        else
            fillBaseline (w, out, pairs, scale);
        mIndex += 2 * pairs;
        out += pairs;
        count -= pairs;
    }
}

double QMRRandom::nextDouble (double min, double max)
{
    // Two statements fix the draw order, low word first, which function arguments would leave
    // unspecified.
    const auto a = nextWord();
    const auto b = nextWord();
    return scaled (toUnitInterval (a, b), min, max);
}

void QMRRandom::setSeed (int seed)
{
    mState[0] = static_cast<std::uint32_t> (seed);
    // Adding i keeps seed 0 from giving an all-zero state: its words start 0, 1, 1812433255.
    // Unsigned wrap-around is intended.
    for (unsigned i = 1; i < stateSize; ++i)
        mState[i] = 1812433253u * (mState[i - 1] ^ (mState[i - 1] >> 30)) + i;
    mIndex = stateSize;
}

// Returns an offset from min and requires min <= max. The span 0 to 2^32 - 1 wraps range to 0,
// where any word will do.
std::uint32_t QMRRandom::nextIntOffset (std::uint32_t min, std::uint32_t max)
{
    const std::uint32_t range = max - min + 1u;
    if (range == 0)
        return nextWord();

    // The high half of word * range is the result: for range 6, word 0xc0000000 gives 4.5 * 2^32,
    // hence 4.
    auto product = static_cast<std::uint64_t> (nextWord()) * range;
    auto low = static_cast<std::uint32_t> (product);
    if (low < range)
    {
        // The threshold is 2^32 mod range, 4 for range 6. Redrawing products whose low half is
        // below it leaves equally many words for each result. Being smaller than range, it needs
        // computing only when low < range, which avoids most divisions.
        const std::uint32_t threshold = (0u - range) % range;
        while (low < threshold)
        {
            product = static_cast<std::uint64_t> (nextWord()) * range;
            low = static_cast<std::uint32_t> (product);
        }
    }
    return static_cast<std::uint32_t> (product >> 32);
}

std::int32_t QMRRandom::nextInt (std::int32_t min, std::int32_t max)
{
    // Unsigned arithmetic avoids signed overflow: for [-5, 5] the range still comes out as 11, and
    // adding the offset wraps back correctly.
    const auto umin = static_cast<std::uint32_t> (min);
    return static_cast<std::int32_t> (umin + nextIntOffset (umin, static_cast<std::uint32_t> (max)));
}

std::uint32_t QMRRandom::nextInt (std::uint32_t min, std::uint32_t max)
{
    return min + nextIntOffset (min, max);
}
