#pragma once

#include "platform/ipp/IppVectorMath.h"

#include <immintrin.h>

#include <cstdint>

// Our own double exp, log, atan, sin and cos for the FMA vector levels, inlined into
// the level's loop: a range reduction and a near-minimax polynomial
// (Chebyshev fits), each measured within 1 ulp of libm. S is the level's
// set of operations (vector V, mask M, integer lanes I); see
// IppVectorMathAVX2FMA.cpp and IppVectorMathAVX512F.cpp.
namespace IppVectorMathKernels
{
template <typename S>
struct Kernels
{
    using V = typename S::V;
    using M = typename S::M;

    static V c (double v) { return S::set (v); }

    // e^r - 1 - r over r^2 for |r| <= ln 2 / 2 (fit error 1.4e-18).
    static V expTail (V r, V r2)
    {
        const V e = S::fma (S::fma (S::fma (S::fma (S::fma (c (2.0914680856454338e-09), r2, c (2.7557273657793582e-07)),
                                                    r2, c (2.4801587325536165e-05)),
                                            r2, c (0.0013888888888883752)),
                                    r2, c (0.041666666666666671)),
                            r2, c (0.5));
        const V o = S::fma (S::fma (S::fma (S::fma (c (2.5105208446293993e-08), r2, c (2.7557255420768122e-06)), r2,
                                            c (0.00019841269874804415)),
                                    r2, c (0.0083333333333261393)),
                            r2, c (0.16666666666666671));
        return S::fma (r, o, e);
    }

    // e^x for |x| <= 708 (or from a clamped x with twoScales), as y 2^k.
    template <bool twoScales>
    static V expCore (V x)
    {
        const V shifter = c (6755399441055744.0); // 1.5 * 2^52: k lands in the low bits
        const V t = S::fma (x, c (1.4426950408889634), shifter);
        const V k = S::sub (t, shifter);
        V r = S::fnma (k, c (0.69314718055994529), x); // exact
        r = S::fnma (k, c (2.3190468138462996e-17), r);
        const V r2 = S::mul (r, r);
        const V y = S::add (c (1.0), S::fma (r2, expTail (r, r2), r));
        if constexpr (! twoScales)
            return S::addExponent (y, t);
        else
        {
            // Two halves of k, each a normal power of two: subnormal results
            // and overflow to infinity come out of the products.
            const V t1 = S::fma (k, c (0.5), shifter);
            const V t2 = S::add (S::sub (k, S::sub (t1, shifter)), shifter);
            return S::mul (S::addExponent (y, t1), S::addExponent (c (1.0), t2));
        }
    }

    static V exp (V x)
    {
        const M wide = S::template cmp<_CMP_NLE_UQ> (S::abs (x), c (708.0)); // NaN included
        if (! S::any (wide))
            return expCore<false> (x);
        // Past +-710 the results are 0 and inf; NaN passes the clamps.
        return expCore<true> (S::min (c (710.0), S::max (c (-746.0), x)));
    }

    // ln x for normal positive x, with k2 added to its binary exponent.
    template <bool offset>
    static V logCore (V x, V k2)
    {
        using I = typename S::I;
        const I bits = S::asInt (x);
        const I off = S::setInt (0x3fe6a09e667f3bcdLL); // sqrt(1/2): m in [0.707, 1.414)
        const I tmp = S::subInt (bits, off);
        // The exponent k of x / m, biased by 1024 and read through 2^52.
        const I biased = S::srl52 (S::addInt (tmp, S::setInt (0x4000000000000000LL)));
        V k = S::sub (S::asDouble (S::orInt (biased, S::setInt (0x4330000000000000LL))), c (4503599627371520.0));
        if constexpr (offset)
            k = S::add (k, k2);
        const V m = S::asDouble (S::addInt (S::andInt (tmp, S::setInt (0x000fffffffffffffLL)), off));
        const V f = S::sub (m, c (1.0));
        // ln (1 + f) = 2 atanh s = 2s + s R(s^2), s = f / (2 + f).
        const V s = S::div (f, S::add (c (2.0), f));
        const V z = S::mul (s, s);
        const V w = S::mul (z, z);
        const V t1 = S::mul (
            w, S::fma (S::fma (c (0.15331721490738642), w, c (0.22222211134749734)), w, c (0.39999999999899505)));
        const V t2 = S::mul (
            z,
            S::fma (S::fma (S::fma (c (0.14616451042434167), w, c (0.18182889128565508)), w, c (0.28571428625975764)),
                    w, c (0.66666666666666696)));
        const V R = S::add (t2, t1);
        const V hfsq = S::mul (c (0.5), S::mul (f, f));
        const V a = S::fma (s, S::add (hfsq, R), S::mul (k, c (2.3190468138462996e-17)));
        return S::fma (k, c (0.69314718055994529), S::sub (f, S::sub (hfsq, a)));
    }

