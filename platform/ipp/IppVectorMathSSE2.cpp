// Baseline level: two doubles, four floats (SLEEF picks SSE4.1 inside when it can).
#include "platform/ipp/IppVectorMathLevels.h"

#include <sleef.h>

#define VM_NS IppVectorMathSSE2
#define VM_D __m128d
#define VM_F __m128
#define VM_LANES_D 2
#define VM_LANES_F 4
#define VM_LOAD_D _mm_loadu_pd
#define VM_STORE_D _mm_storeu_pd
#define VM_LOAD_F _mm_loadu_ps
#define VM_STORE_F _mm_storeu_ps
#define VM_SLEEF_D(name) Sleef_##name##d2_u10
#define VM_SLEEF_F(name) Sleef_##name##f4_u10
#define VM_SLEEF_D35(name) Sleef_##name##d2_u35
#define VM_SLEEF_F35(name) Sleef_##name##f4_u35
#include "platform/ipp/IppVectorMathLevel.inc"
