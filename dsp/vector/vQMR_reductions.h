#pragma once

// Kernels from the biquad cascade to clear: the cascade, reductions with
// their fixed summation order, scalar-over-array division, sign and
// addition forms, complex splitting, strided convolution, crossfade,
// division, dot products, clip and clear. Written once over the vector
// wrapper; each level unit instantiates them with its own types.
//
// Reductions: U vector accumulators from zero, vector v of each block into
// accumulator v, accumulators added in order, lanes folded pairwise, then a
// separate tail sum (elements in order) added last. Fuse selects
// acc = fma(a, b, acc) in the vector loop and the tail alike.

#include "dsp/vector/QMRScalarMath.h"
#include "dsp/vector/vQMR_vecOps.h"

namespace
{
namespace vqmr
{
namespace red
{

// Transposed direct form II, sections in series. The sections are taken in
// groups of up to four over the whole block with their state in registers;
// each section sees the same input sequence as in sample order, so the
// result does not depend on the grouping.
template <class T, bool Fuse, unsigned G>
VQMR_INLINE void biquadGroup (T* data, int n, const T* c, T* st)
{
    T s0[G], s1[G], b0[G], b1[G], b2[G], a1[G], a2[G];
    for (unsigned g = 0; g < G; ++g)
    {
        b0[g] = c[6 * g], b1[g] = c[6 * g + 1], b2[g] = c[6 * g + 2];
        a1[g] = c[6 * g + 4], a2[g] = c[6 * g + 5];
        s0[g] = st[2 * g], s1[g] = st[2 * g + 1];
    }
    for (int i = 0; i < n; ++i)
    {
        T x = data[i];
        for (unsigned g = 0; g < G; ++g)
        {
            T y;
            if constexpr (Fuse)
            {
                y = sFma (b0[g], x, s0[g]);
                s0[g] = sFma (-y, a1[g], sFma (b1[g], x, s1[g]));
                s1[g] = sFma (x, b2[g], -(y * a2[g]));
            }
            else
            {
                y = x * b0[g] + s0[g];
                s0[g] = (x * b1[g] + s1[g]) - y * a1[g];
                s1[g] = x * b2[g] - y * a2[g];
            }
            x = y;
        }
        data[i] = x;
    }
    for (unsigned g = 0; g < G; ++g)
        st[2 * g] = s0[g], st[2 * g + 1] = s1[g];
}

template <class T, bool Fuse>
void biquadCascade (T* data, uint32_t n, const T* coefficients, T* state, uint32_t sections)
{
    if (n == 0)
        return;
    uint32_t k = 0;
    for (; k + 4 <= sections; k += 4)
        biquadGroup<T, Fuse, 4> (data, int (n), coefficients + 6 * k, state + 2 * k);
    switch (sections - k)
    {
        case 3: biquadGroup<T, Fuse, 3> (data, int (n), coefficients + 6 * k, state + 2 * k); break;
        case 2: biquadGroup<T, Fuse, 2> (data, int (n), coefficients + 6 * k, state + 2 * k); break;
        case 1: biquadGroup<T, Fuse, 1> (data, int (n), coefficients + 6 * k, state + 2 * k); break;
        default: break;
    }
}

// Sum of A[i] (B null) or of A[i] * B[i], U accumulators.
template <class V, unsigned U, bool Fuse, bool Product>
VQMR_INLINE typename V::T reduce (const typename V::T* A, const typename V::T* B, uint32_t n)
{
    using T = typename V::T;
    V acc[U];
    for (unsigned u = 0; u < U; ++u)
        acc[u] = V::zero();
    T tail = T (0);
    forEachBlock<V, U> (
        n, Product ? addressBits (A, B) : addressBits (A),
        [&] (auto tag, int i) {
            for (unsigned u = 0; u < U; ++u)
            {
                const V a = V::load (tag, A + i + int (u * V::lanes));
                if constexpr (Product)
                    acc[u] = vMulAdd<Fuse> (a, V::load (tag, B + i + int (u * V::lanes)), acc[u]);
                else
                    acc[u] = acc[u] + a;
            }
        },
        [&] (int i) {
            if constexpr (Product)
                tail = sMulAdd<Fuse> (A[i], B[i], tail);
            else
                tail = tail + A[i];
        });
    V sum = acc[0];
    for (unsigned u = 1; u < U; ++u)
        sum = sum + acc[u];
    return foldLanes (sum) + tail;
}

template <class V>
void mean (const typename V::T* A, typename V::T* out, uint32_t n)
{
    using T = typename V::T;
    *out = reduce<V, 1, false, false> (A, nullptr, n) / T (n);
}

template <class V, bool Fuse>
void sumOfSquares (const typename V::T* A, typename V::T* out, uint32_t n)
{
    *out = reduce<V, 4, Fuse, true> (A, A, n);
}

// U: 2 accumulators for float, 4 for double.
template <class V, bool Fuse>
void dotProduct (const typename V::T* A, const typename V::T* B, typename V::T* out, uint32_t n)
{
    constexpr unsigned U = sizeof (typename V::T) == sizeof (float) ? 2 : 4;
    *out = reduce<V, U, Fuse, true> (A, B, n);
}

template <class V, bool Fuse>
void dotProduct2 (const typename V::T* A, const typename V::T* B, const typename V::T* C, typename V::T* outA,
                  typename V::T* outB, uint32_t n)
{
    using T = typename V::T;
    constexpr unsigned U = sizeof (T) == sizeof (float) ? 2 : 4;
    V accA[U], accB[U];
    for (unsigned u = 0; u < U; ++u)
        accA[u] = V::zero(), accB[u] = V::zero();
    T tailA = T (0), tailB = T (0);
    forEachBlock<V, U> (
        n, addressBits (A, B, C),
        [&] (auto tag, int i) {
            for (unsigned u = 0; u < U; ++u)
            {
                const int j = i + int (u * V::lanes);
                const V c = V::load (tag, C + j);
                accA[u] = vMulAdd<Fuse> (V::load (tag, A + j), c, accA[u]);
                accB[u] = vMulAdd<Fuse> (V::load (tag, B + j), c, accB[u]);
            }
        },
        [&] (int i) {
            tailA = sMulAdd<Fuse> (A[i], C[i], tailA);
            tailB = sMulAdd<Fuse> (B[i], C[i], tailB);
        });
    V sumA = accA[0], sumB = accB[0];
    for (unsigned u = 1; u < U; ++u)
        sumA = sumA + accA[u], sumB = sumB + accB[u];
    const T a = foldLanes (sumA) + tailA;
    const T b = foldLanes (sumB) + tailB;
    *outA = a;
    *outB = b;
}

template <class V>
void scalarDivide (typename V::T s, const typename V::T* A, typename V::T* out, uint32_t n)
{
    using T = typename V::T;
    const V vs = V::set1 (s);
    map<V, 1> (
        out, n, [&] (V a) { return vs / a; }, [&] (T a) { return s / a; }, A);
}

template <class V>
void abs (const typename V::T* A, typename V::T* out, uint32_t n)
{
    using T = typename V::T;
    map<V, 1> (
        out, n, [] (V a) { return vqmr::abs (a); },
        [] (T a) {
            if constexpr (sizeof (T) == sizeof (double))
                return scalarAbsDouble (a);
            else
                return sAbs (a);
        },
        A);
}

template <class V>
void add (const typename V::T* A, const typename V::T* B, typename V::T* C, uint32_t n)
{
    using T = typename V::T;
    map<V, 1> (
        C, n, [] (V a, V b) { return a + b; }, [] (T a, T b) { return a + b; }, A, B);
}

template <class V>
void addInPlace (const typename V::T* A, typename V::T* B, uint32_t n)
{
    using T = typename V::T;
    map<V, 1> (
        B, n, [] (V a, V b) { return a + b; }, [] (T a, T b) { return a + b; }, A, B);
}

template <class V>
void addThenMultiply (const typename V::T* A, const typename V::T* B, const typename V::T* C, typename V::T* D,
                      uint32_t n)
{
    using T = typename V::T;
    map<V, 1> (
        D, n, [] (V a, V b, V c) { return (a + b) * c; }, [] (T a, T b, T c) { return (a + b) * c; }, A, B, C);
}

// Bit copies, four values per step, then single values.
template <class T>
void complexToSplit (const T* src, T* re, T* im, uint32_t n)
{
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const T r0 = src[2 * i], i0 = src[2 * i + 1], r1 = src[2 * i + 2], i1 = src[2 * i + 3];
        const T r2 = src[2 * i + 4], i2 = src[2 * i + 5], r3 = src[2 * i + 6], i3 = src[2 * i + 7];
        re[i] = r0, re[i + 1] = r1, re[i + 2] = r2, re[i + 3] = r3;
        im[i] = i0, im[i + 1] = i1, im[i + 2] = i2, im[i + 3] = i3;
    }
    for (; i < n; ++i)
    {
        const T r = src[2 * i], m = src[2 * i + 1];
        re[i] = r;
        im[i] = m;
    }
}

// y[k] = sum_j x[k + j] * h[j * hStride]. Outputs in groups of V::lanes with
// one vector accumulator each over the whole tap groups, folded pairwise,
// then the leftover taps one by one; the outputs after the last group one
// by one from zero. The vector part reads the taps as a contiguous run
// (backwards for hStride -1, forwards otherwise).
template <class V, bool Fuse>
void convolve (const typename V::T* x, const typename V::T* h, int32_t hStride, typename V::T* y, uint32_t outCount,
               uint32_t taps)
{
    using T = typename V::T;
    constexpr int G = int (V::lanes);
    const int outs = int (outCount), nTaps = int (taps);
    const int outsG = roundDownToMultiple (G, outs);
    const int tapsG = roundDownToMultiple (G, nTaps);
    const bool backwards = hStride == -1;
    for (int k0 = 0; k0 < outsG; k0 += G)
    {
        V acc[G];
        for (int g = 0; g < G; ++g)
            acc[g] = V::zero();
        for (int t = 0; t < tapsG; t += G)
        {
            const V hv = backwards ? reverse (V::load (Unaligned {}, h - t - (G - 1))) : V::load (Unaligned {}, h + t);
            for (int g = 0; g < G; ++g)
                acc[g] = vMulAdd<Fuse> (V::load (Unaligned {}, x + k0 + g + t), hv, acc[g]);
        }
        for (int g = 0; g < G; ++g)
        {
            const int k = k0 + g;
            T sum = foldLanes (acc[g]);
            for (int j = tapsG; j < nTaps; ++j)
                sum = sMulAdd<Fuse> (x[k + j], h[j * hStride], sum);
            y[k] = sum;
        }
    }
    for (int k = outsG; k < outs; ++k)
    {
        T sum = T (0);
        for (int j = 0; j < nTaps; ++j)
            sum = sMulAdd<Fuse> (x[k + j], h[j * hStride], sum);
        y[k] = sum;
    }
}

template <class V>
void copySign (const typename V::T* A, const typename V::T* B, typename V::T* out, uint32_t n)
{
    using T = typename V::T;
    const V sign = V::set1 (T (-0.0));
    map<V, 1> (
        out, n, [&] (V a, V b) { return bitOr (bitAndNot (sign, a), bitAnd (sign, b)); },
        [] (T a, T b) { return sCopySign (a, b); }, A, B);
}

// (A * C + B) - C * B; fused: t = fma(A, C, B), D = fma(-C, B, t).
template <class V, bool Fuse>
void crossfade (const typename V::T* A, const typename V::T* B, const typename V::T* C, typename V::T* D, uint32_t n)
{
    using T = typename V::T;
    if constexpr (Fuse)
        map<V, 2> (
            D, n, [] (V a, V b, V c) { return fmadd (-c, b, fmadd (a, c, b)); },
            [] (T a, T b, T c) { return sFma (-c, b, sFma (a, c, b)); }, A, B, C);
    else
        map<V, 2> (
            D, n, [] (V a, V b, V c) { return (a * c + b) - c * b; },
            [] (T a, T b, T c) { return (a * c + b) - c * b; }, A, B, C);
}

template <class V>
void divide (const typename V::T* A, const typename V::T* B, typename V::T* C, uint32_t n)
{
    using T = typename V::T;
    map<V, 1> (
        C, n, [] (V a, V b) { return a / b; }, [] (T a, T b) { return a / b; }, A, B);
}

// min(max(A, low), high) with the comparisons of the vector instructions:
// max gives low unless A > low (NaN gives low), min gives high unless its
// first operand < high.
template <class V>
void clip (const typename V::T* A, typename V::T low, typename V::T high, typename V::T* out, uint32_t n)
{
    using T = typename V::T;
    const V lo = V::set1 (low), hi = V::set1 (high);
    map<V, 4> (
        out, n, [&] (V a) { return vqmr::min (vqmr::max (a, lo), hi); },
        [&] (T a) {
            const T m = a > low ? a : low;
            return m < high ? m : high;
        },
        A);
}

template <class V>
void clear (typename V::T* A, uint32_t n)
{
    using T = typename V::T;
    const V z = V::zero();
    forEachBlock<V, 1> (
        n, addressBits (A), [&] (auto tag, int i) { z.store (tag, A + i); }, [&] (int i) { A[i] = T (0); });
}

} // namespace red
} // namespace vqmr
} // namespace
