#pragma once

// Element-wise transcendental functions of the layer at the widest vector
// level the processor has: our own double exp, log, atan, sin and cos where it
// has FMA (at most 1 ulp from libm over their whole ranges, measured),
// SLEEF's vector forms for the rest (at most 1 ulp from the exact result).
// In place is allowed (src == dst). Any thread.
namespace IppVectorMath
{
enum class Function
{
    exp,
    log,
    // log within 3.5 ulp (50 correct bits), for about half the work of log
    logA50,
    atan,
    sin,
    cos
};

// What apply found among the arguments of log (0 for the other functions).
enum ArgumentFlags
{
    zeroArgument = 1,
    negativeArgument = 2
};

// Returns ArgumentFlags.
int apply (Function f, const double* src, double* dst, int len);
// apply for one function, without its dispatch (for short blocks).
int applyExp (const double* src, double* dst, int len);
int applyLog (const double* src, double* dst, int len);
int applyLogA50 (const double* src, double* dst, int len);
int applyAtan (const double* src, double* dst, int len);
int applyCos (const double* src, double* dst, int len);
int applySin (const double* src, double* dst, int len);
// sin and cos at once, to the bits of applySin and applyCos; either output
// may be src.
void sinCos (const double* src, double* sinDst, double* cosDst, int len);
// dst = exp (y * logA50 (x)) with y[i], or scale where y is null, in one pass,
// to the bits of applyLogA50, the products and applyExp in turn. dst may be x
// (not y).
void expOfScaledLog (const double* x, const double* y, double scale, double* dst, int len);
int apply (Function f, const float* src, float* dst, int len);
// dst[i] = x[i]^y[i] with pow's special cases (pow(0, 0) = 1).
void pow (const double* x, const double* y, double* dst, int len);
void pow (const float* x, const float* y, float* dst, int len);

// Lanes of the level in use for doubles (2, 4 or 8; for tests and benchmarks).
int lanesDouble();
} // namespace IppVectorMath
