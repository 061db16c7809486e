#include "dsp/vector/QMRSIMD.h"

// Out of line so that the per-level units never emit their own copies.
QMRSIMD::QMRSIMD() noexcept = default;
QMRSIMD::~QMRSIMD() = default;

int vQMR_roundDownToMultiple (int k, int n)
{
    return n - n % k;
}
