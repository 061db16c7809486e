#pragma once

#include "dsp/vector/QMRSIMD.h"

// 256-bit AVX kernels; the multiply-add family is fused (128-bit integer kernels).
// Compiled on its own with -mavx -mfma; create it only on a processor that has them.
class QMRAVXFMA final : public QMRSIMD
{
public:
    QMRAVXFMA() noexcept;
    ~QMRAVXFMA() override;

#include "dsp/vector/QMRSIMDLevelOverrides.inc"
};
