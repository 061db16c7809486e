/*
 * Answers numeric kernel calls with an exception instead of a result. Each kernel method here
 * hands its own name to notAvailable, which builds the message and throws, so control goes back to
 * the caller only through a handler. No argument is looked at before the throw, so arrays, state
 * and accumulators stay as they were. The signatures repeat those declared in QMRSIMD, so a change
 * to one of them there has to be carried over here.
 */
#include "dsp/vector/QMRSIMDPending.h"

#include <stdexcept>
#include <string>

namespace
{
// The shared exit of the methods below. [[noreturn]] lets the compiler treat whatever follows a
// call as unreachable; returning from this function would be undefined behaviour. name is appended
// to a std::string, so it must be a null-terminated string and not null; the callers pass
// literals.
[[noreturn]] void notAvailable(const char* name)
{
    // The prefix becomes a std::string first because + cannot join two character pointers. For
    // addFloat the text is "QMRSIMD: addFloat is not available yet". The exception keeps its own
    // copy of the text, so the temporary string may go away. If memory runs out while the text is
    // built, std::bad_alloc leaves the function instead.
    throw std::logic_error(std::string("QMRSIMD: ") + name + " is not available yet");
}
}

// Defaulted here and not at the declaration, so the constructor is emitted in this unit. noexcept
// holds for construction only; the kernel methods do throw.
QMRSIMDPending::QMRSIMDPending() noexcept = default;
// Also defined in this unit, and it has no work of its own beyond destroying the base and member
// parts.
QMRSIMDPending::~QMRSIMDPending() = default;

// state is not advanced and data is not filtered, so a caller that catches the exception can run
// the same block through another filter routine without a gap in the history.
void QMRSIMDPending::biquadCascadeFloat(float* data, uint32_t n, const float* coefficients, float* state, uint32_t sections) const
{
    notAvailable("biquadCascadeFloat");
}

// The literal carries the precision as well as the operation, which tells a reader of the message
// which of the two forms was called. Nothing ties the text to the method name, so a rename has to
// change both.
void QMRSIMDPending::biquadCascadeDouble(double* data, uint32_t n, const double* coefficients, double* state, uint32_t sections) const
{
    notAvailable("biquadCascadeDouble");
}

// out is not set. A caller that catches the exception must not read it unless it gave it a value
// beforehand.
void QMRSIMDPending::meanDouble(const double* A, double* out, uint32_t n) const
{
    notAvailable("meanDouble");
}

// std::logic_error derives from std::exception but not from std::runtime_error, so a handler for
// the latter lets this one pass.
void QMRSIMDPending::meanFloat(const float* A, float* out, uint32_t n) const
{
    notAvailable("meanFloat");
}

// An empty input makes no difference: n = 0 throws as well, because there is no early return.
void QMRSIMDPending::meanSquareDouble(const double* A, double* out, uint32_t n) const
{
    notAvailable("meanSquareDouble");
}

void QMRSIMDPending::meanSquareFloat(const float* A, float* out, uint32_t n) const
{
    notAvailable("meanSquareFloat");
}

// If the exception reaches a caller marked noexcept, the program ends through std::terminate.
void QMRSIMDPending::sumOfSquaresDouble(const double* A, double* out, uint32_t n) const
{
    notAvailable("sumOfSquaresDouble");
}

void QMRSIMDPending::sumOfSquaresFloat(const float* A, float* out, uint32_t n) const
{
    notAvailable("sumOfSquaresFloat");
}

// A zero divisor in A goes unnoticed, since no division takes place and no floating-point status
// flag is raised.
void QMRSIMDPending::scalarDivideDouble(double s, const double* A, double* out, uint32_t n) const
{
    notAvailable("scalarDivideDouble");
}

void QMRSIMDPending::scalarDivideFloat(float s, const float* A, float* out, uint32_t n) const
{
    notAvailable("scalarDivideFloat");
}

