// Built with -mavx: four doubles, eight floats (SLEEF picks AVX2 with FMA inside when it can).
#include "platform/ipp/IppVectorMathLevels.h"

#if ! defined(__AVX__)
#error "IppVectorMathAVX.cpp must be compiled with -mavx"
#endif

#include <sleef.h>

#define VM_NS IppVectorMathAVX
#define VM_D __m256d
#define VM_F __m256
#define VM_LANES_D 4
#define VM_LANES_F 8
#define VM_LOAD_D _mm256_loadu_pd
#define VM_STORE_D _mm256_storeu_pd
#define VM_LOAD_F _mm256_loadu_ps
#define VM_STORE_F _mm256_storeu_ps
#define VM_SLEEF_D(name) Sleef_##name##d4_u10
#define VM_SLEEF_F(name) Sleef_##name##f8_u10
#define VM_SLEEF_D35(name) Sleef_##name##d4_u35
#define VM_SLEEF_F35(name) Sleef_##name##f8_u35
#include "platform/ipp/IppVectorMathLevel.inc"
