#pragma once

// One-value maths used by the scalar loops of the kernels. Declarations
// only: the bodies are compiled at the baseline instruction set, so the
// per-level kernel units may call them.

// |x| by clearing the sign bit: -0 gives +0, a NaN keeps its payload.
double scalarAbsDouble (double x);
// Natural logarithm as the maths library computes it.
double scalarLogDouble (double x);
// Square root as the maths library computes it.
double scalarSqrtDouble (double x);
// x * x in the argument's precision.
float scalarSquareFloat (float x);
double scalarSquareDouble (double x);
// Nearest whole number, halves away from zero.
double scalarRoundDouble (double x);