void QMRSIMDPending::absDouble(const double* A, double* out, uint32_t n) const
{
    notAvailable("absDouble");
}

void QMRSIMDPending::absFloat(const float* A, float* out, uint32_t n) const
{
    notAvailable("absFloat");
}

// C is left with its old contents, also when it is the same array as A or B.
void QMRSIMDPending::addDouble(const double* A, const double* B, double* C, uint32_t n) const
{
    notAvailable("addDouble");
}

void QMRSIMDPending::addFloat(const float* A, const float* B, float* C, uint32_t n) const
{
    notAvailable("addFloat");
}

// B keeps its old values in full. There is no state in which only the first elements have been
// added.
void QMRSIMDPending::addInPlaceDouble(const double* A, double* B, uint32_t n) const
{
    notAvailable("addInPlaceDouble");
}

void QMRSIMDPending::addInPlaceFloat(const float* A, float* B, uint32_t n) const
{
    notAvailable("addInPlaceFloat");
}

void QMRSIMDPending::addThenMultiplyDouble(const double* A, const double* B, const double* C, double* D, uint32_t n) const
{
    notAvailable("addThenMultiplyDouble");
}

void QMRSIMDPending::addThenMultiplyFloat(const float* A, const float* B, const float* C, float* D, uint32_t n) const
{
    notAvailable("addThenMultiplyFloat");
}

// Has the same parameters as interleavedToSplitDouble, so the name in the message is what tells
// the two calls apart.
void QMRSIMDPending::complexToSplitDouble(const double* src, double* re, double* im, uint32_t n) const
{
    notAvailable("complexToSplitDouble");
}

void QMRSIMDPending::complexToSplitFloat(const float* src, float* re, float* im, uint32_t n) const
{
    notAvailable("complexToSplitFloat");
}

void QMRSIMDPending::interleavedToSplitDouble(const double* src, double* re, double* im, uint32_t n) const
{
    notAvailable("interleavedToSplitDouble");
}

void QMRSIMDPending::interleavedToSplitFloat(const float* src, float* re, float* im, uint32_t n) const
{
    notAvailable("interleavedToSplitFloat");
}

// Strides and counts are not examined, so a zero or negative stride gives the same exception as a
// valid one.
void QMRSIMDPending::convolveDouble(const double* x, int32_t xStride, const double* h, int32_t hStride, double* y, int32_t yStride, uint32_t outCount, uint32_t taps) const
{
    notAvailable("convolveDouble");
}

void QMRSIMDPending::convolveFloat(const float* x, int32_t xStride, const float* h, int32_t hStride, float* y, int32_t yStride, uint32_t outCount, uint32_t taps) const
{
    notAvailable("convolveFloat");
}

void QMRSIMDPending::copySignDouble(const double* A, const double* B, double* out, uint32_t n) const
{
    notAvailable("copySignDouble");
}

void QMRSIMDPending::copySignFloat(const float* A, const float* B, float* out, uint32_t n) const
{
    notAvailable("copySignFloat");
}

void QMRSIMDPending::crossfadeDouble(const double* A, const double* B, const double* C, double* D, uint32_t n) const
{
    notAvailable("crossfadeDouble");
}

void QMRSIMDPending::crossfadeFloat(const float* A, const float* B, const float* C, float* D, uint32_t n) const
{
    notAvailable("crossfadeFloat");
}

// Zero elements in either input raise no separate error; the exception type is the same for all
// inputs.
void QMRSIMDPending::divideDouble(const double* A, const double* B, double* C, uint32_t n) const
{
    notAvailable("divideDouble");
}

void QMRSIMDPending::divideFloat(const float* A, const float* B, float* C, uint32_t n) const
{
    notAvailable("divideFloat");
}

// out is not cleared to zero first, so its old value must not be mistaken for an empty sum.
void QMRSIMDPending::dotProductDouble(const double* A, const double* B, double* out, uint32_t n) const
{
    notAvailable("dotProductDouble");
}

