/*
 * Finds the greatest common divisor by Euclid's algorithm; if one argument is zero, the result is
 * the other.
 */
#include "dsp/blocks/base/QMRScalarHelpers.h"

#include <algorithm>

uint32_t greatestCommonDivisor (uint32_t a, uint32_t b) noexcept
{
    uint32_t small = std::min (a, b);
    uint32_t large = std::max (a, b);
    if (small == 0)
        return large;
    while (true)
    {
        // The remainder is always below small, so the loop ends: 32 and 12 leave 8, then 4, then
        // 0, and 4 is returned.
        const uint32_t r = large % small;
        if (r == 0)
            return small;
        large = small;
        small = r;
    }
}
