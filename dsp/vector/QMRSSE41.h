#pragma once

#include "dsp/vector/QMRSIMD.h"

// 128-bit SSE4.1 kernels, no fused multiply-add.
// Compiled on its own with -msse4.1; create it only on a processor that has them.
class QMRSSE41 final : public QMRSIMD
{
public:
    QMRSSE41() noexcept;
    ~QMRSSE41() override;

#include "dsp/vector/QMRSIMDLevelOverrides.inc"
};