void QMRSIMDPending::dotProductFloat(const float* A, const float* B, float* out, uint32_t n) const
{
    notAvailable("dotProductFloat");
}

// Both results stay unset together; outA is not filled ahead of outB.
void QMRSIMDPending::dotProduct2Double(const double* A, const double* B, const double* C, double* outA, double* outB, uint32_t n) const
{
    notAvailable("dotProduct2Double");
}

void QMRSIMDPending::dotProduct2Float(const float* A, const float* B, const float* C, float* outA, float* outB, uint32_t n) const
{
    notAvailable("dotProduct2Float");
}

// The bounds are not compared, so low above high is reported no differently from a proper range.
void QMRSIMDPending::clipDouble(const double* A, double low, double high, double* out, uint32_t n) const
{
    notAvailable("clipDouble");
}

void QMRSIMDPending::clipFloat(const float* A, float low, float high, float* out, uint32_t n) const
{
    notAvailable("clipFloat");
}

// The array is not zeroed. A caller that catches the exception still has the old numbers in A and
// must clear them some other way before using it as an empty buffer.
void QMRSIMDPending::clearDouble(double* A, uint32_t n) const
{
    notAvailable("clearDouble");
}

void QMRSIMDPending::clearFloat(float* A, uint32_t n) const
{
    notAvailable("clearFloat");
}

// in is not read, so a buffer too short for the given step and taps does not show up here.
void QMRSIMDPending::decimateFirDouble(const double* in, int32_t step, const double* h, uint32_t taps, double* out, uint32_t outCount) const
{
    notAvailable("decimateFirDouble");
}

void QMRSIMDPending::decimateFirFloat(const float* in, int32_t step, const float* h, uint32_t taps, float* out, uint32_t outCount) const
{
    notAvailable("decimateFirFloat");
}

// Neither channel is processed, so the two outputs cannot end up one block apart.
void QMRSIMDPending::decimateFir2Double(const double* inA, const double* inB, int32_t step, const double* h, uint32_t taps, double* outA, double* outB, uint32_t outCount) const
{
    notAvailable("decimateFir2Double");
}

void QMRSIMDPending::decimateFir2Float(const float* inA, const float* inB, int32_t step, const float* h, uint32_t taps, float* outA, float* outB, uint32_t outCount) const
{
    notAvailable("decimateFir2Float");
}

// Positions outside the table pass without notice, because neither pos nor table is read.
void QMRSIMDPending::quadraticInterpolateDouble(const double* table, const double* pos, double* out, uint32_t n) const
{
    notAvailable("quadraticInterpolateDouble");
}

void QMRSIMDPending::quadraticInterpolateFloat(const float* table, const float* pos, float* out, uint32_t n) const
{
    notAvailable("quadraticInterpolateFloat");
}

// m is not checked, so a negative or zero value leads to the same exception.
void QMRSIMDPending::polynomialDouble(const double* x, const double* coef, int32_t m, double* out, uint32_t n) const
{
    notAvailable("polynomialDouble");
}

void QMRSIMDPending::polynomialFloat(const float* x, const float* coef, int32_t m, float* out, uint32_t n) const
{
    notAvailable("polynomialFloat");
}

// indices keeps the order it had on entry. If it was not filled before the call, it is still not
// usable as a list of positions after the exception is caught.
void QMRSIMDPending::sortIndicesDouble(const double* values, int32_t* indices, uint32_t n, bool ascending) const
{
    notAvailable("sortIndicesDouble");
}

void QMRSIMDPending::sortIndicesFloat(const float* values, int32_t* indices, uint32_t n, bool ascending) const
{
    notAvailable("sortIndicesFloat");
}

void QMRSIMDPending::squareDouble(const double* A, double* out, uint32_t n) const
{
    notAvailable("squareDouble");
}

void QMRSIMDPending::squareFloat(const float* A, float* out, uint32_t n) const
{
    notAvailable("squareFloat");
}