    // ln x; adds IppVectorMath::zeroArgument / negativeArgument to flags.
    static V log (V x, int& flags)
    {
        const M special = S::mor (S::template cmp<_CMP_NGE_UQ> (x, c (2.2250738585072014e-308)),
                                  S::template cmp<_CMP_NLE_UQ> (x, c (1.7976931348623157e308)));
        if (! S::any (special))
            return logCore<false> (x, c (0.0));
        // Subnormals scaled into the normal range, then 0, negatives, inf and NaN.
        const M zero = S::template cmp<_CMP_EQ_OQ> (x, c (0.0));
        const M negative = S::template cmp<_CMP_LT_OQ> (x, c (0.0));
        const M subnormal = S::mand (S::template cmp<_CMP_GT_OQ> (x, c (0.0)),
                                     S::template cmp<_CMP_LT_OQ> (x, c (2.2250738585072014e-308)));
        const V xs = S::select (subnormal, S::mul (x, c (4503599627370496.0)), x);
        V y = logCore<true> (xs, S::select (subnormal, c (-52.0), c (0.0)));
        y = S::select (S::template cmp<_CMP_EQ_OQ> (x, c (__builtin_inf())), x, y);
        y = S::select (S::template cmp<_CMP_UNORD_Q> (x, x), x, y);
        y = S::select (zero, c (-__builtin_inf()), y);
        y = S::select (negative, c (__builtin_nan ("")), y);
        if (S::any (zero))
            flags |= IppVectorMath::zeroArgument;
        if (S::any (negative))
            flags |= IppVectorMath::negativeArgument;
        return y;
    }

    static V atan (V x)
    {
        // |x| in three ranges about tan (pi/8) and tan (3pi/8):
        // atan a = j pi/4 + atan u, u = a, (a - 1) / (a + 1) or -1 / a.
        const V a = S::min (c (0x1p900), S::abs (x)); // NaN passes
        const M mid = S::template cmp<_CMP_GT_OQ> (a, c (0.41421356237309503));
        const M high = S::template cmp<_CMP_GT_OQ> (a, c (2.414213562373095));
        const M midOnly = S::mandnot (high, mid);
        const V nMid = S::sub (a, c (1.0));
        const V dMid = S::add (a, c (1.0));
        const V num = S::select (high, c (-1.0), S::select (mid, nMid, a));
        const V den = S::select (high, a, S::select (mid, dMid, c (1.0)));
        // What the rounding of a - 1 and a + 1 lost, exactly.
        const V numLo = S::select (midOnly, S::sub (a, S::add (nMid, c (1.0))), c (0.0));
        const V denLo = S::select (midOnly, S::sub (a, S::sub (dMid, c (1.0))), c (0.0));
        const V u = S::div (num, den);
        // u + du is the exact quotient to far below an ulp.
        const V du = S::div (S::fnma (u, denLo, S::add (S::fnma (u, den, num), numLo)), den);
        const V z = S::mul (u, u);
        const V w = S::mul (z, z);
        const V e = S::fma (S::fma (S::fma (S::fma (S::fma (c (-0.019176872294336067), w, c (-0.050854493189300347)), w,
                                                    c (-0.066645114381646442)),
                                            w, c (-0.090909045780957348)),
                                    w, c (-0.14285714284666534)),
                            w, c (-0.33333333333333331));
        const V o = S::fma (
            S::fma (S::fma (S::fma (c (0.039231646190551486), w, c (0.058581488327312727)), w, c (0.07692183190171728)),
                    w, c (0.11111111015255669)),
            w, c (0.19999999999995521));
        const V p = S::fma (z, o, e);
        const V baseHi = S::select (high, c (1.5707963267948966), S::select (mid, c (0.78539816339744828), c (0.0)));
        const V baseLo = S::select (high, c (6.123233995736766e-17),
                                    S::select (mid, c (3.061616997868383e-17), c (0.0)));
        // base + u without rounding (|base| >= |u| or base = 0), then the rest.
        const V sum = S::add (baseHi, u);
        const V sumLo = S::add (S::sub (baseHi, sum), u);
        const V rest = S::fma (S::mul (u, z), p, S::add (S::fnma (du, z, du), baseLo));
        const V y = S::add (sum, S::add (sumLo, rest));
        return S::orBits (y, S::signOf (x));
    }

