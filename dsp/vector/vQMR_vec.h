/*
 * Gives kernel templates one set of operations over 128, 256 and 512 bit registers, so the same
 * source can be instantiated for each width. Each vector type wraps one register by value, and
 * overloaded free functions map onto the matching intrinsics; comparisons yield a mask that select
 * and the keep functions consume. At the end, addressBits merges the pointers of a call,
 * forEachBlock uses the result to pick aligned or unaligned access, and map builds on both to
 * load, compute and store. Elements that do not fill a block go to a scalar function, for which
 * the scalar helpers serve.
 */
#pragma once

// Thin vector wrapper for the per-level kernel units.
//
// Include only from a unit compiled with the flags of its level; the types a
// unit may use follow its flags (__SSE4_1__, __AVX__, __AVX2__, __FMA__,
// __AVX512F__). Everything here has internal linkage, so nothing compiled for
// one level can be merged by the linker into code of another level. For the
// same reason a level unit includes no standard header with inline functions
// and uses the compiler builtins below for its scalar loops.
//
// Vector types: F32x4 F64x2 I32x4 (SSE4.1), F32x8 F64x4 (AVX), I32x8 (AVX2),
// F32x16 F64x8 I32x16 (AVX-512F). Each has
//   T, lanes, bytes, Mask
//   static load(tag, p), store(tag, p) member, static set1(x), static zero()
//   operators + - * / (and unary -, a sign flip)
// and the free functions abs, floor, trunc, max, cmpGt, cmpGe, cmpLt, select,
// keepWhere / keepWhereNot (the other lanes +0),
// fmadd, fmsub, fnmadd (with __FMA__), bitAnd / bitOr / bitXor / bitAndNot.
// Float types also convert int32 vectors: loadInt32(p) and storeTruncInt32(p)
// (unaligned, truncating; out-of-range and NaN give INT32_MIN).

#if ! defined(__SSE4_1__)
#error "vQMR_vec.h is for the per-level kernel units only"
#endif

#if defined(__AVX512F__) && defined(__GNUC__) && ! defined(__clang__) && __GNUC__ < 13
// GCC 12's AVX-512 intrinsics start from _mm512_undefined_*() and trip
// -Wmaybe-uninitialized once inlined (GCC bug 105593).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <immintrin.h>
#include <stdint.h>

// Forces inlining even where the optimiser would decline, so the small wrappers cost no call and
// registers need not pass through memory.
#define VQMR_INLINE inline __attribute__ ((always_inline))

