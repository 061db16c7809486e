// A static initialiser of another unit may use the kernels before any
// initialiser of the library has run.
#include "dsp/vector/QMRArray.h"
#include "dsp/vector/vQMR_simd.h"

#include <gtest/gtest.h>

namespace
{
struct EarlyUser
{
    EarlyUser() : alignment (vQMR_simd->getAlignment()), array (5) { array.fill (2.5f); }
    unsigned alignment;
    QMRArray<float> array;
};
EarlyUser gEarly;

TEST (vQMR_simd, UsableFromStaticInitialisersOfOtherUnits)
{
    EXPECT_EQ (gEarly.alignment, vQMR_simd->getAlignment());
    ASSERT_EQ (gEarly.array.size(), 5u);
    for (float x : gEarly.array)
        EXPECT_EQ (x, 2.5f);
}
} // namespace
