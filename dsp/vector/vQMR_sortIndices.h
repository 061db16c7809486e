#pragma once

#include <cstdint>

// Sets indices to 0 ... n - 1, then sorts them (not stable) so that the
// values they point at ascend or descend; NaN values go last either way.
// Compiled at the baseline; every kernel class forwards here.
void vQMR_sortIndicesFloat (const float* values, int32_t* indices, uint32_t n, bool ascending);
void vQMR_sortIndicesDouble (const double* values, int32_t* indices, uint32_t n, bool ascending);
