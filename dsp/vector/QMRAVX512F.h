#pragma once

#include "dsp/vector/QMRSIMD.h"

// AVX-512F level: 512-bit element-wise kernels, alignment 64; fused as AVX2FMA.
// Compiled on its own with -mavx512f -mavx2 -mfma; create it only on a processor that has them.
class QMRAVX512F final : public QMRSIMD
{
public:
    QMRAVX512F() noexcept;
    ~QMRAVX512F() override;

#include "dsp/vector/QMRSIMDLevelOverrides.inc"
};
