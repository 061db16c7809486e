// Built with -mavx512f -mavx2 -mfma only; nothing of this unit may run on a lesser processor.
#include "dsp/vector/QMRAVX512F.h"

#if ! defined(__AVX512F__) || ! defined(__FMA__)
#error "QMRAVX512F.cpp must be compiled with -mavx512f -mavx2 -mfma"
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
using LevelF = vqmr::F32x16;
using LevelD = vqmr::F64x8;
using LevelI = vqmr::I32x16;
// 64 is the size in bytes of one 512-bit vector: 16 floats of 4 bytes or 8 doubles of 8.
constexpr unsigned kAlignment = 64;
constexpr unsigned kLanesFloat = 16;
constexpr unsigned kLanesDouble = 8;
constexpr bool kFuseF1 = true;
using RedF = vqmr::F32x8;
using RedD = vqmr::F64x4;
// Makes two vectors of LevelF but four of RedF, which stays at 8 lanes here.
constexpr unsigned kSignedBlockFloat = 32;
constexpr bool kSignedTailNanLow = true;
constexpr bool kFuseF2 = true;
} // namespace

// Out of line like the destructor, so creating an object already runs code of this unit; check the
// processor first.
QMRAVX512F::QMRAVX512F() noexcept = default;
QMRAVX512F::~QMRAVX512F() = default;

#define QMR_LEVEL_CLASS QMRAVX512F
#include "dsp/vector/QMRSIMDLevel.inc"
#undef QMR_LEVEL_CLASS
