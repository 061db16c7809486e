// Every element-wise kernel of every kernel class against a per-element
// reference: lengths 0 to a few hundred, misaligned arrays, in place, guard
// values around the outputs, bit-exact results (fused where the class fuses).

#include "SimdClasses.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>

namespace
{

// Results are compared through an unsigned integer of the same width as T, because == would accept
// 0.0 for -0.0 and would reject a NaN that carries exactly the expected bits.
template <typename T>
using Bits = std::conditional_t<sizeof (T) == 4, uint32_t, uint64_t>;

// The copy through memcpy reads the representation without breaking the aliasing rules. With it
// -0.0f becomes 0x80000000 and 0.0f becomes 0, so the sign of a zero counts as a difference.
template <typename T>
Bits<T> bitsOf (T x)
{
    Bits<T> b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

// The inverse of bitsOf. It lets a test build a NaN with a chosen payload, which an ordinary
// floating literal cannot express.
template <typename T>
T fromBits (Bits<T> b)
{
    T x;
    std::memcpy (&x, &b, sizeof x);
    return x;
}

// Both patterns have all exponent bits set and a nonzero fraction, so they are NaNs. A NaN is
// unequal even to itself, which is why the guards have to be checked by their bits.
template <typename T>
T guardValue()
{
    return fromBits<T> (sizeof (T) == 4 ? Bits<T> (0x7fa5a5a5u) : Bits<T> (0x7ff5a5a5a5a5a5a5ull));
}

// One kernel under test: its T inputs, its T outputs, how to call it and the
// per-element result it must give.
template <typename T>
struct Case
{
    // Names the kernel in the failure text and in the trace of the two tests that walk the list.
    const char* name;
    // At most 4, since checkCase gathers the inputs of one element in a[4]. Inputs and outputs
    // together may not exceed the 6 columns of kOffsets.
    int inputs;
    // At most 2, the size of the result array r in checkCase.
    int outputs;
    // Forwards to the float or double kernel. The pointers come from checkCase, which may have
    // made an output equal to an input.
    std::function<void (const QMRSIMD&, const T* const* in, T* const* out, uint32_t n)> run;
    // Computes the outputs of one element from its inputs. It receives the class because some
    // formulas round once or twice depending on the fuse flags.
    std::function<void (const SimdClass&, const T* in, T* out)> reference;
    // Allowed exact in-place uses: each is a list of (output, input) pairs.
    std::vector<std::vector<std::pair<int, int>>> aliases;
    // When set, checkCase leaves out the run with separate outputs, so aliases must then hold at
    // least one mode or the kernel is not called.
    bool mustAlias = false; // the kernel overwrites one of its inputs
};

// Multiplies and adds with a single rounding at the end. The arguments have type T, so the float
// form rounds to float and does not pass through double.
template <typename T>
T fused (T a, T b, T c)
{
    return std::fma (a, b, c);
}

// The kernels with their scalars fixed; s and friends are chosen so that
// every formula rounds.
template <typename T>
std::vector<Case<T>> cases()
{
    constexpr bool isFloat = std::is_same_v<T, float>;
    const T s = T (1.3), s1 = T (0.7), s2 = T (-2.9);
    using V = std::vector<std::vector<std::pair<int, int>>>;
    // The lambdas capture the scalars and loop flags by value, which they must, since the returned
    // cases outlive the locals of this function.
    std::vector<Case<T>> c;
    // clang-format off
    c.push_back({"fill", 0, 1,
        [=](const QMRSIMD& k, const T* const*, T* const* o, uint32_t n) { if constexpr (isFloat) k.fillFloat(o[0], s, n); else k.fillDouble(o[0], s, n); },
        [=](const SimdClass&, const T*, T* o) { o[0] = s; }, {}});
    c.push_back({"floor", 1, 1,
        [](const QMRSIMD& k, const T* const* i, T* const* o, uint32_t n) { if constexpr (isFloat) k.floorFloat(i[0], o[0], n); else k.floorDouble(i[0], o[0], n); },
        [](const SimdClass&, const T* a, T* o) { o[0] = std::floor(a[0]); }, V{{{0, 0}}}});
    // Truncation makes the result follow the sign of the input: -2.75 gives -0.75, where
    // subtracting the floor would give 0.25.
    c.push_back({"fractionalPart", 1, 1,
        [](const QMRSIMD& k, const T* const* i, T* const* o, uint32_t n) { if constexpr (isFloat) k.fractionalPartFloat(i[0], o[0], n); else k.fractionalPartDouble(i[0], o[0], n); },
        [](const SimdClass&, const T* a, T* o) { o[0] = a[0] - std::trunc(a[0]); }, V{{{0, 0}}}});
    // When the comparison is false the second operand is taken. That covers equal values, so 0.0
    // against -0.0 gives -0.0, and NaN: a NaN in a[0] yields a[1], while a NaN in a[1] is passed
    // on.
    c.push_back({"max", 2, 1,
        [](const QMRSIMD& k, const T* const* i, T* const* o, uint32_t n) { if constexpr (isFloat) k.maxFloat(i[0], i[1], o[0], n); else k.maxDouble(i[0], i[1], o[0], n); },
        [](const SimdClass&, const T* a, T* o) { o[0] = a[0] > a[1] ? a[0] : a[1]; }, V{{{0, 0}}, {{0, 1}}}});
    // The magnitudes themselves are compared and returned, so the sign is lost: -5 and -7 give 7.
    c.push_back({"maxMagnitude", 2, 1,
        [](const QMRSIMD& k, const T* const* i, T* const* o, uint32_t n) { if constexpr (isFloat) k.maxMagnitudeFloat(i[0], i[1], o[0], n); else k.maxMagnitudeDouble(i[0], i[1], o[0], n); },
        [](const SimdClass&, const T* a, T* o) { const T x = std::fabs(a[0]), y = std::fabs(a[1]); o[0] = x > y ? x : y; }, V{{{0, 0}}, {{0, 1}}}});
    // The halving comes after the sum and the difference: 5 and 1 give 6 and 4, or 3 and 2 when
    // halved. In the mode where both outputs lie on the inputs, the kernel has to read both values
    // before it stores either.
    for (bool half : {false, true})
        c.push_back({half ? "midSide(half)" : "midSide", 2, 2,
            [=](const QMRSIMD& k, const T* const* i, T* const* o, uint32_t n) { if constexpr (isFloat) k.midSideFloat(i[0], i[1], o[0], o[1], n, half); else k.midSideDouble(i[0], i[1], o[0], o[1], n, half); },
            [=](const SimdClass&, const T* a, T* o) { T m = a[0] + a[1], d = a[0] - a[1]; if (half) m = m * T(0.5), d = d * T(0.5); o[0] = m; o[1] = d; },
            V{{{0, 0}, {1, 1}}, {{0, 0}}, {{1, 1}}}});
    c.push_back({"multiply", 2, 1,
        [](const QMRSIMD& k, const T* const* i, T* const* o, uint32_t n) { if constexpr (isFloat) k.multiplyFloat(i[0], i[1], o[0], n); else k.multiplyDouble(i[0], i[1], o[0], n); },
        [](const SimdClass&, const T* a, T* o) { o[0] = a[0] * a[1]; }, V{{{0, 0}}, {{0, 1}}}});
    // The kernel takes one input and one output pointer, and its second factor is the old content
    // of the output. The case models that content as input 1, hence the forced pair (0, 1).
    c.push_back({"multiplyInPlace", 2, 1,
        [](const QMRSIMD& k, const T* const* i, T* const* o, uint32_t n) { if constexpr (isFloat) k.multiplyInPlaceFloat(i[0], o[0], n); else k.multiplyInPlaceDouble(i[0], o[0], n); },
        [](const SimdClass&, const T* a, T* o) { o[0] = a[1] * a[0]; }, V{{{0, 1}}}, true});
    // fuseF1 selects one rounding or two. The same flag governs sumOfProducts, scalarMultiplyAdd,
    // scaleOffset and weightedSum, while differenceOfProducts and multiplySubtract follow fuseF2.
    c.push_back({"multiplyAdd", 3, 1,
        [](const QMRSIMD& k, const T* const* i, T* const* o, uint32_t n) { if constexpr (isFloat) k.multiplyAddFloat(i[0], i[1], i[2], o[0], n); else k.multiplyAddDouble(i[0], i[1], i[2], o[0], n); },
        [](const SimdClass& sc, const T* a, T* o) { o[0] = sc.fuseF1 ? fused(a[0], a[1], a[2]) : a[0] * a[1] + a[2]; }, V{{{0, 0}}, {{0, 2}}}});
    // The grouping is part of the expected result, because (a * b) * c and a * (b * c) can differ
    // in the last bit.
    c.push_back({"multiply3", 3, 1,
        [](const QMRSIMD& k, const T* const* i, T* const* o, uint32_t n) { if constexpr (isFloat) k.multiply3Float(i[0], i[1], i[2], o[0], n); else k.multiply3Double(i[0], i[1], i[2], o[0], n); },
        [](const SimdClass&, const T* a, T* o) { o[0] = (a[0] * a[1]) * a[2]; }, V{{{0, 0}}, {{0, 2}}}});
    // One product can be fused with the addition, and the other must be rounded first to serve as
    // the addend. Exchanging the two pairs would therefore change bits in a fusing class.
    c.push_back({"sumOfProducts", 4, 1,
        [](const QMRSIMD& k, const T* const* i, T* const* o, uint32_t n) { if constexpr (isFloat) k.sumOfProductsFloat(i[0], i[1], i[2], i[3], o[0], n); else k.sumOfProductsDouble(i[0], i[1], i[2], i[3], o[0], n); },
        [](const SimdClass& sc, const T* a, T* o) { o[0] = sc.fuseF1 ? fused(a[0], a[1], a[2] * a[3]) : a[0] * a[1] + a[2] * a[3]; }, V{{{0, 0}}, {{0, 3}}}});
    // Negating the rounded second product is exact, so a fused add of the negated value equals a
    // fused subtract without an extra rounding.
    c.push_back({"differenceOfProducts", 4, 1,
        [](const QMRSIMD& k, const T* const* i, T* const* o, uint32_t n) { if constexpr (isFloat) k.differenceOfProductsFloat(i[0], i[1], i[2], i[3], o[0], n); else k.differenceOfProductsDouble(i[0], i[1], i[2], i[3], o[0], n); },
        [](const SimdClass& sc, const T* a, T* o) { o[0] = sc.fuseF2 ? fused(a[0], a[1], -(a[2] * a[3])) : a[0] * a[1] - a[2] * a[3]; }, V{{{0, 0}}, {{0, 3}}}});
    c.push_back({"multiplySubtract", 3, 1,
        [](const QMRSIMD& k, const T* const* i, T* const* o, uint32_t n) { if constexpr (isFloat) k.multiplySubtractFloat(i[0], i[1], i[2], o[0], n); else k.multiplySubtractDouble(i[0], i[1], i[2], o[0], n); },
        [](const SimdClass& sc, const T* a, T* o) { o[0] = sc.fuseF2 ? fused(a[0], a[1], -a[2]) : a[0] * a[1] - a[2]; }, V{{{0, 0}}, {{0, 2}}}});
    // Negation also flips the sign of zero: 0.0 becomes -0.0, whereas computing 0 - a would give
    // 0.0.
    c.push_back({"negate", 1, 1,
        [](const QMRSIMD& k, const T* const* i, T* const* o, uint32_t n) { if constexpr (isFloat) k.negateFloat(i[0], o[0], n); else k.negateDouble(i[0], o[0], n); },
        [](const SimdClass&, const T* a, T* o) { o[0] = -a[0]; }, V{{{0, 0}}}});
    // randomValue supplies zeros of both signs, so this also compares infinities of both signs.
    c.push_back({"reciprocal", 1, 1,
        [](const QMRSIMD& k, const T* const* i, T* const* o, uint32_t n) { if constexpr (isFloat) k.reciprocalFloat(i[0], o[0], n); else k.reciprocalDouble(i[0], o[0], n); },
        [](const SimdClass&, const T* a, T* o) { o[0] = T(1) / a[0]; }, V{{{0, 0}}}});
    c.push_back({"divideByScalar", 1, 1,
        [=](const QMRSIMD& k, const T* const* i, T* const* o, uint32_t n) { if constexpr (isFloat) k.divideByScalarFloat(i[0], s, o[0], n); else k.divideByScalarDouble(i[0], s, o[0], n); },
        [=](const SimdClass&, const T* a, T* o) { o[0] = a[0] / s; }, V{{{0, 0}}}});
    // -0.0 >= 0 is true, so a negative zero goes to the first output with its sign kept. A value
    // of -3 gives 0 in the first output and 3 or -3 in the second, depending on the flag. Either
    // output may lie on the input.
    for (bool magnitude : {false, true})
        c.push_back({magnitude ? "splitSign(magnitude)" : "splitSign", 1, 2,
            [=](const QMRSIMD& k, const T* const* i, T* const* o, uint32_t n) { if constexpr (isFloat) k.splitSignFloat(i[0], o[0], o[1], n, magnitude); else k.splitSignDouble(i[0], o[0], o[1], n, magnitude); },
            [=](const SimdClass&, const T* a, T* o) { if (a[0] >= T(0)) { o[0] = a[0]; o[1] = T(0); } else { o[0] = T(0); o[1] = magnitude ? -a[0] : a[0]; } },
            V{{{0, 0}}, {{1, 0}}}});
    c.push_back({"subtract", 2, 1,
        [](const QMRSIMD& k, const T* const* i, T* const* o, uint32_t n) { if constexpr (isFloat) k.subtractFloat(i[0], i[1], o[0], n); else k.subtractDouble(i[0], i[1], o[0], n); },
        [](const SimdClass&, const T* a, T* o) { o[0] = a[0] - a[1]; }, V{{{0, 0}}, {{0, 1}}}});
    c.push_back({"addScalar", 1, 1,
        [=](const QMRSIMD& k, const T* const* i, T* const* o, uint32_t n) { if constexpr (isFloat) k.addScalarFloat(i[0], s, o[0], n); else k.addScalarDouble(i[0], s, o[0], n); },
        [=](const SimdClass&, const T* a, T* o) { o[0] = a[0] + s; }, V{{{0, 0}}}});
    c.push_back({"multiplyScalar", 1, 1,
        [=](const QMRSIMD& k, const T* const* i, T* const* o, uint32_t n) { if constexpr (isFloat) k.multiplyScalarFloat(i[0], s, o[0], n); else k.multiplyScalarDouble(i[0], s, o[0], n); },
        [=](const SimdClass&, const T* a, T* o) { o[0] = a[0] * s; }, V{{{0, 0}}}});
    c.push_back({"scalarMultiplyAdd", 2, 1,
        [=](const QMRSIMD& k, const T* const* i, T* const* o, uint32_t n) { if constexpr (isFloat) k.scalarMultiplyAddFloat(i[0], s, i[1], o[0], n); else k.scalarMultiplyAddDouble(i[0], s, i[1], o[0], n); },
        [=](const SimdClass& sc, const T* a, T* o) { o[0] = sc.fuseF1 ? fused(a[0], s, a[1]) : a[0] * s + a[1]; }, V{{{0, 0}}, {{0, 1}}}});
    c.push_back({"scaleOffset", 1, 1,
        [=](const QMRSIMD& k, const T* const* i, T* const* o, uint32_t n) { if constexpr (isFloat) k.scaleOffsetFloat(i[0], s1, s2, o[0], n); else k.scaleOffsetDouble(i[0], s1, s2, o[0], n); },
        [=](const SimdClass& sc, const T* a, T* o) { o[0] = sc.fuseF1 ? fused(a[0], s1, s2) : a[0] * s1 + s2; }, V{{{0, 0}}}});
    // As in sumOfProducts, the second weighted term is rounded before the sum and the first one is
    // the term that can be fused.
    c.push_back({"weightedSum", 2, 1,
        [=](const QMRSIMD& k, const T* const* i, T* const* o, uint32_t n) { if constexpr (isFloat) k.weightedSumFloat(i[0], s1, i[1], s2, o[0], n); else k.weightedSumDouble(i[0], s1, i[1], s2, o[0], n); },
        [=](const SimdClass& sc, const T* a, T* o) { o[0] = sc.fuseF1 ? fused(a[0], s1, a[1] * s2) : a[0] * s1 + a[1] * s2; }, V{{{0, 0}}, {{0, 1}}}});
    c.push_back({"subtractThenMultiply", 3, 1,
        [](const QMRSIMD& k, const T* const* i, T* const* o, uint32_t n) { if constexpr (isFloat) k.subtractThenMultiplyFloat(i[0], i[1], i[2], o[0], n); else k.subtractThenMultiplyDouble(i[0], i[1], i[2], o[0], n); },
        [](const SimdClass&, const T* a, T* o) { o[0] = (a[0] - a[1]) * a[2]; }, V{{{0, 0}}, {{0, 2}}}});
    c.push_back({"subtractThenScale", 2, 1,
        [=](const QMRSIMD& k, const T* const* i, T* const* o, uint32_t n) { if constexpr (isFloat) k.subtractThenScaleFloat(i[0], i[1], s, o[0], n); else k.subtractThenScaleDouble(i[0], i[1], s, o[0], n); },
        [=](const SimdClass&, const T* a, T* o) { o[0] = (a[0] - a[1]) * s; }, V{{{0, 0}}, {{0, 1}}}});
    // clang-format on
    return c;
}

// The run from 0 to 70 passes through every remainder of a division by 4, 8, 16, 32 or 64, so
// block loops of those sizes meet each possible tail. The longer lengths sit on and around
// multiples of 64 or go through many blocks.
std::vector<uint32_t> lengths()
{
    std::vector<uint32_t> n;
    for (uint32_t i = 0; i <= 70; ++i)
        n.push_back (i);
    for (uint32_t i : { 95u, 127u, 128u, 129u, 191u, 255u, 256u, 257u, 300u, 333u })
        n.push_back (i);
    return n;
}

// Element offsets of each array from a 64-byte boundary, per pattern.
constexpr int kOffsets[][6] = {
    { 0, 0, 0, 0, 0, 0 }, { 1, 1, 1, 1, 1, 1 }, { 0, 1, 2, 3, 4, 5 },
    { 4, 0, 4, 0, 4, 0 }, { 8, 8, 8, 8, 8, 8 }, { 3, 5, 7, 1, 2, 6 },
};

// For floats this is 96 bytes and for doubles 192, so a stray store of a whole 64-byte vector next
// to the data still lands in checked memory.
constexpr size_t kGuard = 24;

// Storage for one array: guard elements on both sides of n elements that
// start `offset` elements after a 64-byte boundary.
template <typename T>
struct Buffer
{
    // Rounding up to the boundary moves the start by less than 64 bytes and the offsets reach 8
    // elements. The extra 128 bytes cover both, so at least kGuard elements remain behind the data
    // as well as in front of it.
    Buffer (uint32_t n, int offset) : storage (n + 2 * kGuard + 64 / sizeof (T) * 2), count (n)
    {
        uintptr_t p = reinterpret_cast<uintptr_t> (storage.data() + kGuard);
        // Adding 63 and clearing the low six bits rounds the address up to a multiple of 64. An
        // address that is already a multiple stays as it is.
        p = (p + 63) & ~uintptr_t (63);
        begin = reinterpret_cast<T*> (p) + offset;
        for (T* q = storage.data(); q < storage.data() + storage.size(); ++q)
            *q = guardValue<T>();
    }
    // Scans the whole allocation except the n data elements, so the alignment slack is watched
    // too. The comparison uses bits because the guard is a NaN.
    bool guardsIntact() const
    {
        for (const T* q = storage.data(); q < storage.data() + storage.size(); ++q)
            if ((q < begin || q >= begin + count) && bitsOf (*q) != bitsOf (guardValue<T>()))
                return false;
        return true;
    }
    // begin points into this vector's heap block. Moving a Buffer, as a growing std::vector does,
    // keeps that block and the pointer valid, but a copied Buffer would still point into the
    // source's storage.
    std::vector<T> storage;
    uint32_t count;
    T* begin;
};

// One draw in 16 each gives 0.0, -0.0 and a whole number from -8 to 7, and the remaining 13 give a
// fraction. Zeros and whole numbers are the inputs where signs, floor and truncation have their
// edge cases.
template <typename T>
T randomValue (std::mt19937& rng)
{
    std::uniform_real_distribution<double> d (-8.0, 8.0);
    const int pick = int (rng() % 16);
    if (pick == 0)
        return T (0);
    if (pick == 1)
        return -T (0);
    if (pick == 2)
        return T (std::floor (d (rng))); // whole numbers
    return T (d (rng));
}

// Runs one kernel over the product of alias modes, offset patterns and lengths. It computes the
// expected bits before the call, then checks the outputs, the unaliased inputs and the guards
// around the arrays. It returns at the first failure, so one broken kernel gives one message and
// the caller goes on to the next case.
template <typename T>
void checkCase (const SimdClass& sc, const QMRSIMD& simd, const Case<T>& kc)
{
    std::mt19937 rng (1234);
    std::vector<std::vector<std::pair<int, int>>> modes;
    // The empty mode stands for separate outputs. A kernel that overwrites its input has no such
    // form.
    if (! kc.mustAlias)
        modes.push_back ({});
    for (const auto& a : kc.aliases)
        modes.push_back (a);

    for (const auto& mode : modes)
        for (const auto& offsets : kOffsets)
            for (uint32_t n : lengths())
            {
                std::vector<Buffer<T>> in, out;
                for (int k = 0; k < kc.inputs; ++k)
                {
                    // Column k of the pattern places input k, and the outputs take the columns
                    // after the inputs. One element is 4 or 8 bytes, so offset 4 is 16 bytes past
                    // the boundary for floats and 32 for doubles.
                    in.emplace_back (n, offsets[k]);
                    for (uint32_t i = 0; i < n; ++i)
                        in.back().begin[i] = randomValue<T> (rng);
                }
                for (int k = 0; k < kc.outputs; ++k)
                    out.emplace_back (n, offsets[kc.inputs + k]);

                std::vector<const T*> inPtr;
                std::vector<T*> outPtr;
                for (auto& b : in)
                    inPtr.push_back (b.begin);
                for (auto& b : out)
                    outPtr.push_back (b.begin);
                // Redirects an output onto the storage of an input. The output's own buffer is
                // then left unused, but its guards are still checked below.
                for (const auto& [o, i] : mode)
                    outPtr[o] = in[i].begin;

                // Expected values from the inputs as they are before the call.
                std::vector<T> expected (size_t (n) * kc.outputs);
                std::vector<T> original (size_t (n) * kc.inputs);
                for (uint32_t i = 0; i < n; ++i)
                {
                    // Holds the inputs and results of one element. The values are copied before
                    // the call, since an in-place kernel destroys them.
                    T a[4], r[2];
                    for (int k = 0; k < kc.inputs; ++k)
                        a[k] = original[size_t (k) * n + i] = in[k].begin[i];
                    kc.reference (sc, a, r);
                    // Results are stored output by output: with n = 5, element 2 of output 1 is at
                    // index 7.
                    for (int k = 0; k < kc.outputs; ++k)
                        expected[size_t (k) * n + i] = r[k];
                }

                kc.run (simd, inPtr.data(), outPtr.data(), n);

                const auto where = [&] {
                    return std::string (kc.name) + " n=" + std::to_string (n)
                        + " offsets=" + std::to_string (offsets[0]) + "," + std::to_string (offsets[1])
                        + " aliases=" + std::to_string (mode.size());
                };
                // Read through outPtr and not through out, so that an aliased run looks at the
                // input storage that really received the results.
                for (int k = 0; k < kc.outputs; ++k)
                    for (uint32_t i = 0; i < n; ++i)
                        if (bitsOf (outPtr[k][i]) != bitsOf (expected[size_t (k) * n + i]))
                        {
                            ADD_FAILURE() << where() << " output " << k << " element " << i << ": got " << outPtr[k][i]
                                          << " expected " << expected[size_t (k) * n + i];
                            return;
                        }
                for (int k = 0; k < kc.inputs; ++k)
                {
                    // An aliased input is expected to change, so its content is not compared. Its
                    // guards are checked first all the same, because that is where an in-place
                    // kernel would overrun.
                    bool aliased = false;
                    for (const auto& [o, i] : mode)
                        aliased = aliased || i == k;
                    ASSERT_TRUE (in[k].guardsIntact()) << where() << " wrote outside input " << k;
                    if (aliased)
                        continue;
                    for (uint32_t i = 0; i < n; ++i)
                        ASSERT_EQ (bitsOf (in[k].begin[i]), bitsOf (original[size_t (k) * n + i]))
                            << where() << " changed input " << k;
                }
                for (int k = 0; k < kc.outputs; ++k)
                    ASSERT_TRUE (out[k].guardsIntact()) << where() << " wrote outside output " << k;
            }
}

using ElementwiseKernels = SimdClassTest;

TEST_P (ElementwiseKernels, FloatFormsMatchTheReferenceBitForBit)
{
    for (const auto& kc : cases<float>())
    {
        // Adds the kernel's name to the guard and input assertions raised inside the helper.
        SCOPED_TRACE (kc.name);
        checkCase (GetParam(), *simd, kc);
    }
}

TEST_P (ElementwiseKernels, DoubleFormsMatchTheReferenceBitForBit)
{
    for (const auto& kc : cases<double>())
    {
        SCOPED_TRACE (kc.name);
        checkCase (GetParam(), *simd, kc);
    }
}

// ---- integer forms -------------------------------------------------------------

template <typename Run, typename Ref>
void checkIntKernel (Run run, Ref ref, bool inPlace)
{
    std::mt19937 rng (99);
    for (const auto& offsets : kOffsets)
        for (uint32_t n : lengths())
        {
            // The float buffers serve as guarded storage for int32_t of the same size. Their
            // guards are still checked as bit patterns, so the integers in between do not matter.
            Buffer<float> inStore (n, offsets[0]), outStore (n, offsets[1]); // 4-byte slots
            auto* in = reinterpret_cast<int32_t*> (inStore.begin);
            auto* out = inPlace ? in : reinterpret_cast<int32_t*> (outStore.begin);
            std::vector<int32_t> expected (n);
            for (uint32_t i = 0; i < n; ++i)
            {
                // The full 32-bit range is drawn, so sums and products overflow often and the
                // wrap-around is exercised.
                in[i] = int32_t (rng());
                expected[i] = ref (in[i]);
            }
            run (in, out, n);
            for (uint32_t i = 0; i < n; ++i)
                ASSERT_EQ (out[i], expected[i]) << "n=" << n << " element " << i;
            ASSERT_TRUE (inStore.guardsIntact());
            // For an in-place run this buffer takes no part, and the check then shows that the
            // memory around it was left alone.
            ASSERT_TRUE (outStore.guardsIntact());
        }
}

// The references calculate in uint32_t, where overflow is defined as reduction modulo 2^32. The
// low 32 bits of a product are the same for signed and unsigned factors, so converting -77777 to
// unsigned does not alter the result.
TEST_P (ElementwiseKernels, IntegerScalarFormsWrapAround)
{
    for (bool inPlace : { false, true })
    {
        checkIntKernel ([&] (const int32_t* a, int32_t* o, uint32_t n) { simd->addScalarInt (a, 123456789, o, n); },
                        [] (int32_t a) { return int32_t (uint32_t (a) + 123456789u); }, inPlace);
        checkIntKernel ([&] (const int32_t* a, int32_t* o, uint32_t n) { simd->multiplyScalarInt (a, -77777, o, n); },
                        [] (int32_t a) { return int32_t (uint32_t (a) * uint32_t (-77777)); }, inPlace);
    }
}

// The open lower bound lets through values such as -2147483648.5, which truncate to the minimum
// and still fit. The condition is written as a negation so that NaN, for which both comparisons
// are false, also yields the minimum. 2147483648.0 is the first value too large.
template <typename T>
int32_t truncateOrMin (double product)
{
    if (! (product > -2147483649.0 && product < 2147483648.0))
        return std::numeric_limits<int32_t>::min();
    return int32_t (product);
}

// The expected value is found in T, then widened to double for the range test. Both integer arrays
// are shifted by up to three elements, for which their 16 spare elements leave room.
template <typename T>
void checkMultiplyInt (const QMRSIMD& simd)
{
    std::mt19937 rng (7);
    for (const auto& offsets : kOffsets)
        for (uint32_t n : lengths())
        {
            std::vector<int32_t> aStore (n + 16), cStore (n + 16);
            Buffer<T> b (n, offsets[1]);
            int32_t* a = aStore.data() + offsets[0] % 4;
            int32_t* c = cStore.data() + offsets[2] % 4;
            std::vector<int32_t> expected (n);
            for (uint32_t i = 0; i < n; ++i)
            {
                // The shift by 0 to 30 bits spreads the magnitudes from about 2^31 down to 1 or 2.
                // Against factors between -3 and 3 this gives both products that fit and products
                // that overflow.
                a[i] = int32_t (rng()) >> (rng() % 31);
                const int pick = int (rng() % 8);
                b.begin[i] = pick == 0 ? std::numeric_limits<T>::quiet_NaN()
                                       : T (std::uniform_real_distribution<double> (-3.0, 3.0) (rng));
                // The conversion to T comes before the product and may round: as a float, 16777217
                // becomes 16777216. Multiplying in double would expect other integers than the
                // float form gives.
                const T product = T (a[i]) * b.begin[i];
                expected[i] = truncateOrMin<T> (double (product));
            }
            if constexpr (std::is_same_v<T, float>)
                simd.multiplyIntFloat (a, b.begin, c, n);
            else
                simd.multiplyIntDouble (a, b.begin, c, n);
            for (uint32_t i = 0; i < n; ++i)
                ASSERT_EQ (c[i], expected[i]) << "n=" << n << " element " << i << " a=" << a[i] << " b=" << b.begin[i];
            ASSERT_TRUE (b.guardsIntact());
        }
}

TEST_P (ElementwiseKernels, MultiplyIntTruncatesTowardZeroAndSaturatesToMinimum)
{
    checkMultiplyInt<float> (*simd);
    checkMultiplyInt<double> (*simd);
}

// ---- the plain-loop kernels keep element-by-element results under overlap ----

TEST_P (ElementwiseKernels, PlainLoopKernelsBehaveAsElementLoopsUnderShiftedOverlap)
{
    const SimdClass& sc = GetParam();
    // With a positive shift the output runs ahead of the input: at shift 1, result 0 overwrites
    // a[1] before element 1 reads it. With a negative shift the writes land on elements already
    // read. A kernel that loaded several elements before storing would differ for small positive
    // shifts.
    for (int shift : { -3, -1, 1, 2, 5 })
    {
        for (uint32_t n : { 7u, 33u, 100u })
        {
            std::vector<double> store (n + 16), expected;
            for (size_t i = 0; i < store.size(); ++i)
                store[i] = 0.25 + 0.37 * double (i % 11) - 0.5 * double (i % 3);
            std::vector<double> b (n, 1.7), c (n, 0.9), d (n, -1.1);
            // Eight spare elements on either side hold the shifted output, which starts between 3
            // elements before a and 5 after it.
            double* a = store.data() + 8;
            double* e = a + shift;

            std::vector<double> model (store);
            // The scalar loop runs on a copy with the same overlap. The whole arrays are compared
            // afterwards, so a write outside the n results would show as well.
            double* ma = model.data() + 8;
            double* me = ma + shift;
            for (uint32_t i = 0; i < n; ++i)
                me[i] = sc.fuseF2 ? std::fma (ma[i], b[i], -(c[i] * d[i])) : ma[i] * b[i] - c[i] * d[i];
            simd->differenceOfProductsDouble (a, b.data(), c.data(), d.data(), e, n);
            EXPECT_EQ (store, model) << "differenceOfProducts shift " << shift << " n " << n;

            // The first kernel has changed both arrays, so they are filled afresh with the same
            // values before the second one.
            for (size_t i = 0; i < store.size(); ++i)
                model[i] = store[i] = 0.1 * double (i);
            for (uint32_t i = 0; i < n; ++i)
                me[i] = sc.fuseF2 ? std::fma (ma[i], b[i], -c[i]) : ma[i] * b[i] - c[i];
            simd->multiplySubtractDouble (a, b.data(), c.data(), e, n);
            EXPECT_EQ (store, model) << "multiplySubtract shift " << shift << " n " << n;
        }
    }
}

// ---- special values, in every position of vector loop and tail ---------------

template <typename T>
std::vector<T> repeated (std::initializer_list<T> values, size_t n)
{
    // Cycles through the values until n elements are reached and cuts the last round short: three
    // values and n = 11 end with the second value.
    std::vector<T> v;
    while (v.size() < n)
        for (T x : values)
            if (v.size() < n)
                v.push_back (x);
    return v;
}

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST_P (ElementwiseKernels, FloorAndFractionalPartSpecialValues)
{
    for (uint32_t n : { 3u, 7u, 37u })
    {
        const auto a = repeated<float> ({ -0.5f, 2.0f, -0.0f, 2.75f, -2.75f }, n);
        std::vector<float> f (n), fr (n);
        simd->floorFloat (a.data(), f.data(), n);
        simd->fractionalPartFloat (a.data(), fr.data(), n);
        for (uint32_t i = 0; i < n; ++i)
        {
            EXPECT_EQ (bitsOf (f[i]), bitsOf (std::floor (a[i]))) << i;
            EXPECT_EQ (bitsOf (fr[i]), bitsOf (a[i] - std::trunc (a[i]))) << i;
        }
        // floor of -0.0 has to stay -0.0, which == could not tell from 0.0.
        EXPECT_TRUE (std::signbit (f[2]));
        EXPECT_EQ (f[0], -1.0f);
        // A length of 3 does not reach the entries 2.75 and -2.75 at positions 3 and 4.
        if (n >= 5)
        {
            EXPECT_EQ (fr[3], 0.75f);
            EXPECT_EQ (fr[4], -0.75f);
        }
    }
    // Infinity minus its own truncation is NaN, and 5.0 leaves a zero with a clear sign. With 11
    // elements the last round has no infinity, hence the bound check in the loop.
    const auto d = repeated<double> ({ -3.25, 5.0, std::numeric_limits<double>::infinity() }, 11);
    std::vector<double> out (11);
    simd->fractionalPartDouble (d.data(), out.data(), 11);
    for (uint32_t i = 0; i < 11; i += 3)
    {
        EXPECT_EQ (out[i], -0.25);
        EXPECT_EQ (bitsOf (out[i + 1]), bitsOf (0.0));
        if (i + 2 < 11)
        {
            EXPECT_TRUE (std::isnan (out[i + 2]));
        }
    }
}

TEST_P (ElementwiseKernels, MaxAndMaxMagnitudeTreatNaNAndSignedZeros)
{
    // Pairs (A, B) and the max and maxMagnitude results, repeated so that each
    // pair falls into the vector loop and into the tail.
    struct Row
    {
        // The value in max or maxMag is ignored where the matching NaN flag is set, since the
        // tests then ask for a NaN and not for its payload.
        float a, b, max, maxMag;
        bool maxNaN, maxMagNaN;
    };
    const Row rows[] = {
        { kNaN, 1.0f, 1.0f, 1.0f, false, false },  { 1.0f, kNaN, 0, 0, true, true },
        { 1.0f, 1.0f, 1.0f, 1.0f, false, false },  { 0.0f, -0.0f, -0.0f, 0.0f, false, false },
        { -3.0f, 2.0f, 2.0f, 3.0f, false, false }, { -5.0f, -7.0f, -5.0f, 7.0f, false, false },
    };
    // A period of six does not divide a power-of-two lane count, so the rows shift between lanes
    // from one vector to the next.
    const uint32_t n = 6 * 7 + 3;
    std::vector<float> a (n), b (n), mx (n), mm (n);
    for (uint32_t i = 0; i < n; ++i)
        a[i] = rows[i % 6].a, b[i] = rows[i % 6].b;
    simd->maxFloat (a.data(), b.data(), mx.data(), n);
    simd->maxMagnitudeFloat (a.data(), b.data(), mm.data(), n);
    std::vector<double> ad (a.begin(), a.end()), bd (b.begin(), b.end()), mmd (n);
    simd->maxMagnitudeDouble (ad.data(), bd.data(), mmd.data(), n);
    for (uint32_t i = 0; i < n; ++i)
    {
        const Row& r = rows[i % 6];
        if (r.maxNaN)
            EXPECT_TRUE (std::isnan (mx[i])) << i;
        else
            EXPECT_EQ (bitsOf (mx[i]), bitsOf (r.max)) << i;
        if (r.maxMagNaN)
        {
            EXPECT_TRUE (std::isnan (mm[i])) << i;
            EXPECT_TRUE (std::isnan (mmd[i])) << i;
        }
        else
        {
            EXPECT_EQ (bitsOf (mm[i]), bitsOf (r.maxMag)) << i;
            EXPECT_EQ (bitsOf (mmd[i]), bitsOf (double (r.maxMag))) << i;
        }
        // Taking the absolute value clears the sign bit, and this must hold for zeros and NaNs
        // too.
        EXPECT_FALSE (std::signbit (mm[i])) << i;
        EXPECT_FALSE (std::signbit (mmd[i])) << i;
    }
}

// The first call gives (l + r) / 2 and (l - r) / 2, whose sum and difference are l and r again:
// 0.8 and 0.2 become 0.5 and 0.3, then return. Rounding allows a tiny deviation, so the check uses
// a tolerance.
TEST_P (ElementwiseKernels, MidSideRoundTripsInPlace)
{
    const uint32_t n = 101;
    std::vector<double> l (n), r (n);
    for (uint32_t i = 0; i < n; ++i)
        l[i] = std::sin (0.1 * i), r[i] = std::cos (0.07 * i);
    std::vector<double> c (l), d (r);
    simd->midSideDouble (c.data(), d.data(), c.data(), d.data(), n, true);
    simd->midSideDouble (c.data(), d.data(), c.data(), d.data(), n, false);
    for (uint32_t i = 0; i < n; ++i)
    {
        EXPECT_NEAR (c[i], l[i], 1e-15);
        EXPECT_NEAR (d[i], r[i], 1e-15);
    }
}

TEST_P (ElementwiseKernels, MultiplyIntExamples)
{
    // The products 1.5 and -1.5 truncate toward zero to 1 and -1, and 2^30 * 4 = 2^32 does not fit
    // and gives the minimum. The triple is repeated so that the values occur at early and later
    // positions, with a NaN factor last.
    const int32_t a[] = { 3, -3, 1 << 30, 3, -3, 1 << 30, 7 };
    const float b[] = { 0.5f, 0.5f, 4.0f, 0.5f, 0.5f, 4.0f, kNaN };
    int32_t c[7];
    simd->multiplyIntFloat (a, b, c, 7);
    const int32_t expected[] = { 1, -1, INT32_MIN, 1, -1, INT32_MIN, INT32_MIN };
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (c[i], expected[i]) << i;
}

TEST_P (ElementwiseKernels, NegateAndReciprocalSpecialValues)
{
    const uint32_t n = 7;
    const auto a = repeated<float> ({ 0.0f, -0.0f, kInf, 3.0f }, n);
    std::vector<float> neg (n), rec (n);
    simd->negateFloat (a.data(), neg.data(), n);
    simd->reciprocalFloat (a.data(), rec.data(), n);
    for (uint32_t i = 0; i < n; ++i)
    {
        // Flipping the top bit is the complete effect expected of negate, for zeros and infinity
        // as for ordinary numbers.
        EXPECT_EQ (bitsOf (neg[i]), bitsOf (a[i]) ^ 0x80000000u) << i;
        EXPECT_EQ (bitsOf (rec[i]), bitsOf (1.0f / a[i])) << i;
    }
    EXPECT_EQ (rec[0], kInf);
    EXPECT_EQ (rec[1], -kInf);
    EXPECT_EQ (bitsOf (rec[2]), bitsOf (0.0f));
    EXPECT_EQ (rec[3], 1.0f / 3.0f);
    // Computing 0 - z would return 0.0 here, so the sign check tells a real negation from a
    // subtraction.
    const double z = 0.0;
    double nz;
    simd->negateDouble (&z, &nz, 1);
    EXPECT_TRUE (std::signbit (nz));
    // A NaN keeps its payload and changes sign.
    const float payload = fromBits<float> (0x7fc12345u);
    float flipped;
    simd->negateFloat (&payload, &flipped, 1);
    EXPECT_EQ (bitsOf (flipped), 0xffc12345u);
}

TEST_P (ElementwiseKernels, FillCopiesTheBitPattern)
{
    // A payload NaN shows whether the scalar is copied unchanged, and the check has to use bits
    // since NaN compares unequal to itself.
    const float payload = fromBits<float> (0x7fc0beefu);
    for (uint32_t n : { 1u, 5u, 64u, 67u })
    {
        std::vector<float> out (n);
        simd->fillFloat (out.data(), payload, n);
        for (float x : out)
            EXPECT_EQ (bitsOf (x), 0x7fc0beefu);
    }
}

TEST_P (ElementwiseKernels, SplitSignSpecialValues)
{
    const float in[] = { 2.0f, -3.0f, -0.0f, kNaN };
    // Once alone (tail) and once padded to fill vector blocks.
    for (uint32_t copies : { 1u, 16u })
    {
        const uint32_t n = 4 * copies;
        std::vector<float> a (n), pos (n), neg (n), negSigned (n), pos2 (n);
        for (uint32_t i = 0; i < n; ++i)
            a[i] = in[i % 4];
        simd->splitSignFloat (a.data(), pos.data(), neg.data(), n, true);
        simd->splitSignFloat (a.data(), pos2.data(), negSigned.data(), n, false);
        for (uint32_t i = 0; i < n; i += 4)
        {
            // The four inputs map in turn to 2 and 0, to 0 and 3, to -0.0 and 0, and to 0 and NaN.
            // NaN fails the >= 0 test and so lands on the negative side.
            EXPECT_EQ (bitsOf (pos[i]), bitsOf (2.0f));
            EXPECT_EQ (bitsOf (pos[i + 1]), bitsOf (0.0f));
            EXPECT_EQ (bitsOf (pos[i + 2]), bitsOf (-0.0f));
            EXPECT_EQ (bitsOf (pos[i + 3]), bitsOf (0.0f));
            EXPECT_EQ (bitsOf (neg[i]), bitsOf (0.0f));
            EXPECT_EQ (neg[i + 1], 3.0f);
            EXPECT_EQ (bitsOf (neg[i + 2]), bitsOf (0.0f));
            EXPECT_TRUE (std::isnan (neg[i + 3]));
            EXPECT_EQ (negSigned[i + 1], -3.0f);
            EXPECT_TRUE (std::isnan (negSigned[i + 3]));
        }
    }
}

TEST_P (ElementwiseKernels, ScalarFormExamples)
{
    // 2147483647 + 1 wraps to the minimum, and 65536 * 65536 = 2^32 leaves 0 in the low 32 bits.
    int32_t big = 2147483647, sum, product;
    simd->addScalarInt (&big, 1, &sum, 1);
    EXPECT_EQ (sum, INT32_MIN);
    const int32_t p = 65536;
    simd->multiplyScalarInt (&p, 65536, &product, 1);
    EXPECT_EQ (product, 0);

    const float five = 5.0f, three = 3.0f;
    float r;
    simd->subtractFloat (&five, &three, &r, 1);
    EXPECT_EQ (r, 2.0f);
    simd->subtractThenScaleFloat (&five, &three, 0.5f, &r, 1);
    EXPECT_EQ (r, 1.0f);
    const double one = 1.0, zero = 0.0;
    double w;
    simd->weightedSumDouble (&one, 0.25, &zero, 0.75, &w, 1);
    EXPECT_EQ (w, 0.25);

    // Division by a zero scalar gives IEEE-754 results.
    const auto a = repeated<double> ({ 1.0, -1.0, 0.0 }, 9);
    std::vector<double> q (9);
    // 1 / 0 and -1 / 0 give infinities of matching sign and 0 / 0 gives NaN. The nine elements
    // hold three full rounds of the inputs.
    simd->divideByScalarDouble (a.data(), 0.0, q.data(), 9);
    for (int i = 0; i < 9; i += 3)
    {
        EXPECT_EQ (q[i], std::numeric_limits<double>::infinity());
        EXPECT_EQ (q[i + 1], -std::numeric_limits<double>::infinity());
        EXPECT_TRUE (std::isnan (q[i + 2]));
    }
}

TEST_P (ElementwiseKernels, ZeroCountWritesNothing)
{
    // With a count of 0 the outputs have to keep the value 42, including where one variable serves
    // as both outputs of a kernel.
    float guard = 42.0f;
    const float a = 1.0f;
    int32_t ig = 42;
    const int32_t ia = 1;
    simd->fillFloat (&guard, 0.0f, 0);
    simd->multiplyFloat (&a, &a, &guard, 0);
    simd->midSideFloat (&a, &a, &guard, &guard, 0, true);
    simd->splitSignFloat (&a, &guard, &guard, 0, true);
    simd->multiplyIntFloat (&ia, &a, &ig, 0);
    simd->addScalarInt (&ia, 1, &ig, 0);
    EXPECT_EQ (guard, 42.0f);
    EXPECT_EQ (ig, 42);
}

// Fusing shows where it should: a * b + c with a product that is not exact.
TEST_P (ElementwiseKernels, FusesExactlyTheOperationsOfItsClass)
{
    const SimdClass& sc = GetParam();
    // With a = 1 + 2^-30 the exact square is 1 + 2^-29 + 2^-60. Rounding to double drops the last
    // term, so the separate form gives 0 after adding c, while the fused form keeps 2^-60.
    const double a = 1.0 + std::ldexp (1.0, -30), c = -(1.0 + std::ldexp (1.0, -29));
    const double unfused = a * a + c, fusedValue = std::fma (a, a, c);
    // Makes sure that the two expectations differ. If the compiler fused the plain expression
    // itself, the checks below could not tell the classes apart.
    ASSERT_NE (unfused, fusedValue);
    const uint32_t n = 37;
    std::vector<double> A (n, a), C (n, c), out (n), zero (n, 0.0);
    simd->multiplyAddDouble (A.data(), A.data(), C.data(), out.data(), n);
    for (double x : out)
        EXPECT_EQ (x, sc.fuseF1 ? fusedValue : unfused);
    // Subtracting -c equals adding c, so the same two expected values serve for the subtracting
    // kernel, here selected by fuseF2.
    std::vector<double> negC (n, -c);
    simd->multiplySubtractDouble (A.data(), A.data(), negC.data(), out.data(), n);
    for (double x : out)
        EXPECT_EQ (x, sc.fuseF2 ? fusedValue : unfused);
    // Never fused in any class.
    simd->multiply3Double (A.data(), A.data(), A.data(), out.data(), n);
    for (double x : out)
        EXPECT_EQ (x, (a * a) * a);
}

// Creates the tests once per entry of allSimdClasses, and the fixture parameter tells the
// references which rounding to expect.
INSTANTIATE_TEST_SUITE_P (AllClasses, ElementwiseKernels, testing::ValuesIn (allSimdClasses()), simdClassName);

} // namespace
