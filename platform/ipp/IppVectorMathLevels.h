/*
 * Declares one set of vector-maths functions per instruction-set level, each in a namespace of its
 * own, so that the levels can be linked into one program without their names clashing. A level's
 * source file sets the namespace, lane counts, load and store operations and SLEEF names as
 * macros, then includes the shared IppVectorMathLevel.inc, as IppVectorMathSSE2.cpp does. The
 * signatures are written once, so a change to the macro's list reaches the four levels together.
 */
#pragma once

#include "platform/ipp/IppVectorMath.h"

// The per-level units behind IppVectorMath; each may run only on a processor
// with its level.
#define QMR_IPP_VECTOR_MATH_LEVEL(ns)                                                           \
    namespace ns                                                                                \
    {                                                                                           \
    int apply (IppVectorMath::Function f, const double* src, double* dst, int len);             \
    int applyExp (const double* src, double* dst, int len);                                     \
    int applyLog (const double* src, double* dst, int len);                                     \
    int applyLogA50 (const double* src, double* dst, int len);                                  \
    int applyAtan (const double* src, double* dst, int len);                                    \
    int applyCos (const double* src, double* dst, int len);                                     \
    int applySin (const double* src, double* dst, int len);                                     \
    void sinCos (const double* src, double* sinDst, double* cosDst, int len);                   \
    void expOfScaledLog (const double* x, const double* y, double scale, double* dst, int len); \
    int apply (IppVectorMath::Function f, const float* src, float* dst, int len);               \
    void pow (const double* x, const double* y, double* dst, int len);                          \
    void pow (const float* x, const float* y, float* dst, int len);                             \
    }

// The signatures match between levels, so a call has to name its namespace:
// IppVectorMathSSE2::applyExp and IppVectorMathAVX::applyExp differ in nothing else.
QMR_IPP_VECTOR_MATH_LEVEL (IppVectorMathSSE2)
QMR_IPP_VECTOR_MATH_LEVEL (IppVectorMathAVX)
QMR_IPP_VECTOR_MATH_LEVEL (IppVectorMathAVX2FMA)
QMR_IPP_VECTOR_MATH_LEVEL (IppVectorMathAVX512F)

#undef QMR_IPP_VECTOR_MATH_LEVEL