namespace
{
namespace vqmr
{

// Empty tag types: the overload of load or store is chosen at compile time, so the inner loops
// carry no alignment test.
struct Aligned
{
};
struct Unaligned
{
};

// ---- scalar helpers (no libm, no inline standard functions) -------------

VQMR_INLINE int roundDownToMultiple (int k, int n)
{
    // The multiple comes first and must not be zero. For k = 8 and n = 29 this gives 29 - 5 = 24;
    // n below k gives 0.
    return n - n % k;
}
VQMR_INLINE float sFloor (float x)
{
    // Only the lowest lane is rounded, the others come from the zero register. -1.5 gives -2, and
    // the inexact flag is left untouched.
    return _mm_cvtss_f32 (_mm_round_ss (_mm_setzero_ps(), _mm_set_ss (x), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
}
VQMR_INLINE double sFloor (double x)
{
    return _mm_cvtsd_f64 (_mm_round_sd (_mm_setzero_pd(), _mm_set_sd (x), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
}
VQMR_INLINE float sTrunc (float x)
{
    // Rounds toward zero, so -1.5 gives -1 where sFloor gives -2. The result stays a float, so
    // values beyond the int32 range survive.
    return _mm_cvtss_f32 (_mm_round_ss (_mm_setzero_ps(), _mm_set_ss (x), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
}
VQMR_INLINE double sTrunc (double x)
{
    return _mm_cvtsd_f64 (_mm_round_sd (_mm_setzero_pd(), _mm_set_sd (x), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
}
VQMR_INLINE float sAbs (float x)
{
    // Clears the sign bit only: -0 becomes +0 and a NaN stays a NaN.
    return __builtin_fabsf (x);
}
VQMR_INLINE double sAbs (double x)
{
    return __builtin_fabs (x);
}
VQMR_INLINE int32_t sTruncToInt32 (float x)
{
    // 2.9 gives 2 and -2.9 gives -2. NaN and values outside the int32 range give INT32_MIN, the
    // same as the vector conversions, so block and tail agree.
    return _mm_cvttss_si32 (_mm_set_ss (x));
}
VQMR_INLINE int32_t sTruncToInt32 (double x)
{
    // Same rule as the float overload, but a double holds every int32 exactly, so no in-range
    // integer is lost before the conversion.
    return _mm_cvttsd_si32 (_mm_set_sd (x));
}
#if defined(__FMA__)
// With -mfma the builtins become one vfmadd instruction (no libm call).
VQMR_INLINE float sFma (float a, float b, float c)
{
    // The product is not rounded before the addition, so the result can differ in the last bit
    // from a * b + c.
    return __builtin_fmaf (a, b, c);
}
VQMR_INLINE double sFma (double a, double b, double c)
{
    return __builtin_fma (a, b, c);
}
#else
// Only reached by code a level without FMA never instantiates.
VQMR_INLINE float sFma (float a, float b, float c)
{
    // Without the FMA flag this builtin may turn into a library call; the definition exists so
    // that templates naming sFma still compile.
    return __builtin_fmaf (a, b, c);
}
VQMR_INLINE double sFma (double a, double b, double c)
{
    return __builtin_fma (a, b, c);
}
#endif

// ---- 128 bits ------------------------------------------------------------

struct M128F
{
    // Comparison result with each lane all ones or all zeros. Being a type of its own, it cannot
    // be passed by mistake where numbers are expected.
    __m128 v;
};
struct M128D
{
    __m128d v;
};

// Four floats in one SSE register. The members T, Mask, lanes and bytes are what the templates use
// to stay independent of the width.
struct F32x4
{
    using T = float;
    using Mask = M128F;
    static constexpr unsigned lanes = 4;
    // Also the alignment that the Aligned overloads require; forEachBlock tests addresses against
    // it.
    static constexpr unsigned bytes = 16;
    __m128 v;

    // p must be a multiple of 16 bytes, otherwise the access may fault.
    static VQMR_INLINE F32x4 load (Aligned, const float* p) { return { _mm_load_ps (p) }; }
    static VQMR_INLINE F32x4 load (Unaligned, const float* p) { return { _mm_loadu_ps (p) }; }
    VQMR_INLINE void store (Aligned, float* p) const { _mm_store_ps (p, v); }
    VQMR_INLINE void store (Unaligned, float* p) const { _mm_storeu_ps (p, v); }
    static VQMR_INLINE F32x4 set1 (float x) { return { _mm_set1_ps (x) }; }
    static VQMR_INLINE F32x4 zero() { return { _mm_setzero_ps() }; }
    static VQMR_INLINE F32x4 loadInt32 (const int32_t* p)
    {
        // Floats hold integers exactly only up to 2^24 in magnitude, so larger ones are rounded:
        // 16777217 becomes 16777216 in the default rounding mode.
        return { _mm_cvtepi32_ps (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (p))) };
    }
    VQMR_INLINE void storeTruncInt32 (int32_t* p) const
    {
        // The extra t in cvtt means truncation whatever the current rounding mode is; plain cvtps
        // would turn 2.7 into 3 by default.
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (p), _mm_cvttps_epi32 (v));
    }
};

// Two doubles in one SSE register, with the same members as F32x4 so that a template can take
// either.
struct F64x2
{
    using T = double;
    using Mask = M128D;
    static constexpr unsigned lanes = 2;
    static constexpr unsigned bytes = 16;
    __m128d v;

    static VQMR_INLINE F64x2 load (Aligned, const double* p) { return { _mm_load_pd (p) }; }
    static VQMR_INLINE F64x2 load (Unaligned, const double* p) { return { _mm_loadu_pd (p) }; }
    VQMR_INLINE void store (Aligned, double* p) const { _mm_store_pd (p, v); }
    VQMR_INLINE void store (Unaligned, double* p) const { _mm_storeu_pd (p, v); }
    static VQMR_INLINE F64x2 set1 (double x) { return { _mm_set1_pd (x) }; }
    static VQMR_INLINE F64x2 zero() { return { _mm_setzero_pd() }; }
    static VQMR_INLINE F64x2 loadInt32 (const int32_t* p)
    {
        // Loads only 8 bytes, the two integers needed; a full 16-byte load would read past the end
        // of the array at its last block.
        return { _mm_cvtepi32_pd (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (p))) };
    }
    VQMR_INLINE void storeTruncInt32 (int32_t* p) const
    {
        // The conversion leaves two integers in the low half, and only those 8 bytes are written,
        // so the memory behind them is untouched.
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (p), _mm_cvttpd_epi32 (v));
    }
};

// Integer lanes for the kernels over int32. It has no Mask or zero(), so templates that need these
// cannot take it.
struct I32x4
{
    using T = int32_t;
    static constexpr unsigned lanes = 4;
    static constexpr unsigned bytes = 16;
    __m128i v;

    static VQMR_INLINE I32x4 load (Aligned, const int32_t* p)
    {
        return { _mm_load_si128 (reinterpret_cast<const __m128i*> (p)) };
    }
    static VQMR_INLINE I32x4 load (Unaligned, const int32_t* p)
    {
        return { _mm_loadu_si128 (reinterpret_cast<const __m128i*> (p)) };
    }
    VQMR_INLINE void store (Aligned, int32_t* p) const { _mm_store_si128 (reinterpret_cast<__m128i*> (p), v); }
    VQMR_INLINE void store (Unaligned, int32_t* p) const { _mm_storeu_si128 (reinterpret_cast<__m128i*> (p), v); }
    static VQMR_INLINE I32x4 set1 (int32_t x) { return { _mm_set1_epi32 (x) }; }
};

VQMR_INLINE F32x4 operator+ (F32x4 a, F32x4 b)
{
    return { _mm_add_ps (a.v, b.v) };
}
VQMR_INLINE F32x4 operator- (F32x4 a, F32x4 b)
{
    return { _mm_sub_ps (a.v, b.v) };
}
VQMR_INLINE F32x4 operator* (F32x4 a, F32x4 b)
{
    return { _mm_mul_ps (a.v, b.v) };
}
VQMR_INLINE F32x4 operator/ (F32x4 a, F32x4 b)
{
    return { _mm_div_ps (a.v, b.v) };
}
VQMR_INLINE F32x4 operator- (F32x4 a)
{
    // Flipping the sign bit also turns +0 into -0, which subtracting from zero would not do.
    return { _mm_xor_ps (a.v, _mm_set1_ps (-0.0f)) };
}
VQMR_INLINE F32x4 abs (F32x4 a)
{
    // -0.0f has just the sign bit set, so and-not clears that bit and keeps the rest: -3 becomes
    // 3, -0 becomes +0.
    return { _mm_andnot_ps (_mm_set1_ps (-0.0f), a.v) };
}
VQMR_INLINE F32x4 floor (F32x4 a)
{
    // Result stays in float lanes, so large values and infinities pass through unchanged instead
    // of overflowing an integer.
    return { _mm_round_ps (a.v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC) };
}
VQMR_INLINE F32x4 trunc (F32x4 a)
{
    return { _mm_round_ps (a.v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC) };
}
VQMR_INLINE F32x4 max (F32x4 a, F32x4 b)
{
    // Operand order matters: when either lane is NaN the second operand comes back, so max(NaN, 0)
    // is 0 but max(0, NaN) is NaN. Swapping the arguments changes which NaNs get through.
    return { _mm_max_ps (a.v, b.v) };
} // a > b ? a : b
VQMR_INLINE F32x4 bitAnd (F32x4 a, F32x4 b)
{
    return { _mm_and_ps (a.v, b.v) };
}
VQMR_INLINE F32x4 bitOr (F32x4 a, F32x4 b)
{
    return { _mm_or_ps (a.v, b.v) };
}
VQMR_INLINE F32x4 bitXor (F32x4 a, F32x4 b)
{
    return { _mm_xor_ps (a.v, b.v) };
}
VQMR_INLINE F32x4 bitAndNot (F32x4 a, F32x4 b)
{
    // The inverted operand is the first. With the sign bit as a this strips the sign from b; with
    // the arguments swapped it would give something quite different.
    return { _mm_andnot_ps (a.v, b.v) };
} // ~a & b
VQMR_INLINE M128F cmpGt (F32x4 a, F32x4 b)
{
    // False for a lane with a NaN on either side, so not (a > b) is not the same as a <= b.
    return { _mm_cmpgt_ps (a.v, b.v) };
}
VQMR_INLINE M128F cmpGe (F32x4 a, F32x4 b)
{
    return { _mm_cmpge_ps (a.v, b.v) };
}
VQMR_INLINE M128F cmpLt (F32x4 a, F32x4 b)
{
    return { _mm_cmplt_ps (a.v, b.v) };
}
VQMR_INLINE F32x4 select (M128F m, F32x4 t, F32x4 f)
{
    // blendv takes its second operand where the mask is set, hence f before t. It looks only at
    // the top bit of each mask lane.
    return { _mm_blendv_ps (f.v, t.v, m.v) };
}
VQMR_INLINE F32x4 keepWhere (M128F m, F32x4 t)
{
    // Works because a true lane is all ones. Unlike select, this needs the full lane pattern, not
    // just the top bit.
    return { _mm_and_ps (m.v, t.v) };
} // t where m, else +0
VQMR_INLINE F32x4 keepWhereNot (M128F m, F32x4 f)
{
    // Together with keepWhere on the same mask this splits lanes into two disjoint sets, so the
    // two results can be joined with bitOr.
    return { _mm_andnot_ps (m.v, f.v) };
} // +0 where m, else f

VQMR_INLINE F64x2 operator+ (F64x2 a, F64x2 b)
{
    return { _mm_add_pd (a.v, b.v) };
}
VQMR_INLINE F64x2 operator- (F64x2 a, F64x2 b)
{
    return { _mm_sub_pd (a.v, b.v) };
}
VQMR_INLINE F64x2 operator* (F64x2 a, F64x2 b)
{
    return { _mm_mul_pd (a.v, b.v) };
}
VQMR_INLINE F64x2 operator/ (F64x2 a, F64x2 b)
{
    return { _mm_div_pd (a.v, b.v) };
}
VQMR_INLINE F64x2 operator- (F64x2 a)
{
    // The double constant puts the sign in bit 63; a pair of float sign bits here would also flip
    // a mantissa bit.
    return { _mm_xor_pd (a.v, _mm_set1_pd (-0.0)) };
}
VQMR_INLINE F64x2 abs (F64x2 a)
{
    return { _mm_andnot_pd (_mm_set1_pd (-0.0), a.v) };
}
VQMR_INLINE F64x2 floor (F64x2 a)
{
    return { _mm_round_pd (a.v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC) };
}
VQMR_INLINE F64x2 trunc (F64x2 a)
{
    return { _mm_round_pd (a.v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC) };
}
VQMR_INLINE F64x2 max (F64x2 a, F64x2 b)
{
    // As for floats, a NaN on either side, or two zeros of differing sign, gives the second
    // operand.
    return { _mm_max_pd (a.v, b.v) };
}
VQMR_INLINE F64x2 bitAnd (F64x2 a, F64x2 b)
{
    return { _mm_and_pd (a.v, b.v) };
}
VQMR_INLINE F64x2 bitOr (F64x2 a, F64x2 b)
{
    return { _mm_or_pd (a.v, b.v) };
}
VQMR_INLINE F64x2 bitXor (F64x2 a, F64x2 b)
{
    return { _mm_xor_pd (a.v, b.v) };
}
VQMR_INLINE F64x2 bitAndNot (F64x2 a, F64x2 b)
{
    return { _mm_andnot_pd (a.v, b.v) };
}
VQMR_INLINE M128D cmpGt (F64x2 a, F64x2 b)
{
    // Ordered comparison as in the float version: a NaN lane yields an all-zero mask.
    return { _mm_cmpgt_pd (a.v, b.v) };
}
VQMR_INLINE M128D cmpGe (F64x2 a, F64x2 b)
{
    return { _mm_cmpge_pd (a.v, b.v) };
}
VQMR_INLINE M128D cmpLt (F64x2 a, F64x2 b)
{
    return { _mm_cmplt_pd (a.v, b.v) };
}
VQMR_INLINE F64x2 select (M128D m, F64x2 t, F64x2 f)
{
    // Arguments reversed for blendv; t is taken where the mask's top bit is set.
    return { _mm_blendv_pd (f.v, t.v, m.v) };
}
VQMR_INLINE F64x2 keepWhere (M128D m, F64x2 t)
{
    return { _mm_and_pd (m.v, t.v) };
}
VQMR_INLINE F64x2 keepWhereNot (M128D m, F64x2 f)
{
    return { _mm_andnot_pd (m.v, f.v) };
}

VQMR_INLINE I32x4 operator+ (I32x4 a, I32x4 b)
{
    // Wraps modulo 2^32 on overflow instead of being undefined as scalar int addition is.
    return { _mm_add_epi32 (a.v, b.v) };
}
VQMR_INLINE I32x4 operator* (I32x4 a, I32x4 b)
{
    // 100000 * 100000 = 10000000000 leaves 1410065408 after dropping the high bits. The low half
    // is the same for signed and unsigned operands.
    return { _mm_mullo_epi32 (a.v, b.v) };
} // low 32 bits

#if defined(__FMA__)
VQMR_INLINE F32x4 fmadd (F32x4 a, F32x4 b, F32x4 c)
{
    // a b + c with a single rounding. It exists only with FMA, so templates must name it behind a
    // compile-time switch or in units that have the flag.
    return { _mm_fmadd_ps (a.v, b.v, c.v) };
}
VQMR_INLINE F32x4 fmsub (F32x4 a, F32x4 b, F32x4 c)
{
    // a b - c, rounded once; the subtraction applies to the last argument.
    return { _mm_fmsub_ps (a.v, b.v, c.v) };
}
// c - a b, rounded once.
VQMR_INLINE F32x4 fnmadd (F32x4 a, F32x4 b, F32x4 c)
{
    return { _mm_fnmadd_ps (a.v, b.v, c.v) };
}
VQMR_INLINE F64x2 fmadd (F64x2 a, F64x2 b, F64x2 c)
{
    return { _mm_fmadd_pd (a.v, b.v, c.v) };
}
VQMR_INLINE F64x2 fmsub (F64x2 a, F64x2 b, F64x2 c)
{
    return { _mm_fmsub_pd (a.v, b.v, c.v) };
}
// c - a b, rounded once.
VQMR_INLINE F64x2 fnmadd (F64x2 a, F64x2 b, F64x2 c)
{
    return { _mm_fnmadd_pd (a.v, b.v, c.v) };
}
#endif

// ---- 256 bits ------------------------------------------------------------

#if defined(__AVX__)
struct M256F
{
    // Same all-ones or all-zeros lanes as the 128-bit masks, eight of them.
    __m256 v;
};
struct M256D
{
    __m256d v;
};

// Eight floats in one AVX register. Aligned access now needs 32 bytes, so an array aligned for
// F32x4 need not be aligned for this type.
struct F32x8
{
    using T = float;
    using Mask = M256F;
    static constexpr unsigned lanes = 8;
    static constexpr unsigned bytes = 32;
    __m256 v;

    static VQMR_INLINE F32x8 load (Aligned, const float* p) { return { _mm256_load_ps (p) }; }
    static VQMR_INLINE F32x8 load (Unaligned, const float* p) { return { _mm256_loadu_ps (p) }; }
    VQMR_INLINE void store (Aligned, float* p) const { _mm256_store_ps (p, v); }
    VQMR_INLINE void store (Unaligned, float* p) const { _mm256_storeu_ps (p, v); }
    static VQMR_INLINE F32x8 set1 (float x) { return { _mm256_set1_ps (x) }; }
    static VQMR_INLINE F32x8 zero() { return { _mm256_setzero_ps() }; }
    static VQMR_INLINE F32x8 loadInt32 (const int32_t* p)
    {
        // The integer load and this conversion are part of plain AVX, so they are available
        // although integer arithmetic on 256 bits has to wait for AVX2.
        return { _mm256_cvtepi32_ps (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (p))) };
    }
    VQMR_INLINE void storeTruncInt32 (int32_t* p) const
    {
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (p), _mm256_cvttps_epi32 (v));
    }
};

struct F64x4
{
    using T = double;
    using Mask = M256D;
    static constexpr unsigned lanes = 4;
    static constexpr unsigned bytes = 32;
    __m256d v;

    static VQMR_INLINE F64x4 load (Aligned, const double* p) { return { _mm256_load_pd (p) }; }
    static VQMR_INLINE F64x4 load (Unaligned, const double* p) { return { _mm256_loadu_pd (p) }; }
    VQMR_INLINE void store (Aligned, double* p) const { _mm256_store_pd (p, v); }
    VQMR_INLINE void store (Unaligned, double* p) const { _mm256_storeu_pd (p, v); }
    static VQMR_INLINE F64x4 set1 (double x) { return { _mm256_set1_pd (x) }; }
    static VQMR_INLINE F64x4 zero() { return { _mm256_setzero_pd() }; }
    static VQMR_INLINE F64x4 loadInt32 (const int32_t* p)
    {
        // Four int32 fill only 128 bits, so the integer side uses the SSE load while the result is
        // 256 bits wide.
        return { _mm256_cvtepi32_pd (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (p))) };
    }
    VQMR_INLINE void storeTruncInt32 (int32_t* p) const
    {
        // Four doubles narrow to four int32, so 16 bytes are written, half of bytes.
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (p), _mm256_cvttpd_epi32 (v));
    }
};

VQMR_INLINE F32x8 operator+ (F32x8 a, F32x8 b)
{
    return { _mm256_add_ps (a.v, b.v) };
}
VQMR_INLINE F32x8 operator- (F32x8 a, F32x8 b)
{
    return { _mm256_sub_ps (a.v, b.v) };
}
VQMR_INLINE F32x8 operator* (F32x8 a, F32x8 b)
{
    return { _mm256_mul_ps (a.v, b.v) };
}
VQMR_INLINE F32x8 operator/ (F32x8 a, F32x8 b)
{
    return { _mm256_div_ps (a.v, b.v) };
}
VQMR_INLINE F32x8 operator- (F32x8 a)
{
    return { _mm256_xor_ps (a.v, _mm256_set1_ps (-0.0f)) };
}
VQMR_INLINE F32x8 abs (F32x8 a)
{
    return { _mm256_andnot_ps (_mm256_set1_ps (-0.0f), a.v) };
}
VQMR_INLINE F32x8 floor (F32x8 a)
{
    // Each lane is rounded independently, so the result matches the 128-bit floor for the same
    // value.
    return { _mm256_round_ps (a.v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC) };
}
VQMR_INLINE F32x8 trunc (F32x8 a)
{
    return { _mm256_round_ps (a.v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC) };
}
VQMR_INLINE F32x8 max (F32x8 a, F32x8 b)
{
    // Keeps the SSE rule that the second operand wins on NaN, so kernels behave alike at both
    // widths.
    return { _mm256_max_ps (a.v, b.v) };
}
VQMR_INLINE F32x8 bitAnd (F32x8 a, F32x8 b)
{
    return { _mm256_and_ps (a.v, b.v) };
}
VQMR_INLINE F32x8 bitOr (F32x8 a, F32x8 b)
{
    return { _mm256_or_ps (a.v, b.v) };
}
VQMR_INLINE F32x8 bitXor (F32x8 a, F32x8 b)
{
    return { _mm256_xor_ps (a.v, b.v) };
}
VQMR_INLINE F32x8 bitAndNot (F32x8 a, F32x8 b)
{
    return { _mm256_andnot_ps (a.v, b.v) };
}
VQMR_INLINE M256F cmpGt (F32x8 a, F32x8 b)
{
    // The O stands for ordered: NaN compares false. The Q means a quiet NaN raises no invalid
    // flag, whereas the SSE greater-than does; the mask bits are the same.
    return { _mm256_cmp_ps (a.v, b.v, _CMP_GT_OQ) };
}
VQMR_INLINE M256F cmpGe (F32x8 a, F32x8 b)
{
    return { _mm256_cmp_ps (a.v, b.v, _CMP_GE_OQ) };
}
VQMR_INLINE M256F cmpLt (F32x8 a, F32x8 b)
{
    return { _mm256_cmp_ps (a.v, b.v, _CMP_LT_OQ) };
}
VQMR_INLINE F32x8 select (M256F m, F32x8 t, F32x8 f)
{
    // Same reversed order as the 128-bit blend, with false lanes first.
    return { _mm256_blendv_ps (f.v, t.v, m.v) };
}
VQMR_INLINE F32x8 keepWhere (M256F m, F32x8 t)
{
    return { _mm256_and_ps (m.v, t.v) };
}
VQMR_INLINE F32x8 keepWhereNot (M256F m, F32x8 f)
{
    return { _mm256_andnot_ps (m.v, f.v) };
}

VQMR_INLINE F64x4 operator+ (F64x4 a, F64x4 b)
{
    return { _mm256_add_pd (a.v, b.v) };
}
VQMR_INLINE F64x4 operator- (F64x4 a, F64x4 b)
{
    return { _mm256_sub_pd (a.v, b.v) };
}
VQMR_INLINE F64x4 operator* (F64x4 a, F64x4 b)
{
    return { _mm256_mul_pd (a.v, b.v) };
}
VQMR_INLINE F64x4 operator/ (F64x4 a, F64x4 b)
{
    return { _mm256_div_pd (a.v, b.v) };
}
VQMR_INLINE F64x4 operator- (F64x4 a)
{
    return { _mm256_xor_pd (a.v, _mm256_set1_pd (-0.0)) };
}
VQMR_INLINE F64x4 abs (F64x4 a)
{
    return { _mm256_andnot_pd (_mm256_set1_pd (-0.0), a.v) };
}
VQMR_INLINE F64x4 floor (F64x4 a)
{
    // Already available in plain AVX, so floor needs no AVX2.
    return { _mm256_round_pd (a.v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC) };
}
VQMR_INLINE F64x4 trunc (F64x4 a)
{
    return { _mm256_round_pd (a.v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC) };
}
VQMR_INLINE F64x4 max (F64x4 a, F64x4 b)
{
    return { _mm256_max_pd (a.v, b.v) };
}
VQMR_INLINE F64x4 bitAnd (F64x4 a, F64x4 b)
{
    return { _mm256_and_pd (a.v, b.v) };
}
VQMR_INLINE F64x4 bitOr (F64x4 a, F64x4 b)
{
    return { _mm256_or_pd (a.v, b.v) };
}
VQMR_INLINE F64x4 bitXor (F64x4 a, F64x4 b)
{
    return { _mm256_xor_pd (a.v, b.v) };
}
VQMR_INLINE F64x4 bitAndNot (F64x4 a, F64x4 b)
{
    return { _mm256_andnot_pd (a.v, b.v) };
}
VQMR_INLINE M256D cmpGt (F64x4 a, F64x4 b)
{
    // Yields four 64-bit lanes of all ones or all zeros, matching the width of the doubles they
    // select.
    return { _mm256_cmp_pd (a.v, b.v, _CMP_GT_OQ) };
}
VQMR_INLINE M256D cmpGe (F64x4 a, F64x4 b)
{
    return { _mm256_cmp_pd (a.v, b.v, _CMP_GE_OQ) };
}
VQMR_INLINE M256D cmpLt (F64x4 a, F64x4 b)
{
    return { _mm256_cmp_pd (a.v, b.v, _CMP_LT_OQ) };
}
VQMR_INLINE F64x4 select (M256D m, F64x4 t, F64x4 f)
{
    return { _mm256_blendv_pd (f.v, t.v, m.v) };
}
VQMR_INLINE F64x4 keepWhere (M256D m, F64x4 t)
{
    // A false lane becomes +0, never -0, because every bit is cleared.
    return { _mm256_and_pd (m.v, t.v) };
}
VQMR_INLINE F64x4 keepWhereNot (M256D m, F64x4 f)
{
    return { _mm256_andnot_pd (m.v, f.v) };
}

#if defined(__FMA__)
VQMR_INLINE F32x8 fmadd (F32x8 a, F32x8 b, F32x8 c)
{
    // Needs the FMA flag besides AVX, which is why a plain AVX unit has the vector type but not
    // this function.
    return { _mm256_fmadd_ps (a.v, b.v, c.v) };
}
VQMR_INLINE F32x8 fmsub (F32x8 a, F32x8 b, F32x8 c)
{
    return { _mm256_fmsub_ps (a.v, b.v, c.v) };
}
// c - a b, rounded once.
VQMR_INLINE F32x8 fnmadd (F32x8 a, F32x8 b, F32x8 c)
{
    return { _mm256_fnmadd_ps (a.v, b.v, c.v) };
}
VQMR_INLINE F64x4 fmadd (F64x4 a, F64x4 b, F64x4 c)
{
    return { _mm256_fmadd_pd (a.v, b.v, c.v) };
}
VQMR_INLINE F64x4 fmsub (F64x4 a, F64x4 b, F64x4 c)
{
    return { _mm256_fmsub_pd (a.v, b.v, c.v) };
}
// c - a b, rounded once.
VQMR_INLINE F64x4 fnmadd (F64x4 a, F64x4 b, F64x4 c)
{
    return { _mm256_fnmadd_pd (a.v, b.v, c.v) };
}
#endif
#endif // __AVX__

#if defined(__AVX2__)
// Guarded by AVX2 because 256-bit integer addition and multiplication do not exist in plain AVX.
struct I32x8
{
    using T = int32_t;
    static constexpr unsigned lanes = 8;
    static constexpr unsigned bytes = 32;
    __m256i v;

