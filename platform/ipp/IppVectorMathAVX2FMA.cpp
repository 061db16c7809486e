// Built with -mavx2 -mfma: four doubles, eight floats; our own double exp,
// log, atan, sin and cos, SLEEF for the rest.
#include "platform/ipp/IppVectorMathLevels.h"

#if ! defined(__AVX2__) || ! defined(__FMA__)
#error "IppVectorMathAVX2FMA.cpp must be compiled with -mavx2 -mfma"
#endif

#include "platform/ipp/IppVectorMathKernels.h"

#include <sleef.h>

namespace
{
// The operations that Kernels is written in, on four doubles. A mask is a whole vector here, each
// lane all ones or all zeros, so mask logic is plain bitwise logic and blends can read just the
// sign bit.
struct Avx2Fma
{
    using V = __m256d;
    using M = __m256d;
    using I = __m256i;
    static constexpr int lanes = 4;

    static V set (double v) { return _mm256_set1_pd (v); }
    static V load (const double* p) { return _mm256_loadu_pd (p); }
    static void store (double* p, V v) { _mm256_storeu_pd (p, v); }
    // Lane i is set when n > i: n = 3 compares 3 with 0, 1, 2 and 3 and sets the first three
    // lanes.
    static I tailMask (int n) { return _mm256_cmpgt_epi64 (_mm256_set1_epi64x (n), _mm256_setr_epi64x (0, 1, 2, 3)); }
    // Lanes past n are not read from memory, so a tail may end at the edge of a buffer. They hold
    // 1.0, which is in every kernel's ordinary range: its log is 0 and raises no zero or negative
    // flag.
    static V loadTail (const double* p, int n)
    {
        const I m = tailMask (n);
        return _mm256_blendv_pd (set (1.0), _mm256_maskload_pd (p, m), _mm256_castsi256_pd (m));
    }
    // Leaves memory past the n elements unwritten.
    static void storeTail (double* p, int n, V v) { _mm256_maskstore_pd (p, tailMask (n), v); }

    static V add (V a, V b) { return _mm256_add_pd (a, b); }
    static V sub (V a, V b) { return _mm256_sub_pd (a, b); }
    static V mul (V a, V b) { return _mm256_mul_pd (a, b); }
    static V div (V a, V b) { return _mm256_div_pd (a, b); }
    static V fma (V a, V b, V c) { return _mm256_fmadd_pd (a, b, c); }
    // c - a * b with one rounding; the range reductions count on this to subtract k times a
    // constant exactly.
    static V fnma (V a, V b, V c) { return _mm256_fnmadd_pd (a, b, c); }
    // The second operand when either is NaN.
    static V min (V a, V b) { return _mm256_min_pd (a, b); }
    // Operand order matters: exp clamps with x second, so a NaN survives.
    static V max (V a, V b) { return _mm256_max_pd (a, b); }
    // -0.0 has only the sign bit set, so this clears the sign and keeps the rest, NaN payloads
    // included.
    static V abs (V a) { return _mm256_andnot_pd (set (-0.0), a); }
    static V signOf (V a) { return _mm256_and_pd (set (-0.0), a); }
    static V xorBits (V a, V b) { return _mm256_xor_pd (a, b); }
    static V orBits (V a, V b) { return _mm256_or_pd (a, b); }

    // The predicate is a template argument because the instruction encodes it as an immediate.
    template <int predicate>
    static M cmp (V a, V b)
    {
        return _mm256_cmp_pd (a, b, predicate);
    }
    static M mor (M a, M b) { return _mm256_or_pd (a, b); }
    static M mand (M a, M b) { return _mm256_and_pd (a, b); }
    // b and not a.
    static M mandnot (M a, M b) { return _mm256_andnot_pd (a, b); }
    static bool any (M m) { return _mm256_movemask_pd (m) != 0; }
    // a where m, else b.
    static V select (M m, V a, V b) { return _mm256_blendv_pd (b, a, m); }

    // Reinterprets the bits; no numeric conversion takes place.
    static I asInt (V v) { return _mm256_castpd_si256 (v); }
    static V asDouble (I i) { return _mm256_castsi256_pd (i); }
    static I setInt (long long v) { return _mm256_set1_epi64x (v); }
    static I addInt (I a, I b) { return _mm256_add_epi64 (a, b); }
    static I subInt (I a, I b) { return _mm256_sub_epi64 (a, b); }
    static I andInt (I a, I b) { return _mm256_and_si256 (a, b); }
    static I orInt (I a, I b) { return _mm256_or_si256 (a, b); }
    static M cmpEqInt (I a, I b) { return _mm256_castsi256_pd (_mm256_cmpeq_epi64 (a, b)); }
    template <int bits>
    static I sll (I a)
    {
        return _mm256_slli_epi64 (a, bits);
    }
    // A logical shift: the sign and exponent fields land in the low 12 bits, with zeros above.
    static I srl52 (I a) { return _mm256_srli_epi64 (a, 52); }
    // y 2^k for t = k + 1.5 * 2^52 (k in t's low bits), y 2^k normal.
    static V cosFallback (V x) { return Sleef_cosd4_u10 (x); }
    static V sinFallback (V x) { return Sleef_sind4_u10 (x); }
    // The shift drops all but t's low 12 bits and adds k to y's exponent field: y = 1.5 and k = 3
    // give 12. A negative k works through wraparound.
    static V addExponent (V y, V t) { return asDouble (addInt (asInt (y), _mm256_slli_epi64 (asInt (t), 52))); }
};
} // namespace

#define VM_NS IppVectorMathAVX2FMA
#define VM_D __m256d
#define VM_F __m256
#define VM_LANES_D 4
#define VM_LANES_F 8
#define VM_LOAD_D _mm256_loadu_pd
#define VM_STORE_D _mm256_storeu_pd
#define VM_LOAD_F _mm256_loadu_ps
#define VM_STORE_F _mm256_storeu_ps
#define VM_SLEEF_D(name) Sleef_##name##d4_u10
#define VM_SLEEF_F(name) Sleef_##name##f8_u10
#define VM_SLEEF_D35(name) Sleef_##name##d4_u35
#define VM_SLEEF_F35(name) Sleef_##name##f8_u35
// Selects the Avx2Fma operations for the shared level code; the plain AVX build leaves this
// undefined.
#define VM_KERNELS Avx2Fma
#include "platform/ipp/IppVectorMathLevel.inc"
