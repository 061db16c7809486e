// Built with -msse4.1 only; nothing of this unit may run on a lesser processor.
#include "dsp/vector/QMRSSE41.h"

#if ! defined(__SSE4_1__)
#error "QMRSSE41.cpp must be compiled with -msse4.1"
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
using LevelF = vqmr::F32x4;
using LevelD = vqmr::F64x2;
using LevelI = vqmr::I32x4;
// In bytes, the width of one 128-bit register: four floats of 4 bytes or two doubles of 8, which
// gives the two lane counts below.
constexpr unsigned kAlignment = 16;
constexpr unsigned kLanesFloat = 4;
constexpr unsigned kLanesDouble = 2;
constexpr bool kFuseF1 = false;
using RedF = vqmr::F32x4;
using RedD = vqmr::F64x2;
constexpr unsigned kSignedBlockFloat = 16;
constexpr bool kSignedTailNanLow = false;
constexpr bool kFuseF2 = false;
} // namespace

QMRSSE41::QMRSSE41() noexcept = default;
QMRSSE41::~QMRSSE41() = default;

// Must be defined before the include, so that the included text can use it as the class name, and
// is removed afterwards to keep it from leaking further.
#define QMR_LEVEL_CLASS QMRSSE41
#include "dsp/vector/QMRSIMDLevel.inc"
#undef QMR_LEVEL_CLASS