    static VQMR_INLINE I32x8 load (Aligned, const int32_t* p)
    {
        return { _mm256_load_si256 (reinterpret_cast<const __m256i*> (p)) };
    }
    static VQMR_INLINE I32x8 load (Unaligned, const int32_t* p)
    {
        return { _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (p)) };
    }
    VQMR_INLINE void store (Aligned, int32_t* p) const { _mm256_store_si256 (reinterpret_cast<__m256i*> (p), v); }
    VQMR_INLINE void store (Unaligned, int32_t* p) const { _mm256_storeu_si256 (reinterpret_cast<__m256i*> (p), v); }
    static VQMR_INLINE I32x8 set1 (int32_t x) { return { _mm256_set1_epi32 (x) }; }
};
VQMR_INLINE I32x8 operator+ (I32x8 a, I32x8 b)
{
    return { _mm256_add_epi32 (a.v, b.v) };
}
VQMR_INLINE I32x8 operator* (I32x8 a, I32x8 b)
{
    // Keeps the low 32 bits of each product, as I32x4 does, so overflow wraps alike at both
    // widths.
    return { _mm256_mullo_epi32 (a.v, b.v) };
}
#endif // __AVX2__

// ---- 512 bits (AVX-512F only: bit operations go through the integer unit) --

#if defined(__AVX512F__)
struct K16
{
    // One bit per lane, not a lane-wide pattern, so masks of this width cannot be combined with
    // bitAnd and the like; go through select or the keep functions.
    __mmask16 v;
};
struct K8
{
    // Eight bits for eight doubles, bit 0 for the lowest lane.
    __mmask8 v;
};

// Sixteen floats in one register. Aligned access needs 64 bytes, stricter than the narrower types.
struct F32x16
{
    using T = float;
    using Mask = K16;
    static constexpr unsigned lanes = 16;
    static constexpr unsigned bytes = 64;
    __m512 v;

