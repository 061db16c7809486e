#pragma once

// For block loops that the compiler vectorises: the function is built for
// the baseline and again for AVX2, and the loader picks by processor. Both
// run the same operations in the same order (no contraction, no
// reassociation), so their results agree to the bit. Sanitizer builds keep
// the baseline alone.
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__) && ! defined(__SANITIZE_ADDRESS__) \
    && ! defined(__SANITIZE_THREAD__)
#define vQMR_CLONES __attribute__ ((target_clones ("avx2", "default")))
#else
#define vQMR_CLONES
#endif
