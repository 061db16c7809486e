#pragma once

#include "dsp/vector/QMRSIMD.h"

// 256-bit AVX kernels, no fused multiply-add (128-bit integer kernels).
// Compiled on its own with -mavx; create it only on a processor that has them.
class QMRAVX final : public QMRSIMD
{
public:
    QMRAVX() noexcept;
    ~QMRAVX() override;

#include "dsp/vector/QMRSIMDLevelOverrides.inc"
};