    static VQMR_INLINE F32x16 load (Aligned, const float* p) { return { _mm512_load_ps (p) }; }
    static VQMR_INLINE F32x16 load (Unaligned, const float* p) { return { _mm512_loadu_ps (p) }; }
    VQMR_INLINE void store (Aligned, float* p) const { _mm512_store_ps (p, v); }
    VQMR_INLINE void store (Unaligned, float* p) const { _mm512_storeu_ps (p, v); }
    static VQMR_INLINE F32x16 set1 (float x) { return { _mm512_set1_ps (x) }; }
    static VQMR_INLINE F32x16 zero() { return { _mm512_setzero_ps() }; }
    static VQMR_INLINE F32x16 loadInt32 (const int32_t* p) { return { _mm512_cvtepi32_ps (_mm512_loadu_si512 (p)) }; }
    VQMR_INLINE void storeTruncInt32 (int32_t* p) const { _mm512_storeu_si512 (p, _mm512_cvttps_epi32 (v)); }
};

struct F64x8
{
    using T = double;
    using Mask = K8;
    static constexpr unsigned lanes = 8;
    static constexpr unsigned bytes = 64;
    __m512d v;

    static VQMR_INLINE F64x8 load (Aligned, const double* p) { return { _mm512_load_pd (p) }; }
    static VQMR_INLINE F64x8 load (Unaligned, const double* p) { return { _mm512_loadu_pd (p) }; }
    VQMR_INLINE void store (Aligned, double* p) const { _mm512_store_pd (p, v); }
    VQMR_INLINE void store (Unaligned, double* p) const { _mm512_storeu_pd (p, v); }
    static VQMR_INLINE F64x8 set1 (double x) { return { _mm512_set1_pd (x) }; }
    static VQMR_INLINE F64x8 zero() { return { _mm512_setzero_pd() }; }
    static VQMR_INLINE F64x8 loadInt32 (const int32_t* p)
    {
        // Eight int32 are 32 bytes, so a 256-bit load is widened to eight doubles, each exact.
        return { _mm512_cvtepi32_pd (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (p))) };
    }
    VQMR_INLINE void storeTruncInt32 (int32_t* p) const
    {
        // Only 32 bytes are written, half the size of the register the doubles came from.
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (p), _mm512_cvttpd_epi32 (v));
    }
};

