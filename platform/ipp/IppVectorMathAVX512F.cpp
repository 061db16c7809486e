// Built with -mavx512f: eight doubles, sixteen floats.
#include "platform/ipp/IppVectorMathLevels.h"

#if ! defined(__AVX512F__)
#error "IppVectorMathAVX512F.cpp must be compiled with -mavx512f"
#endif

#include <sleef.h>

#define VM_NS IppVectorMathAVX512F
#define VM_D __m512d
#define VM_F __m512
#define VM_LANES_D 8
#define VM_LANES_F 16
#define VM_LOAD_D _mm512_loadu_pd
#define VM_STORE_D _mm512_storeu_pd
#define VM_LOAD_F _mm512_loadu_ps
#define VM_STORE_F _mm512_storeu_ps
#define VM_SLEEF_D(name) Sleef_##name##d8_u10
#define VM_SLEEF_F(name) Sleef_##name##f16_u10
// SLEEF's 3.5-ulp log at this width takes about 25 times as long as its
// 1-ulp log (measured, 64 doubles: 1.46 us against 54 ns): the 1-ulp forms serve.
#define VM_SLEEF_D35(name) Sleef_##name##d8_u10
#define VM_SLEEF_F35(name) Sleef_##name##f16_u10
#include "platform/ipp/IppVectorMathLevel.inc"
