/*
 * Puts a layer between the QMRSIMD interface and a class that implements only part of it. A call
 * made through a QMRSIMD reference reaches the derived class where that class overrides the
 * operation, and otherwise lands on the throwing version declared here. A missing kernel therefore
 * shows up as an exception at the call, not as an error in the build. Every operation is const and
 * returns nothing, so results leave through the memory its arguments point to. Float and double
 * versions are separate functions, so a derived class has to override both.
 */
#pragma once

#include "dsp/vector/QMRSIMD.h"

// Base of the level classes while their remaining kernels are being built:
// each of these operations throws std::logic_error until a level overrides it.
class QMRSIMDPending : public QMRSIMD
{
public:
    // The override keyword ties each signature to a virtual function of QMRSIMD: changing a
    // parameter type on one side only stops the build instead of quietly adding an unrelated
    // function. Here coefficients is read-only and can be shared between calls, while data and
    // state are both writable.
    void biquadCascadeFloat(float* data, uint32_t n, const float* coefficients, float* state, uint32_t sections) const override;
    void biquadCascadeDouble(double* data, uint32_t n, const double* coefficients, double* state, uint32_t sections) const override;
    void meanDouble(const double* A, double* out, uint32_t n) const override;
    void meanFloat(const float* A, float* out, uint32_t n) const override;
    void meanSquareDouble(const double* A, double* out, uint32_t n) const override;
    void meanSquareFloat(const float* A, float* out, uint32_t n) const override;
    void sumOfSquaresDouble(const double* A, double* out, uint32_t n) const override;
    void sumOfSquaresFloat(const float* A, float* out, uint32_t n) const override;
    // The scalar comes before the array here, whereas the clip and threshold operations take
    // theirs after it. Mixing up the two orders does not compile, because a pointer and a
    // floating-point number do not convert into each other.
    void scalarDivideDouble(double s, const double* A, double* out, uint32_t n) const override;
    void scalarDivideFloat(float s, const float* A, float* out, uint32_t n) const override;
    void absDouble(const double* A, double* out, uint32_t n) const override;
    void absFloat(const float* A, float* out, uint32_t n) const override;
    void addDouble(const double* A, const double* B, double* C, uint32_t n) const override;
    void addFloat(const float* A, const float* B, float* C, uint32_t n) const override;
    // B is the only writable pointer, so the destination is the second array, not the first. With
    // two writable arrays, swapped arguments still compile and the wrong one is changed.
    void addInPlaceDouble(const double* A, double* B, uint32_t n) const override;
    void addInPlaceFloat(const float* A, float* B, uint32_t n) const override;
    void addThenMultiplyDouble(const double* A, const double* B, const double* C, double* D, uint32_t n) const override;
    void addThenMultiplyFloat(const float* A, const float* B, const float* C, float* D, uint32_t n) const override;
    void complexToSplitDouble(const double* src, double* re, double* im, uint32_t n) const override;
    void complexToSplitFloat(const float* src, float* re, float* im, uint32_t n) const override;
    // Has the same parameter list as complexToSplitDouble, so the compiler cannot notice when one
    // is called or overridden in place of the other; only the name tells them apart.
    void interleavedToSplitDouble(const double* src, double* re, double* im, uint32_t n) const override;
    void interleavedToSplitFloat(const float* src, float* re, float* im, uint32_t n) const override;
    // The strides are signed, but outCount and taps are unsigned. A negative count is not
    // rejected; it converts to a huge one, for example -1 to 4294967295.
    void convolveDouble(const double* x, int32_t xStride, const double* h, int32_t hStride, double* y, int32_t yStride, uint32_t outCount, uint32_t taps) const override;
    void convolveFloat(const float* x, int32_t xStride, const float* h, int32_t hStride, float* y, int32_t yStride, uint32_t outCount, uint32_t taps) const override;
    void copySignDouble(const double* A, const double* B, double* out, uint32_t n) const override;
    void copySignFloat(const float* A, const float* B, float* out, uint32_t n) const override;
    void crossfadeDouble(const double* A, const double* B, const double* C, double* D, uint32_t n) const override;
    void crossfadeFloat(const float* A, const float* B, const float* C, float* D, uint32_t n) const override;
    void divideDouble(const double* A, const double* B, double* C, uint32_t n) const override;
    void divideFloat(const float* A, const float* B, float* C, uint32_t n) const override;
    void dotProductDouble(const double* A, const double* B, double* out, uint32_t n) const override;
    void dotProductFloat(const float* A, const float* B, float* out, uint32_t n) const override;
    // One n has to serve all three input arrays, since the call has no way to state different
    // lengths.
    void dotProduct2Double(const double* A, const double* B, const double* C, double* outA, double* outB, uint32_t n) const override;
    void dotProduct2Float(const float* A, const float* B, const float* C, float* outA, float* outB, uint32_t n) const override;
    // The bounds are passed low first. Both have the same type, so a swapped pair compiles
    // unnoticed.
    void clipDouble(const double* A, double low, double high, double* out, uint32_t n) const override;
    void clipFloat(const float* A, float low, float high, float* out, uint32_t n) const override;
    void clearDouble(double* A, uint32_t n) const override;
    void clearFloat(float* A, uint32_t n) const override;
    // No length is passed for in, so an implementation cannot check it: the caller has to make
    // sure that the array covers what step, taps and outCount together reach.
    void decimateFirDouble(const double* in, int32_t step, const double* h, uint32_t taps, double* out, uint32_t outCount) const override;
    void decimateFirFloat(const float* in, int32_t step, const float* h, uint32_t taps, float* out, uint32_t outCount) const override;
    // Both inputs share one step, one coefficient array and one outCount; signals that need
    // different settings take two calls of the single form.
    void decimateFir2Double(const double* inA, const double* inB, int32_t step, const double* h, uint32_t taps, double* outA, double* outB, uint32_t outCount) const override;
    void decimateFir2Float(const float* inA, const float* inB, int32_t step, const float* h, uint32_t taps, float* outA, float* outB, uint32_t outCount) const override;
    // Unlike the tableLookup operations, this one is not told how long the table is, so it has no
    // means of detecting a position outside it. Keeping pos in range is up to the caller.
    void quadraticInterpolateDouble(const double* table, const double* pos, double* out, uint32_t n) const override;
    void quadraticInterpolateFloat(const float* table, const float* pos, float* out, uint32_t n) const override;
    // m is signed while n is not, and it is the only argument that can tell how far coef may be
    // read.
    void polynomialDouble(const double* x, const double* coef, int32_t m, double* out, uint32_t n) const override;
    void polynomialFloat(const float* x, const float* coef, int32_t m, float* out, uint32_t n) const override;
    // values is const, so the order can be reported only through indices and the values stay where
    // they are. Indices are int32_t, which ends at 2147483647, although n could count up to
    // 4294967295.
    void sortIndicesDouble(const double* values, int32_t* indices, uint32_t n, bool ascending) const override;
    void sortIndicesFloat(const float* values, int32_t* indices, uint32_t n, bool ascending) const override;
    void squareDouble(const double* A, double* out, uint32_t n) const override;
    void squareFloat(const float* A, float* out, uint32_t n) const override;
    void squareInPlaceDouble(double* A, uint32_t n) const override;
    void squareInPlaceFloat(float* A, uint32_t n) const override;
    void swapDouble(double* A, double* B, uint32_t n) const override;
    void swapFloat(float* A, float* B, uint32_t n) const override;
    // Two lengths of the same type are passed, each after the array it belongs to: tableLength
    // follows table, and n follows out. Exchanging them compiles.
    void tableLookupClampedDouble(const double* A, double scale, double offset, const double* table, uint32_t tableLength, double* out, uint32_t n) const override;
    void tableLookupClampedFloat(const float* A, float scale, float offset, const float* table, uint32_t tableLength, float* out, uint32_t n) const override;
    void tableLookupExtrapolatedDouble(const double* A, double scale, double offset, const double* table, uint32_t tableLength, double* out, uint32_t n) const override;
    void tableLookupExtrapolatedFloat(const float* A, float scale, float offset, const float* table, uint32_t tableLength, float* out, uint32_t n) const override;
    void lowerThresholdDouble(const double* A, double s, double* out, uint32_t n) const override;
    void lowerThresholdFloat(const float* A, float s, float* out, uint32_t n) const override;
    void thresholdSignedDouble(const double* A, double t, double level, double* out, uint32_t n) const override;
    void thresholdSignedFloat(const float* A, float t, float level, float* out, uint32_t n) const override;
    void minimumMagnitudeDouble(const double* A, double s, double* out, uint32_t n) const override;
    void minimumMagnitudeFloat(const float* A, float s, float* out, uint32_t n) const override;
    void triangleWaveDouble(const double* A, double a, double b, double* out, uint32_t n) const override;
    void triangleWaveFloat(const float* A, float a, float b, float* out, uint32_t n) const override;
    void unitTriangleWaveDouble(const double* A, double* out, uint32_t n) const override;
    void unitTriangleWaveFloat(const float* A, float* out, uint32_t n) const override;
    void splitComplexAddDouble(const double* aRe, const double* aIm, const double* bRe, const double* bIm, double* outRe, double* outIm, uint32_t n) const override;
    void splitComplexAddFloat(const float* aRe, const float* aIm, const float* bRe, const float* bIm, float* outRe, float* outIm, uint32_t n) const override;
    // Every pointer here is to const and nothing is returned, so a result can reach the caller
    // only through data the structures point to. A const structure does not make the targets of
    // its pointer members const.
    void splitComplexMultiplyInPlaceDouble(const vQMR_SplitComplex<double>* P, const vQMR_SplitComplex<double>* Q, uint32_t n) const override;
    void splitComplexMultiplyInPlaceFloat(const vQMR_SplitComplex<float>* P, const vQMR_SplitComplex<float>* Q, uint32_t n) const override;
    void splitComplexMultiplyDouble(const vQMR_SplitComplex<double>* P, const vQMR_SplitComplex<double>* Q, const vQMR_SplitComplex<double>* R, uint32_t n) const override;
    void splitComplexMultiplyFloat(const vQMR_SplitComplex<float>* P, const vQMR_SplitComplex<float>* Q, const vQMR_SplitComplex<float>* R, uint32_t n) const override;
    void complexMultiplyDouble(const double* A, const double* B, double* out, uint32_t n) const override;
    void complexMultiplyFloat(const float* A, const float* B, float* out, uint32_t n) const override;
    void splitComplexMultiplyAccumulateDouble(const double* aRe, const double* aIm, const double* bRe, const double* bIm, double* accRe, double* accIm, uint32_t n) const override;
    void splitComplexMultiplyAccumulateFloat(const float* aRe, const float* aIm, const float* bRe, const float* bIm, float* accRe, float* accIm, uint32_t n) const override;
    void complexMultiplyAccumulateDouble(const double* A, const double* B, double* acc, uint32_t n) const override;
    void complexMultiplyAccumulateFloat(const float* A, const float* B, float* acc, uint32_t n) const override;
    // Takes six read-only arrays followed by four writable ones, all of one element type. The
    // compiler catches an input passed as an output, but not a mix-up within either group.
    void splitComplexMultiplyAccumulate2Double(const double* xRe, const double* xIm, const double* yRe, const double* yIm, const double* sRe, const double* sIm, double* acc1Re, double* acc1Im, double* acc2Re, double* acc2Im, uint32_t n) const override;
    void splitComplexMultiplyAccumulate2Float(const float* xRe, const float* xIm, const float* yRe, const float* yIm, const float* sRe, const float* sIm, float* acc1Re, float* acc1Im, float* acc2Re, float* acc2Im, uint32_t n) const override;

protected:
    // Protected, so an object of this class exists only as the base part of a derived one.
    QMRSIMDPending() noexcept;
    // Also protected: code outside the hierarchy cannot delete through a QMRSIMDPending pointer.
    // The override compiles only because the destructor of QMRSIMD is virtual.
    ~QMRSIMDPending() override;
};
