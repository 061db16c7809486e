// Built with -mavx512f: eight doubles, sixteen floats; our own double exp,
// log, atan, sin and cos, SLEEF for the rest.
// GCC 12 takes the undefined pass-through operand inside several AVX-512
// intrinsics for an uninitialised read.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "platform/ipp/IppVectorMathLevels.h"

#if ! defined(__AVX512F__)
#error "IppVectorMathAVX512F.cpp must be compiled with -mavx512f"
#endif

#include "platform/ipp/IppVectorMathKernels.h"

#include <sleef.h>

namespace
{
struct Avx512F
{
    using V = __m512d;
    using M = __mmask8;
    using I = __m512i;
    static constexpr int lanes = 8;

    static V set (double v) { return _mm512_set1_pd (v); }
    static V load (const double* p) { return _mm512_loadu_pd (p); }
    static void store (double* p, V v) { _mm512_storeu_pd (p, v); }
    static M tailMask (int n) { return static_cast<M> ((1u << n) - 1u); }
    static V loadTail (const double* p, int n) { return _mm512_mask_loadu_pd (set (1.0), tailMask (n), p); }
    static void storeTail (double* p, int n, V v) { _mm512_mask_storeu_pd (p, tailMask (n), v); }

    static V add (V a, V b) { return _mm512_add_pd (a, b); }
    static V sub (V a, V b) { return _mm512_sub_pd (a, b); }
    static V mul (V a, V b) { return _mm512_mul_pd (a, b); }
    static V div (V a, V b) { return _mm512_div_pd (a, b); }
    static V fma (V a, V b, V c) { return _mm512_fmadd_pd (a, b, c); }
    static V fnma (V a, V b, V c) { return _mm512_fnmadd_pd (a, b, c); }
    // The second operand when either is NaN.
    static V min (V a, V b) { return _mm512_min_pd (a, b); }
    static V max (V a, V b) { return _mm512_max_pd (a, b); }
    static V abs (V a) { return asDouble (_mm512_andnot_epi64 (asInt (set (-0.0)), asInt (a))); }
    static V signOf (V a) { return asDouble (_mm512_and_epi64 (asInt (set (-0.0)), asInt (a))); }
    static V xorBits (V a, V b) { return asDouble (_mm512_xor_epi64 (asInt (a), asInt (b))); }
    static V orBits (V a, V b) { return asDouble (_mm512_or_epi64 (asInt (a), asInt (b))); }

    template <int predicate>
    static M cmp (V a, V b)
    {
        return _mm512_cmp_pd_mask (a, b, predicate);
    }
    static M mor (M a, M b) { return static_cast<M> (a | b); }
    static M mand (M a, M b) { return static_cast<M> (a & b); }
    // b and not a.
    static M mandnot (M a, M b) { return static_cast<M> (~a & b); }
    static bool any (M m) { return m != 0; }
    // a where m, else b.
    static V select (M m, V a, V b) { return _mm512_mask_blend_pd (m, b, a); }

    static I asInt (V v) { return _mm512_castpd_si512 (v); }
    static V asDouble (I i) { return _mm512_castsi512_pd (i); }
    static I setInt (long long v) { return _mm512_set1_epi64 (v); }
    static I addInt (I a, I b) { return _mm512_add_epi64 (a, b); }
    static I subInt (I a, I b) { return _mm512_sub_epi64 (a, b); }
    static I andInt (I a, I b) { return _mm512_and_epi64 (a, b); }
    static I orInt (I a, I b) { return _mm512_or_epi64 (a, b); }
    static M cmpEqInt (I a, I b) { return _mm512_cmpeq_epi64_mask (a, b); }
    template <int bits>
    static I sll (I a)
    {
        return _mm512_slli_epi64 (a, bits);
    }
    static I srl52 (I a) { return _mm512_srli_epi64 (a, 52); }
    // y 2^k for t = k + 1.5 * 2^52 (k in t's low bits), y 2^k normal.
    static V cosFallback (V x) { return Sleef_cosd8_u10 (x); }
    static V sinFallback (V x) { return Sleef_sind8_u10 (x); }
    static V addExponent (V y, V t) { return asDouble (addInt (asInt (y), _mm512_slli_epi64 (asInt (t), 52))); }
};
} // namespace

#define VM_NS IppVectorMathAVX512F
#define VM_D __m512d
#define VM_F __m512
#define VM_LANES_D 8
#define VM_LANES_F 16
#define VM_LOAD_D _mm512_loadu_pd
#define VM_STORE_D _mm512_storeu_pd
#define VM_LOAD_F _mm512_loadu_ps
#define VM_STORE_F _mm512_storeu_ps
#define VM_SLEEF_D(name) Sleef_##name##d8_u10
#define VM_SLEEF_F(name) Sleef_##name##f16_u10
// SLEEF's 3.5-ulp log at this width takes about 25 times as long as its
// 1-ulp log (measured, 64 doubles: 1.46 us against 54 ns): the 1-ulp forms serve.
#define VM_SLEEF_D35(name) Sleef_##name##d8_u10
#define VM_SLEEF_F35(name) Sleef_##name##f16_u10
#define VM_KERNELS Avx512F
#include "platform/ipp/IppVectorMathLevel.inc"
