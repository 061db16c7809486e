#pragma once

// Two double biquad cascades side by side, cascade A in lane 0 and B in
// lane 1 of each 128-bit half: the unfused transposed direct form II of
// each, so either gives the bits of its own cascade run alone. With AVX,
// sections go in pairs, the second a sample behind the first in the upper
// half of one 256-bit vector. Each level unit instantiates it.

#include "dsp/vector/vQMR_vec.h"

#include <immintrin.h>

#include <cstdint>

namespace
{
namespace vqmr
{
namespace bqp
{
constexpr uint32_t kMaxSections = 8;

// One section of both cascades, its state in registers.
struct Section
{
    __m128d b0, b1, b2, a1, a2, s0, s1;

    Section (const double* ca, const double* cb, const double* sa, const double* sb) noexcept
        : b0 (_mm_set_pd (cb[0], ca[0])),
          b1 (_mm_set_pd (cb[1], ca[1])),
          b2 (_mm_set_pd (cb[2], ca[2])),
          a1 (_mm_set_pd (cb[4], ca[4])),
          a2 (_mm_set_pd (cb[5], ca[5])),
          s0 (_mm_set_pd (sb[0], sa[0])),
          s1 (_mm_set_pd (sb[1], sa[1]))
    {
    }
    Section() noexcept = default;

    __m128d step (__m128d x) noexcept
    {
        const __m128d y = _mm_add_pd (_mm_mul_pd (x, b0), s0);
        s0 = _mm_sub_pd (_mm_add_pd (_mm_mul_pd (x, b1), s1), _mm_mul_pd (y, a1));
        s1 = _mm_sub_pd (_mm_mul_pd (x, b2), _mm_mul_pd (y, a2));
        return y;
    }

    void save (double* sa, double* sb) const noexcept
    {
        _mm_storel_pd (sa, s0);
        _mm_storeh_pd (sb, s0);
        _mm_storel_pd (sa + 1, s1);
        _mm_storeh_pd (sb + 1, s1);
    }
};

VQMR_INLINE __m128d loadPair (const double* da, const double* db, uint32_t i) noexcept
{
    return _mm_set_pd (db[i], da[i]);
}

VQMR_INLINE void storePair (double* da, double* db, uint32_t i, __m128d y) noexcept
{
    _mm_storel_pd (da + i, y);
    _mm_storeh_pd (db + i, y);
}

// Every section per sample, count of them (Fixed when not 0).
template <uint32_t Fixed>
VQMR_INLINE void allSections (Section* s, uint32_t count, double* da, double* db, uint32_t n) noexcept
{
    const uint32_t c = Fixed > 0 ? Fixed : count;
    for (uint32_t i = 0; i < n; ++i)
    {
        __m128d x = loadPair (da, db, i);
        for (uint32_t k = 0; k < c; ++k)
            x = s[k].step (x);
        storePair (da, db, i, x);
    }
}

#if defined(__AVX__)
VQMR_INLINE __m256d join (__m128d lo, __m128d hi) noexcept
{
    return _mm256_insertf128_pd (_mm256_castpd128_pd256 (lo), hi, 1);
}

// Samples i to i + 3 of both arrays as four pairs, and back.
struct FourPairs
{
    __m128d p[4];

    VQMR_INLINE void load (const double* da, const double* db, uint32_t i) noexcept
    {
        const __m256d va = _mm256_loadu_pd (da + i), vb = _mm256_loadu_pd (db + i);
        const __m256d even = _mm256_unpacklo_pd (va, vb), odd = _mm256_unpackhi_pd (va, vb);
        p[0] = _mm256_castpd256_pd128 (even), p[1] = _mm256_castpd256_pd128 (odd);
        p[2] = _mm256_extractf128_pd (even, 1), p[3] = _mm256_extractf128_pd (odd, 1);
    }

    VQMR_INLINE void store (double* da, double* db, uint32_t i) const noexcept
    {
        const __m256d even = join (p[0], p[2]), odd = join (p[1], p[3]);
        _mm256_storeu_pd (da + i, _mm256_unpacklo_pd (even, odd));
        _mm256_storeu_pd (db + i, _mm256_unpackhi_pd (even, odd));
    }
};

// One section over the block, four samples at a time.
VQMR_INLINE void oneSection (Section& f, double* da, double* db, uint32_t n) noexcept
{
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4)
    {
        FourPairs q;
        q.load (da, db, i);
        for (__m128d& x : q.p)
            x = f.step (x);
        q.store (da, db, i);
    }
    for (; i < n; ++i)
        storePair (da, db, i, f.step (loadPair (da, db, i)));
}

// All sections in one pass: at step i section k takes sample i - k, the
// output section k - 1 gave at step i - 1. Steps where every section has a
// sample run P pairs of sections (2j and 2j + 1 in the halves of one
// vector) and, when Odd, the last section alone; the steps at either end
// run the sections that have a sample one by one.
template <uint32_t P, bool Odd>
struct Pipeline
{
    static constexpr uint32_t S = 2 * P + (Odd ? 1 : 0);
    static constexpr uint32_t D = S - 1;

    Section* s;
    __m128d carry[S]; // the last output of each section
    double* da;
    double* db;
    uint32_t n;