struct I32x16
{
    using T = int32_t;
    static constexpr unsigned lanes = 16;
    static constexpr unsigned bytes = 64;
    __m512i v;

    static VQMR_INLINE I32x16 load (Aligned, const int32_t* p) { return { _mm512_load_si512 (p) }; }
    static VQMR_INLINE I32x16 load (Unaligned, const int32_t* p) { return { _mm512_loadu_si512 (p) }; }
    VQMR_INLINE void store (Aligned, int32_t* p) const { _mm512_store_si512 (p, v); }
    VQMR_INLINE void store (Unaligned, int32_t* p) const { _mm512_storeu_si512 (p, v); }
    static VQMR_INLINE I32x16 set1 (int32_t x) { return { _mm512_set1_epi32 (x) }; }
};

VQMR_INLINE __m512i bitsOf (__m512 a)
{
    // Reinterprets the register without changing a bit, unlike the conversions that turn values
    // into integers.
    return _mm512_castps_si512 (a);
}
VQMR_INLINE __m512i bitsOf (__m512d a)
{
    return _mm512_castpd_si512 (a);
}

VQMR_INLINE F32x16 operator+ (F32x16 a, F32x16 b)
{
    return { _mm512_add_ps (a.v, b.v) };
}
VQMR_INLINE F32x16 operator- (F32x16 a, F32x16 b)
{
    return { _mm512_sub_ps (a.v, b.v) };
}
VQMR_INLINE F32x16 operator* (F32x16 a, F32x16 b)
{
    return { _mm512_mul_ps (a.v, b.v) };
}
VQMR_INLINE F32x16 operator/ (F32x16 a, F32x16 b)
{
    return { _mm512_div_ps (a.v, b.v) };
}
VQMR_INLINE F32x16 bitAnd (F32x16 a, F32x16 b)
{
    // The direct floating-point and, or and xor on 512 bits belong to AVX-512DQ, which the F flag
    // alone does not enable; hence the detour through integers and back.
    return { _mm512_castsi512_ps (_mm512_and_si512 (bitsOf (a.v), bitsOf (b.v))) };
}
VQMR_INLINE F32x16 bitOr (F32x16 a, F32x16 b)
{
    return { _mm512_castsi512_ps (_mm512_or_si512 (bitsOf (a.v), bitsOf (b.v))) };
}
VQMR_INLINE F32x16 bitXor (F32x16 a, F32x16 b)
{
    return { _mm512_castsi512_ps (_mm512_xor_si512 (bitsOf (a.v), bitsOf (b.v))) };
}
VQMR_INLINE F32x16 bitAndNot (F32x16 a, F32x16 b)
{
    // The first argument is the one inverted, as in the narrower versions.
    return { _mm512_castsi512_ps (_mm512_andnot_si512 (bitsOf (a.v), bitsOf (b.v))) };
}
VQMR_INLINE F32x16 operator- (F32x16 a)
{
    // Built on bitXor, so it has to stand after that function in the file; it flips signs of zeros
    // and NaNs too.
    return bitXor (a, F32x16::set1 (-0.0f));
}
VQMR_INLINE F32x16 abs (F32x16 a)
{
    return bitAndNot (F32x16::set1 (-0.0f), a);
}
VQMR_INLINE F32x16 floor (F32x16 a)
{
    // The upper four bits of the control value, zero here, set how many fraction bits to keep.
    // Zero means rounding to whole numbers, which makes this the same as floor at the other
    // widths.
    return { _mm512_roundscale_ps (a.v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC) };
}
VQMR_INLINE F32x16 trunc (F32x16 a)
{
    return { _mm512_roundscale_ps (a.v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC) };
}
VQMR_INLINE F32x16 max (F32x16 a, F32x16 b)
{
    // The second operand wins on NaN here as well.
    return { _mm512_max_ps (a.v, b.v) };
}
VQMR_INLINE K16 cmpGt (F32x16 a, F32x16 b)
{
    // A NaN lane gives a 0 bit, so the ordered rule holds although the mask has another form.
    return { _mm512_cmp_ps_mask (a.v, b.v, _CMP_GT_OQ) };
}
VQMR_INLINE K16 cmpGe (F32x16 a, F32x16 b)
{
    return { _mm512_cmp_ps_mask (a.v, b.v, _CMP_GE_OQ) };
}
VQMR_INLINE K16 cmpLt (F32x16 a, F32x16 b)
{
    return { _mm512_cmp_ps_mask (a.v, b.v, _CMP_LT_OQ) };
}
VQMR_INLINE F32x16 select (K16 m, F32x16 t, F32x16 f)
{
    // Takes the last argument where the bit is 1, so f comes before t as in the blendv versions.
    return { _mm512_mask_blend_ps (m.v, f.v, t.v) };
}
VQMR_INLINE F32x16 keepWhere (K16 m, F32x16 t)
{
    // The zeroing form writes +0 into lanes whose bit is 0, the same result as the bitwise and at
    // the other widths.
    return { _mm512_maskz_mov_ps (m.v, t.v) };
}
VQMR_INLINE F32x16 keepWhereNot (K16 m, F32x16 f)
{
    // The ~ works on an int after promotion, so the cast cuts it back to 16 bits: 0x00FF becomes
    // 0xFFFFFF00 and then 0xFF00.
    return { _mm512_maskz_mov_ps (__mmask16 (~m.v), f.v) };
}
VQMR_INLINE F32x16 fmadd (F32x16 a, F32x16 b, F32x16 c)
{
    // Part of AVX-512F itself, so no separate FMA guard is needed at this width.
    return { _mm512_fmadd_ps (a.v, b.v, c.v) };
}
VQMR_INLINE F32x16 fmsub (F32x16 a, F32x16 b, F32x16 c)
{
    return { _mm512_fmsub_ps (a.v, b.v, c.v) };
}
// c - a b, rounded once.
VQMR_INLINE F32x16 fnmadd (F32x16 a, F32x16 b, F32x16 c)
{
    return { _mm512_fnmadd_ps (a.v, b.v, c.v) };
}

