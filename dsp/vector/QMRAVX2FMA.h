#pragma once

#include "dsp/vector/QMRSIMD.h"

// 256-bit AVX2 kernels; the multiply-add and multiply-subtract families are fused.
// Compiled on its own with -mavx2 -mfma; create it only on a processor that has them.
class QMRAVX2FMA final : public QMRSIMD
{
public:
    QMRAVX2FMA() noexcept;
    ~QMRAVX2FMA() override;

#include "dsp/vector/QMRSIMDLevelOverrides.inc"
};