    // Step i through the sections that have a sample, last first.
    VQMR_INLINE void edgeStep (uint32_t i) noexcept
    {
        for (uint32_t k = S; k-- > 0;)
        {
            if (i < k || i - k >= n)
                continue;
            carry[k] = s[k].step (k == 0 ? loadPair (da, db, i) : carry[k - 1]);
            if (k == S - 1)
                storePair (da, db, i - D, carry[k]);
        }
    }

    VQMR_INLINE void run() noexcept
    {
        if (n <= D)
        {
            for (uint32_t i = 0; i < n + D; ++i)
                edgeStep (i);
            return;
        }
        for (uint32_t i = 0; i < D; ++i)
            edgeStep (i);
        __m256d b0[P], b1[P], b2[P], a1[P], a2[P], s0[P], s1[P], y[P];
        for (uint32_t j = 0; j < P; ++j)
        {
            Section& f = s[2 * j];
            Section& g = s[2 * j + 1];
            b0[j] = join (f.b0, g.b0), b1[j] = join (f.b1, g.b1), b2[j] = join (f.b2, g.b2);
            a1[j] = join (f.a1, g.a1), a2[j] = join (f.a2, g.a2);
            s0[j] = join (f.s0, g.s0), s1[j] = join (f.s1, g.s1);
            y[j] = join (carry[2 * j], carry[2 * j + 1]);
        }
        // One step on sample x; the last section's output.
        const auto step = [&] (__m128d x) {
            __m128d out = _mm256_extractf128_pd (y[P - 1], 1);
            if constexpr (Odd)
                out = s[S - 1].step (out);
            for (uint32_t j = P; j-- > 0;)
            {
                const __m128d lower = j == 0 ? x : _mm256_extractf128_pd (y[j - 1], 1);
                const __m256d v = join (lower, _mm256_castpd256_pd128 (y[j]));
                y[j] = _mm256_add_pd (_mm256_mul_pd (v, b0[j]), s0[j]);
                s0[j] = _mm256_sub_pd (_mm256_add_pd (_mm256_mul_pd (v, b1[j]), s1[j]), _mm256_mul_pd (y[j], a1[j]));
                s1[j] = _mm256_sub_pd (_mm256_mul_pd (v, b2[j]), _mm256_mul_pd (y[j], a2[j]));
            }
            return Odd ? out : _mm256_extractf128_pd (y[P - 1], 1);
        };
        uint32_t i = D;
        // Samples i to i + 3 in, i - D to i - D + 3 out (those in are read first).
        for (; i + 4 <= n; i += 4)
        {
            FourPairs q;
            q.load (da, db, i);
            for (__m128d& x : q.p)
                x = step (x);
            q.store (da, db, i - D);
        }
        for (; i < n; ++i)
            storePair (da, db, i - D, step (loadPair (da, db, i)));
        for (uint32_t j = 0; j < P; ++j)
        {
            Section& f = s[2 * j];
            Section& g = s[2 * j + 1];
            f.s0 = _mm256_castpd256_pd128 (s0[j]), f.s1 = _mm256_castpd256_pd128 (s1[j]);
            g.s0 = _mm256_extractf128_pd (s0[j], 1), g.s1 = _mm256_extractf128_pd (s1[j], 1);
            carry[2 * j] = _mm256_castpd256_pd128 (y[j]), carry[2 * j + 1] = _mm256_extractf128_pd (y[j], 1);
        }
        for (i = n; i < n + D; ++i)
            edgeStep (i);
    }
};

template <uint32_t P, bool Odd>
VQMR_INLINE void pipeline (Section* s, double* da, double* db, uint32_t n) noexcept
{
    Pipeline<P, Odd> p { s, {}, da, db, n };
    p.run();
}
#endif

// sections <= kMaxSections, coefficients 6 per section, state 2 per section.
VQMR_INLINE void biquadPair (double* da, double* db, uint32_t n, const double* ca, const double* cb, double* sa,
                             double* sb, uint32_t sections) noexcept
{
    if (n == 0 || sections == 0)
        return;
    Section s[kMaxSections];
    for (uint32_t k = 0; k < sections; ++k)
        s[k] = Section (ca + 6 * k, cb + 6 * k, sa + 2 * k, sb + 2 * k);
#if defined(__AVX__)
    switch (sections)
    {
        case 1: oneSection (s[0], da, db, n); break;
        case 2: pipeline<1, false> (s, da, db, n); break;
        case 3: pipeline<1, true> (s, da, db, n); break;
        case 4: pipeline<2, false> (s, da, db, n); break;
        case 5: pipeline<2, true> (s, da, db, n); break;
        case 6: pipeline<3, false> (s, da, db, n); break;
        case 7: pipeline<3, true> (s, da, db, n); break;
        default: pipeline<4, false> (s, da, db, n); break;
    }
#else
    if (sections == 1)
        allSections<1> (s, 1, da, db, n);
    else if (sections == 2)
        allSections<2> (s, 2, da, db, n);
    else
        allSections<0> (s, sections, da, db, n);
#endif
    for (uint32_t k = 0; k < sections; ++k)
        s[k].save (sa + 2 * k, sb + 2 * k);
}
} // namespace bqp
} // namespace vqmr
} // namespace