// A still holds the unsquared values, so squaring it by another route after catching the exception
// does not square twice.
void QMRSIMDPending::squareInPlaceDouble(double* A, uint32_t n) const
{
    notAvailable("squareInPlaceDouble");
}

void QMRSIMDPending::squareInPlaceFloat(float* A, uint32_t n) const
{
    notAvailable("squareInPlaceFloat");
}

// Both arrays keep their own contents, with no partly exchanged range to undo.
void QMRSIMDPending::swapDouble(double* A, double* B, uint32_t n) const
{
    notAvailable("swapDouble");
}

void QMRSIMDPending::swapFloat(float* A, float* B, uint32_t n) const
{
    notAvailable("swapFloat");
}

// A tableLength of 0 is not singled out, and scale and offset are not applied to anything.
void QMRSIMDPending::tableLookupClampedDouble(const double* A, double scale, double offset, const double* table, uint32_t tableLength, double* out, uint32_t n) const
{
    notAvailable("tableLookupClampedDouble");
}

void QMRSIMDPending::tableLookupClampedFloat(const float* A, float scale, float offset, const float* table, uint32_t tableLength, float* out, uint32_t n) const
{
    notAvailable("tableLookupClampedFloat");
}

// Throws for positions inside the table as well, not only for those that would need extrapolation.
void QMRSIMDPending::tableLookupExtrapolatedDouble(const double* A, double scale, double offset, const double* table, uint32_t tableLength, double* out, uint32_t n) const
{
    notAvailable("tableLookupExtrapolatedDouble");
}

void QMRSIMDPending::tableLookupExtrapolatedFloat(const float* A, float scale, float offset, const float* table, uint32_t tableLength, float* out, uint32_t n) const
{
    notAvailable("tableLookupExtrapolatedFloat");
}

void QMRSIMDPending::lowerThresholdDouble(const double* A, double s, double* out, uint32_t n) const
{
    notAvailable("lowerThresholdDouble");
}

void QMRSIMDPending::lowerThresholdFloat(const float* A, float s, float* out, uint32_t n) const
{
    notAvailable("lowerThresholdFloat");
}

// t and level are ignored, and out does not receive level as a default.
void QMRSIMDPending::thresholdSignedDouble(const double* A, double t, double level, double* out, uint32_t n) const
{
    notAvailable("thresholdSignedDouble");
}

void QMRSIMDPending::thresholdSignedFloat(const float* A, float t, float level, float* out, uint32_t n) const
{
    notAvailable("thresholdSignedFloat");
}

void QMRSIMDPending::minimumMagnitudeDouble(const double* A, double s, double* out, uint32_t n) const
{
    notAvailable("minimumMagnitudeDouble");
}

void QMRSIMDPending::minimumMagnitudeFloat(const float* A, float s, float* out, uint32_t n) const
{
    notAvailable("minimumMagnitudeFloat");
}

// a and b are not examined, so a zero or negative value brings no error of its own.
void QMRSIMDPending::triangleWaveDouble(const double* A, double a, double b, double* out, uint32_t n) const
{
    notAvailable("triangleWaveDouble");
}

void QMRSIMDPending::triangleWaveFloat(const float* A, float a, float b, float* out, uint32_t n) const
{
    notAvailable("triangleWaveFloat");
}

void QMRSIMDPending::unitTriangleWaveDouble(const double* A, double* out, uint32_t n) const
{
    notAvailable("unitTriangleWaveDouble");
}

void QMRSIMDPending::unitTriangleWaveFloat(const float* A, float* out, uint32_t n) const
{
    notAvailable("unitTriangleWaveFloat");
}

// Neither part of the sum is written, so outRe and outIm still belong together if they did before
// the call.
void QMRSIMDPending::splitComplexAddDouble(const double* aRe, const double* aIm, const double* bRe, const double* bIm, double* outRe, double* outIm, uint32_t n) const
{
    notAvailable("splitComplexAddDouble");
}

