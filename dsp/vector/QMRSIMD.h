/*
 * Declares an abstract set of array kernels, so that callers can run arithmetic, filter, table and
 * complex operations without knowing which instruction set carries them out. The class has no data
 * members and its methods are const, so whatever lasts between calls, such as filter state or
 * running sums, lives in memory passed in by the caller. Float and double forms are separate
 * methods because a virtual function cannot be a template. The lane and alignment queries describe
 * the vector registers in use, and vQMR_roundDownToMultiple turns a lane count into the point
 * where whole vectors end and single elements begin.
 */
#pragma once

#include <cstdint>

// A split complex array: real parts, then imaginary parts.
template <typename T>
struct vQMR_SplitComplex
{
    // Both pointers refer to storage held elsewhere: the struct frees nothing, and copying it
    // copies the two addresses, not the numbers. A const vQMR_SplitComplex fixes only the
    // addresses, so the numbers behind re and im can still be written through it.
    T* re;
    T* im;
};

// The vector kernel interface. One stateless implementation per instruction
// set level; the process-wide one is reached through vQMR_simd.
//
// Conventions of every array operation: inputs before outputs, the count
// last; an output may be exactly one of the inputs, no other overlap.
class QMRSIMD
{
public:
    // With the copy operations deleted, no move operations are generated either, and derived
    // classes lose their implicit copies too. An implementation is therefore passed around by
    // pointer or reference.
    QMRSIMD (const QMRSIMD&) = delete;
    QMRSIMD& operator= (const QMRSIMD&) = delete;

