#pragma once

// Decimating FIR (one and two channels), quadratic interpolation and
// polynomial kernels over the vector wrapper. Index sorting needs the
// standard library and lives in the baseline unit vQMR_sortIndices.

#include "dsp/vector/QMRScalarMath.h"
#include "dsp/vector/vQMR_vecOps.h"

namespace
{
namespace vqmr
{
namespace flt
{

// One output of the decimator: vector accumulators over whole vectors of
// taps, folded pairwise, then the leftover taps one by one. Every output is
// computed the same way, wherever it falls.
template <class V, bool Fuse, unsigned C>
VQMR_INLINE void firOutputs (const typename V::T* const* in, int32_t step, const typename V::T* h, int taps,
                             typename V::T* const* out, int k0, int count)
{
    using T = typename V::T;
    constexpr int L = int (V::lanes);
    constexpr int G = 4;
    const int tapsV = roundDownToMultiple (L, taps);
    for (int k = k0; k < k0 + count; k += G)
    {
        const int g = count - (k - k0) < G ? count - (k - k0) : G;
        V acc[C][G];
        for (unsigned c = 0; c < C; ++c)
            for (int q = 0; q < G; ++q)
                acc[c][q] = V::zero();
        for (int j = 0; j < tapsV; j += L)
        {
            const V hv = V::load (Unaligned {}, h + j);
            for (unsigned c = 0; c < C; ++c)
                for (int q = 0; q < g; ++q)
                    acc[c][q] = vMulAdd<Fuse> (hv, V::load (Unaligned {}, in[c] + (k + q) * step + j), acc[c][q]);
        }
        for (unsigned c = 0; c < C; ++c)
            for (int q = 0; q < g; ++q)
            {
                const T* src = in[c] + (k + q) * step;
                T sum = foldLanes (acc[c][q]);
                for (int j = tapsV; j < taps; ++j)
                    sum = sMulAdd<Fuse> (h[j], src[j], sum);
                out[c][k + q] = sum;
            }
    }
}

template <class V, bool Fuse>
void decimateFir (const typename V::T* in, int32_t step, const typename V::T* h, uint32_t taps, typename V::T* out,
                  uint32_t outCount)
{
    const typename V::T* ins[1] = { in };
    typename V::T* outs[1] = { out };
    firOutputs<V, Fuse, 1> (ins, step, h, int (taps), outs, 0, int (outCount));
}

template <class V, bool Fuse>
void decimateFir2 (const typename V::T* inA, const typename V::T* inB, int32_t step, const typename V::T* h,
                   uint32_t taps, typename V::T* outA, typename V::T* outB, uint32_t outCount)
{
    const typename V::T* ins[2] = { inA, inB };
    typename V::T* outs[2] = { outA, outB };
    firOutputs<V, Fuse, 2> (ins, step, h, int (taps), outs, 0, int (outCount));
}

// y[k] = sum_j h[j] x[k + j] for two inputs with shared taps, outputs in
// vector lanes. Each output is S sums in tap order (S = 2: one over the
// even taps, one over the odd ones, added at the end), so that the 2 R S
// accumulators of a group keep the multiply-adds apart. Groups of R vectors
// of outputs per input, then single vectors, then the last outputs one by
// one as dot products over vectors of taps.
template <class V, bool Fuse, int R, int S>
VQMR_INLINE void correlateGroup (const typename V::T* const* x, const typename V::T* h, int taps,
                                 typename V::T* const* y, int k)
{
    constexpr int L = int (V::lanes);
    V acc[S][2][R];
    for (int s = 0; s < S; ++s)
        for (int c = 0; c < 2; ++c)
            for (int r = 0; r < R; ++r)
                acc[s][c][r] = V::zero();
    int j = 0;
    for (; j + S <= taps; j += S)
        for (int s = 0; s < S; ++s)
        {
            const V hv = V::set1 (h[j + s]);
            for (int c = 0; c < 2; ++c)
                for (int r = 0; r < R; ++r)
                    acc[s][c][r] = vMulAdd<Fuse> (hv, V::load (Unaligned {}, x[c] + k + r * L + j + s), acc[s][c][r]);
        }
    for (; j < taps; ++j)
    {
        const V hv = V::set1 (h[j]);
        for (int c = 0; c < 2; ++c)
            for (int r = 0; r < R; ++r)
                acc[0][c][r] = vMulAdd<Fuse> (hv, V::load (Unaligned {}, x[c] + k + r * L + j), acc[0][c][r]);
    }
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < R; ++r)
        {
            V sum = acc[0][c][r];
            if constexpr (S == 2)
                sum = sum + acc[1][c][r];
            sum.store (Unaligned {}, y[c] + k + r * L);
        }
}

// Sixteen lanes: two vectors per input and two sums per output; narrower:
// four vectors per input and one sum.
template <class V, bool Fuse>
void correlate2 (const typename V::T* xA, const typename V::T* xB, const typename V::T* h, uint32_t taps,
                 typename V::T* yA, typename V::T* yB, uint32_t outCount)
{
    using T = typename V::T;
    constexpr int L = int (V::lanes);
    constexpr int R = L >= 16 ? 2 : 4;
    constexpr int S = L >= 16 ? 2 : 1;
    const typename V::T* x[2] = { xA, xB };
    typename V::T* y[2] = { yA, yB };
    const int outs = int (outCount), nTaps = int (taps);
    int k = 0;
    for (; k + R * L <= outs; k += R * L)
        correlateGroup<V, Fuse, R, S> (x, h, nTaps, y, k);
    for (; k + L <= outs; k += L)
        correlateGroup<V, Fuse, 1, S> (x, h, nTaps, y, k);
    // The last outputs one by one, over vectors of taps.
    const int tapsV = roundDownToMultiple (L, nTaps);
    for (; k < outs; ++k)
        for (int c = 0; c < 2; ++c)
        {
            V acc = V::zero();
            for (int j = 0; j < tapsV; j += L)
                acc = vMulAdd<Fuse> (V::load (Unaligned {}, h + j), V::load (Unaligned {}, x[c] + k + j), acc);
            T sum = foldLanes (acc);
            for (int j = tapsV; j < nTaps; ++j)
                sum = sMulAdd<Fuse> (h[j], x[c][k + j], sum);
            y[c][k] = sum;
        }
}

// Blocks of 16 floats or 8 doubles: positions, k = max(trunc(x), 1) and f in
// vector lanes, the three entries fetched one by one, then
// t[k] - t[k] f^2 + 0.5 ((f^2 + f) t[k+1] + (f^2 - f) t[k-1]) (fused where
// Fuse). The tail: ((f^2 - f) t[k-1] + (f^2 + f) t[k+1]) 0.5 + (1 - f^2) t[k].
template <class V, bool Fuse>
void quadraticInterpolate (const typename V::T* table, const typename V::T* pos, typename V::T* out, uint32_t n)
{
    using T = typename V::T;
    constexpr unsigned U = (sizeof (T) == sizeof (float) ? 16u : 8u) / V::lanes;
    constexpr int B = int (U * V::lanes);
    const V one = V::set1 (T (1)), half = V::set1 (T (0.5));
    forEachBlock<V, U> (
        n, addressBits (pos, out),
        [&] (auto tag, int i) {
            V f[U];
            T kb[B], tm[B], t0[B], tp[B];
            for (unsigned u = 0; u < U; ++u)
            {
                const V x = V::load (tag, pos + i + int (u * V::lanes));
                const V k = vqmr::max (trunc (x), one);
                f[u] = x - k;
                k.store (Unaligned {}, kb + u * V::lanes);
            }
            for (int e = 0; e < B; ++e)
            {
                const int32_t k = sTruncToInt32 (kb[e]);
                tm[e] = table[k - 1], t0[e] = table[k], tp[e] = table[k + 1];
            }
            V r[U];
            for (unsigned u = 0; u < U; ++u)
            {
                const int o = int (u * V::lanes);
                const V a = V::load (Unaligned {}, tm + o), b = V::load (Unaligned {}, t0 + o),
                        c = V::load (Unaligned {}, tp + o);
                const V f2 = f[u] * f[u];
                if constexpr (Fuse)
                    r[u] = fmadd (half, fmadd (f2 + f[u], c, (f2 - f[u]) * a), fmadd (-b, f2, b));
                else
                    r[u] = (b - b * f2) + half * ((f2 + f[u]) * c + (f2 - f[u]) * a);
            }
            for (unsigned u = 0; u < U; ++u)
                r[u].store (tag, out + i + int (u * V::lanes));
        },
        [&] (int i) {
            const T x = pos[i];
            T k = sTrunc (x);
            if (! (k >= T (1)))
                k = T (1);
            const T f = x - k;
            const int32_t ki = sTruncToInt32 (k);
            T f2;
            if constexpr (sizeof (T) == sizeof (float))
                f2 = scalarSquareFloat (f);
            else
                f2 = scalarSquareDouble (f);
            out[i] = ((f2 - f) * table[ki - 1] + (f2 + f) * table[ki + 1]) * T (0.5) + (T (1) - f2) * table[ki];
        });
}

// Explicit powers from the constant term up: r = c[m-1]; r += x^p c[m-1-p].
// A count outside 1 to 64 writes nothing.
template <class V, bool Fuse>
void polynomial (const typename V::T* x, const typename V::T* coef, int32_t m, typename V::T* out, uint32_t n)
{
    using T = typename V::T;
    if (m < 1 || m > 64)
        return;
    V table[64];
    for (int32_t j = 0; j < m; ++j)
        table[j] = V::set1 (coef[j]);
    forEachBlock<V, 1> (
        n, addressBits (x, out),
        [&] (auto tag, int i) {
            const V xv = V::load (tag, x + i);
            V r = table[m - 1], p = xv;
            for (int32_t q = 1; q < m; ++q)
            {
                r = vMulAdd<Fuse> (p, table[m - 1 - q], r);
                p = p * xv;
            }
            r.store (tag, out + i);
        },
        [&] (int i) {
            const T xs = x[i];
            T r = coef[m - 1], p = xs;
            for (int32_t q = 1; q < m; ++q)
            {
                r = sMulAdd<Fuse> (p, coef[m - 1 - q], r);
                p = p * xs;
            }
            out[i] = r;
        });
}

} // namespace flt
} // namespace vqmr
} // namespace