    // sin r and cos r of |x| = r + k pi/2, and k in the low bits of t,
    // for |x| <= 1e5: r in three parts, then the polynomials.
    struct Reduced
    {
        V sinR, cosR, t;
    };
    static Reduced reduce (V a)
    {
        const V shifter = c (6755399441055744.0);
        const V t = S::fma (a, c (0.63661977236758138), shifter);
        const V k = S::sub (t, shifter);
        const V r1 = S::fnma (k, c (1.5707963267948966), a); // exact
        const V r = S::fnma (k, c (6.123233995736766e-17), r1);
        // What r lost, so that r + rLo is x - k pi/2 to far below an ulp.
        const V rLo = S::fnma (k, c (-1.4973849048591698e-33), S::fnma (k, c (6.123233995736766e-17), S::sub (r1, r)));
        const V z = S::mul (r, r);
        const V w = S::mul (z, z);
        // sin r = r + r^3 S(r^2), cos r = 1 - r^2 / 2 + r^4 C(r^2) (fit errors 2e-17, 1.3e-18).
        const V se = S::fma (S::fma (c (-2.5051131650235181e-08), w, c (-0.00019841269836756774)), w,
                             c (-0.16666666666666666));
        const V so = S::fma (S::fma (c (1.5918115263265974e-10), w, c (2.7557316101617874e-06)), w,
                             c (0.008333333333330948));
        const V h = S::mul (c (0.5), z);
        // sin (r + rLo) = sin r + rLo cos r, cos (r + rLo) = cos r - rLo sin r, to first order.
        const V sinR = S::add (r, S::fma (S::mul (r, z), S::fma (z, so, se), S::fnma (rLo, h, rLo)));
        const V ce = S::fma (S::fma (c (2.087614614655861e-09), w, c (2.4801587298764561e-05)), w,
                             c (0.041666666666666664));
        const V co = S::fma (S::fma (c (-1.1382623647474604e-11), w, c (-2.7557317271145144e-07)), w,
                             c (-0.0013888888888887398));
        const V hw = S::sub (c (1.0), h);
        const V cosR = S::add (hw, S::fma (w, S::fma (z, co, ce), S::fnma (r, rLo, S::sub (S::sub (c (1.0), hw), h))));
        return { sinR, cosR, t };
    }

    // cos |x| by the quadrant k mod 4: cos r, -sin r, -cos r, sin r.
    static V cosOf (const Reduced& q)
    {
        using I = typename S::I;
        const I n = S::asInt (q.t);
        const V v = S::select (S::cmpEqInt (S::andInt (n, S::setInt (1)), S::setInt (1)), q.sinR, q.cosR);
        const I sign = S::template sll<62> (S::andInt (S::addInt (n, S::setInt (1)), S::setInt (2)));
        return S::xorBits (v, S::asDouble (sign));
    }

