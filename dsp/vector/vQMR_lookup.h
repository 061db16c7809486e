#pragma once

// Squaring, swap, table lookups, thresholds, minimum magnitude and triangle
// waves over the vector wrapper. Where a vector block and the scalar tail
// use different formulas, both are written out.

#include "dsp/vector/QMRScalarMath.h"
#include "dsp/vector/vQMR_vecOps.h"

namespace
{
namespace vqmr
{
namespace lut
{

template <class T>
VQMR_INLINE T sSquare (T x)
{
    if constexpr (sizeof (T) == sizeof (float))
        return scalarSquareFloat (x);
    else
        return scalarSquareDouble (x);
}

template <class T>
VQMR_INLINE T sAbsT (T x)
{
    if constexpr (sizeof (T) == sizeof (float))
        return sAbs (x);
    else
        return scalarAbsDouble (x);
}

// Ties away from zero.
template <class T>
VQMR_INLINE T sRound (T x)
{
    if constexpr (sizeof (T) == sizeof (float))
        return __builtin_roundf (x);
    else
        return scalarRoundDouble (x);
}

template <class V>
void square (const typename V::T* A, typename V::T* out, uint32_t n)
{
    using T = typename V::T;
    map<V, 1> (
        out, n, [] (V a) { return a * a; }, [] (T a) { return sSquare (a); }, A);
}

template <class T>
void swap (T* A, T* B, uint32_t n)
{
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4)
        for (uint32_t j = i; j < i + 4; ++j)
        {
            const T t = A[j];
            A[j] = B[j];
            B[j] = t;
        }
    for (; i < n; ++i)
    {
        const T t = A[i];
        A[i] = B[i];
        B[i] = t;
    }
}

// Blocks of 16 floats or 8 doubles. x = scale A + offset (two roundings);
// xc = min(max(x, 0), last) (NaN gives 0); k = trunc(xc), f = xc - k;
// t[k] and t[k + 1] gathered (t[last] alone where k = last);
// out = t[k] + f (t[k+1] - t[k]) (fused where Fuse). The extrapolated form
// first adds (x - min(x, last)) endSlope + (x - max(x, 0)) startSlope to t[k].
// The tail: below 0 / NaN / from last on as specified, else
// (1 - f) t[k] + f t[k + 1].
template <class V, bool Fuse, bool Extrapolate>
void tableLookup (const typename V::T* A, typename V::T scale, typename V::T offset, const typename V::T* table,
                  uint32_t tableLength, typename V::T* out, uint32_t n)
{
    using T = typename V::T;
    constexpr unsigned U = (sizeof (T) == sizeof (float) ? 16u : 8u) / V::lanes;
    constexpr int B = int (U * V::lanes);
    const int lastIndex = int (tableLength) - 1;
    const T last = T (lastIndex);
    T startSlope = T (0), endSlope = T (0);
    if constexpr (Extrapolate)
    {
        startSlope = table[1] - table[0];
        endSlope = table[lastIndex] - table[lastIndex - 1];
    }
    const V vScale = V::set1 (scale), vOffset = V::set1 (offset), vLast = V::set1 (last), zero = V::zero();
    const V vStart = V::set1 (startSlope), vEnd = V::set1 (endSlope);
    forEachBlock<V, U> (
        n, addressBits (A, out),
        [&] (auto tag, int i) {
            V x[U], f[U];
            T kb[B], lo[B], hi[B];
            for (unsigned u = 0; u < U; ++u)
            {
                x[u] = V::load (tag, A + i + int (u * V::lanes)) * vScale + vOffset;
                const V xc = vqmr::min (vqmr::max (x[u], zero), vLast);
                const V k = trunc (xc);
                f[u] = xc - k;
                k.store (Unaligned {}, kb + u * V::lanes);
            }
            for (int e = 0; e < B; ++e)
            {
                const int32_t k = sTruncToInt32 (kb[e]);
                lo[e] = table[k];
                hi[e] = k < lastIndex ? table[k + 1] : table[k];
            }
            V r[U];
            for (unsigned u = 0; u < U; ++u)
            {
                const int o = int (u * V::lanes);
                V t0 = V::load (Unaligned {}, lo + o);
                const V t1 = V::load (Unaligned {}, hi + o);
                if constexpr (Extrapolate)
                    t0 = t0 + ((x[u] - vqmr::min (x[u], vLast)) * vEnd + (x[u] - vqmr::max (x[u], zero)) * vStart);
                if constexpr (Fuse)
                    r[u] = fmadd (f[u], t1 - t0, t0);
                else
                    r[u] = t0 + f[u] * (t1 - t0);
            }
            for (unsigned u = 0; u < U; ++u)
                r[u].store (tag, out + i + int (u * V::lanes));
        },
        [&] (int i) {
            const T x = A[i] * scale + offset;
            T r;
            if (sIsNan (x))
                r = Extrapolate ? x : table[0];
            else if (x < T (0))
                r = Extrapolate ? table[0] + x * startSlope : table[0];
            else if (x >= last)
                r = Extrapolate ? table[lastIndex] + (x - last) * endSlope : table[lastIndex];
            else
            {
                const T k = sTrunc (x);
                const T f = x - k;
                const int32_t ki = sTruncToInt32 (k);
                r = (T (1) - f) * table[ki] + f * table[ki + 1];
            }
            out[i] = r;
        });
}

// Vector blocks keep A where s <= A, the tail where A > s; NaN gives s.
template <class V>
void lowerThreshold (const typename V::T* A, typename V::T s, typename V::T* out, uint32_t n)
{
    using T = typename V::T;
    const V vs = V::set1 (s);
    map<V, 1> (
        out, n, [&] (V a) { return select (cmpLe (vs, a), a, vs); }, [&] (T a) { return a > s ? a : s; }, A);
}

// Block elements fixed per class (BlockFloat floats or half as many
// doubles). Blocks: -level where A <= t, else +level. Tail: -level where
// A < t, else +level; NanLow makes a NaN in the tail give -level.
template <class V, unsigned BlockFloat, bool NanLow>
void thresholdSigned (const typename V::T* A, typename V::T t, typename V::T level, typename V::T* out, uint32_t n)
{
    using T = typename V::T;
    constexpr unsigned block = sizeof (T) == sizeof (float) ? BlockFloat : BlockFloat / 2;
    constexpr unsigned U = block / V::lanes;
    const T neg = -level, pos = level;
    const V vt = V::set1 (t), vNeg = V::set1 (neg), vPos = V::set1 (pos);
    map<V, U> (
        out, n, [&] (V a) { return select (cmpLe (a, vt), vNeg, vPos); },
        [&] (T a) {
            if constexpr (NanLow)
                return a >= t ? pos : neg;
            else
                return a < t ? neg : pos;
        },
        A);
}

// max(|A|, s) (NaN magnitude gives s) with the sign bit of A.
template <class V>
void minimumMagnitude (const typename V::T* A, typename V::T s, typename V::T* out, uint32_t n)
{
    using T = typename V::T;
    const V vs = V::set1 (s), sign = V::set1 (T (-0.0));
    map<V, 1> (
        out, n, [&] (V a) { return bitXor (vqmr::max (vqmr::abs (a), vs), bitAnd (sign, a)); },
        [&] (T a) {
            const T m = sAbsT (a);
            return sCopySign (m > s ? m : s, a);
        },
        A);
}

// |round(b A) - b A| (a + a); vector ties to even, tail ties away from zero.
template <class V>
void triangleWave (const typename V::T* A, typename V::T a, typename V::T b, typename V::T* out, uint32_t n)
{
    using T = typename V::T;
    const T a2 = a + a;
    const V va2 = V::set1 (a2), vb = V::set1 (b);
    map<V, 1> (
        out, n,
        [&] (V v) {
            const V x = vb * v;
            return vqmr::abs (roundNearest (x) - x) * va2;
        },
        [&] (T v) {
            const T x = b * v;
            return sAbsT (sRound (x) - x) * a2;
        },
        A);
}

// Blocks |2 (A - floor(A + 0.5))|, tail |2 (round(A) - A)|.
template <class V>
void unitTriangleWave (const typename V::T* A, typename V::T* out, uint32_t n)
{
    using T = typename V::T;
    const V half = V::set1 (T (0.5)), two = V::set1 (T (2));
    map<V, 1> (
        out, n, [&] (V v) { return vqmr::abs (two * (v - vqmr::floor (v + half))); },
        [&] (T v) { return sAbsT (T (2) * (sRound (v) - v)); }, A);
}

} // namespace lut
} // namespace vqmr
} // namespace
