/*
 * Computes simple arithmetic over whole arrays of float, double or int32, with n counting
 * elements. Most kernels give map two lambdas that state the same formula, one for a vector and
 * one for a single element, so a change to one has to be made in the other too. Kernels with two
 * outputs, and the one that writes a constant, call forEachBlock and do their own loads and
 * stores. Scalar arguments are spread across a vector before the loop starts. Nothing is kept
 * between calls, so the kernels can run in any order.
 */
#pragma once

// Element-wise kernels, written once over the vector wrapper and
// instantiated by each level unit with its vector types. F is the float or
// double vector type, I the int32 vector type; Fuse selects fused
// multiply-add for the operations that a level fuses.
//
// Fused forms (one rounding where "fma" is written, every other operation
// rounded on its own):
//   multiplyAdd          fma(A, B, C)
//   sumOfProducts        fma(A, B, C * D)
//   differenceOfProducts fma(A, B, -(C * D))
//   multiplySubtract     fma(A, B, -C)
//   scalarMultiplyAdd    fma(A, s, B)
//   scaleOffset          fma(A, s1, s2)
//   weightedSum          fma(A, s1, B * s2)
// A level that fuses an operation fuses it in the vector loop and the scalar
// loop alike, so every element has the same result wherever it falls.

#include "dsp/vector/QMRScalarMath.h"
#include "dsp/vector/vQMR_vec.h"