VQMR_INLINE F64x8 operator+ (F64x8 a, F64x8 b)
{
    return { _mm512_add_pd (a.v, b.v) };
}
VQMR_INLINE F64x8 operator- (F64x8 a, F64x8 b)
{
    return { _mm512_sub_pd (a.v, b.v) };
}
VQMR_INLINE F64x8 operator* (F64x8 a, F64x8 b)
{
    return { _mm512_mul_pd (a.v, b.v) };
}
VQMR_INLINE F64x8 operator/ (F64x8 a, F64x8 b)
{
    return { _mm512_div_pd (a.v, b.v) };
}
VQMR_INLINE F64x8 bitAnd (F64x8 a, F64x8 b)
{
    // Same integer detour as for the floats; bitsOf picks its overload by the register type.
    return { _mm512_castsi512_pd (_mm512_and_si512 (bitsOf (a.v), bitsOf (b.v))) };
}
VQMR_INLINE F64x8 bitOr (F64x8 a, F64x8 b)
{
    return { _mm512_castsi512_pd (_mm512_or_si512 (bitsOf (a.v), bitsOf (b.v))) };
}
VQMR_INLINE F64x8 bitXor (F64x8 a, F64x8 b)
{
    return { _mm512_castsi512_pd (_mm512_xor_si512 (bitsOf (a.v), bitsOf (b.v))) };
}
VQMR_INLINE F64x8 bitAndNot (F64x8 a, F64x8 b)
{
    return { _mm512_castsi512_pd (_mm512_andnot_si512 (bitsOf (a.v), bitsOf (b.v))) };
}
VQMR_INLINE F64x8 operator- (F64x8 a)
{
    // The double constant sets bit 63 of each lane, so the eight signs flip and nothing else
    // changes.
    return bitXor (a, F64x8::set1 (-0.0));
}
VQMR_INLINE F64x8 abs (F64x8 a)
{
    return bitAndNot (F64x8::set1 (-0.0), a);
}
VQMR_INLINE F64x8 floor (F64x8 a)
{
    return { _mm512_roundscale_pd (a.v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC) };
}
VQMR_INLINE F64x8 trunc (F64x8 a)
{
    // Drops the fraction toward zero in double lanes, so values too large for an integer type stay
    // intact.
    return { _mm512_roundscale_pd (a.v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC) };
}
VQMR_INLINE F64x8 max (F64x8 a, F64x8 b)
{
    return { _mm512_max_pd (a.v, b.v) };
}
VQMR_INLINE K8 cmpGt (F64x8 a, F64x8 b)
{
    return { _mm512_cmp_pd_mask (a.v, b.v, _CMP_GT_OQ) };
}
VQMR_INLINE K8 cmpGe (F64x8 a, F64x8 b)
{
    return { _mm512_cmp_pd_mask (a.v, b.v, _CMP_GE_OQ) };
}
VQMR_INLINE K8 cmpLt (F64x8 a, F64x8 b)
{
    return { _mm512_cmp_pd_mask (a.v, b.v, _CMP_LT_OQ) };
}
VQMR_INLINE F64x8 select (K8 m, F64x8 t, F64x8 f)
{
    // Reads one mask bit per double, with f taken for 0 bits and t for 1 bits.
    return { _mm512_mask_blend_pd (m.v, f.v, t.v) };
}
VQMR_INLINE F64x8 keepWhere (K8 m, F64x8 t)
{
    return { _mm512_maskz_mov_pd (m.v, t.v) };
}
VQMR_INLINE F64x8 keepWhereNot (K8 m, F64x8 f)
{
    // Cut back to eight bits after promotion: 0x0F inverts to 0xF0, so the upper four lanes are
    // kept and the lower four become +0.
    return { _mm512_maskz_mov_pd (__mmask8 (~m.v), f.v) };
}
VQMR_INLINE F64x8 fmadd (F64x8 a, F64x8 b, F64x8 c)
{
    return { _mm512_fmadd_pd (a.v, b.v, c.v) };
}
VQMR_INLINE F64x8 fmsub (F64x8 a, F64x8 b, F64x8 c)
{
    return { _mm512_fmsub_pd (a.v, b.v, c.v) };
}
// c - a b, rounded once.
VQMR_INLINE F64x8 fnmadd (F64x8 a, F64x8 b, F64x8 c)
{
    return { _mm512_fnmadd_pd (a.v, b.v, c.v) };
}

