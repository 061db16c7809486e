// Built with -fno-tree-vectorize: one element per instruction.
#define SCALAR_LOOPS_NAME(T) scalarLoopsNoVec##T
#include "ScalarLoops.inc"
