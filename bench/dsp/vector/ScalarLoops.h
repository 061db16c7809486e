#pragma once

#include <cstdint>
#include <vector>

// Plain element loops of the element-wise kernels, compiled at the baseline
// instruction set: once with the compiler's vectoriser off (the scalar
// reference) and once with it on (what a plain loop gets at -O3 with SSE2).
// Arrays are passed as in[0..] and out[0..]; ints travel in the same slots.
template <typename T>
struct ScalarLoop
{
    const char* name;
    void (*run) (T* const* in, T* const* out, uint32_t n);
};

const std::vector<ScalarLoop<float>>& scalarLoopsFloat (bool vectorised);
const std::vector<ScalarLoop<double>>& scalarLoopsDouble (bool vectorised);
