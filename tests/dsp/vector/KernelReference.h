#pragma once

// Scalar reference models of the kernels whose results depend on the class:
// block sizes, accumulator counts, lane folds and fusing, written from the
// rules the kernels follow.

#include "SimdClasses.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace ref
{

template <typename T>
using Bits = std::conditional_t<sizeof (T) == 4, uint32_t, uint64_t>;

template <typename T>
Bits<T> bitsOf (T x)
{
    Bits<T> b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

// Index of the first element whose bits differ, or -1.
template <typename T>
long firstDifference (const T* a, const T* b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (bitsOf (a[i]) != bitsOf (b[i]))
            return long (i);
    return -1;
}

template <typename T>
std::vector<T> randomValues (size_t n, uint32_t seed, T lo = T (-2), T hi = T (2))
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<T> d (lo, hi);
    std::vector<T> v (n);
    for (T& x : v)
        x = d (rng);
    return v;
}

// Lanes of the class's widest vectors, and of the vectors of its
// reductions and convolution (256 bits at most).
template <typename T>
unsigned levelLanes (const SimdClass& c)
{
    return sizeof (T) == 4 ? c.lanesFloat : c.lanesDouble;
}
template <typename T>
unsigned reductionLanes (const SimdClass& c)
{
    const unsigned l = levelLanes<T> (c);
    return c.alignment == 64 ? l / 2 : l;
}

template <typename T>
T mulAdd (bool fuse, T a, T b, T c)
{
    return fuse ? std::fma (a, b, c) : a * b + c;
}

template <typename T>
T fold (std::vector<T> l, bool halveFirst)
{
    size_t count = l.size();
    if (halveFirst)
    {
        count /= 2;
        for (size_t i = 0; i < count; ++i)
            l[i] = l[i] + l[i + count];
    }
    while (count > 1)
    {
        count /= 2;
        for (size_t i = 0; i < count; ++i)
            l[i] = l[2 * i] + l[2 * i + 1];
    }
    return l[0];
}

// Sum of a[i] (b null) or of a[i] * b[i] with U accumulators of `lanes`.
template <typename T>
T reduce (const T* a, const T* b, uint32_t n, unsigned lanes, unsigned U, bool fuse, bool wide512)
{
    const uint32_t block = lanes * U, m = n - n % block;
    std::vector<std::vector<T>> acc (U, std::vector<T> (lanes, T (0)));
    for (uint32_t i = 0; i < m; i += block)
        for (unsigned u = 0; u < U; ++u)
            for (unsigned l = 0; l < lanes; ++l)
            {
                const uint32_t j = i + u * lanes + l;
                acc[u][l] = b ? mulAdd (fuse, a[j], b[j], acc[u][l]) : acc[u][l] + a[j];
            }
    std::vector<T> sum = acc[0];
    for (unsigned u = 1; u < U; ++u)
        for (unsigned l = 0; l < lanes; ++l)
            sum[l] = sum[l] + acc[u][l];
    T tail = T (0);
    for (uint32_t j = m; j < n; ++j)
        tail = b ? mulAdd (fuse, a[j], b[j], tail) : tail + a[j];
    return fold (sum, wide512) + tail;
}

} // namespace ref