    // data is the only sample array, so the filter works in place and the input is lost. state is
    // writable because it carries the filter history from one block to the next; a stream cut into
    // blocks has to hand over the same state array each time.
    virtual void biquadCascadeFloat (float* data, uint32_t n, const float* coefficients, float* state,
                                     uint32_t sections) const = 0;
    // Rounding is part of the contract here. biquadPairDouble promises the same bits as two single
    // runs of this recurrence, so moving only one of the two to fused multiply-add, which rounds
    // once instead of twice, would break that match.
    virtual void biquadCascadeDouble (double* data, uint32_t n, const double* coefficients, double* state,
                                      uint32_t sections) const = 0;
    // Two cascades of the same number of sections (at most 8) at once, A over
    // dataA and B over dataB: the unfused recurrence of biquadCascadeDouble
    // for each, to the same bits as each run alone.
    virtual void biquadPairDouble (double* dataA, double* dataB, uint32_t n, const double* coefficientsA,
                                   const double* coefficientsB, double* stateA, double* stateB,
                                   uint32_t sections) const = 0;
    // QMRArray reads this at each allocation, so an array keeps the alignment that was in force
    // when its storage was obtained.
    virtual unsigned getAlignment() const = 0;
    // Answers for one address. An operation over several arrays needs one test per pointer, since
    // each array can start at a different distance from a vector boundary.
    virtual bool isAlignedFloat (const float* p) const = 0;
    virtual bool isAlignedDouble (const double* p) const = 0;
    // A register of a given width holds twice as many floats as doubles, hence two lane queries.
    // The lane count is the natural k for vQMR_roundDownToMultiple: with k = 4 and n = 10 it
    // returns 8, leaving elements 8 and 9 for a scalar tail.
    virtual unsigned getLanesDouble() const = 0;
    // When this value goes to vQMR_roundDownToMultiple it is the first argument, not the second,
    // and it must not be 0, because the function takes n % k. The function works on int, so an
    // unsigned element count has to fit in 31 bits.
    virtual unsigned getLanesFloat() const = 0;
    // A mean is a single number, so out needs room for one element while n counts those of A.
    // Nothing is promised for n = 0, where a mean would divide zero by zero.
    virtual void meanDouble (const double* A, double* out, uint32_t n) const = 0;
    virtual void meanFloat (const float* A, float* out, uint32_t n) const = 0;
    virtual void meanSquareDouble (const double* A, double* out, uint32_t n) const = 0;
    virtual void meanSquareFloat (const float* A, float* out, uint32_t n) const = 0;
    virtual void sumOfSquaresDouble (const double* A, double* out, uint32_t n) const = 0;
    virtual void sumOfSquaresFloat (const float* A, float* out, uint32_t n) const = 0;
    // The scalar stands before the array here and after it in divideByScalarDouble, following the
    // order of the division. The two are not interchangeable: 8 and 2 give 4 one way round and
    // 0.25 the other.
    virtual void scalarDivideDouble (double s, const double* A, double* out, uint32_t n) const = 0;
    virtual void scalarDivideFloat (float s, const float* A, float* out, uint32_t n) const = 0;
    virtual void absDouble (const double* A, double* out, uint32_t n) const = 0;
    virtual void absFloat (const float* A, float* out, uint32_t n) const = 0;
    virtual void addDouble (const double* A, const double* B, double* C, uint32_t n) const = 0;
    virtual void addFloat (const float* A, const float* B, float* C, uint32_t n) const = 0;
    // B is both the second operand and the destination, as the missing const shows; A is left as
    // it was.
    virtual void addInPlaceDouble (const double* A, double* B, uint32_t n) const = 0;
    virtual void addInPlaceFloat (const float* A, float* B, uint32_t n) const = 0;
    virtual void addThenMultiplyDouble (const double* A, const double* B, const double* C, double* D,
                                        uint32_t n) const = 0;
    virtual void addThenMultiplyFloat (const float* A, const float* B, const float* C, float* D, uint32_t n) const = 0;
    // The signature is identical to that of interleavedToSplitDouble, so the compiler cannot catch
    // a call to the wrong one. re and im are both outputs and must not overlap each other.
    virtual void complexToSplitDouble (const double* src, double* re, double* im, uint32_t n) const = 0;
    virtual void complexToSplitFloat (const float* src, float* re, float* im, uint32_t n) const = 0;
    virtual void interleavedToSplitDouble (const double* src, double* re, double* im, uint32_t n) const = 0;
    virtual void interleavedToSplitFloat (const float* src, float* re, float* im, uint32_t n) const = 0;
    // Strides are signed, so an array can be walked backwards. The pointer must then start at the
    // far end: with hStride = -1 and 3 taps the walk touches h[0], h[-1] and h[-2], so h has to
    // point at the last of the three. outCount and taps are neighbours of the same type, and
    // swapping them compiles without complaint.
    virtual void convolveDouble (const double* x, int32_t xStride, const double* h, int32_t hStride, double* y,
                                 int32_t yStride, uint32_t outCount, uint32_t taps) const = 0;
    virtual void convolveFloat (const float* x, int32_t xStride, const float* h, int32_t hStride, float* y,
                                int32_t yStride, uint32_t outCount, uint32_t taps) const = 0;
    virtual void copySignDouble (const double* A, const double* B, double* out, uint32_t n) const = 0;
    virtual void copySignFloat (const float* A, const float* B, float* out, uint32_t n) const = 0;
    virtual void crossfadeDouble (const double* A, const double* B, const double* C, double* D, uint32_t n) const = 0;
    virtual void crossfadeFloat (const float* A, const float* B, const float* C, float* D, uint32_t n) const = 0;
    virtual void divideDouble (const double* A, const double* B, double* C, uint32_t n) const = 0;
    virtual void divideFloat (const float* A, const float* B, float* C, uint32_t n) const = 0;
    virtual void dotProductDouble (const double* A, const double* B, double* out, uint32_t n) const = 0;
    virtual void dotProductFloat (const float* A, const float* B, float* out, uint32_t n) const = 0;
    // Two products from three vectors mean that one input takes part in both. The results go to
    // separate places, which must not be the same address.
    virtual void dotProduct2Double (const double* A, const double* B, const double* C, double* outA, double* outB,
                                    uint32_t n) const = 0;
    virtual void dotProduct2Float (const float* A, const float* B, const float* C, float* outA, float* outB,
                                   uint32_t n) const = 0;
    // Denormals are the tiny values below the normal exponent range, which many processors handle
    // far more slowly than ordinary numbers. The mask is 64 bits wide, like the register value
    // that the next two methods exchange.
    virtual uint64_t getDenormalsMask() const = 0;
    // MXCSR is the x86 control and status register for SSE arithmetic, and each thread has its
    // own. Read it before changing the mode, so that the previous setting can be put back
    // afterwards.
    virtual uint64_t readMxcsr() const = 0;
    // Pass a value that came from readMxcsr, with changes only to known bits: on x86, loading
    // MXCSR with a reserved bit set raises a fault.
    virtual void writeMxcsr (uint64_t value) const = 0;
    // const although it changes how later arithmetic behaves, because the mode belongs to the
    // processor state and not to this object. Code on the same thread that relies on denormals is
    // affected too.
    virtual void setFlushDenormals (bool on) const = 0;
    // Callers should keep low <= high. Otherwise no number satisfies both bounds, and the result
    // hangs on which bound is applied last.
    virtual void clipDouble (const double* A, double low, double high, double* out, uint32_t n) const = 0;
    virtual void clipFloat (const float* A, float low, float high, float* out, uint32_t n) const = 0;
    virtual void clearDouble (double* A, uint32_t n) const = 0;
    virtual void clearFloat (float* A, uint32_t n) const = 0;
    // Each output starts step inputs after the one before, so the input must reach well past
    // outCount elements. For step = 2, taps = 3 and outCount = 4, the last output starts at in[6]
    // and reads up to in[8], nine samples in all.
    virtual void decimateFirDouble (const double* in, int32_t step, const double* h, uint32_t taps, double* out,
                                    uint32_t outCount) const = 0;
    virtual void decimateFirFloat (const float* in, int32_t step, const float* h, uint32_t taps, float* out,
                                   uint32_t outCount) const = 0;
    // One step, one coefficient set and one outCount serve both channels, so inA and inB must each
    // cover the full input reach. outA and outB must not overlap.
    virtual void decimateFir2Double (const double* inA, const double* inB, int32_t step, const double* h, uint32_t taps,
                                     double* outA, double* outB, uint32_t outCount) const = 0;
    virtual void decimateFir2Float (const float* inA, const float* inB, int32_t step, const float* h, uint32_t taps,
                                    float* outA, float* outB, uint32_t outCount) const = 0;
    // yA[k] = sum_j h[j] xA[k + j], yB likewise, for k < outCount.
    virtual void correlate2Float (const float* xA, const float* xB, const float* h, uint32_t taps, float* yA, float* yB,
                                  uint32_t outCount) const = 0;
    // An exception to the argument order used elsewhere: the output comes first and the value
    // second.
    virtual void fillDouble (double* out, double value, uint32_t n) const = 0;
    virtual void fillFloat (float* out, float value, uint32_t n) const = 0;
    virtual void floorDouble (const double* A, double* out, uint32_t n) const = 0;
    virtual void floorFloat (const float* A, float* out, uint32_t n) const = 0;
    virtual void fractionalPartDouble (const double* A, double* out, uint32_t n) const = 0;
    virtual void fractionalPartFloat (const float* A, float* out, uint32_t n) const = 0;
    // The table length is not passed, so the method has no means to check a position against it.
    // The caller must keep each position, with the neighbours that a three-point interpolation
    // needs, inside the table.
    virtual void quadraticInterpolateDouble (const double* table, const double* pos, double* out, uint32_t n) const = 0;
    virtual void quadraticInterpolateFloat (const float* table, const float* pos, float* out, uint32_t n) const = 0;
    virtual void maxDouble (const double* A, const double* B, double* C, uint32_t n) const = 0;
    virtual void maxFloat (const float* A, const float* B, float* C, uint32_t n) const = 0;
    virtual void maxMagnitudeDouble (const double* A, const double* B, double* C, uint32_t n) const = 0;
    virtual void maxMagnitudeFloat (const float* A, const float* B, float* C, uint32_t n) const = 0;
    // Takes a pair of inputs and a pair of outputs, so C may be A and D may be B, but C and D must
    // not overlap. The flag stands after the count, as do ascending, magnitude and packed in other
    // methods.
    virtual void midSideDouble (const double* A, const double* B, double* C, double* D, uint32_t n,
                                bool half) const = 0;
    virtual void midSideFloat (const float* A, const float* B, float* C, float* D, uint32_t n, bool half) const = 0;
    // The product goes back into an int32_t, so fractions cannot survive: 3 times 0.5 has no exact
    // integer result. A double holds each int32_t value exactly.
    virtual void multiplyIntDouble (const int32_t* A, const double* B, int32_t* C, uint32_t n) const = 0;
    // A float has a 24-bit significand, so integers of large magnitude can lose their low bits
    // once converted: 16777217 becomes 16777216.
    virtual void multiplyIntFloat (const int32_t* A, const float* B, int32_t* C, uint32_t n) const = 0;
    virtual void multiplyDouble (const double* A, const double* B, double* C, uint32_t n) const = 0;
    virtual void multiplyFloat (const float* A, const float* B, float* C, uint32_t n) const = 0;
    virtual void multiplyInPlaceDouble (const double* A, double* B, uint32_t n) const = 0;
    virtual void multiplyInPlaceFloat (const float* A, float* B, uint32_t n) const = 0;
    // D may be exactly one of the inputs, so a caller can keep a running result by passing the
    // same array as input and output.
    virtual void multiplyAddDouble (const double* A, const double* B, const double* C, double* D, uint32_t n) const = 0;
    virtual void multiplyAddFloat (const float* A, const float* B, const float* C, float* D, uint32_t n) const = 0;
    virtual void multiply3Double (const double* A, const double* B, const double* C, double* D, uint32_t n) const = 0;
    virtual void multiply3Float (const float* A, const float* B, const float* C, float* D, uint32_t n) const = 0;
    virtual void sumOfProductsDouble (const double* A, const double* B, const double* C, const double* D, double* E,
                                      uint32_t n) const = 0;
    virtual void sumOfProductsFloat (const float* A, const float* B, const float* C, const float* D, float* E,
                                     uint32_t n) const = 0;
    // The order of the two pairs matters, unlike in sumOfProductsDouble: exchanging A, B with C, D
    // flips the sign of the result.
    virtual void differenceOfProductsDouble (const double* A, const double* B, const double* C, const double* D,
                                             double* E, uint32_t n) const = 0;
    virtual void differenceOfProductsFloat (const float* A, const float* B, const float* C, const float* D, float* E,
                                            uint32_t n) const = 0;
    virtual void multiplySubtractDouble (const double* A, const double* B, const double* C, double* D,
                                         uint32_t n) const = 0;
    virtual void multiplySubtractFloat (const float* A, const float* B, const float* C, float* D, uint32_t n) const = 0;
    virtual void negateDouble (const double* A, double* out, uint32_t n) const = 0;
    virtual void negateFloat (const float* A, float* out, uint32_t n) const = 0;
    // Two counts of different kinds and types: m belongs to the coefficients and is signed, n is
    // the number of points. The same coef array serves all points.
    virtual void polynomialDouble (const double* x, const double* coef, int32_t m, double* out, uint32_t n) const = 0;
    virtual void polynomialFloat (const float* x, const float* coef, int32_t m, float* out, uint32_t n) const = 0;
    virtual void reciprocalDouble (const double* A, double* out, uint32_t n) const = 0;
    virtual void reciprocalFloat (const float* A, float* out, uint32_t n) const = 0;
    virtual void divideByScalarDouble (const double* A, double s, double* out, uint32_t n) const = 0;
    virtual void divideByScalarFloat (const float* A, float s, float* out, uint32_t n) const = 0;
    // Two outputs come from one input, and each needs room for n elements. pos may be A, or neg
    // may be A, but not both, since outputs must not overlap.
    virtual void splitSignDouble (const double* A, double* pos, double* neg, uint32_t n, bool magnitude) const = 0;
    virtual void splitSignFloat (const float* A, float* pos, float* neg, uint32_t n, bool magnitude) const = 0;
    // values is const, so the numbers stay where they are and only the indices are written.
    // Visiting {3, 1, 2} in ascending order means indices 1, 2, 0. Signed 32-bit indices cannot
    // address elements beyond 2147483647.
    virtual void sortIndicesDouble (const double* values, int32_t* indices, uint32_t n, bool ascending) const = 0;
    virtual void sortIndicesFloat (const float* values, int32_t* indices, uint32_t n, bool ascending) const = 0;
    virtual void subtractDouble (const double* A, const double* B, double* C, uint32_t n) const = 0;
    virtual void subtractFloat (const float* A, const float* B, float* C, uint32_t n) const = 0;
    // There is no way to report overflow: a sum such as 2147483647 + 1 does not fit in the output
    // element, so the caller has to keep the values in range.
    virtual void addScalarInt (const int32_t* A, int32_t s, int32_t* out, uint32_t n) const = 0;
    virtual void addScalarDouble (const double* A, double s, double* out, uint32_t n) const = 0;
    virtual void addScalarFloat (const float* A, float s, float* out, uint32_t n) const = 0;
    virtual void multiplyScalarInt (const int32_t* A, int32_t s, int32_t* out, uint32_t n) const = 0;
    virtual void multiplyScalarDouble (const double* A, double s, double* out, uint32_t n) const = 0;
    virtual void multiplyScalarFloat (const float* A, float s, float* out, uint32_t n) const = 0;
    virtual void scalarMultiplyAddDouble (const double* A, double s, const double* B, double* C, uint32_t n) const = 0;
    virtual void scalarMultiplyAddFloat (const float* A, float s, const float* B, float* C, uint32_t n) const = 0;
    // s1 and s2 share a type, so a swap compiles but changes the result: scaling 5 by 2 and adding
    // 3 gives 13, scaling by 3 and adding 2 gives 17.
    virtual void scaleOffsetDouble (const double* A, double s1, double s2, double* out, uint32_t n) const = 0;
    virtual void scaleOffsetFloat (const float* A, float s1, float s2, float* out, uint32_t n) const = 0;
    virtual void weightedSumDouble (const double* A, double s1, const double* B, double s2, double* C,
                                    uint32_t n) const = 0;
    virtual void weightedSumFloat (const float* A, float s1, const float* B, float s2, float* C, uint32_t n) const = 0;
    // Exchanging A and B flips the sign of the result, while C is a plain factor.
    virtual void subtractThenMultiplyDouble (const double* A, const double* B, const double* C, double* D,
                                             uint32_t n) const = 0;
    virtual void subtractThenMultiplyFloat (const float* A, const float* B, const float* C, float* D,
                                            uint32_t n) const = 0;
    virtual void subtractThenScaleDouble (const double* A, const double* B, double s, double* C, uint32_t n) const = 0;
    virtual void subtractThenScaleFloat (const float* A, const float* B, float s, float* C, uint32_t n) const = 0;
    virtual void squareDouble (const double* A, double* out, uint32_t n) const = 0;
    virtual void squareFloat (const float* A, float* out, uint32_t n) const = 0;
    // There is no separate destination, so the original values, and with them their signs, are
    // gone after the call.
    virtual void squareInPlaceDouble (double* A, uint32_t n) const = 0;
    virtual void squareInPlaceFloat (float* A, uint32_t n) const = 0;
    // Both arrays are read and written, so they must not overlap in part.
    virtual void swapDouble (double* A, double* B, uint32_t n) const = 0;
    virtual void swapFloat (float* A, float* B, uint32_t n) const = 0;
    // Unlike quadraticInterpolateDouble, this takes the table length, so positions beyond the ends
    // can be handled. Clamping holds the end entry: for a table {0, 10}, position 1.5 gives 10,
    // where continuing the last slope, as extrapolation does, would give 15.
    virtual void tableLookupClampedDouble (const double* A, double scale, double offset, const double* table,
                                           uint32_t tableLength, double* out, uint32_t n) const = 0;
    virtual void tableLookupClampedFloat (const float* A, float scale, float offset, const float* table,
                                          uint32_t tableLength, float* out, uint32_t n) const = 0;
    virtual void tableLookupExtrapolatedDouble (const double* A, double scale, double offset, const double* table,
                                                uint32_t tableLength, double* out, uint32_t n) const = 0;
    virtual void tableLookupExtrapolatedFloat (const float* A, float scale, float offset, const float* table,
                                               uint32_t tableLength, float* out, uint32_t n) const = 0;
    virtual void lowerThresholdDouble (const double* A, double s, double* out, uint32_t n) const = 0;
    virtual void lowerThresholdFloat (const float* A, float s, float* out, uint32_t n) const = 0;
    virtual void thresholdSignedDouble (const double* A, double t, double level, double* out, uint32_t n) const = 0;
    virtual void thresholdSignedFloat (const float* A, float t, float level, float* out, uint32_t n) const = 0;
    virtual void minimumMagnitudeDouble (const double* A, double s, double* out, uint32_t n) const = 0;
    virtual void minimumMagnitudeFloat (const float* A, float s, float* out, uint32_t n) const = 0;
    virtual void triangleWaveDouble (const double* A, double a, double b, double* out, uint32_t n) const = 0;
    virtual void triangleWaveFloat (const float* A, float a, float b, float* out, uint32_t n) const = 0;
    // Takes no a and b, unlike triangleWaveDouble, so the caller cannot adjust the shape.
    virtual void unitTriangleWaveDouble (const double* A, double* out, uint32_t n) const = 0;
    virtual void unitTriangleWaveFloat (const float* A, float* out, uint32_t n) const = 0;
    // Real and imaginary parts do not mix in an addition, so each output part depends only on the
    // matching input parts.
    virtual void splitComplexAddDouble (const double* aRe, const double* aIm, const double* bRe, const double* bIm,
                                        double* outRe, double* outIm, uint32_t n) const = 0;
    virtual void splitComplexAddFloat (const float* aRe, const float* aIm, const float* bRe, const float* bIm,
                                       float* outRe, float* outIm, uint32_t n) const = 0;
    // There is no third array, so the result replaces one of the operands. This works despite
    // const, which covers the pointers in the struct and not the numbers they lead to.
    virtual void splitComplexMultiplyInPlaceDouble (const vQMR_SplitComplex<double>* P,
                                                    const vQMR_SplitComplex<double>* Q, uint32_t n) const = 0;
    virtual void splitComplexMultiplyInPlaceFloat (const vQMR_SplitComplex<float>* P, const vQMR_SplitComplex<float>* Q,
                                                   uint32_t n) const = 0;
    // R may be P or Q, so an implementation has to read both parts of an element before storing
    // either. For (1 + 2i)(3 + 4i) = -5 + 10i, storing -5 over the 1 too early would make the
    // imaginary part -5 * 4 + 2 * 3 = -14.
    virtual void splitComplexMultiplyDouble (const vQMR_SplitComplex<double>* P, const vQMR_SplitComplex<double>* Q,
                                             const vQMR_SplitComplex<double>* R, uint32_t n) const = 0;
    virtual void splitComplexMultiplyFloat (const vQMR_SplitComplex<float>* P, const vQMR_SplitComplex<float>* Q,
                                            const vQMR_SplitComplex<float>* R, uint32_t n) const = 0;
    // Each number has both its parts in the same array here, unlike in the split forms, so the two
    // kinds of data cannot be passed to each other's methods without conversion.
    virtual void complexMultiplyDouble (const double* A, const double* B, double* out, uint32_t n) const = 0;
    virtual void complexMultiplyFloat (const float* A, const float* B, float* out, uint32_t n) const = 0;
    // accRe and accIm are read as well as written. The caller has to clear them before the first
    // term of a sum, and leave them alone between terms.
    virtual void splitComplexMultiplyAccumulateDouble (const double* aRe, const double* aIm, const double* bRe,
                                                       const double* bIm, double* accRe, double* accIm,
                                                       uint32_t n) const = 0;
    virtual void splitComplexMultiplyAccumulateFloat (const float* aRe, const float* aIm, const float* bRe,
                                                      const float* bIm, float* accRe, float* accIm,
                                                      uint32_t n) const = 0;
    virtual void complexMultiplyAccumulateDouble (const double* A, const double* B, double* acc, uint32_t n) const = 0;
    virtual void complexMultiplyAccumulateFloat (const float* A, const float* B, float* acc, uint32_t n) const = 0;
    // Two input channels, x and y, share the factor s and feed separate accumulators. All four
    // accumulator arrays must be distinct, and must hold valid numbers before the first call.
    virtual void splitComplexMultiplyAccumulate2Double (const double* xRe, const double* xIm, const double* yRe,
                                                        const double* yIm, const double* sRe, const double* sIm,
                                                        double* acc1Re, double* acc1Im, double* acc2Re, double* acc2Im,
                                                        uint32_t n) const = 0;
    virtual void splitComplexMultiplyAccumulate2Float (const float* xRe, const float* xIm, const float* yRe,
                                                       const float* yIm, const float* sRe, const float* sIm,
                                                       float* acc1Re, float* acc1Im, float* acc2Re, float* acc2Im,
                                                       uint32_t n) const = 0;
    // acc1 = sum over k < count of x[offsets[k] + i] h[k hStride + i] (split
    // complex, i < n), acc2 likewise from y; y null: one channel, acc2 unused.
    virtual void splitComplexMultiplySum2Double (const double* xRe, const double* xIm, const double* yRe,
                                                 const double* yIm, const uint32_t* offsets, const double* hRe,
                                                 const double* hIm, uint32_t hStride, uint32_t count, double* acc1Re,
                                                 double* acc1Im, double* acc2Re, double* acc2Im, uint32_t n,
                                                 bool packed) const = 0;
    // Each term takes its own place in x from offsets, so blocks can be visited in any order
    // without moving data. With offsets {8, 0}, hStride = 4 and count = 2, element 1 of acc1 is
    // x[9] h[1] + x[1] h[5]. The sum is assigned, not added, so acc1 needs no clearing first.
    virtual void splitComplexMultiplySum2Float (const float* xRe, const float* xIm, const float* yRe, const float* yIm,
                                                const uint32_t* offsets, const float* hRe, const float* hIm,
                                                uint32_t hStride, uint32_t count, float* acc1Re, float* acc1Im,
                                                float* acc2Re, float* acc2Im, uint32_t n, bool packed) const = 0;
    // Virtual, so deleting an implementation through a QMRSIMD pointer runs the derived destructor
    // as well.
    virtual ~QMRSIMD();

protected:
    // Has to be declared, because the deleted copy constructor stops the compiler from supplying a
    // default one. Being protected, it serves derived classes only.
    QMRSIMD() noexcept;
};

// n - (n mod k) in signed 32-bit arithmetic: the end of a kernel's vector loop.
int vQMR_roundDownToMultiple (int k, int n);
