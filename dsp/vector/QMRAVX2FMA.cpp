// Built with -mavx2 -mfma only; nothing of this unit may run on a lesser processor.
#include "dsp/vector/QMRAVX2FMA.h"

#if ! defined(__AVX2__) || ! defined(__FMA__)
#error "QMRAVX2FMA.cpp must be compiled with -mavx2 -mfma"
#endif

#include "dsp/vector/vQMR_biquadPair.h"
#include "dsp/vector/vQMR_complex.h"
#include "dsp/vector/vQMR_elementwise.h"
#include "dsp/vector/vQMR_filters.h"
#include "dsp/vector/vQMR_lookup.h"
#include "dsp/vector/vQMR_reductions.h"
#include "dsp/vector/vQMR_sortIndices.h"
#include "dsp/vector/vQMR_vec.h"

namespace
{
using LevelF = vqmr::F32x8;
using LevelD = vqmr::F64x4;
using LevelI = vqmr::I32x8;
// 32 is the size in bytes of one 256-bit vector: 8 floats of 4 bytes or 4 doubles of 8. The two
// lane counts below follow the same width.
constexpr unsigned kAlignment = 32;
constexpr unsigned kLanesFloat = 8;
constexpr unsigned kLanesDouble = 4;
constexpr bool kFuseF1 = true;
using RedF = vqmr::F32x8;
using RedD = vqmr::F64x4;
constexpr unsigned kSignedBlockFloat = 32;
constexpr bool kSignedTailNanLow = true;
constexpr bool kFuseF2 = true;
} // namespace

// Defined out of line, so even constructing an object runs code built with this unit's flags;
// check the processor first.
QMRAVX2FMA::QMRAVX2FMA() noexcept = default;
QMRAVX2FMA::~QMRAVX2FMA() = default;

// Defined just for the include that follows and removed after it.
#define QMR_LEVEL_CLASS QMRAVX2FMA
#include "dsp/vector/QMRSIMDLevel.inc"
#undef QMR_LEVEL_CLASS