namespace
{
namespace vqmr
{
namespace ew
{

template <class F>
void fill (typename F::T* out, typename F::T value, uint32_t n)
{
    // The vector is built once outside the loop; the block lambda stores it whole, while the
    // element lambda writes the plain value.
    const F v = F::set1 (value);
    forEachBlock<F, 1> (
        n, addressBits (out), [&] (auto tag, int i) { v.store (tag, out + i); }, [&] (int i) { out[i] = value; });
}

template <class F>
void floor (const typename F::T* A, typename F::T* out, uint32_t n)
{
    using T = typename F::T;
    map<F, 1> (
        out, n, [] (F a) { return vqmr::floor (a); }, [] (T a) { return sFloor (a); }, A);
}

template <class F>
void fractionalPart (const typename F::T* A, typename F::T* out, uint32_t n)
{
    using T = typename F::T;
    // Truncation goes toward zero, so the result keeps the sign of the input: 2.75 gives 0.75 and
    // -1.25 gives -0.25, where subtracting the floor would give 0.75.
    map<F, 1> (
        out, n, [] (F a) { return a - vqmr::trunc (a); }, [] (T a) { return a - sTrunc (a); }, A);
}

template <class F>
void max (const typename F::T* A, const typename F::T* B, typename F::T* C, uint32_t n)
{
    using T = typename F::T;
    // The scalar form yields b whenever a > b is false. That covers equal values and a NaN on
    // either side, so swapping A and B can change the result for those inputs.
    map<F, 1> (
        C, n, [] (F a, F b) { return vqmr::max (a, b); }, [] (T a, T b) { return a > b ? a : b; }, A, B);
}

template <class F>
void maxMagnitude (const typename F::T* A, const typename F::T* B, typename F::T* C, uint32_t n)
{
    using T = typename F::T;
    map<F, 1> (
        C, n, [] (F a, F b) { return vqmr::max (abs (a), abs (b)); },
        [] (T a, T b) {
            T ma, mb;
            // The element type picks the absolute-value helper at compile time, so the branch for
            // the other type is discarded in each instantiation.
            if constexpr (sizeof (T) == sizeof (double))
                ma = scalarAbsDouble (a), mb = scalarAbsDouble (b);
            else
                ma = sAbs (a), mb = sAbs (b);
            // A failed comparison picks mb, so a NaN in A gives the magnitude from B, while a NaN
            // in B is passed on.
            return ma > mb ? ma : mb;
        },
        A, B);
}

// Writes A + B to C and A - B to D, both halved when Half is set. For a = 3 and b = 1 that gives 4
// and 2, or 2 and 1 with halving. Half is a template parameter so that the loop carries no
// run-time test.
template <class F, bool Half>
void midSideImpl (const typename F::T* A, const typename F::T* B, typename F::T* C, typename F::T* D, uint32_t n)
{
    using T = typename F::T;
    constexpr unsigned U = 2;
    const F h = F::set1 (T (0.5));
    forEachBlock<F, U> (
        n, addressBits (A, B, C, D),
        [&] (auto tag, int i) {
            // Results wait here until both inputs of the whole block are loaded. Storing inside
            // the first loop would break calls where C or D is the same array as A or B.
            F s[U], d[U];
            for (unsigned u = 0; u < U; ++u)
            {
                // Start of vector u within the block: with four lanes and i = 8, the two vectors
                // start at 8 and 12.
                const int j = i + int (u * F::lanes);
                const F a = F::load (tag, A + j), b = F::load (tag, B + j);
                s[u] = a + b;
                d[u] = a - b;
                // The halving follows the sum, so a sum that overflows to infinity stays infinite
                // even if its half would have fitted.
                if constexpr (Half)
                    s[u] = s[u] * h, d[u] = d[u] * h;
            }
            for (unsigned u = 0; u < U; ++u)
            {
                const int j = i + int (u * F::lanes);
                s[u].store (tag, C + j);
                d[u].store (tag, D + j);
            }
        },
        [&] (int i) {
            // Both inputs are copied before either output is written, since C[i] may be the same
            // element as A[i] or B[i].
            const T a = A[i], b = B[i];
            T s = a + b, d = a - b;
            if constexpr (Half)
                s = s * T (0.5), d = d * T (0.5);
            C[i] = s;
            D[i] = d;
        });
}

template <class F>
void midSide (const typename F::T* A, const typename F::T* B, typename F::T* C, typename F::T* D, uint32_t n, bool half)
{
    // Turns the run-time flag into the template argument once per call.
    if (half)
        midSideImpl<F, true> (A, B, C, D, n);
    else
        midSideImpl<F, false> (A, B, C, D, n);
}

// A plain element loop in effect: vectorised only when no array overlaps the
// output other than exactly.
template <class F>
void multiplyInt (const int32_t* A, const typename F::T* B, int32_t* C, uint32_t n)
{
    using T = typename F::T;
    // The loop indices are signed, so n has to fit in an int32.
    const int count = int (n);
    int i = 0;
    // A vector step reads several elements before writing any. With C one element ahead of A, an
    // element loop would read back the value it had just written, while a vector step would still
    // see the old one, so such calls skip to the loop below with i at 0.
    if (! overlapsPartly (C, A, n) && ! overlapsPartly (C, B, n))
    {
        // With eight lanes and n = 19, m is 16 and the last three elements fall to the scalar
        // loop.
        const int m = roundDownToMultiple (int (F::lanes), count);
        for (; i < m; i += int (F::lanes))
            (F::loadInt32 (A + i) * F::load (Unaligned {}, B + i)).storeTruncInt32 (C + i);
    }
    // The integer is converted to T before the product, so in float an input above 2^24 may be
    // rounded first: 16777217 becomes 16777216. The product is then cut toward zero, so -3 times
    // 0.5 gives -1.
    for (; i < count; ++i)
        C[i] = sTruncToInt32 (T (A[i]) * B[i]);
}

template <class F>
void multiply (const typename F::T* A, const typename F::T* B, typename F::T* C, uint32_t n)
{
    using T = typename F::T;
    map<F, 1> (
        C, n, [] (F a, F b) { return a * b; }, [] (T a, T b) { return a * b; }, A, B);
}

template <class F>
void multiplyInPlace (const typename F::T* A, typename F::T* B, uint32_t n)
{
    using T = typename F::T;
    // B is both the output and the first input, which is why the lambdas take b before a.
    map<F, 1> (
        B, n, [] (F b, F a) { return b * a; }, [] (T b, T a) { return b * a; }, B, A);
}

template <class F, bool Fuse>
void multiplyAdd (const typename F::T* A, const typename F::T* B, const typename F::T* C, typename F::T* D, uint32_t n)
{
    using T = typename F::T;
    // The two forms can differ visibly when terms cancel. In float, with a = b = 1 + 2^-12 and c =
    // -(1 + 2^-11), the fused form gives 2^-24, while rounding the product first gives 0.
    if constexpr (Fuse)
        map<F, 1> (
            D, n, [] (F a, F b, F c) { return fmadd (a, b, c); }, [] (T a, T b, T c) { return sFma (a, b, c); }, A, B,
            C);
    else
        map<F, 1> (
            D, n, [] (F a, F b, F c) { return a * b + c; }, [] (T a, T b, T c) { return a * b + c; }, A, B, C);
}

template <class F>
void multiply3 (const typename F::T* A, const typename F::T* B, const typename F::T* C, typename F::T* D, uint32_t n)
{
    using T = typename F::T;
    // The grouping is fixed from the left in both forms. In float, 1e30 * 1e30 * 1e-30 therefore
    // reaches infinity at the first product, although the full product would fit.
    map<F, 2> (
        D, n, [] (F a, F b, F c) { return (a * b) * c; }, [] (T a, T b, T c) { return (a * b) * c; }, A, B, C);
}

template <class F, bool Fuse>
void sumOfProducts (const typename F::T* A, const typename F::T* B, const typename F::T* C, const typename F::T* D,
                    typename F::T* E, uint32_t n)
{
    using T = typename F::T;
    // When fused, c * d is rounded and a * b is not, so exchanging the two pairs can change the
    // last bit.
    if constexpr (Fuse)
        map<F, 1> (
            E, n, [] (F a, F b, F c, F d) { return fmadd (a, b, c * d); },
            [] (T a, T b, T c, T d) { return sFma (a, b, c * d); }, A, B, C, D);
    else
        map<F, 1> (
            E, n, [] (F a, F b, F c, F d) { return a * b + c * d; }, [] (T a, T b, T c, T d) { return a * b + c * d; },
            A, B, C, D);
}

// A plain element loop in effect (see multiplyInt).
template <class F, bool Fuse>
void differenceOfProducts (const typename F::T* A, const typename F::T* B, const typename F::T* C,
                           const typename F::T* D, typename F::T* E, uint32_t n)
{
    using T = typename F::T;
    // The lambdas are named because sf serves two paths: the leftover elements in map and the
    // plain loop for overlapping arrays.
    const auto vf = [] (F a, F b, F c, F d) {
        if constexpr (Fuse)
            return fmsub (a, b, c * d);
        else
            return a * b - c * d;
    };
    const auto sf = [] (T a, T b, T c, T d) {
        // Negation is exact, so adding -(c * d) rounds just as the vector form's subtraction does.
        if constexpr (Fuse)
            return sFma (a, b, -(c * d));
        else
            return a * b - c * d;
    };
    // The output is compared with each input; overlap among the inputs alone is harmless, as they
    // are only read.
    if (overlapsPartly (E, A, n) || overlapsPartly (E, B, n) || overlapsPartly (E, C, n) || overlapsPartly (E, D, n))
    {
        // Runs upward one element at a time, so a value written to E is seen by later reads of the
        // input it overlaps.
        for (uint32_t i = 0; i < n; ++i)
            E[i] = sf (A[i], B[i], C[i], D[i]);
        return;
    }
    map<F, 1> (E, n, vf, sf, A, B, C, D);
}

// A plain element loop in effect (see multiplyInt).
template <class F, bool Fuse>
void multiplySubtract (const typename F::T* A, const typename F::T* B, const typename F::T* C, typename F::T* D,
                       uint32_t n)
{
    using T = typename F::T;
    const auto vf = [] (F a, F b, F c) {
        if constexpr (Fuse)
            return fmsub (a, b, c);
        else
            return a * b - c;
    };
    const auto sf = [] (T a, T b, T c) {
        if constexpr (Fuse)
            return sFma (a, b, -c);
        else
            return a * b - c;
    };
    // Same guard as in differenceOfProducts, here for three inputs; D being exactly one of them
    // does not need the slow loop.
    if (overlapsPartly (D, A, n) || overlapsPartly (D, B, n) || overlapsPartly (D, C, n))
    {
        for (uint32_t i = 0; i < n; ++i)
            D[i] = sf (A[i], B[i], C[i]);
        return;
    }
    map<F, 1> (D, n, vf, sf, A, B, C);
}

template <class F>
void negate (const typename F::T* A, typename F::T* out, uint32_t n)
{
    using T = typename F::T;
    // Negation rather than 0 - a, which would turn +0 into +0 instead of -0.
    map<F, 1> (
        out, n, [] (F a) { return -a; }, [] (T a) { return -a; }, A);
}

template <class F>
void reciprocal (const typename F::T* A, typename F::T* out, uint32_t n)
{
    using T = typename F::T;
    const F one = F::set1 (T (1));
    map<F, 1> (
        out, n, [&] (F a) { return one / a; }, [] (T a) { return T (1) / a; }, A);
}

template <class F>
void divideByScalar (const typename F::T* A, typename F::T s, typename F::T* out, uint32_t n)
{
    using T = typename F::T;
    // Divides by s instead of multiplying by 1 / s, which would round twice: in double, 49 / 49 is
    // 1 but 49 * (1 / 49) falls just short. A zero s is not intercepted.
    const F vs = F::set1 (s);
    map<F, 1> (
        out, n, [&] (F a) { return a / vs; }, [&] (T a) { return a / s; }, A);
}

// Sends each element to one output and zero to the other. For A = 2, -3 pos gets 2, 0 and neg gets
// 0, -3, or 0, 3 with Magnitude.
template <class F, bool Magnitude>
void splitSignImpl (const typename F::T* A, typename F::T* pos, typename F::T* neg, uint32_t n)
{
    using T = typename F::T;
    constexpr unsigned U = 4;
    const F zero = F::zero();
    forEachBlock<F, U> (
        n, addressBits (A, pos, neg),
        [&] (auto tag, int i) {
            F p[U], q[U];
            for (unsigned u = 0; u < U; ++u)
            {
                const F a = F::load (tag, A + i + int (u * F::lanes));
                // Negative zero compares as non-negative and goes to pos; a NaN fails the
                // comparison and goes to neg. The scalar branch below sorts them the same way.
                const auto nonNegative = cmpGe (a, zero);
                p[u] = keepWhere (nonNegative, a);
                if constexpr (Magnitude)
                    q[u] = keepWhereNot (nonNegative, -a);
                else
                    q[u] = keepWhereNot (nonNegative, a);
            }
            // Stores come after all four loads, so pos or neg may be the same array as A.
            for (unsigned u = 0; u < U; ++u)
            {
                p[u].store (tag, pos + i + int (u * F::lanes));
                q[u].store (tag, neg + i + int (u * F::lanes));
            }
        },
        [&] (int i) {
            const T a = A[i];
            if (a >= T (0))
            {
                pos[i] = a;
                neg[i] = T (0);
            }
            else
            {
                pos[i] = T (0);
                neg[i] = Magnitude ? -a : a;
            }
        });
}

template <class F>
void splitSign (const typename F::T* A, typename F::T* pos, typename F::T* neg, uint32_t n, bool magnitude)
{
    if (magnitude)
        splitSignImpl<F, true> (A, pos, neg, n);
    else
        splitSignImpl<F, false> (A, pos, neg, n);
}

template <class F>
void subtract (const typename F::T* A, const typename F::T* B, typename F::T* C, uint32_t n)
{
    using T = typename F::T;
    map<F, 1> (
        C, n, [] (F a, F b) { return a - b; }, [] (T a, T b) { return a - b; }, A, B);
}

template <class I>
void addScalarInt (const int32_t* A, int32_t s, int32_t* out, uint32_t n)
{
    // Four lanes give four vectors per block, eight give two and sixteen give one.
    constexpr unsigned U = I::lanes >= 16 ? 1 : 16 / I::lanes; // 16 elements per block
    const I vs = I::set1 (s);
    // Signed overflow is undefined in C++, so the scalar form adds as unsigned and wraps:
    // 2147483647 + 1 gives -2147483648.
    map<I, U> (
        out, n, [&] (I a) { return a + vs; }, [&] (int32_t a) { return int32_t (uint32_t (a) + uint32_t (s)); }, A);
}

// U: 2 vectors for float and 4 for double, eight elements per block at 128 bits.
template <class F>
void addScalar (const typename F::T* A, typename F::T s, typename F::T* out, uint32_t n)
{
    using T = typename F::T;
    constexpr unsigned U = sizeof (T) == sizeof (float) ? 2 : 4;
    const F vs = F::set1 (s);
    map<F, U> (
        out, n, [&] (F a) { return a + vs; }, [&] (T a) { return a + s; }, A);
}

template <class I>
void multiplyScalarInt (const int32_t* A, int32_t s, int32_t* out, uint32_t n)
{
    constexpr unsigned U = I::lanes >= 16 ? 1 : 16 / I::lanes;
    const I vs = I::set1 (s);
    // The unsigned product keeps the low 32 bits, which are the same for signed and unsigned
    // factors: 65536 * 65536 gives 0, and -3 * 5 still gives -15.
    map<I, U> (
        out, n, [&] (I a) { return a * vs; }, [&] (int32_t a) { return int32_t (uint32_t (a) * uint32_t (s)); }, A);
}

template <class F>
void multiplyScalar (const typename F::T* A, typename F::T s, typename F::T* out, uint32_t n)
{
    using T = typename F::T;
    const F vs = F::set1 (s);
    map<F, 4> (
        out, n, [&] (F a) { return a * vs; }, [&] (T a) { return a * s; }, A);
}

template <class F, bool Fuse>
void scalarMultiplyAdd (const typename F::T* A, typename F::T s, const typename F::T* B, typename F::T* C, uint32_t n)
{
    using T = typename F::T;
    // Two vectors per block for float and one for double.
    constexpr unsigned U = sizeof (T) == sizeof (float) ? 2 : 1;
    const F vs = F::set1 (s);
    if constexpr (Fuse)
        map<F, U> (
            C, n, [&] (F a, F b) { return fmadd (a, vs, b); }, [&] (T a, T b) { return sFma (a, s, b); }, A, B);
    else
        map<F, U> (
            C, n, [&] (F a, F b) { return a * vs + b; }, [&] (T a, T b) { return a * s + b; }, A, B);
}

template <class F, bool Fuse>
void scaleOffset (const typename F::T* A, typename F::T s1, typename F::T s2, typename F::T* out, uint32_t n)
{
    using T = typename F::T;
    const F v1 = F::set1 (s1), v2 = F::set1 (s2);
    if constexpr (Fuse)
        map<F, 1> (
            out, n, [&] (F a) { return fmadd (a, v1, v2); }, [&] (T a) { return sFma (a, s1, s2); }, A);
    else
        map<F, 1> (
            out, n, [&] (F a) { return a * v1 + v2; }, [&] (T a) { return a * s1 + s2; }, A);
}

template <class F, bool Fuse>
void weightedSum (const typename F::T* A, typename F::T s1, const typename F::T* B, typename F::T s2, typename F::T* C,
                  uint32_t n)
{
    using T = typename F::T;
    const F v1 = F::set1 (s1), v2 = F::set1 (s2);
    // For a = 4, s1 = 0.75, b = 8 and s2 = 0.25 the result is 3 + 2 = 5. When fused, the B term is
    // the product that gets rounded on its own.
    if constexpr (Fuse)
        map<F, 1> (
            C, n, [&] (F a, F b) { return fmadd (a, v1, b * v2); }, [&] (T a, T b) { return sFma (a, s1, b * s2); }, A,
            B);
    else
        map<F, 1> (
            C, n, [&] (F a, F b) { return a * v1 + b * v2; }, [&] (T a, T b) { return a * s1 + b * s2; }, A, B);
}

template <class F>
void subtractThenMultiply (const typename F::T* A, const typename F::T* B, const typename F::T* C, typename F::T* D,
                           uint32_t n)
{
    using T = typename F::T;
    // The difference is rounded before the product, an order that a single fused multiply-add
    // cannot express, so there is no Fuse parameter. For 5, 3 and 4 the result is 8.
    map<F, 2> (
        D, n, [] (F a, F b, F c) { return (a - b) * c; }, [] (T a, T b, T c) { return (a - b) * c; }, A, B, C);
}

template <class F>
void subtractThenScale (const typename F::T* A, const typename F::T* B, typename F::T s, typename F::T* C, uint32_t n)
{
    using T = typename F::T;
    const F vs = F::set1 (s);
    // Scaling the difference needs one multiplication and keeps equal inputs at exactly zero for a
    // finite s.
    map<F, 1> (
        C, n, [&] (F a, F b) { return (a - b) * vs; }, [&] (T a, T b) { return (a - b) * s; }, A, B);
}

} // namespace ew
} // namespace vqmr
} // namespace