VQMR_INLINE I32x16 operator+ (I32x16 a, I32x16 b)
{
    return { _mm512_add_epi32 (a.v, b.v) };
}
VQMR_INLINE I32x16 operator* (I32x16 a, I32x16 b)
{
    // Low 32 bits of each product, the same wrapping as the 4 and 8 lane versions.
    return { _mm512_mullo_epi32 (a.v, b.v) };
}
#endif // __AVX512F__

// ---- the common kernel shape ---------------------------------------------

template <class P, class... Ps>
VQMR_INLINE uintptr_t addressBits (const P* p, const Ps*... ps)
{
    // A low bit is clear in the result only if it is clear in each address, so one test covers all
    // pointers. 0x1000 and 0x1010 give 0x1010: aligned for 16 bytes but not for 32.
    uintptr_t bits = reinterpret_cast<uintptr_t> (p);
    ((bits |= reinterpret_cast<uintptr_t> (ps)), ...);
    return bits;
}

// Runs vec(tag, i) for each block of V::lanes * U elements (tag Aligned when
// every address in addrBits sits on the vector width, else Unaligned), then
// scalar(i) for the remaining elements one by one.
template <class V, unsigned U, class Vec, class Scalar>
VQMR_INLINE void forEachBlock (uint32_t n, uintptr_t addrBits, Vec&& vec, Scalar&& scalar)
{
    // Elements per block, not vectors: 8 lanes with U = 2 make 16.
    constexpr int block = int (V::lanes * U);
    // Indices are int from here on, so n must stay below 2^31.
    const int count = int (n);
    // With blocks of 16 and n = 29, m is 16 and the last 13 elements go to scalar. Which elements
    // land in the tail depends on n alone, not on alignment.
    const int m = roundDownToMultiple (block, count);
    if (m > 0)
    {
        // bytes is a power of two, so bytes - 1 masks the offset within a vector. Blocks advance
        // by whole vectors, so a start that is aligned keeps every later block aligned.
        if ((addrBits & (V::bytes - 1)) == 0)
            for (int i = 0; i < m; i += block)
                vec (Aligned {}, i);
        else
            for (int i = 0; i < m; i += block)
                vec (Unaligned {}, i);
    }
    // Runs in ascending order after the last block, which matters to callers that accumulate a
    // tail sum. For n = 0 neither loop runs.
    for (int i = m; i < count; ++i)
        scalar (i);
}