    // sin x from |x|'s quadrant (sin r, cos r, -sin r, -cos r) and x's sign.
    static V sinOf (const Reduced& q, V x)
    {
        using I = typename S::I;
        const I n = S::asInt (q.t);
        const V v = S::select (S::cmpEqInt (S::andInt (n, S::setInt (1)), S::setInt (1)), q.cosR, q.sinR);
        const I sign = S::template sll<62> (S::andInt (n, S::setInt (2)));
        return S::xorBits (S::xorBits (v, S::asDouble (sign)), S::signOf (x));
    }

    static bool beyondReduction (V a) { return S::any (S::template cmp<_CMP_NLE_UQ> (a, c (1e5))); }

    // cos x for |x| <= 1e5 (SLEEF's for the rest, inf and NaN).
    static V cos (V x)
    {
        const V a = S::abs (x);
        if (beyondReduction (a))
            return S::cosFallback (x);
        return cosOf (reduce (a));
    }

    // sin x likewise; sin -0 is -0.
    static V sin (V x)
    {
        const V a = S::abs (x);
        if (beyondReduction (a))
            return S::sinFallback (x);
        return sinOf (reduce (a), x);
    }

    // Both from one reduction, to the bits of sin and cos.
    static void sinCos (V x, V& sinX, V& cosX)
    {
        const V a = S::abs (x);
        if (beyondReduction (a))
        {
            sinX = S::sinFallback (x);
            cosX = S::cosFallback (x);
            return;
        }
        const Reduced q = reduce (a);
        sinX = sinOf (q, x);
        cosX = cosOf (q);
    }

    static void sinCos (const double* src, double* sinDst, double* cosDst, int len)
    {
        int i = 0;
        V sx, cx;
        for (; i + S::lanes <= len; i += S::lanes)
        {
            sinCos (S::load (src + i), sx, cx);
            S::store (sinDst + i, sx);
            S::store (cosDst + i, cx);
        }
        if (i < len)
        {
            sinCos (S::loadTail (src + i, len - i), sx, cx);
            S::storeTail (sinDst + i, len - i, sx);
            S::storeTail (cosDst + i, len - i, cx);
        }
    }

    // dst = op (src) over whole vectors, the tail through masked lanes
    // (1 in the unused ones).
    template <typename Op>
    static void map (const double* src, double* dst, int len, Op op)
    {
        int i = 0;
        for (; i + S::lanes <= len; i += S::lanes)
            S::store (dst + i, op (S::load (src + i)));
        if (i < len)
            S::storeTail (dst + i, len - i, op (S::loadTail (src + i, len - i)));
    }

    // exp (y log x) with y per element (scalar with a null y), in the
    // operations of log, a multiply and exp in turn (the same bits).
    static void expOfScaledLog (const double* x, const double* y, double scale, double* dst, int len)
    {
        int flags = 0;
        const auto op = [&flags] (V v, V w) { return exp (S::mul (log (v, flags), w)); };
        int i = 0;
        if (y == nullptr)
        {
            const V w = c (scale);
            for (; i + S::lanes <= len; i += S::lanes)
                S::store (dst + i, op (S::load (x + i), w));
            if (i < len)
                S::storeTail (dst + i, len - i, op (S::loadTail (x + i, len - i), w));
            return;
        }
        for (; i + S::lanes <= len; i += S::lanes)
            S::store (dst + i, op (S::load (x + i), S::load (y + i)));
        if (i < len)
            S::storeTail (dst + i, len - i, op (S::loadTail (x + i, len - i), S::loadTail (y + i, len - i)));
    }

    // One function, so that a call sets up only that function's constants.
    template <IppVectorMath::Function f>
    static int applyOne (const double* src, double* dst, int len)
    {
        using F = IppVectorMath::Function;
        int flags = 0;
        if constexpr (f == F::exp)
            map (src, dst, len, [] (V v) { return exp (v); });
        else if constexpr (f == F::log || f == F::logA50)
            map (src, dst, len, [&flags] (V v) { return log (v, flags); });
        else if constexpr (f == F::atan)
            map (src, dst, len, [] (V v) { return atan (v); });
        else if constexpr (f == F::sin)
            map (src, dst, len, [] (V v) { return sin (v); });
        else
            map (src, dst, len, [] (V v) { return cos (v); });
        return flags;
    }
};
} // namespace IppVectorMathKernels
