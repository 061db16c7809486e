#pragma once

// Complex kernels on split and interleaved arrays. No operand is
// conjugated: (a + jb)(c + jd) = (ac - bd) + j(ad + bc). Fuse selects fused
// products in the vector loop and the tail alike:
//   multiply   re = fma(a, c, -(b d)), im = fma(a, d, b c)
//   split MAC  re = fma(aRe, bRe, fma(-aIm, bIm, accRe)),
//              im = fma(aRe, bIm, fma(aIm, bRe, accIm))
// unfused:     re = (accRe - aIm bIm) + aRe bRe, im = (accIm + aIm bRe) + aRe bIm.

#include "dsp/vector/vQMR_vecOps.h"

namespace
{
namespace vqmr
{
namespace cpx
{

template <bool Fuse, class X>
VQMR_INLINE void mul (X a, X b, X c, X d, X& re, X& im)
{
    if constexpr (Fuse)
    {
        re = fmadd (a, c, -(b * d));
        im = fmadd (a, d, b * c);
    }
    else
    {
        re = a * c - b * d;
        im = a * d + b * c;
    }
}

template <bool Fuse, class T>
VQMR_INLINE void mulS (T a, T b, T c, T d, T& re, T& im)
{
    if constexpr (Fuse)
    {
        re = sFma (a, c, -(b * d));
        im = sFma (a, d, b * c);
    }
    else
    {
        re = a * c - b * d;
        im = a * d + b * c;
    }
}

template <bool Fuse, class X>
VQMR_INLINE void mac (X aRe, X aIm, X bRe, X bIm, X& accRe, X& accIm)
{
    if constexpr (Fuse)
    {
        accRe = fmadd (aRe, bRe, fmadd (-aIm, bIm, accRe));
        accIm = fmadd (aRe, bIm, fmadd (aIm, bRe, accIm));
    }
    else
    {
        accRe = (accRe - aIm * bIm) + aRe * bRe;
        accIm = (accIm + aIm * bRe) + aRe * bIm;
    }
}

template <bool Fuse, class T>
VQMR_INLINE void macS (T aRe, T aIm, T bRe, T bIm, T& accRe, T& accIm)
{
    if constexpr (Fuse)
    {
        accRe = sFma (aRe, bRe, sFma (-aIm, bIm, accRe));
        accIm = sFma (aRe, bIm, sFma (aIm, bRe, accIm));
    }
    else
    {
        accRe = (accRe - aIm * bIm) + aRe * bRe;
        accIm = (accIm + aIm * bRe) + aRe * bIm;
    }
}

template <class V>
void splitAdd (const typename V::T* aRe, const typename V::T* aIm, const typename V::T* bRe, const typename V::T* bIm,
               typename V::T* outRe, typename V::T* outIm, uint32_t n)
{
    forEachBlock<V, 1> (
        n, addressBits (aRe, aIm, bRe, bIm, outRe, outIm),
        [&] (auto tag, int i) {
            const V r = V::load (tag, aRe + i) + V::load (tag, bRe + i);
            const V m = V::load (tag, aIm + i) + V::load (tag, bIm + i);
            r.store (tag, outRe + i);
            m.store (tag, outIm + i);
        },
        [&] (int i) {
            const typename V::T r = aRe[i] + bRe[i], m = aIm[i] + bIm[i];
            outRe[i] = r;
            outIm[i] = m;
        });
}

// R = P * Q on split arrays; R may name the arrays of P or Q.
template <class V, bool Fuse>
void splitMultiply (const typename V::T* pRe, const typename V::T* pIm, const typename V::T* qRe,
                    const typename V::T* qIm, typename V::T* rRe, typename V::T* rIm, uint32_t n)
{
    using T = typename V::T;
    forEachBlock<V, 1> (
        n, addressBits (pRe, pIm, qRe, qIm, rRe, rIm),
        [&] (auto tag, int i) {
            V re, im;
            mul<Fuse> (V::load (tag, pRe + i), V::load (tag, pIm + i), V::load (tag, qRe + i), V::load (tag, qIm + i),
                       re, im);
            re.store (tag, rRe + i);
            im.store (tag, rIm + i);
        },
        [&] (int i) {
            T re, im;
            mulS<Fuse> (pRe[i], pIm[i], qRe[i], qIm[i], re, im);
            rRe[i] = re;
            rIm[i] = im;
        });
}

// Interleaved: (a, a)(c, d) and (b, b)(d, c), then subtract in the real lane
// and add in the imaginary one. Two vectors per block.
template <class V, bool Fuse, bool Accumulate>
void interleavedMultiply (const typename V::T* A, const typename V::T* B, typename V::T* out, uint32_t n)
{
    using T = typename V::T;
    constexpr unsigned U = 2;
    constexpr int complexPerBlock = int (U * V::lanes / 2);
    const int count = int (n);
    const int m = roundDownToMultiple (complexPerBlock, count);
    const auto block = [&] (auto tag, int i) {
        V r[U];
        for (unsigned u = 0; u < U; ++u)
        {
            const int j = 2 * i + int (u * V::lanes);
            const V a = V::load (tag, A + j), b = V::load (tag, B + j);
            const V cross = dupIm (a) * swapPairs (b);
            if constexpr (Fuse)
                r[u] = fmaddSub (dupRe (a), b, cross);
            else
                r[u] = addSub (dupRe (a) * b, cross);
            if constexpr (Accumulate)
                r[u] = V::load (tag, out + j) + r[u];
        }
        for (unsigned u = 0; u < U; ++u)
            r[u].store (tag, out + 2 * i + int (u * V::lanes));
    };
    if (m > 0)
    {
        if ((addressBits (A, B, out) & (V::bytes - 1)) == 0)
            for (int i = 0; i < m; i += complexPerBlock)
                block (Aligned {}, i);
        else
            for (int i = 0; i < m; i += complexPerBlock)
                block (Unaligned {}, i);
    }
    for (int i = m; i < count; ++i)
    {
        T re, im;
        mulS<Fuse> (A[2 * i], A[2 * i + 1], B[2 * i], B[2 * i + 1], re, im);
        if constexpr (Accumulate)
            re = out[2 * i] + re, im = out[2 * i + 1] + im;
        out[2 * i] = re;
        out[2 * i + 1] = im;
    }
}

// acc += A * B on split arrays; U vectors per block.
template <class V, bool Fuse, unsigned U>
void splitMultiplyAccumulate (const typename V::T* aRe, const typename V::T* aIm, const typename V::T* bRe,
                              const typename V::T* bIm, typename V::T* accRe, typename V::T* accIm, uint32_t n)
{
    forEachBlock<V, U> (
        n, addressBits (aRe, aIm, bRe, bIm, accRe, accIm),
        [&] (auto tag, int i) {
            for (unsigned u = 0; u < U; ++u)
            {
                const int j = i + int (u * V::lanes);
                V re = V::load (tag, accRe + j), im = V::load (tag, accIm + j);
                mac<Fuse> (V::load (tag, aRe + j), V::load (tag, aIm + j), V::load (tag, bRe + j),
                           V::load (tag, bIm + j), re, im);
                re.store (tag, accRe + j);
                im.store (tag, accIm + j);
            }
        },
        [&] (int i) { macS<Fuse> (aRe[i], aIm[i], bRe[i], bIm[i], accRe[i], accIm[i]); });
}

// acc1 += X * S and acc2 += Y * S in one pass.
template <class V, bool Fuse>
void splitMultiplyAccumulate2 (const typename V::T* xRe, const typename V::T* xIm, const typename V::T* yRe,
                               const typename V::T* yIm, const typename V::T* sRe, const typename V::T* sIm,
                               typename V::T* acc1Re, typename V::T* acc1Im, typename V::T* acc2Re,
                               typename V::T* acc2Im, uint32_t n)
{
    forEachBlock<V, 1> (
        n, addressBits (xRe, xIm, yRe, yIm, sRe, sIm, acc1Re, acc1Im, acc2Re, acc2Im),
        [&] (auto tag, int i) {
            const V cRe = V::load (tag, sRe + i), cIm = V::load (tag, sIm + i);
            V r1 = V::load (tag, acc1Re + i), m1 = V::load (tag, acc1Im + i);
            V r2 = V::load (tag, acc2Re + i), m2 = V::load (tag, acc2Im + i);
            mac<Fuse> (V::load (tag, xRe + i), V::load (tag, xIm + i), cRe, cIm, r1, m1);
            mac<Fuse> (V::load (tag, yRe + i), V::load (tag, yIm + i), cRe, cIm, r2, m2);
            r1.store (tag, acc1Re + i);
            m1.store (tag, acc1Im + i);
            r2.store (tag, acc2Re + i);
            m2.store (tag, acc2Im + i);
        },
        [&] (int i) {
            macS<Fuse> (xRe[i], xIm[i], sRe[i], sIm[i], acc1Re[i], acc1Im[i]);
            macS<Fuse> (yRe[i], yIm[i], sRe[i], sIm[i], acc2Re[i], acc2Im[i]);
        });
}

// Makes the compiler take i as changed: reads at i after it are read again.
inline void readAgain (size_t& i) noexcept
{
    __asm__("" : "+r"(i));
}

// acc1 = sum over k < count of x[offsets[k] + i] h[k hStride + i], and acc2
// likewise from y (Two), the products added in the order of k to zero, so
// that every bin equals count calls of splitMultiplyAccumulate2 on a cleared
// accumulator. The sums stay in registers over each run of bins. Packed:
// bin 0 holds two reals, DC in re and Nyquist in im, each product's sum
// taken apart (re as the complex sum plus the Nyquist sum).
template <class V, bool Fuse, bool Two>
void splitMultiplySum (const typename V::T* xRe, const typename V::T* xIm, const typename V::T* yRe,
                       const typename V::T* yIm, const uint32_t* offsets, const typename V::T* hRe,
                       const typename V::T* hIm, uint32_t hStride, uint32_t count, typename V::T* acc1Re,
                       typename V::T* acc1Im, typename V::T* acc2Re, typename V::T* acc2Im, uint32_t n, bool packed)
{
    using T = typename V::T;
    constexpr unsigned U = 2;
    // From 32-byte vectors on (VEX encoding), a load costs the same at any
    // address, so the check of every partition's offset, made at each call,
    // is left out.
    uintptr_t bits = 1;
    if constexpr (V::bytes < 32)
    {
        bits = addressBits (xRe, xIm, hRe, hIm, acc1Re, acc1Im) | uintptr_t (hStride) * sizeof (T);
        if constexpr (Two)
            bits |= addressBits (yRe, yIm, acc2Re, acc2Im);
        for (uint32_t k = 0; k < count; ++k)
            bits |= uintptr_t (offsets[k]) * sizeof (T);
    }
    forEachBlock<V, U> (
        n, bits,
        [&] (auto tag, int i) {
            V r1[U], m1[U], r2[U], m2[U];
            for (unsigned u = 0; u < U; ++u)
                r1[u] = m1[u] = r2[u] = m2[u] = V::zero();
            const T* hr = hRe + i;
            const T* hi = hIm + i;
            for (uint32_t k = 0; k < count; ++k, hr += hStride, hi += hStride)
            {
                size_t o = size_t (offsets[k]) + size_t (i);
                V cRe[U], cIm[U];
                for (unsigned u = 0; u < U; ++u)
                {
                    cRe[u] = V::load (tag, hr + u * V::lanes);
                    cIm[u] = V::load (tag, hi + u * V::lanes);
                }
                if constexpr (Fuse)
                {
                    // fnmadd (a, b, c) == fma (-a, b, c), without a negation.
                    // Every input is read from memory by each of its two
                    // products: no register holds one, and all sums stay in
                    // registers.
                    for (unsigned u = 0; u < U; ++u)
                    {
                        const size_t d = o + u * V::lanes;
                        r1[u] = fmadd (V::load (tag, xRe + d), cRe[u], fnmadd (V::load (tag, xIm + d), cIm[u], r1[u]));
                        if constexpr (Two)
                            r2[u] = fmadd (V::load (tag, yRe + d), cRe[u],
                                           fnmadd (V::load (tag, yIm + d), cIm[u], r2[u]));
                    }
                    readAgain (o);
                    for (unsigned u = 0; u < U; ++u)
                    {
                        const size_t d = o + u * V::lanes;
                        m1[u] = fmadd (V::load (tag, xRe + d), cIm[u], fmadd (V::load (tag, xIm + d), cRe[u], m1[u]));
                        if constexpr (Two)
                            m2[u] = fmadd (V::load (tag, yRe + d), cIm[u],
                                           fmadd (V::load (tag, yIm + d), cRe[u], m2[u]));
                    }
                }
                else
                    for (unsigned u = 0; u < U; ++u)
                    {
                        const size_t d = o + u * V::lanes;
                        mac<Fuse> (V::load (tag, xRe + d), V::load (tag, xIm + d), cRe[u], cIm[u], r1[u], m1[u]);
                        if constexpr (Two)
                            mac<Fuse> (V::load (tag, yRe + d), V::load (tag, yIm + d), cRe[u], cIm[u], r2[u], m2[u]);
                    }
            }
            for (unsigned u = 0; u < U; ++u)
            {
                const int d = int (u * V::lanes);
                r1[u].store (tag, acc1Re + i + d);
                m1[u].store (tag, acc1Im + i + d);
                if constexpr (Two)
                {
                    r2[u].store (tag, acc2Re + i + d);
                    m2[u].store (tag, acc2Im + i + d);
                }
            }
        },
        [&] (int i) {
            T r1 = 0, m1 = 0, r2 = 0, m2 = 0;
            for (uint32_t k = 0; k < count; ++k)
            {
                const uint32_t o = offsets[k] + uint32_t (i), h = k * hStride + uint32_t (i);
                macS<Fuse> (xRe[o], xIm[o], hRe[h], hIm[h], r1, m1);
                if constexpr (Two)
                    macS<Fuse> (yRe[o], yIm[o], hRe[h], hIm[h], r2, m2);
            }
            acc1Re[i] = r1;
            acc1Im[i] = m1;
            if constexpr (Two)
            {
                acc2Re[i] = r2;
                acc2Im[i] = m2;
            }
        });
    if (! packed || n == 0)
        return;
    // Bin 0 of a packed real spectrum holds two reals, DC in re and Nyquist
    // in im. The sums above left re = sum (xr hr - xi hi) there; with q the
    // sum of the Nyquist products, re + q is the DC sum and q the Nyquist one.
    T q1 = 0, q2 = 0;
    for (uint32_t k = 0; k < count; ++k)
    {
        const uint32_t o = offsets[k];
        const T h = hIm[size_t (k) * hStride];
        q1 = Fuse ? sFma (xIm[o], h, q1) : q1 + xIm[o] * h;
        if constexpr (Two)
            q2 = Fuse ? sFma (yIm[o], h, q2) : q2 + yIm[o] * h;
    }
    acc1Re[0] = acc1Re[0] + q1;
    acc1Im[0] = q1;
    if constexpr (Two)
    {
        acc2Re[0] = acc2Re[0] + q2;
        acc2Im[0] = q2;
    }
}

} // namespace cpx
} // namespace vqmr
} // namespace
