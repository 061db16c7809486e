#include "dsp/vector/vQMR_sortIndices.h"

#include <algorithm>
#include <cmath>

namespace
{
// A strict weak order with every NaN after every number, so the sort stays
// within the array whatever the values hold.
template <typename T>
void sortIndices (const T* values, int32_t* indices, uint32_t n, bool ascending)
{
    for (uint32_t j = 0; j < n; ++j)
        indices[j] = int32_t (j);
    if (ascending)
        std::sort (indices, indices + n, [values] (int32_t a, int32_t b) {
            const T va = values[a], vb = values[b];
            return ! std::isnan (va) && (std::isnan (vb) || va < vb);
        });
    else
        std::sort (indices, indices + n, [values] (int32_t a, int32_t b) {
            const T va = values[a], vb = values[b];
            return ! std::isnan (va) && (std::isnan (vb) || va > vb);
        });
}
} // namespace

void vQMR_sortIndicesFloat (const float* values, int32_t* indices, uint32_t n, bool ascending)
{
    sortIndices (values, indices, n, ascending);
}

void vQMR_sortIndicesDouble (const double* values, int32_t* indices, uint32_t n, bool ascending)
{
    sortIndices (values, indices, n, ascending);
}