void QMRSIMDPending::splitComplexAddFloat(const float* aRe, const float* aIm, const float* bRe, const float* bIm, float* outRe, float* outIm, uint32_t n) const
{
    notAvailable("splitComplexAddFloat");
}

// The structs behind P and Q are not dereferenced, so the call throws the same exception even for
// null pointers.
void QMRSIMDPending::splitComplexMultiplyInPlaceDouble(const vQMR_SplitComplex<double>* P, const vQMR_SplitComplex<double>* Q, uint32_t n) const
{
    notAvailable("splitComplexMultiplyInPlaceDouble");
}

void QMRSIMDPending::splitComplexMultiplyInPlaceFloat(const vQMR_SplitComplex<float>* P, const vQMR_SplitComplex<float>* Q, uint32_t n) const
{
    notAvailable("splitComplexMultiplyInPlaceFloat");
}

// R is not written, neither the two pointers in it nor the numbers they lead to.
void QMRSIMDPending::splitComplexMultiplyDouble(const vQMR_SplitComplex<double>* P, const vQMR_SplitComplex<double>* Q, const vQMR_SplitComplex<double>* R, uint32_t n) const
{
    notAvailable("splitComplexMultiplyDouble");
}

void QMRSIMDPending::splitComplexMultiplyFloat(const vQMR_SplitComplex<float>* P, const vQMR_SplitComplex<float>* Q, const vQMR_SplitComplex<float>* R, uint32_t n) const
{
    notAvailable("splitComplexMultiplyFloat");
}

void QMRSIMDPending::complexMultiplyDouble(const double* A, const double* B, double* out, uint32_t n) const
{
    notAvailable("complexMultiplyDouble");
}

void QMRSIMDPending::complexMultiplyFloat(const float* A, const float* B, float* out, uint32_t n) const
{
    notAvailable("complexMultiplyFloat");
}

// The accumulators keep the sum of the earlier terms. A caller that catches the exception can add
// this term by other means without taking anything back first.
void QMRSIMDPending::splitComplexMultiplyAccumulateDouble(const double* aRe, const double* aIm, const double* bRe, const double* bIm, double* accRe, double* accIm, uint32_t n) const
{
    notAvailable("splitComplexMultiplyAccumulateDouble");
}

void QMRSIMDPending::splitComplexMultiplyAccumulateFloat(const float* aRe, const float* aIm, const float* bRe, const float* bIm, float* accRe, float* accIm, uint32_t n) const
{
    notAvailable("splitComplexMultiplyAccumulateFloat");
}

// acc is not cleared either, so a sum begun before the call is still intact.
void QMRSIMDPending::complexMultiplyAccumulateDouble(const double* A, const double* B, double* acc, uint32_t n) const
{
    notAvailable("complexMultiplyAccumulateDouble");
}

void QMRSIMDPending::complexMultiplyAccumulateFloat(const float* A, const float* B, float* acc, uint32_t n) const
{
    notAvailable("complexMultiplyAccumulateFloat");
}

// All four accumulator arrays stay at the same term, so the two channels remain in step after the
// exception.
void QMRSIMDPending::splitComplexMultiplyAccumulate2Double(const double* xRe, const double* xIm, const double* yRe, const double* yIm, const double* sRe, const double* sIm, double* acc1Re, double* acc1Im, double* acc2Re, double* acc2Im, uint32_t n) const
{
    notAvailable("splitComplexMultiplyAccumulate2Double");
}

// As in the double form, the shared factor s is not read, and the throw comes before either
// channel is touched.
void QMRSIMDPending::splitComplexMultiplyAccumulate2Float(const float* xRe, const float* xIm, const float* yRe, const float* yIm, const float* sRe, const float* sIm, float* acc1Re, float* acc1Im, float* acc2Re, float* acc2Im, uint32_t n) const
{
    notAvailable("splitComplexMultiplyAccumulate2Float");
}
