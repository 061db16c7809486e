// Reductions, cascade, convolution, FIR, interpolation, lookups, thresholds
// and complex kernels of every kernel class against scalar reference models,
// bit for bit, over many lengths and misaligned arrays.

#include "KernelReference.h"

#include <limits>

namespace
{
using ref::firstDifference;
using ref::randomValues;

// The lengths up to 70 meet every remainder for blocks of up to 64 elements, and the longer ones
// run through several blocks, with and without a tail.
std::vector<uint32_t> lengths()
{
    std::vector<uint32_t> n;
    for (uint32_t i = 0; i <= 70; ++i)
        n.push_back (i);
    for (uint32_t i : { 127u, 128u, 129u, 255u, 333u })
        n.push_back (i);
    return n;
}

// One offset is shared by the arrays of a call. The largest is 3, which the four spare elements in
// the input arrays cover.
constexpr int kOffsets[] = { 0, 1, 3 };

// Derives the reference settings from the class under test: lane counts fix the order of
// summation, and the two fuse flags fix where a product is rounded before it is added.
class Kernels : public SimdClassTest
{
protected:
    template <typename T>
    unsigned lanes() const
    {
        return ref::levelLanes<T> (GetParam());
    }
    bool fuseF1() const { return GetParam().fuseF1; }
    bool fuseF2() const { return GetParam().fuseF2; }
    bool wide512() const { return GetParam().alignment == 64; }
};

// Uses the variables n and off of the calling scope, so a caller without a varying offset defines
// off itself. The argument what is pasted into the stream unparenthesized, so it may be a chain
// such as "taps " << taps. firstDifference gives the index of the first unequal element, or -1 for
// none.
#define EXPECT_SAME_BITS(got, want, count, what)                                              \
    do                                                                                        \
    {                                                                                         \
        const long d_ = firstDifference ((got), (want), (count));                             \
        EXPECT_EQ (d_, -1) << what << " n=" << n << " offset=" << off << " at " << d_ << ": " \
                           << (got)[d_ < 0 ? 0 : d_] << " vs " << (want)[d_ < 0 ? 0 : d_];    \
    } while (0)

// ---- reductions -------------------------------------------------------------

template <typename T>
void checkReductions (const QMRSIMD& k, const SimdClass& c)
{
    constexpr bool F = std::is_same_v<T, float>;
    // Floating-point addition is not associative, so a bit-exact reference has to split the input
    // into the same lanes as the kernel. Mean and the squares use rl, and the dot products use ll.
    const unsigned rl = ref::reductionLanes<T> (c), ll = ref::levelLanes<T> (c);
    const bool w512 = c.alignment == 64;
    for (uint32_t n : lengths())
        for (int off : kOffsets)
        {
            const auto a = randomValues<T> (n + 4, n * 7 + 1), b = randomValues<T> (n + 4, n * 7 + 2),
                       cc = randomValues<T> (n + 4, n * 7 + 3);
            const T* A = a.data() + off;
            const T* B = b.data() + off;
            const T* C = cc.data() + off;
            // Starts from a value that a kernel failing to write its result would leave in place.
            T got = T (99), got2 = T (99);
            // Without a second array the reference adds the plain elements. The division by n
            // happens once at the end, as one more rounding.
            T want = ref::reduce (A, (const T*) nullptr, n, rl, 1, false, false) / T (n);
            if constexpr (F)
                k.meanFloat (A, &got, n);
            else
                k.meanDouble (A, &got, n);
            EXPECT_SAME_BITS (&got, &want, 1, "mean");
            want = ref::reduce (A, A, n, rl, 4, c.fuseF1, false);
            if constexpr (F)
                k.sumOfSquaresFloat (A, &got, n);
            else
                k.sumOfSquaresDouble (A, &got, n);
            EXPECT_SAME_BITS (&got, &want, 1, "sumOfSquares");
            // Reuses the sum of squares just computed, so this step has to stay directly behind
            // the sumOfSquares check.
            want = want / T (n);
            if constexpr (F)
                k.meanSquareFloat (A, &got, n);
            else
                k.meanSquareDouble (A, &got, n);
            EXPECT_SAME_BITS (&got, &want, 1, "meanSquare");
            // The reference for the dot products takes 2 for floats and 4 for doubles here, and it
            // also depends on whether the class is 512 bits wide. These settings change the order
            // of the additions and with it the last bits.
            const unsigned U = F ? 2 : 4;
            want = ref::reduce (A, B, n, ll, U, c.fuseF1, w512);
            if constexpr (F)
                k.dotProductFloat (A, B, &got, n);
            else
                k.dotProductDouble (A, B, &got, n);
            EXPECT_SAME_BITS (&got, &want, 1, "dotProduct");
            // The two results must have the bits of two separate dot products against the shared
            // array C. Processing both at once may not change either order.
            const T wantA = ref::reduce (A, C, n, ll, U, c.fuseF1, w512),
                    wantB = ref::reduce (B, C, n, ll, U, c.fuseF1, w512);
            if constexpr (F)
                k.dotProduct2Float (A, B, C, &got, &got2, n);
            else
                k.dotProduct2Double (A, B, C, &got, &got2, n);
            EXPECT_SAME_BITS (&got, &wantA, 1, "dotProduct2 A");
            EXPECT_SAME_BITS (&got2, &wantB, 1, "dotProduct2 B");
        }
}

TEST_P (Kernels, ReductionsFollowTheirSummationOrder)
{
    checkReductions<float> (*simd, GetParam());
    checkReductions<double> (*simd, GetParam());
}

TEST_P (Kernels, ReductionEdgeCases)
{
    const float five[] = { 1, 2, 3, 4, 5 };
    float m = 0;
    simd->meanFloat (five, &m, 5);
    EXPECT_EQ (m, 3.0f);
    // For no elements the mean divides 0 by 0 and gives NaN. The plain sums further down give 0
    // for the same count, and the mean square is NaN again.
    simd->meanFloat (five, &m, 0);
    EXPECT_TRUE (std::isnan (m));
    std::vector<double> ones (17, 1.0);
    double s = -1;
    simd->sumOfSquaresDouble (ones.data(), &s, 17);
    EXPECT_EQ (s, 17.0);
    simd->sumOfSquaresDouble (ones.data(), &s, 0);
    EXPECT_EQ (s, 0.0);
    simd->meanSquareDouble (ones.data(), &s, 0);
    EXPECT_TRUE (std::isnan (s));
    simd->dotProductDouble (ones.data(), ones.data(), &s, 0);
    EXPECT_EQ (s, 0.0);
    const float A[] = { 1, 2 }, B[] = { 3, 4 }, C[] = { 5, 6 };
    float oa = 0, ob = 0;
    // The two sums are 1 * 5 + 2 * 6 = 17 and 3 * 5 + 4 * 6 = 39.
    simd->dotProduct2Float (A, B, C, &oa, &ob, 2);
    EXPECT_EQ (oa, 17.0f);
    EXPECT_EQ (ob, 39.0f);
}

// ---- biquad cascade ---------------------------------------------------------

template <typename T>
void referenceCascade (T* data, uint32_t n, const T* c, T* st, uint32_t sections, bool fuse)
{
    // Sends each sample through the sections in turn, the output of one being the input of the
    // next. With zero sections the sample is written back unchanged.
    for (uint32_t i = 0; i < n; ++i)
    {
        T x = data[i];
        for (uint32_t k = 0; k < sections; ++k)
        {
            // A section takes six coefficients, of which q[3] is not read here, and two state
            // values that carry over to the next sample and the next call.
            const T* q = c + 6 * k;
            T* s = st + 2 * k;
            T y;
            if (fuse)
            {
                y = std::fma (q[0], x, s[0]);
                // The new s[0] needs the old s[1], so it has to be computed before the line that
                // overwrites s[1]. The inner fused step adds the feed-forward term and the outer
                // one takes off the feedback term.
                s[0] = std::fma (-y, q[4], std::fma (q[1], x, s[1]));
                s[1] = std::fma (x, q[2], -(y * q[5]));
            }
            else
            {
                // The unfused form rounds each product by itself. The parentheses in the next line
                // fix the order: first the input term and the old state, then the feedback.
                y = x * q[0] + s[0];
                s[0] = (x * q[1] + s[1]) - y * q[4];
                s[1] = x * q[2] - y * q[5];
            }
            x = y;
        }
        data[i] = x;
    }
}

template <typename T>
void checkCascade (const QMRSIMD& k, bool fuse)
{
    // The comparison macro needs off in scope. Here the arrays are used without a shift.
    const int off = 0;
    for (uint32_t sections : { 0u, 1u, 2u, 3u, 4u, 5u, 8u, 9u })
        for (uint32_t n : { 0u, 1u, 7u, 64u, 333u })
        {
            std::vector<T> coef (6 * sections);
            // The extra element keeps the array non-empty for zero sections.
            const auto r = randomValues<T> (6 * sections + 1, sections * 11 + 5, T (-0.4), T (0.4));
            for (uint32_t s = 0; s < sections; ++s)
            {
                T* q = coef.data() + 6 * s;
                // The limits keep the recursion stable: q[4] stays within 0.4 and q[5] within 0.2
                // in magnitude, so |q[4]| < 1 + q[5] holds and the poles lie inside the unit
                // circle. The output then stays bounded through nine sections.
                q[0] = T (0.5) + r[6 * s], q[1] = r[6 * s + 1], q[2] = r[6 * s + 2], q[3] = T (1);
                q[4] = r[6 * s + 4], q[5] = T (0.5) * r[6 * s + 5];
            }
            auto data = randomValues<T> (n, n + 17), want = data;
            auto state = randomValues<T> (2 * sections, 3), wantState = state;
            // The second pass filters the output of the first and continues from the state it
            // left, so a wrongly stored state shows in the samples too.
            for (int pass = 0; pass < 2; ++pass)
            {
                if constexpr (std::is_same_v<T, float>)
                    k.biquadCascadeFloat (data.data(), n, coef.data(), state.data(), sections);
                else
                    k.biquadCascadeDouble (data.data(), n, coef.data(), state.data(), sections);
                referenceCascade (want.data(), n, coef.data(), wantState.data(), sections, fuse);
                EXPECT_SAME_BITS (data.data(), want.data(), n, "cascade output, sections " << sections);
                EXPECT_SAME_BITS (state.data(), wantState.data(), 2 * sections, "cascade state, sections " << sections);
            }
        }
}

TEST_P (Kernels, BiquadCascadeMatchesTheRecurrence)
{
    checkCascade<float> (*simd, fuseF2());
    checkCascade<double> (*simd, fuseF2());
}

// Two cascades at once, each to the bits of the unfused recurrence alone,
// state carried over a second pass, at every section count the pair takes
// and at lengths shorter and longer than its pipeline.
TEST_P (Kernels, BiquadPairMatchesEachUnfusedCascade)
{
    const int off = 0;
    for (uint32_t sections : { 0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u })
        for (uint32_t n : { 0u, 1u, 2u, 7u, 9u, 64u, 67u })
        {
            std::vector<double> coef[2];
            std::vector<double> data[2], want[2], state[2], wantState[2];
            for (int c = 0; c < 2; ++c)
            {
                // The seed depends on the channel, so the two cascades differ in coefficients,
                // data and state. Mixing up the channels could not go unnoticed.
                const auto r = randomValues<double> (6 * sections + 1, sections * 11 + 5 + 3 * c, -0.4, 0.4);
                coef[c].resize (6 * sections);
                for (uint32_t s = 0; s < sections; ++s)
                {
                    double* q = coef[c].data() + 6 * s;
                    q[0] = 0.5 + r[6 * s], q[1] = r[6 * s + 1], q[2] = r[6 * s + 2], q[3] = 1.0;
                    q[4] = r[6 * s + 4], q[5] = 0.5 * r[6 * s + 5];
                }
                data[c] = want[c] = randomValues<double> (n, n + 17 + c);
                state[c] = wantState[c] = randomValues<double> (2 * sections, 3 + c);
            }
            for (int pass = 0; pass < 2; ++pass)
            {
                simd->biquadPairDouble (data[0].data(), data[1].data(), n, coef[0].data(), coef[1].data(),
                                        state[0].data(), state[1].data(), sections);
                for (int c = 0; c < 2; ++c)
                {
                    // The fuse argument is false for every class, unlike in checkCascade, where it
                    // follows fuseF2.
                    referenceCascade (want[c].data(), n, coef[c].data(), wantState[c].data(), sections, false);
                    EXPECT_SAME_BITS (data[c].data(), want[c].data(), n, "pair output, sections " << sections);
                    EXPECT_SAME_BITS (state[c].data(), wantState[c].data(), 2 * sections,
                                      "pair state, sections " << sections);
                }
            }
        }
}

TEST_P (Kernels, BiquadCascadeEdgeCases)
{
    // A section with q[0] = 1 and the rest 0 passes samples through and leaves the state at zero.
    double coef[6] = { 1, 0, 0, 1, 0, 0 }, state[2] = { 0, 0 };
    double data[3] = { 0.25, -3, 7 };
    simd->biquadCascadeDouble (data, 3, coef, state, 1);
    EXPECT_EQ (data[0], 0.25);
    EXPECT_EQ (data[2], 7.0);
    EXPECT_EQ (state[0], 0.0);
    // With three feed-forward ones and no feedback, an impulse gives 1, 1, 1. The state goes from
    // (1, 1) to (1, 0) to (0, 0), so it is empty after the third sample.
    float c2[6] = { 1, 1, 1, 1, 0, 0 }, s2[2] = { 0, 0 }, d2[3] = { 1, 0, 0 };
    simd->biquadCascadeFloat (d2, 3, c2, s2, 1);
    EXPECT_EQ (d2[0], 1.0f);
    EXPECT_EQ (d2[1], 1.0f);
    EXPECT_EQ (d2[2], 1.0f);
    EXPECT_EQ (s2[0], 0.0f);
    EXPECT_EQ (s2[1], 0.0f);
    // One sample of 1 leaves 1 in both state values, since the two delayed copies are still to
    // come out.
    float d3[2] = { 1, 0 };
    simd->biquadCascadeFloat (d3, 1, c2, s2, 1); // continues from the state left
    EXPECT_EQ (d3[0], 1.0f);
    EXPECT_EQ (s2[0], 1.0f);
    EXPECT_EQ (s2[1], 1.0f);
    // With no sections the data must come back unchanged, although the state still holds values
    // from the call before.
    float d4[2] = { 5, 6 };
    simd->biquadCascadeFloat (d4, 2, c2, s2, 0);
    EXPECT_EQ (d4[0], 5.0f);
}

// ---- convolution --------------------------------------------------------------

template <typename T>
void referenceConvolve (const T* x, const T* h, int hStride, T* y, uint32_t outCount, uint32_t taps, unsigned G,
                        bool fuse)
{
    // Outputs are taken in groups of G and taps in blocks of G. With G = 4, 19 outputs and 13
    // taps, the first 16 outputs use lane sums over 12 taps, and the last 3 outputs use one
    // running sum.
    const uint32_t outsG = outCount - outCount % G, tapsG = taps - taps % G;
    for (uint32_t k0 = 0; k0 < outsG; k0 += G)
        for (uint32_t k = k0; k < k0 + G; ++k)
        {
            std::vector<T> acc (G, T (0));
            for (uint32_t t = 0; t < tapsG; t += G)
                for (unsigned v = 0; v < G; ++v)
                {
                    // With stride -1 the pointer h refers to the last tap in memory and the index
                    // runs downward from it.
                    const T hv = hStride == -1 ? h[-int (t + v)] : h[t + v];
                    acc[v] = ref::mulAdd (fuse, x[k + t + v], hv, acc[v]);
                }
            // The lane sums are combined first, and the leftover taps are then added to that total
            // one by one. Adding them to a lane before folding would give other last bits.
            T sum = ref::fold (acc, false);
            for (uint32_t j = tapsG; j < taps; ++j)
                sum = ref::mulAdd (fuse, x[k + j], h[int (j) * hStride], sum);
            y[k] = sum;
        }
    // The outputs left over after the groups have no lanes: the taps are added in sequence, which
    // rounds differently from the grouped form.
    for (uint32_t k = outsG; k < outCount; ++k)
    {
        T sum = T (0);
        for (uint32_t j = 0; j < taps; ++j)
            sum = ref::mulAdd (fuse, x[k + j], h[int (j) * hStride], sum);
        y[k] = sum;
    }
}

template <typename T>
void checkConvolve (const QMRSIMD& k, const SimdClass& c)
{
    const int off = 0;
    for (int stride : { 1, -1 })
        for (uint32_t taps : { 0u, 1u, 3u, 4u, 8u, 13u, 64u })
            for (uint32_t n : { 0u, 1u, 5u, 8u, 19u, 128u })
            {
                // The last output reads up to x[n + taps - 2], which the n + taps + 1 elements
                // cover.
                const auto x = randomValues<T> (n + taps + 1, n + taps), hs = randomValues<T> (taps + 1, taps + 99);
                // The reversed form starts at the last tap. With no taps the pointer stays at the
                // start, since taps - 1 would wrap around in unsigned arithmetic.
                const T* h = stride == -1 ? hs.data() + (taps > 0 ? taps - 1 : 0) : hs.data();
                // The extra element holds 42 and is included in the comparison, so a result
                // written past the end is caught.
                std::vector<T> y (n + 1, T (42)), want (n + 1, T (42));
                if constexpr (std::is_same_v<T, float>)
                    k.convolveFloat (x.data(), 1, h, stride, y.data(), 1, n, taps);
                else
                    k.convolveDouble (x.data(), 1, h, stride, y.data(), 1, n, taps);
                referenceConvolve (x.data(), h, stride, want.data(), n, taps, ref::reductionLanes<T> (c), c.fuseF1);
                EXPECT_SAME_BITS (y.data(), want.data(), n + 1, "convolve taps " << taps << " stride " << stride);
            }
}

TEST_P (Kernels, ConvolutionFollowsItsOrder)
{
    checkConvolve<float> (*simd, GetParam());
    checkConvolve<double> (*simd, GetParam());
    // Reversed taps give 1 * 10 + 2 * 1 = 12 for the first output, and forward taps give 1 * 1 + 2
    // * 10 = 21.
    const float x[] = { 1, 2, 3, 4 }, h[] = { 1, 10 };
    float y[3];
    simd->convolveFloat (x, 1, h + 1, 1 * -1, y, 1, 3, 2);
    EXPECT_EQ (y[0], 12.0f);
    EXPECT_EQ (y[1], 23.0f);
    EXPECT_EQ (y[2], 34.0f);
    simd->convolveFloat (x, 1, h, 1, y, 1, 3, 2);
    EXPECT_EQ (y[0], 21.0f);
    EXPECT_EQ (y[2], 43.0f);
}

// ---- element-wise kernels of this group -----------------------------------------

// Runs one kernel with random inputs of n elements (out-of-place at an
// offset, then in place when allowed) against a per-element reference that
// may depend on whether the element falls in the vector part.
template <typename T, int In, typename Run, typename Want>
void checkMap (const char* name, unsigned block, bool inPlace, Run run, Want want, T lo = T (-2), T hi = T (2))
{
    for (uint32_t n : lengths())
        for (int off : kOffsets)
        {
            std::vector<std::vector<T>> in;
            for (int j = 0; j < In; ++j)
                in.push_back (randomValues<T> (n + 4, n * 13 + j, lo, hi));
            // Four pointers allow for at most four inputs, matching args below.
            const T* p[4] = {};
            for (int j = 0; j < In; ++j)
                p[j] = in[j].data() + off;
            // The fill value 77 surrounds the results by off elements in front and at least five
            // behind. The comparison covers the whole array, so stray writes on either side show
            // up.
            std::vector<T> out (n + 8, T (77)), expected (n + 8, T (77));
            // Elements before m belong to whole blocks and the others to the tail. With n = 19 and
            // a block of 8, elements 0 to 15 are passed to the reference as vector elements and 16
            // to 18 as tail elements.
            const uint32_t m = n - n % block;
            for (uint32_t i = 0; i < n; ++i)
            {
                T args[4] = {};
                for (int j = 0; j < In; ++j)
                    args[j] = p[j][i];
                expected[off + i] = want (args, i < m);
            }
            run (p, out.data() + off, n);
            EXPECT_SAME_BITS (out.data(), expected.data(), n + 8, name);
            // Repeats the call with the output on the first input. The other inputs stay separate,
            // and the expected values are the same as before.
            if (inPlace && In > 0)
            {
                std::vector<T> a = in[0];
                p[0] = a.data() + off;
                run (p, a.data() + off, n);
                EXPECT_SAME_BITS (a.data() + off, expected.data() + off, n, name << " in place");
            }
        }
}

template <typename T>
void checkElementwise (const QMRSIMD& k, const SimdClass& c)
{
    constexpr bool F = std::is_same_v<T, float>;
    const unsigned L = ref::levelLanes<T> (c);
    using P = const T* const*;
    const bool f1 = c.fuseF1;
    const T s = T (1.3), lo = T (-0.7), hi = T (0.9);
    // Here the scalar is the numerator, the reverse of a division by a scalar.
    checkMap<T, 1> (
        "scalarDivide", L, true,
        [&] (P i, T* o, uint32_t n) {
            if constexpr (F)
                k.scalarDivideFloat (s, i[0], o, n);
            else
                k.scalarDivideDouble (s, i[0], o, n);
        },
        [&] (const T* a, bool) { return s / a[0]; });
    checkMap<T, 1> (
        "abs", L, true,
        [&] (P i, T* o, uint32_t n) {
            if constexpr (F)
                k.absFloat (i[0], o, n);
            else
                k.absDouble (i[0], o, n);
        },
        [&] (const T* a, bool) { return std::fabs (a[0]); });
    checkMap<T, 2> (
        "add", L, true,
        [&] (P i, T* o, uint32_t n) {
            if constexpr (F)
                k.addFloat (i[0], i[1], o, n);
            else
                k.addDouble (i[0], i[1], o, n);
        },
        [&] (const T* a, bool) { return a[0] + a[1]; });
    // The sum is rounded before the multiplication, so this is not a candidate for a fused
    // operation.
    checkMap<T, 3> (
        "addThenMultiply", L, true,
        [&] (P i, T* o, uint32_t n) {
            if constexpr (F)
                k.addThenMultiplyFloat (i[0], i[1], i[2], o, n);
            else
                k.addThenMultiplyDouble (i[0], i[1], i[2], o, n);
        },
        [&] (const T* a, bool) { return (a[0] + a[1]) * a[2]; });
    checkMap<T, 2> (
        "copySign", L, true,
        [&] (P i, T* o, uint32_t n) {
            if constexpr (F)
                k.copySignFloat (i[0], i[1], o, n);
            else
                k.copySignDouble (i[0], i[1], o, n);
        },
        [&] (const T* a, bool) { return std::copysign (a[0], a[1]); });
    // Calculates a * t + b - t * b with t as the third input: 3, 1 and 0.25 give 0.75 + 1 - 0.25 =
    // 1.5. A fusing class rounds once after each of the two steps, while the others also round
    // each product.
    checkMap<T, 3> (
        "crossfade", L, true,
        [&] (P i, T* o, uint32_t n) {
            if constexpr (F)
                k.crossfadeFloat (i[0], i[1], i[2], o, n);
            else
                k.crossfadeDouble (i[0], i[1], i[2], o, n);
        },
        [&] (const T* a, bool) {
            return f1 ? std::fma (-a[2], a[1], std::fma (a[0], a[2], a[1])) : (a[0] * a[2] + a[1]) - a[2] * a[1];
        });
    checkMap<T, 2> (
        "divide", L, true,
        [&] (P i, T* o, uint32_t n) {
            if constexpr (F)
                k.divideFloat (i[0], i[1], o, n);
            else
                k.divideDouble (i[0], i[1], o, n);
        },
        [&] (const T* a, bool) { return a[0] / a[1]; });
    // The lower bound is applied first and the upper bound second. The order shows when the bounds
    // are exchanged, where the result is the upper one, and for NaN, which fails the first
    // comparison and becomes lo.
    checkMap<T, 1> (
        "clip", L, true,
        [&] (P i, T* o, uint32_t n) {
            if constexpr (F)
                k.clipFloat (i[0], lo, hi, o, n);
            else
                k.clipDouble (i[0], lo, hi, o, n);
        },
        [&] (const T* a, bool) {
            const T m = a[0] > lo ? a[0] : lo;
            return m < hi ? m : hi;
        });
    checkMap<T, 1> (
        "square", L, true,
        [&] (P i, T* o, uint32_t n) {
            if constexpr (F)
                k.squareFloat (i[0], o, n);
            else
                k.squareDouble (i[0], o, n);
        },
        [&] (const T* a, bool) { return a[0] * a[0]; });
    // NaN fails the >= comparison and is replaced by the threshold.
    checkMap<T, 1> (
        "lowerThreshold", L, true,
        [&] (P i, T* o, uint32_t n) {
            if constexpr (F)
                k.lowerThresholdFloat (i[0], lo, o, n);
            else
                k.lowerThresholdDouble (i[0], lo, o, n);
        },
        [&] (const T* a, bool) { return a[0] >= lo ? a[0] : lo; });
    // The magnitude is raised to at least 0.5 and the sign is taken from the input, so 0.1 becomes
    // 0.5 and -0.1 becomes -0.5. fmax prefers the number to a NaN.
    checkMap<T, 1> (
        "minimumMagnitude", L, true,
        [&] (P i, T* o, uint32_t n) {
            if constexpr (F)
                k.minimumMagnitudeFloat (i[0], T (0.5), o, n);
            else
                k.minimumMagnitudeDouble (i[0], T (0.5), o, n);
        },
        [&] (const T* a, bool) { return std::copysign (std::fmax (std::fabs (a[0]), T (0.5)), a[0]); });
    // The distance to the nearest integer is at most 0.5, so scaling by twice the amplitude makes
    // the peak equal to the amplitude. Doubling by addition is exact, and the product is rounded
    // once.
    checkMap<T, 1> (
        "triangleWave", L, true,
        [&] (P i, T* o, uint32_t n) {
            if constexpr (F)
                k.triangleWaveFloat (i[0], T (0.8), T (3.1), o, n);
            else
                k.triangleWaveDouble (i[0], T (0.8), T (3.1), o, n);
        },
        [&] (const T* a, bool) {
            const T x = T (3.1) * a[0];
            return std::fabs (std::round (x) - x) * (T (0.8) + T (0.8));
        });
    // Block elements find the nearest integer with floor (x + 0.5) and tail elements with round.
    // The sum x + 0.5 is itself rounded, so just below a half the two can pick different integers,
    // and the reference has to know which part an element is in.
    checkMap<T, 1> (
        "unitTriangleWave", L, true,
        [&] (P i, T* o, uint32_t n) {
            if constexpr (F)
                k.unitTriangleWaveFloat (i[0], o, n);
            else
                k.unitTriangleWaveDouble (i[0], o, n);
        },
        [&] (const T* a, bool vec) {
            return vec ? std::fabs (T (2) * (a[0] - std::floor (a[0] + T (0.5))))
                       : std::fabs (T (2) * (std::round (a[0]) - a[0]));
        },
        T (-40), T (40));
    // This kernel's block is not one vector: it is 16 floats for the 16-byte class and 32 for the
    // others, and half as many doubles. An element's position relative to it decides how equality
    // is treated.
    const unsigned signedBlock = (c.alignment == 16 ? 16u : 32u) / (F ? 1 : 2);
    const bool nanLow = c.alignment != 16;
    // An input equal to the threshold gives the negative level in a block and the positive level
    // in the tail, because one uses <= and the other <.
    checkMap<T, 1> (
        "thresholdSigned", signedBlock, true,
        [&] (P i, T* o, uint32_t n) {
            if constexpr (F)
                k.thresholdSignedFloat (i[0], T (0.25), T (3), o, n);
            else
                k.thresholdSignedDouble (i[0], T (0.25), T (3), o, n);
        },
        [&] (const T* a, bool vec) {
            return vec ? (a[0] <= T (0.25) ? T (-3) : T (3)) : (a[0] < T (0.25) ? T (-3) : T (3));
        });
    (void) nanLow;
    checkMap<T, 1> (
        "polynomial", L, true,
        [&] (P i, T* o, uint32_t n) {
            const T coef[4] = { T (0.3), T (-1.1), T (0.7), T (2.5) };
            if constexpr (F)
                k.polynomialFloat (i[0], coef, 4, o, n);
            else
                k.polynomialDouble (i[0], coef, 4, o, n);
        },
        [&] (const T* a, bool) {
            const T coef[4] = { T (0.3), T (-1.1), T (0.7), T (2.5) };
            // The last coefficient is the constant term, and the powers of x are built upward from
            // there, so the highest power belongs to coef[0]. A Horner scheme would give the same
            // polynomial with other rounding.
            T r = coef[3], p = a[0];
            for (int q = 1; q < 4; ++q)
                r = ref::mulAdd (f1, p, coef[3 - q], r), p = p * a[0];
            return r;
        });
}

TEST_P (Kernels, ElementwiseKernelsMatchTheirReference)
{
    checkElementwise<float> (*simd, GetParam());
    checkElementwise<double> (*simd, GetParam());
}

// ---- lookups and interpolation ------------------------------------------------------

template <typename T>
T lookupTail (const std::vector<T>& t, T x, bool extrapolate)
{
    // The highest valid position is the index of the last entry. This is the form used for
    // elements outside whole blocks.
    const T last = T (t.size() - 1);
    if (std::isnan (x))
        return extrapolate ? x : t[0];
    // Below the table the line through the first two entries is continued: with 0 and 10 in front,
    // position -1 gives -10. Without extrapolation the first entry is held.
    if (x < 0)
        return extrapolate ? t[0] + x * (t[1] - t[0]) : t[0];
    // Includes the position exactly at the last entry, so the interpolation below does not read
    // the entry after it.
    if (x >= last)
        return extrapolate ? t.back() + (x - last) * (t.back() - t[t.size() - 2]) : t.back();
    // Weights both neighbours separately. lookupBlock uses t0 + f * (t1 - t0) instead, which
    // rounds differently, hence two references.
    const T k = std::trunc (x), f = x - k;
    return (T (1) - f) * t[size_t (k)] + f * t[size_t (k) + 1];
}

template <typename T>
T lookupBlock (const std::vector<T>& t, T x, bool extrapolate, bool fuse)
{
    const T last = T (t.size() - 1);
    // The comparison is written so that NaN yields 0. The position is thereby within the table
    // before it is used as an index.
    const T xm = x > T (0) ? x : T (0);
    const T xc = xm < last ? xm : last;
    const T k = std::trunc (xc), f = xc - k;
    const size_t ki = size_t (k);
    T t0 = t[ki];
    // At the last position there is no right neighbour, so the entry itself stands in for it. The
    // fraction is 0 there, so the value is not affected.
    const T t1 = ki + 1 < t.size() ? t[ki + 1] : t[ki];
    if (extrapolate)
    {
        // Beyond one end, one of the differences x - lo and x - hi is nonzero, and inside the
        // table both are 0. For the entries 0, 10, 30 and x = 3, lo is 2 and t0 becomes 30 + 1 *
        // 20 = 50. With NaN both differences are NaN, so the result is too.
        const T lo = x < last ? x : last, hi = x > T (0) ? x : T (0);
        t0 = t0 + ((x - lo) * (t.back() - t[t.size() - 2]) + (x - hi) * (t[1] - t[0]));
    }
    return fuse ? std::fma (f, t1 - t0, t0) : t0 + f * (t1 - t0);
}

// Fits a parabola through three neighbouring entries and evaluates it at distance f from the
// middle one. The centre is at least 1 so that an entry to its left exists, which makes f negative
// for positions below 1.
template <typename T>
T quadraticBlock (const T* t, T x, bool fuse)
{
    T k = std::trunc (x);
    k = k > T (1) ? k : T (1);
    const T f = x - k, f2 = f * f;
    // For the squares 0, 1, 4 and x = 0.5, k is 1 and f is -0.5. The result is 1 - 0.25 + 0.5 *
    // (-0.25 * 4 + 0.75 * 0) = 0.25.
    const T a = t[size_t (k) - 1], b = t[size_t (k)], c = t[size_t (k) + 1];
    return fuse ? std::fma (T (0.5), std::fma (f2 + f, c, (f2 - f) * a), std::fma (-b, f2, b))
                : (b - b * f2) + T (0.5) * ((f2 + f) * c + (f2 - f) * a);
}

// The same parabola as in quadraticBlock, with the terms grouped differently and without fusing,
// so the last bits may differ.
template <typename T>
T quadraticTail (const T* t, T x)
{
    T k = std::trunc (x);
    // The negated comparison also sends a NaN position to index 1, which keeps the table access in
    // range while the fraction remains NaN.
    if (! (k >= 1))
        k = 1;
    const T f = x - k, f2 = f * f;
    return ((f2 - f) * t[size_t (k) - 1] + (f2 + f) * t[size_t (k) + 1]) * T (0.5) + (T (1) - f2) * t[size_t (k)];
}

template <typename T>
void checkLookups (const QMRSIMD& k, const SimdClass& c)
{
    constexpr bool F = std::is_same_v<T, float>;
    using P = const T* const*;
    // The lookups work in blocks of 16 floats or 8 doubles in every class, and do not follow the
    // lane count.
    const unsigned block = F ? 16 : 8;
    const auto table = randomValues<T> (37, 5);
    const bool f2 = c.fuseF2;
    const T scale = T (11.3), offset = T (17.1); // positions from about -5 to 40: both ends
    for (bool extrapolate : { false, true })
        checkMap<T, 1> (
            extrapolate ? "tableLookupExtrapolated" : "tableLookupClamped", block, true,
            [&] (P i, T* o, uint32_t n) {
                if constexpr (F)
                    extrapolate ? k.tableLookupExtrapolatedFloat (i[0], scale, offset, table.data(), 37, o, n)
                                : k.tableLookupClampedFloat (i[0], scale, offset, table.data(), 37, o, n);
                else
                    extrapolate ? k.tableLookupExtrapolatedDouble (i[0], scale, offset, table.data(), 37, o, n)
                                : k.tableLookupClampedDouble (i[0], scale, offset, table.data(), 37, o, n);
            },
            [&] (const T* a, bool vec) {
                // The position is scaled and shifted before the lookup, and whether the element
                // lies in a block then selects one of the two references.
                const T x = a[0] * scale + offset;
                return vec ? lookupBlock (table, x, extrapolate, f2) : lookupTail (table, x, extrapolate);
            });
    // The inputs end at 35.9, because the centre 35 still needs entry 36, the last of the 37.
    // Negative positions are allowed and use the first three entries.
    checkMap<T, 1> (
        "quadraticInterpolate", block, true,
        [&] (P i, T* o, uint32_t n) {
            if constexpr (F)
                k.quadraticInterpolateFloat (table.data(), i[0], o, n);
            else
                k.quadraticInterpolateDouble (table.data(), i[0], o, n);
        },
        [&] (const T* a, bool vec) {
            return vec ? quadraticBlock (table.data(), a[0], f2) : quadraticTail (table.data(), a[0]);
        },
        T (-3), T (35.9));
}

TEST_P (Kernels, LookupsAndInterpolationMatchTheirReference)
{
    checkLookups<float> (*simd, GetParam());
    checkLookups<double> (*simd, GetParam());
}

TEST_P (Kernels, LookupEdgeCases)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float t3[] = { 0, 10, 20 }, te[] = { 0, 10, 30 };
    // 17 values: 16 through a block, the last through the tail.
    for (uint32_t n : { 1u, 17u })
    {
        struct Row
        {
            float a, clamped;
        };
        // The positions are a * 2 + 1: 0.125 gives 1.25 and so 12.5, 0.5 gives exactly the last
        // entry, and 100 is held at the last value. NaN falls to the first entry.
        const Row rows[] = { { 0.125f, 12.5f }, { -1, 0 }, { 0.5f, 20 }, { 100, 20 }, { nan, 0 } };
        for (const Row& r : rows)
        {
            std::vector<float> a (n, r.a), out (n, -7);
            simd->tableLookupClampedFloat (a.data(), 2, 1, t3, 3, out.data(), n);
            for (float v : out)
                EXPECT_EQ (v, r.clamped) << r.a;
        }
        // Reuses the row type, so the member clamped holds the extrapolated result here. The last
        // slope is 20 per step, so position 3 gives 30 + 20 = 50.
        const Row ext[] = { { -1, -10 }, { 3, 50 }, { 2, 30 }, { 1.5f, 20 } };
        for (const Row& r : ext)
        {
            std::vector<float> a (n, r.a), out (n, -7);
            simd->tableLookupExtrapolatedFloat (a.data(), 1, 0, te, 3, out.data(), n);
            for (float v : out)
                EXPECT_EQ (v, r.clamped) << r.a;
        }
        std::vector<float> a (n, nan), out (n, 0);
        simd->tableLookupExtrapolatedFloat (a.data(), 1, 0, te, 3, out.data(), n);
        EXPECT_TRUE (std::isnan (out.back()));
    }
    // The position at last in a block reads nothing past the table.
    std::vector<double> tail = { 1, 2, 3, 4, std::numeric_limits<double>::quiet_NaN() };
    // Position 3 is the last of the four entries passed, and the NaN behind them is outside the
    // table. Were it read, even a weight of 0 would turn the result into NaN.
    std::vector<double> a (8, 3.0), out (8);
    simd->tableLookupClampedDouble (a.data(), 1, 0, tail.data(), 4, out.data(), 8);
    EXPECT_EQ (out[7], 4.0);
    const double sq[] = { 0, 1, 4, 9, 16 };
    // The table holds squares, which a parabola reproduces, so position 2.5 gives 6.25. Of the ten
    // positions eight go through a block and two through the tail.
    const double pos[] = { 2.5, 1, 3.0, 0, 0.5, 2.5, 1, 3.0, 0, 0.5 };
    const double want[] = { 6.25, 1, 9, 0, 0.25 };
    double q[10];
    simd->quadraticInterpolateDouble (sq, pos, q, 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_DOUBLE_EQ (q[i], want[i % 5]) << i;
}

TEST_P (Kernels, ThresholdAndWaveEdgeCases)
{
    // Runs the kernel on inputs equal to the threshold 0, where blocks and tail give opposite
    // signs.
    const auto signedOut = [&] (uint32_t n) {
        std::vector<float> a (n, 0.0f), o (n);
        simd->thresholdSignedFloat (a.data(), 0, 1, o.data(), n);
        return o;
    };
    const unsigned fb = GetParam().alignment == 16 ? 16 : 32;
    auto o = signedOut (fb + 1);
    EXPECT_EQ (o[0], -1.0f);
    EXPECT_EQ (o[fb - 1], -1.0f);
    EXPECT_EQ (o[fb], 1.0f);
    // One element less than a block leaves the whole array to the tail, so the results are all
    // positive.
    o = signedOut (fb - 1);
    for (float v : o)
        EXPECT_EQ (v, 1.0f);
    // The double block is half as long, so the last of these fb / 2 + 1 elements is the tail.
    std::vector<double> d (fb / 2 + 1, 0.0), od (fb / 2 + 1);
    simd->thresholdSignedDouble (d.data(), 0, 1, od.data(), uint32_t (d.size()));
    EXPECT_EQ (od[0], -1.0);
    EXPECT_EQ (od.back(), 1.0);
    // NaN: +level in blocks, and in the tail -level in the wide classes only.
    std::vector<float> nans (fb + 1, std::numeric_limits<float>::quiet_NaN()), on (fb + 1);
    simd->thresholdSignedFloat (nans.data(), 0, 1, on.data(), fb + 1);
    EXPECT_EQ (on[0], 1.0f);
    EXPECT_EQ (on[fb], GetParam().alignment == 16 ? 1.0f : -1.0f);

    const double mm[] = { -0.1, 2, -0.0, std::numeric_limits<double>::quiet_NaN(), -0.1 };
    double omm[5];
    simd->minimumMagnitudeDouble (mm, 0.5, omm, 5);
    EXPECT_EQ (omm[0], -0.5);
    EXPECT_EQ (omm[1], 2.0);
    // The sign of -0.0 survives, so the result is -0.5. The NaN next to it is replaced by the
    // positive minimum.
    EXPECT_EQ (omm[2], -0.5);
    EXPECT_EQ (omm[3], 0.5);
    EXPECT_EQ (omm[4], -0.5);
    const double tw[] = { 0.25, 0.5, 1, -0.25, 0.25 };
    double otw[5];
    // With amplitude 1 and factor 1, 0.25 lies a quarter from the nearest integer and gives 0.25 *
    // 2 = 0.5. The peak is at 0.5 and the zero at whole numbers, and the wave is symmetric around
    // 0.
    simd->triangleWaveDouble (tw, 1, 1, otw, 5);
    EXPECT_EQ (otw[0], 0.5);
    EXPECT_EQ (otw[1], 1.0);
    EXPECT_EQ (otw[2], 0.0);
    EXPECT_EQ (otw[3], 0.5);
    const double one = 1;
    // The position 1 * 0.5 lies on the peak, so the result equals the amplitude 2.
    simd->triangleWaveDouble (&one, 2, 0.5, otw, 1);
    EXPECT_EQ (otw[0], 2.0);
    const double ut[] = { 0.25, 0.5, -1.5, 2, 0.5 };
    double out[5];
    simd->unitTriangleWaveDouble (ut, out, 5);
    EXPECT_EQ (out[0], 0.5);
    EXPECT_EQ (out[1], 1.0);
    EXPECT_EQ (out[2], 1.0);
    EXPECT_EQ (out[3], 0.0);
    EXPECT_EQ (out[4], 1.0);
    const float lt[] = { -3, 3, std::numeric_limits<float>::quiet_NaN(), -3, 3 };
    float olt[5];
    simd->lowerThresholdFloat (lt, 0, olt, 5);
    EXPECT_EQ (olt[0], 0.0f);
    EXPECT_EQ (olt[1], 3.0f);
    EXPECT_EQ (olt[2], 0.0f);
    EXPECT_EQ (olt[4], 3.0f);
    const float clipIn[] = { -2, 0.5f, 2, std::numeric_limits<float>::quiet_NaN() };
    float clipOut[4];
    simd->clipFloat (clipIn, -1, 1, clipOut, 4);
    EXPECT_EQ (clipOut[0], -1.0f);
    EXPECT_EQ (clipOut[1], 0.5f);
    EXPECT_EQ (clipOut[2], 1.0f);
    EXPECT_EQ (clipOut[3], -1.0f);
    // With the bounds exchanged every input ends at the second one, NaN included, because the
    // upper bound is applied last.
    simd->clipFloat (clipIn, 1, -1, clipOut, 4);
    for (float v : clipOut)
        EXPECT_EQ (v, -1.0f);
    const float sd[] = { 2, 0, -0.0f };
    float osd[3];
    simd->scalarDivideFloat (1, sd, osd, 3);
    EXPECT_EQ (osd[0], 0.5f);
    EXPECT_EQ (osd[1], std::numeric_limits<float>::infinity());
    EXPECT_EQ (osd[2], -std::numeric_limits<float>::infinity());
    // The check uses bits so that a cleared element has to be positive zero.
    double cl[3] = { 1, 2, 3 };
    simd->clearDouble (cl, 3);
    for (double v : cl)
        EXPECT_EQ (ref::bitsOf (v), 0u);
}

// ---- FIR, polynomial, sort, swap, splitting --------------------------------------

template <typename T>
void checkFir (const QMRSIMD& k, const SimdClass& c)
{
    const unsigned L = ref::levelLanes<T> (c);
    const int off = 0;
    for (int step : { 1, 2, 3 })
        for (uint32_t taps : { 0u, 1u, 3u, 4u, 9u, 16u, 33u })
            for (uint32_t n : { 0u, 1u, 4u, 5u, 13u })
            {
                // The last output starts at (n - 1) * step and reads taps elements from there. The
                // guard against n = 0 keeps the unsigned subtraction from wrapping.
                const uint32_t inLen = (n ? (n - 1) * step : 0) + taps + 1;
                const auto inA = randomValues<T> (inLen, taps + n), inB = randomValues<T> (inLen, taps + n + 1),
                           h = randomValues<T> (taps + 1, taps);
                // The additional element keeps its 5 unless a kernel writes one output too many.
                std::vector<T> want (n + 1, T (5)), wantB (n + 1, T (5)), got (n + 1, T (5)), gotA (n + 1, T (5)),
                    gotB (n + 1, T (5));
                // Taps up to tv go through the L lanes. With 9 taps and 4 lanes tv is 8, and the
                // last tap is added after the lanes have been folded.
                const uint32_t tv = taps - taps % L;
                for (uint32_t q = 0; q < n; ++q)
                    for (int ch = 0; ch < 2; ++ch)
                    {
                        const T* src = (ch ? inB.data() : inA.data()) + q * step;
                        std::vector<T> acc (L, T (0));
                        for (uint32_t j = 0; j < tv; j += L)
                            for (unsigned v = 0; v < L; ++v)
                                acc[v] = ref::mulAdd (c.fuseF1, h[j + v], src[j + v], acc[v]);
                        // How the lanes are combined depends on whether the class is 512 bits
                        // wide, so the reference passes that on.
                        T sum = ref::fold (acc, c.alignment == 64);
                        for (uint32_t j = tv; j < taps; ++j)
                            sum = ref::mulAdd (c.fuseF1, h[j], src[j], sum);
                        (ch ? wantB : want)[q] = sum;
                    }
                if constexpr (std::is_same_v<T, float>)
                {
                    k.decimateFirFloat (inA.data(), step, h.data(), taps, got.data(), n);
                    k.decimateFir2Float (inA.data(), inB.data(), step, h.data(), taps, gotA.data(), gotB.data(), n);
                }
                else
                {
                    k.decimateFirDouble (inA.data(), step, h.data(), taps, got.data(), n);
                    k.decimateFir2Double (inA.data(), inB.data(), step, h.data(), taps, gotA.data(), gotB.data(), n);
                }
                EXPECT_SAME_BITS (got.data(), want.data(), n + 1, "decimateFir taps " << taps << " step " << step);
                // The first channel of the paired kernel is held to the same values as the
                // single-channel kernel, so the two must agree bit for bit.
                EXPECT_SAME_BITS (gotA.data(), want.data(), n + 1, "decimateFir2 A");
                EXPECT_SAME_BITS (gotB.data(), wantB.data(), n + 1, "decimateFir2 B");
            }
}

TEST_P (Kernels, DecimatingFirMatchesItsReference)
{
    checkFir<float> (*simd, GetParam());
    checkFir<double> (*simd, GetParam());
    // Steps of 2 start the three sums at 1, 3 and 5: 1 + 2 + 3 = 6, 3 + 4 + 5 = 12 and 5 + 6 + 7 =
    // 18. With no taps the outputs are set to 0.
    const float in[] = { 1, 2, 3, 4, 5, 6, 7 }, h[] = { 1, 1, 1 };
    float out[3] = { 9, 9, 9 };
    simd->decimateFirFloat (in, 2, h, 3, out, 3);
    EXPECT_EQ (out[0], 6.0f);
    EXPECT_EQ (out[1], 12.0f);
    EXPECT_EQ (out[2], 18.0f);
    simd->decimateFirFloat (in, 2, h, 0, out, 3);
    EXPECT_EQ (out[2], 0.0f);
}

// Two inputs with shared taps, outputs in lanes: 2 vectors and 2 sums per
// output at 16 lanes, else 4 vectors and one sum, then single vectors, then
// dot products over vectors of taps.
void checkCorrelate2 (const QMRSIMD& k, const SimdClass& c)
{
    const unsigned L = ref::levelLanes<float> (c);
    const uint32_t R = L >= 16 ? 2 : 4, S = L >= 16 ? 2 : 1;
    const int off = 0;
    for (uint32_t taps : { 0u, 1u, 2u, 7u, 16u, 33u, 192u })
        for (uint32_t n : { 0u, 1u, 5u, 8u, 16u, 31u, 32u, 47u, 64u, 77u })
        {
            const auto xA = randomValues<float> (n + taps + 1, taps + n),
                       xB = randomValues<float> (n + taps + 1, n + 5), h = randomValues<float> (taps + 1, taps + 3);
            std::vector<float> want[2], got[2];
            for (int ch = 0; ch < 2; ++ch)
            {
                want[ch].assign (n + 1, 5.0f);
                got[ch].assign (n + 1, 5.0f);
            }
            // Outputs before lanesEnd sit in whole vectors of outputs. With 8 lanes and n = 47, 32
            // are done in a group of four vectors and 8 in a single vector, and the last 7 are
            // plain dot products.
            const uint32_t grouped = n - n % (R * L), lanesEnd = grouped + (n - grouped) / L * L;
            const uint32_t tv = taps - taps % L;
            for (uint32_t q = 0; q < n; ++q)
                for (int ch = 0; ch < 2; ++ch)
                {
                    const float* x = (ch ? xB : xA).data() + q;
                    float sum = 0.0f;
                    // Here a lane belongs to one output, so each output adds its own taps in
                    // sequence, independent of the number of lanes except through S.
                    if (q < lanesEnd)
                    {
                        float part[2] = { 0.0f, 0.0f };
                        uint32_t j = 0;
                        // With two partial sums the even taps go to the first and the odd taps to
                        // the second. With one partial sum the loop takes the taps in plain order.
                        for (; j + S <= taps; j += S)
                            for (uint32_t s = 0; s < S; ++s)
                                part[s] = ref::mulAdd (c.fuseF1, h[j + s], x[j + s], part[s]);
                        // A tap left over at S = 2 goes into the first partial sum: of 7 taps, it
                        // gets 0, 2, 4 and 6.
                        for (; j < taps; ++j)
                            part[0] = ref::mulAdd (c.fuseF1, h[j], x[j], part[0]);
                        sum = S == 2 ? part[0] + part[1] : part[0];
                    }
                    else
                    {
                        // For the remaining outputs the lanes run over the taps of one output, so
                        // the sum is split by lane and folded, which gives another rounding than
                        // in the vector part.
                        std::vector<float> acc (L, 0.0f);
                        for (uint32_t j = 0; j < tv; j += L)
                            for (unsigned v = 0; v < L; ++v)
                                acc[v] = ref::mulAdd (c.fuseF1, h[j + v], x[j + v], acc[v]);
                        sum = ref::fold (acc, c.alignment == 64);
                        for (uint32_t j = tv; j < taps; ++j)
                            sum = ref::mulAdd (c.fuseF1, h[j], x[j], sum);
                    }
                    want[ch][q] = sum;
                }
            k.correlate2Float (xA.data(), xB.data(), h.data(), taps, got[0].data(), got[1].data(), n);
            EXPECT_SAME_BITS (got[0].data(), want[0].data(), n + 1, "correlate2 A taps " << taps);
            EXPECT_SAME_BITS (got[1].data(), want[1].data(), n + 1, "correlate2 B taps " << taps);
        }
}

TEST_P (Kernels, Correlate2FollowsItsOrder)
{
    checkCorrelate2 (*simd, GetParam());
    // The outputs slide by one element: 1 + 20 = 21, then 2 + 30 = 32. The second input starts one
    // element later, so its second output is 3 + 40 = 43.
    const float x[] = { 1, 2, 3, 4 }, h[] = { 1, 10 };
    float a[3], b[3];
    simd->correlate2Float (x, x + 1, h, 2, a, b, 2);
    EXPECT_EQ (a[0], 21.0f);
    EXPECT_EQ (a[1], 32.0f);
    EXPECT_EQ (b[1], 43.0f);
}

TEST_P (Kernels, PolynomialEdgeCasesAndRefusedCounts)
{
    // At x = 3 the coefficients 2, 0, -1 give 2 * 9 + 0 * 3 - 1 = 17. A single coefficient gives a
    // constant.
    const float x[] = { 3, 3, 3, 3, 3 };
    const float c[] = { 2, 0, -1 };
    float out[5];
    simd->polynomialFloat (x, c, 3, out, 5);
    for (float v : out)
        EXPECT_EQ (v, 17.0f);
    const float five = 5;
    simd->polynomialFloat (x, &five, 1, out, 5);
    EXPECT_EQ (out[4], 5.0f);
    float inPlace[] = { 3, 3, 3, 3, 3 };
    simd->polynomialFloat (inPlace, c, 3, inPlace, 5);
    EXPECT_EQ (inPlace[4], 17.0f);
    // The counts 0, -1, 65 and 70 must leave the output at -9. The coefficient array holds 70
    // entries, so a kernel that ignored the limit would still read existing data and be caught by
    // the values.
    std::vector<double> coef (70, 1.0), xd (5, 0.5), od (5, -9.0);
    for (int32_t m : { 0, -1, 65, 70 })
    {
        simd->polynomialDouble (xd.data(), coef.data(), m, od.data(), 5);
        for (double v : od)
            EXPECT_EQ (v, -9.0) << "count " << m << " must be refused";
    }
    // 64 coefficients are accepted. With ones and x = 0.5 the sum is 1 + 0.5 + ... + 0.5^63 = 2 -
    // 0.5^63.
    simd->polynomialDouble (xd.data(), coef.data(), 64, od.data(), 5);
    EXPECT_DOUBLE_EQ (od[0], 2.0 - std::pow (0.5, 63));
}

TEST_P (Kernels, SortIndicesOrdersNanLast)
{
    const float v[] = { 3, 1, 2 };
    int32_t idx[3];
    // The output holds positions and not values: the smallest value, 1, is at index 1, followed by
    // indices 2 and 0.
    simd->sortIndicesFloat (v, idx, 3, true);
    EXPECT_EQ (idx[0], 1);
    EXPECT_EQ (idx[1], 2);
    EXPECT_EQ (idx[2], 0);
    simd->sortIndicesFloat (v, idx, 3, false);
    EXPECT_EQ (idx[0], 0);
    EXPECT_EQ (idx[1], 2);
    EXPECT_EQ (idx[2], 1);
    int32_t untouched = 77;
    simd->sortIndicesFloat (v, &untouched, 0, true);
    EXPECT_EQ (untouched, 77);
    // Many NaNs among many values: a valid permutation, numbers ordered, NaNs last.
    auto values = randomValues<double> (300, 9);
    for (size_t i = 0; i < values.size(); i += 3)
        values[i] = std::numeric_limits<double>::quiet_NaN();
    for (bool ascending : { true, false })
    {
        std::vector<int32_t> ix (values.size());
        simd->sortIndicesDouble (values.data(), ix.data(), uint32_t (ix.size()), ascending);
        // The indices are in range and as many as the values, so if every position has been seen,
        // none occurs twice.
        std::vector<bool> seen (ix.size());
        for (int32_t i : ix)
        {
            ASSERT_GE (i, 0);
            ASSERT_LT (size_t (i), ix.size());
            seen[size_t (i)] = true;
        }
        EXPECT_EQ (std::count (seen.begin(), seen.end(), true), long (ix.size()));
        // Every third of the 300 values was made NaN, which is 100 of them. They must fill the end
        // in descending order as well, and equal numbers may come in either order.
        const size_t numbers = values.size() - 100;
        for (size_t j = 0; j < ix.size(); ++j)
            EXPECT_EQ (std::isnan (values[size_t (ix[j])]), j >= numbers) << j;
        for (size_t j = 1; j < numbers; ++j)
            EXPECT_TRUE (ascending ? values[size_t (ix[j - 1])] <= values[size_t (ix[j])]
                                   : values[size_t (ix[j - 1])] >= values[size_t (ix[j])]);
    }
}

TEST_P (Kernels, SwapAndSplitting)
{
    std::vector<float> a = { 1, 2, 3, 4, 5, 6 }, b = { 7, 8, 9, 10, 11, 12 };
    simd->swapFloat (a.data(), b.data(), 6);
    EXPECT_EQ (a, (std::vector<float> { 7, 8, 9, 10, 11, 12 }));
    EXPECT_EQ (b, (std::vector<float> { 1, 2, 3, 4, 5, 6 }));
    // Swapping an array with itself has to leave it as it was.
    simd->swapFloat (a.data(), a.data(), 6);
    EXPECT_EQ (a[0], 7.0f);
    const float src[] = { 1, 2, 3, 4, 5, 6 };
    float re[3], im[3];
    // Element i of the outputs comes from the pair at 2 * i and 2 * i + 1, so the third pair gives
    // 5 and 6.
    simd->complexToSplitFloat (src, re, im, 3);
    EXPECT_EQ (re[2], 5.0f);
    EXPECT_EQ (im[0], 2.0f);
    EXPECT_EQ (im[2], 6.0f);
    const auto inter = randomValues<double> (2 * 13, 4);
    double r2[13], i2[13];
    simd->interleavedToSplitDouble (inter.data(), r2, i2, 13);
    for (int i = 0; i < 13; ++i)
        EXPECT_TRUE (r2[i] == inter[size_t (2 * i)] && i2[i] == inter[size_t (2 * i + 1)]);
}

// ---- complex kernels -----------------------------------------------------------------

template <typename T>
void checkComplex (const QMRSIMD& k, const SimdClass& c)
{
    constexpr bool F = std::is_same_v<T, float>;
    const bool f = c.fuseF1;
    // One product of each part is rounded by itself, and in a fusing class the other joins the
    // addition unrounded. Which of the two is fused matters for the bits.
    const auto mul = [f] (T a, T b, T cc, T d, T& re, T& im) {
        re = f ? std::fma (a, cc, -(b * d)) : a * cc - b * d;
        im = f ? std::fma (a, d, b * cc) : a * d + b * cc;
    };
    // The terms are added to the accumulator one after the other, the one with the imaginary part
    // of the first factor coming first. Forming the full product and adding it afterwards would
    // round differently.
    const auto mac = [f] (T ar, T ai, T br, T bi, T& cr, T& ci) {
        cr = f ? std::fma (ar, br, std::fma (-ai, bi, cr)) : (cr - ai * bi) + ar * br;
        ci = f ? std::fma (ar, bi, std::fma (ai, br, ci)) : (ci + ai * br) + ar * bi;
    };
    for (uint32_t n : lengths())
    {
        // The offset changes with the length, so alignment and tail length vary together without a
        // further loop.
        const int off = int (n % 3);
        std::vector<std::vector<T>> v;
        // The arrays have 2 * n + 4 elements so that they serve both as split parts of n values
        // and as n interleaved pairs.
        for (int j = 0; j < 10; ++j)
            v.push_back (randomValues<T> (2 * n + 4, n * 31 + j));
        const auto P = [&] (int j) { return v[size_t (j)].data() + off; };
        // split add / multiply / multiply in place
        std::vector<T> oRe (n + 4), oIm (n + 4), wRe (n + 4), wIm (n + 4);
        if constexpr (F)
            k.splitComplexAddFloat (P (0), P (1), P (2), P (3), oRe.data(), oIm.data(), n);
        else
            k.splitComplexAddDouble (P (0), P (1), P (2), P (3), oRe.data(), oIm.data(), n);
        for (uint32_t i = 0; i < n; ++i)
            wRe[i] = P (0)[i] + P (2)[i], wIm[i] = P (1)[i] + P (3)[i];
        EXPECT_SAME_BITS (oRe.data(), wRe.data(), n, "splitComplexAdd re");
        EXPECT_SAME_BITS (oIm.data(), wIm.data(), n, "splitComplexAdd im");
        for (uint32_t i = 0; i < n; ++i)
            mul (P (0)[i], P (1)[i], P (2)[i], P (3)[i], wRe[i], wIm[i]);
        // The structures hold pointers to the parts, so the results appear in oRe and oIm.
        vQMR_SplitComplex<T> p { P (0), P (1) }, q { P (2), P (3) }, r { oRe.data(), oIm.data() };
        if constexpr (F)
            k.splitComplexMultiplyFloat (&p, &q, &r, n);
        else
            k.splitComplexMultiplyDouble (&p, &q, &r, n);
        EXPECT_SAME_BITS (oRe.data(), wRe.data(), n, "splitComplexMultiply re");
        EXPECT_SAME_BITS (oIm.data(), wIm.data(), n, "splitComplexMultiply im");
        // The first factor is copied because the kernel overwrites it. The expected values are
        // those of the multiply with separate outputs.
        std::vector<T> pr (P (0), P (0) + n), pi (P (1), P (1) + n);
        vQMR_SplitComplex<T> pp { pr.data(), pi.data() };
        if constexpr (F)
            k.splitComplexMultiplyInPlaceFloat (&pp, &q, n);
        else
            k.splitComplexMultiplyInPlaceDouble (&pp, &q, n);
        EXPECT_SAME_BITS (pr.data(), wRe.data(), n, "splitComplexMultiplyInPlace re");
        EXPECT_SAME_BITS (pi.data(), wIm.data(), n, "splitComplexMultiplyInPlace im");
        // interleaved multiply and MAC
        std::vector<T> io (2 * n + 2, T (3)), iw (2 * n + 2, T (3));
        for (uint32_t i = 0; i < n; ++i)
            mul (P (4)[2 * i], P (4)[2 * i + 1], P (5)[2 * i], P (5)[2 * i + 1], iw[2 * i], iw[2 * i + 1]);
        if constexpr (F)
            k.complexMultiplyFloat (P (4), P (5), io.data(), n);
        else
            k.complexMultiplyDouble (P (4), P (5), io.data(), n);
        EXPECT_SAME_BITS (io.data(), iw.data(), 2 * n + 2, "complexMultiply");
        std::vector<T> acc (P (6), P (6) + 2 * n), accW = acc;
        // Here the complete complex product is formed first and then added to the accumulator, in
        // contrast to the split kernels, which use mac.
        for (uint32_t i = 0; i < n; ++i)
        {
            T re, im;
            mul (P (4)[2 * i], P (4)[2 * i + 1], P (5)[2 * i], P (5)[2 * i + 1], re, im);
            accW[2 * i] = accW[2 * i] + re, accW[2 * i + 1] = accW[2 * i + 1] + im;
        }
        if constexpr (F)
            k.complexMultiplyAccumulateFloat (P (4), P (5), acc.data(), n);
        else
            k.complexMultiplyAccumulateDouble (P (4), P (5), acc.data(), n);
        EXPECT_SAME_BITS (acc.data(), accW.data(), 2 * n, "complexMultiplyAccumulate");
        // split MAC and two-channel MAC
        std::vector<T> cr (P (6), P (6) + n), ci (P (7), P (7) + n), crW = cr, ciW = ci;
        for (uint32_t i = 0; i < n; ++i)
            mac (P (0)[i], P (1)[i], P (2)[i], P (3)[i], crW[i], ciW[i]);
        if constexpr (F)
            k.splitComplexMultiplyAccumulateFloat (P (0), P (1), P (2), P (3), cr.data(), ci.data(), n);
        else
            k.splitComplexMultiplyAccumulateDouble (P (0), P (1), P (2), P (3), cr.data(), ci.data(), n);
        EXPECT_SAME_BITS (cr.data(), crW.data(), n, "splitComplexMultiplyAccumulate re");
        EXPECT_SAME_BITS (ci.data(), ciW.data(), n, "splitComplexMultiplyAccumulate im");
        // Two first factors share the second factor in arrays 4 and 5, and each has its own
        // accumulator. Each channel must match a single multiply-accumulate.
        std::vector<T> a1r (P (8), P (8) + n), a1i (P (9), P (9) + n), a2r (P (6), P (6) + n), a2i (P (7), P (7) + n);
        auto w1r = a1r, w1i = a1i, w2r = a2r, w2i = a2i;
        for (uint32_t i = 0; i < n; ++i)
        {
            mac (P (0)[i], P (1)[i], P (4)[i], P (5)[i], w1r[i], w1i[i]);
            mac (P (2)[i], P (3)[i], P (4)[i], P (5)[i], w2r[i], w2i[i]);
        }
        if constexpr (F)
            k.splitComplexMultiplyAccumulate2Float (P (0), P (1), P (2), P (3), P (4), P (5), a1r.data(), a1i.data(),
                                                    a2r.data(), a2i.data(), n);
        else
            k.splitComplexMultiplyAccumulate2Double (P (0), P (1), P (2), P (3), P (4), P (5), a1r.data(), a1i.data(),
                                                     a2r.data(), a2i.data(), n);
        EXPECT_SAME_BITS (a1r.data(), w1r.data(), n, "MAC2 acc1 re");
        EXPECT_SAME_BITS (a1i.data(), w1i.data(), n, "MAC2 acc1 im");
        EXPECT_SAME_BITS (a2r.data(), w2r.data(), n, "MAC2 acc2 re");
        EXPECT_SAME_BITS (a2i.data(), w2i.data(), n, "MAC2 acc2 im");
    }
}

// The sum over partitions equals count MACs onto a cleared accumulator, per
// bin and channel, with bin 0 of a packed spectrum as two reals.
template <typename T>
void checkMultiplySum (const QMRSIMD& k, const SimdClass& c)
{
    const bool f = c.fuseF1;
    const auto mac = [f] (T ar, T ai, T br, T bi, T& cr, T& ci) {
        cr = f ? std::fma (ar, br, std::fma (-ai, bi, cr)) : (cr - ai * bi) + ar * br;
        ci = f ? std::fma (ar, bi, std::fma (ai, br, ci)) : (ci + ai * br) + ar * bi;
    };
    for (uint32_t n : lengths())
        for (uint32_t count : { 1u, 3u, 15u })
            for (bool two : { true, false })
                for (bool packed : { false, true })
                {
                    // The stride exceeds the bin count, so neighbouring partitions are separated
                    // by values that must not enter the sums.
                    const uint32_t stride = n + 5;
                    std::vector<std::vector<T>> v;
                    for (int j = 0; j < 6; ++j)
                        v.push_back (randomValues<T> (count * stride, n * 17 + count + uint32_t (j)));
                    // Ring order: partition k reads slot (count - 1 - k + 2) mod count.
                    std::vector<uint32_t> offsets (count);
                    // Twice the count is added before the subtraction so that the unsigned value
                    // cannot go below zero. For a count of 3 the slots are 1, 0 and 2, which
                    // covers each slot once and wraps around.
                    for (uint32_t j = 0; j < count; ++j)
                        offsets[j] = ((2 * count + 1 - j) % count) * stride;
                    // The four results of n bins follow one another: real and imaginary part of
                    // the first channel, then those of the second, then four spare elements. With
                    // one channel the second half has to keep its 7.
                    std::vector<T> a (4 * n + 4, T (7)), w (4 * n + 4, T (7));
                    for (uint32_t i = 0; i < n; ++i)
                        for (int ch = 0; ch < (two ? 2 : 1); ++ch)
                        {
                            const T* xr = v[size_t (2 * ch)].data();
                            const T* xi = v[size_t (2 * ch + 1)].data();
                            // The accumulator starts at zero and the partitions are added in the
                            // order of j, which is part of the bit-exact expectation.
                            T re = 0, im = 0, q = 0;
                            for (uint32_t j = 0; j < count; ++j)
                            {
                                const uint32_t o = offsets[j] + i, h = j * stride + i;
                                mac (xr[o], xi[o], v[4][h], v[5][h], re, im);
                                // Sums the products of the imaginary parts alone. For packed bin 0
                                // these are products of a second real value. For 2 and 3 times 5
                                // and 7, re is 10 - 21 = -11 and q is 21, so the final pair is 10
                                // and 21.
                                q = f ? std::fma (xi[o], v[5][h], q) : q + xi[o] * v[5][h];
                            }
                            // Packed bin 0: DC as the complex sum plus the Nyquist sum, the
                            // Nyquist sum apart.
                            if (packed && i == 0)
                                re = re + q, im = q;
                            w[size_t (2 * ch) * n + i] = re;
                            w[size_t (2 * ch + 1) * n + i] = im;
                        }
                    T* acc = a.data();
                    // For one channel the second input is passed as null pointers, while the
                    // output pointers stay valid so that unwanted writes can be seen.
                    const T* y0 = two ? v[2].data() : nullptr;
                    const T* y1 = two ? v[3].data() : nullptr;
                    if constexpr (std::is_same_v<T, float>)
                        k.splitComplexMultiplySum2Float (v[0].data(), v[1].data(), y0, y1, offsets.data(), v[4].data(),
                                                         v[5].data(), stride, count, acc, acc + n, acc + 2 * n,
                                                         acc + 3 * n, n, packed);
                    else
                        k.splitComplexMultiplySum2Double (v[0].data(), v[1].data(), y0, y1, offsets.data(), v[4].data(),
                                                          v[5].data(), stride, count, acc, acc + n, acc + 2 * n,
                                                          acc + 3 * n, n, packed);
                    // The macro prints off, and this kernel has no shifted arrays, so the number
                    // of partitions is reported in its place.
                    const int off = int (count); // shown as the offset
                    EXPECT_SAME_BITS (
                        a.data(), w.data(), 4 * n + 4,
                        std::string (two ? "splitComplexMultiplySum2 two" : "splitComplexMultiplySum2 one"));
                }
}

TEST_P (Kernels, MultiplySumEqualsSuccessiveAccumulation)
{
    checkMultiplySum<float> (*simd, GetParam());
    checkMultiplySum<double> (*simd, GetParam());
}

TEST_P (Kernels, ComplexKernelsMatchTheirReference)
{
    checkComplex<float> (*simd, GetParam());
    checkComplex<double> (*simd, GetParam());
}

TEST_P (Kernels, ComplexEdgeCases)
{
    // (1 + 2j)(3 + 4j) = -5 + 10j; onto 1 + 1j gives -4 + 11j; j j = -1.
    for (uint32_t n : { 1u, 5u })
    {
        std::vector<float> ar (n, 1), ai (n, 2), br (n, 3), bi (n, 4), r (n), i (n);
        vQMR_SplitComplex<float> P { ar.data(), ai.data() }, Q { br.data(), bi.data() }, R { r.data(), i.data() };
        simd->splitComplexMultiplyFloat (&P, &Q, &R, n);
        EXPECT_EQ (r[n - 1], -5.0f);
        EXPECT_EQ (i[n - 1], 10.0f);
        std::vector<float> cr (n, 1), ci (n, 1);
        simd->splitComplexMultiplyAccumulateFloat (ar.data(), ai.data(), br.data(), bi.data(), cr.data(), ci.data(), n);
        EXPECT_EQ (cr[n - 1], -4.0f);
        EXPECT_EQ (ci[n - 1], 11.0f);
        // The interleaved values are 0 and 1 in turn, that is j for each element, and both factors
        // are the same array.
        std::vector<double> a (2 * n), o (2 * n);
        for (uint32_t k = 0; k < n; ++k)
            a[2 * k] = 0, a[2 * k + 1] = 1;
        simd->complexMultiplyDouble (a.data(), a.data(), o.data(), n);
        EXPECT_EQ (o[2 * n - 2], -1.0);
        EXPECT_EQ (o[2 * n - 1], 0.0);
        // The shared factor is 3 + 4j: (1 + 2j) times it is -5 + 10j, and (2 - 1j) times it is 10
        // + 5j. The four accumulators are consecutive quarters of z, so the last elements of the
        // quarters are checked.
        std::vector<float> x1 (n, 1), x2 (n, 2), y1 (n, 2), y2 (n, -1), s1 (n, 3), s2 (n, 4), z (4 * n, 0);
        simd->splitComplexMultiplyAccumulate2Float (x1.data(), x2.data(), y1.data(), y2.data(), s1.data(), s2.data(),
                                                    z.data(), z.data() + n, z.data() + 2 * n, z.data() + 3 * n, n);
        EXPECT_EQ (z[n - 1], -5.0f);
        EXPECT_EQ (z[2 * n - 1], 10.0f);
        EXPECT_EQ (z[3 * n - 1], 10.0f);
        EXPECT_EQ (z[4 * n - 1], 5.0f);
        // Both operands and the result are the same memory here. (1 + 1j) squared is 2j, which
        // requires that both parts are read before either is stored.
        std::vector<double> sr (n, 1), si (n, 1);
        vQMR_SplitComplex<double> S { sr.data(), si.data() };
        simd->splitComplexMultiplyInPlaceDouble (&S, &S, n);
        EXPECT_EQ (sr[n - 1], 0.0);
        EXPECT_EQ (si[n - 1], 2.0);
    }
}

// Runs the tests of this fixture once for each kernel class, with the class name in the test name.
INSTANTIATE_TEST_SUITE_P (AllClasses, Kernels, testing::ValuesIn (allSimdClasses()), simdClassName);

} // namespace