// out[i] = f(in0[i], in1[i], ...): U vectors per block, every input of a block
// read before the block's output is written.
template <class V, unsigned U, class VecF, class ScalarF, class... In>
VQMR_INLINE void map (typename V::T* out, uint32_t n, VecF&& vf, ScalarF&& sf, const In*... in)
{
    // The output address is included in the test, since one tag serves loads and stores alike.
    forEachBlock<V, U> (
        n, addressBits (out, in...),
        [&] (auto tag, int i) {
            // Results are held here until the whole block is computed, which is what makes it
            // possible for out to be the same array as an input.
            V r[U];
            // The pack expands to one load per input array at the same offset, so vf must take as
            // many vectors as there are inputs.
            for (unsigned u = 0; u < U; ++u)
                r[u] = vf (V::load (tag, in + i + int (u * V::lanes))...);
            // Storing inside the loop above would let a later vector of the block read overwritten
            // input where the arrays overlap with a shift. Across blocks there is no such
            // protection: with out one element ahead of an input, the next block reads a value
            // already replaced.
            for (unsigned u = 0; u < U; ++u)
                r[u].store (tag, out + i + int (u * V::lanes));
        },
        [&] (int i) { out[i] = sf (in[i]...); });
}

// Whether an output of n elements overlaps an input other than exactly.
template <class O, class I>
VQMR_INLINE bool overlapsPartly (const O* out, const I* in, uint32_t n)
{
    // Compared as integers because ordering pointers into unrelated arrays is unspecified.
    const uintptr_t o = reinterpret_cast<uintptr_t> (out), p = reinterpret_cast<uintptr_t> (in);
    // Ends are one past the last byte, each scaled by its own element size, so a float input and a
    // double output of equal n span different lengths.
    const uintptr_t oEnd = o + uintptr_t (n) * sizeof (O), pEnd = p + uintptr_t (n) * sizeof (I);
    // Ranges that merely touch do not overlap. For n = 8 floats at 0x100 and 0x120, the first ends
    // at 0x120 and the answer is false; with the second at 0x110 it is true. An n of 0 gives
    // false.
    if (o >= pEnd || p >= oEnd)
        return false;
    // The same start counts as exact only with equal element sizes. An int32 array widened to
    // doubles in place is partial overlap, as output i would cover inputs 2i and 2i + 1.
    return ! (o == p && sizeof (O) == sizeof (I));
}

} // namespace vqmr
} // namespace
