/*
 * Wraps single SSE, AVX and AVX-512 instructions in overloads that share one name per operation,
 * so a kernel template can call the same name at different vector widths. The __AVX__, __FMA__ and
 * __AVX512F__ guards decide which overloads exist in a unit. The complex helpers are made to be
 * chained: dupRe, dupIm and swapPairs arrange the operands, then addSub or fmaddSub combines them
 * into a product. At the end, foldLanes reduces a vector to one scalar, and sMulAdd and vMulAdd
 * choose between fused and separate multiply-add at compile time.
 */
#pragma once

// More operations of the vector wrapper for the kernels beyond the
// element-wise ones: min, cmpLe, roundNearest (ties to even), reverse (lane
// order), the complex helpers dupRe / dupIm / swapPairs / addSub /
// fmaddSub on interleaved (re, im) pairs, and the pairwise lane fold of the
// reductions. Same rules as vQMR_vec.h: per-level units only, internal
// linkage, no standard headers.

#include "dsp/vector/vQMR_vec.h"

namespace
{
namespace vqmr
{

// ---- 128 bits ------------------------------------------------------------

VQMR_INLINE F32x4 min (F32x4 a, F32x4 b)
{
    // Operand order matters: if either lane is NaN, or both are zeros, the lane of b is returned.
    return { _mm_min_ps (a.v, b.v) };
} // a < b ? a : b
VQMR_INLINE F64x2 min (F64x2 a, F64x2 b)
{
    return { _mm_min_pd (a.v, b.v) };
}
// A lane with NaN on either side compares false, at the wider levels too.
VQMR_INLINE M128F cmpLe (F32x4 a, F32x4 b)
{
    return { _mm_cmple_ps (a.v, b.v) };
}
VQMR_INLINE M128D cmpLe (F64x2 a, F64x2 b)
{
    return { _mm_cmple_pd (a.v, b.v) };
}
VQMR_INLINE F32x4 roundNearest (F32x4 a)
{
    // The mode is encoded in the instruction, so the current MXCSR rounding mode has no effect:
    // 2.5 gives 2 and 3.5 gives 4. _MM_FROUND_NO_EXC keeps the inexact flag from being raised.
    return { _mm_round_ps (a.v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC) };
}
VQMR_INLINE F64x2 roundNearest (F64x2 a)
{
    return { _mm_round_pd (a.v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC) };
}
VQMR_INLINE F32x4 reverse (F32x4 a)
{
    return { _mm_shuffle_ps (a.v, a.v, _MM_SHUFFLE (0, 1, 2, 3)) };
}
VQMR_INLINE F64x2 reverse (F64x2 a)
{
    return { _mm_shuffle_pd (a.v, a.v, 1) };
}
VQMR_INLINE F32x4 dupRe (F32x4 a)
{
    return { _mm_moveldup_ps (a.v) };
}
VQMR_INLINE F32x4 dupIm (F32x4 a)
{
    return { _mm_movehdup_ps (a.v) };
}
VQMR_INLINE F32x4 swapPairs (F32x4 a)
{
    // _MM_SHUFFLE names the highest lane first, so lanes 0 1 2 3 become 1 0 3 2.
    return { _mm_shuffle_ps (a.v, a.v, _MM_SHUFFLE (2, 3, 0, 1)) };
}
VQMR_INLINE F32x4 addSub (F32x4 a, F32x4 b)
{
    return { _mm_addsub_ps (a.v, b.v) };
} // even a - b, odd a + b
VQMR_INLINE F64x2 dupRe (F64x2 a)
{
    return { _mm_movedup_pd (a.v) };
}
VQMR_INLINE F64x2 dupIm (F64x2 a)
{
    return { _mm_unpackhi_pd (a.v, a.v) };
}
VQMR_INLINE F64x2 swapPairs (F64x2 a)
{
    // One complex double fills the vector, so swapping the pair is the same shuffle as reverse.
    return { _mm_shuffle_pd (a.v, a.v, 1) };
}
VQMR_INLINE F64x2 addSub (F64x2 a, F64x2 b)
{
    return { _mm_addsub_pd (a.v, b.v) };
}
#if defined(__FMA__)
// The complex product x * y is fmaddSub (dupRe (x), y, dupIm (x) * swapPairs (y)). For (1 + 2i)(3
// + 4i), c is (2 * 4, 2 * 3) = (8, 6), so the even lane gives 1 * 3 - 8 = -5 and the odd lane 1 *
// 4 + 6 = 10.
VQMR_INLINE F32x4 fmaddSub (F32x4 a, F32x4 b, F32x4 c)
{
    return { _mm_fmaddsub_ps (a.v, b.v, c.v) };
} // even a*b - c, odd a*b + c
VQMR_INLINE F64x2 fmaddSub (F64x2 a, F64x2 b, F64x2 c)
{
    return { _mm_fmaddsub_pd (a.v, b.v, c.v) };
}
#endif

// ---- 256 bits ------------------------------------------------------------

#if defined(__AVX__)
VQMR_INLINE F32x8 min (F32x8 a, F32x8 b)
{
    return { _mm256_min_ps (a.v, b.v) };
}
VQMR_INLINE F64x4 min (F64x4 a, F64x4 b)
{
    return { _mm256_min_pd (a.v, b.v) };
}
VQMR_INLINE M256F cmpLe (F32x8 a, F32x8 b)
{
    return { _mm256_cmp_ps (a.v, b.v, _CMP_LE_OQ) };
}
VQMR_INLINE M256D cmpLe (F64x4 a, F64x4 b)
{
    return { _mm256_cmp_pd (a.v, b.v, _CMP_LE_OQ) };
}
VQMR_INLINE F32x8 roundNearest (F32x8 a)
{
    return { _mm256_round_ps (a.v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC) };
}
VQMR_INLINE F64x4 roundNearest (F64x4 a)
{
    return { _mm256_round_pd (a.v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC) };
}
VQMR_INLINE F32x8 reverse (F32x8 a)
{
    // This permute stays inside each 128-bit half, so lanes 0..7 become 3 2 1 0 7 6 5 4; swapping
    // the halves then gives 7..0.
    const __m256 r = _mm256_permute_ps (a.v, _MM_SHUFFLE (0, 1, 2, 3));
    return { _mm256_permute2f128_ps (r, r, 1) };
}
VQMR_INLINE F64x4 reverse (F64x4 a)
{
    // One selector bit per lane: 0x5 gives 1 0 3 2, and the half swap completes 3 2 1 0.
    const __m256d r = _mm256_permute_pd (a.v, 0x5);
    return { _mm256_permute2f128_pd (r, r, 1) };
}
VQMR_INLINE F32x8 dupRe (F32x8 a)
{
    return { _mm256_moveldup_ps (a.v) };
}
VQMR_INLINE F32x8 dupIm (F32x8 a)
{
    return { _mm256_movehdup_ps (a.v) };
}
VQMR_INLINE F32x8 swapPairs (F32x8 a)
{
    return { _mm256_permute_ps (a.v, _MM_SHUFFLE (2, 3, 0, 1)) };
}
VQMR_INLINE F32x8 addSub (F32x8 a, F32x8 b)
{
    return { _mm256_addsub_ps (a.v, b.v) };
}
VQMR_INLINE F64x4 dupRe (F64x4 a)
{
    return { _mm256_movedup_pd (a.v) };
}
VQMR_INLINE F64x4 dupIm (F64x4 a)
{
    // Set bits pick the upper double of each pair, giving lanes 1 1 3 3.
    return { _mm256_permute_pd (a.v, 0xF) };
}
VQMR_INLINE F64x4 swapPairs (F64x4 a)
{
    return { _mm256_permute_pd (a.v, 0x5) };
}
VQMR_INLINE F64x4 addSub (F64x4 a, F64x4 b)
{
    return { _mm256_addsub_pd (a.v, b.v) };
}
#if defined(__FMA__)
VQMR_INLINE F32x8 fmaddSub (F32x8 a, F32x8 b, F32x8 c)
{
    return { _mm256_fmaddsub_ps (a.v, b.v, c.v) };
}
VQMR_INLINE F64x4 fmaddSub (F64x4 a, F64x4 b, F64x4 c)
{
    return { _mm256_fmaddsub_pd (a.v, b.v, c.v) };
}
#endif
#endif // __AVX__

// ---- 512 bits ------------------------------------------------------------

#if defined(__AVX512F__)
VQMR_INLINE F32x16 min (F32x16 a, F32x16 b)
{
    return { _mm512_min_ps (a.v, b.v) };
}
VQMR_INLINE F64x8 min (F64x8 a, F64x8 b)
{
    return { _mm512_min_pd (a.v, b.v) };
}
VQMR_INLINE K16 cmpLe (F32x16 a, F32x16 b)
{
    return { _mm512_cmp_ps_mask (a.v, b.v, _CMP_LE_OQ) };
}
VQMR_INLINE K8 cmpLe (F64x8 a, F64x8 b)
{
    return { _mm512_cmp_pd_mask (a.v, b.v, _CMP_LE_OQ) };
}
VQMR_INLINE F32x16 roundNearest (F32x16 a)
{
    // The upper four bits of the immediate count the fraction bits to keep; they are zero here, so
    // the result is a whole number.
    return { _mm512_roundscale_ps (a.v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC) };
}
VQMR_INLINE F64x8 roundNearest (F64x8 a)
{
    return { _mm512_roundscale_pd (a.v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC) };
}
VQMR_INLINE F32x16 reverse (F32x16 a)
{
    // The set intrinsic takes the highest lane first, so index lane 0 holds 15 and the permute
    // crosses the 128-bit blocks in one step.
    return { _mm512_permutexvar_ps (_mm512_set_epi32 (0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15), a.v) };
}
VQMR_INLINE F64x8 reverse (F64x8 a)
{
    return { _mm512_permutexvar_pd (_mm512_set_epi64 (0, 1, 2, 3, 4, 5, 6, 7), a.v) };
}
VQMR_INLINE F32x16 dupRe (F32x16 a)
{
    return { _mm512_moveldup_ps (a.v) };
}
VQMR_INLINE F32x16 dupIm (F32x16 a)
{
    return { _mm512_movehdup_ps (a.v) };
}
VQMR_INLINE F32x16 swapPairs (F32x16 a)
{
    return { _mm512_permute_ps (a.v, _MM_SHUFFLE (2, 3, 0, 1)) };
}
VQMR_INLINE F64x8 dupRe (F64x8 a)
{
    return { _mm512_movedup_pd (a.v) };
}
VQMR_INLINE F64x8 dupIm (F64x8 a)
{
    return { _mm512_permute_pd (a.v, 0xFF) };
}
VQMR_INLINE F64x8 swapPairs (F64x8 a)
{
    return { _mm512_permute_pd (a.v, 0x55) };
}
// Belongs to AVX512F itself, hence no __FMA__ guard at this width.
VQMR_INLINE F32x16 fmaddSub (F32x16 a, F32x16 b, F32x16 c)
{
    return { _mm512_fmaddsub_ps (a.v, b.v, c.v) };
}
VQMR_INLINE F64x8 fmaddSub (F64x8 a, F64x8 b, F64x8 c)
{
    return { _mm512_fmaddsub_pd (a.v, b.v, c.v) };
}
#endif // __AVX512F__

// ---- scalar helpers --------------------------------------------------------

VQMR_INLINE float sCopySign (float a, float b)
{
    // Takes the magnitude of a and the sign bit of b, so a negative zero in b also makes the
    // result negative.
    return __builtin_copysignf (a, b);
}
VQMR_INLINE double sCopySign (double a, double b)
{
    return __builtin_copysign (a, b);
}
VQMR_INLINE bool sIsNan (float x)
{
    // Only NaN differs from itself. Finite-math compiler options may fold this test to false.
    return x != x;
}
VQMR_INLINE bool sIsNan (double x)
{
    return x != x;
}

// The lanes of v folded pairwise: a 512-bit vector first adds its upper half
// onto its lower half, then neighbours are added level by level:
// 4 lanes (l0 + l1) + (l2 + l3), 8 lanes ((l0 + l1) + (l2 + l3)) + (...).
template <class V>
VQMR_INLINE typename V::T foldLanes (V v)
{
    using T = typename V::T;
    // The lane count must be a power of two, as the halving below has to end at exactly one.
    T l[V::lanes];
    v.store (Unaligned {}, l);
    unsigned count = V::lanes;
    if (V::bytes == 64)
    {
        count /= 2;
        for (unsigned i = 0; i < count; ++i)
            l[i] = l[i] + l[i + count];
    }
    while (count > 1)
    {
        // Folding in place works because slot i is written only after slots 2i and 2i + 1 are
        // read, and later steps read higher slots. Eight doubles 1..8 at 512 bits first become 6 8
        // 10 12, then 14 22, then 36. Floating-point addition is not associative, so another order
        // can change the last bits.
        count /= 2;
        for (unsigned i = 0; i < count; ++i)
            l[i] = l[2 * i] + l[2 * i + 1];
    }
    return l[0];
}

template <bool Fuse, class T>
VQMR_INLINE T sMulAdd (T a, T b, T c)
{
    // The branch not chosen is discarded at compile time, so sFma is not instantiated when Fuse is
    // false.
    if constexpr (Fuse)
        return sFma (a, b, c);
    else
        return a * b + c;
}

// Vector counterpart of sMulAdd; use the same Fuse for both when scalar and vector results have to
// round alike.
template <bool Fuse, class V>
VQMR_INLINE V vMulAdd (V a, V b, V c)
{
    if constexpr (Fuse)
        return fmadd (a, b, c);
    else
        return a * b + c;
}

} // namespace vqmr
} // namespace
