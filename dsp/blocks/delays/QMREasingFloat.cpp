/*
 * Smooths a control value and applies it to audio as a gain, offset, divisor, exponent or
 * crossfade weight. setTarget lays out a cubic ramp, processBlock moves along it through advance,
 * and applyOperations turns the raw samples in block into the result. While this value or a linked
 * one ramps, the audio methods work from block; at rest they use the single output. Linked values
 * are read through their block and output, so they have to be processed first, for at least as
 * many samples. A counter shared by the values of one sample type shows when link states must be
 * looked up again.
 */
#include "dsp/blocks/delays/QMREasingFloat.h"
#include "dsp/vector/vQMR_constants.h"

#include "dsp/vector/vQMR_simd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace
{
template <typename T>
struct Kernels;

template <>
struct Kernels<float>
{
    static void fill (float* out, float v, uint32_t n) { vQMR_simd->fillFloat (out, v, n); }
    static void multiplyInPlace (const float* a, float* b, uint32_t n) { vQMR_simd->multiplyInPlaceFloat (a, b, n); }
    static void multiply (const float* a, const float* b, float* c, uint32_t n)
    {
        vQMR_simd->multiplyFloat (a, b, c, n);
    }
    static void scale (const float* a, float s, float* out, uint32_t n)
    {
        vQMR_simd->multiplyScalarFloat (a, s, out, n);
    }
    static void crossfade (const float* a, const float* b, const float* w, float* d, uint32_t n)
    {
        vQMR_simd->crossfadeFloat (a, b, w, d, n);
    }
    // Used as exp (x * dbFactor), it turns decibels into a gain: 20 dB gives exp (2.3026), about
    // 10.
    static constexpr float dbFactor = 0.115129255f;
};

template <>
struct Kernels<double>
{
    static void fill (double* out, double v, uint32_t n) { vQMR_simd->fillDouble (out, v, n); }
    static void multiplyInPlace (const double* a, double* b, uint32_t n) { vQMR_simd->multiplyInPlaceDouble (a, b, n); }
    static void multiply (const double* a, const double* b, double* c, uint32_t n)
    {
        vQMR_simd->multiplyDouble (a, b, c, n);
    }
    static void scale (const double* a, double s, double* out, uint32_t n)
    {
        vQMR_simd->multiplyScalarDouble (a, s, out, n);
    }
    static void crossfade (const double* a, const double* b, const double* w, double* d, uint32_t n)
    {
        vQMR_simd->crossfadeDouble (a, b, w, d, n);
    }
    static constexpr double dbFactor = vQMR_constants::dbToLn;
};

template <typename T>
void copy (const T* src, T* dst, unsigned n)
{
    // memmove, because source and destination may overlap.
    if (src != dst && n > 0)
        std::memmove (dst, src, n * sizeof (T));
}

constexpr double halfPi = 1.5707963267948966;
} // namespace

template <typename T>
QMREasingFloat<T>::QMREasingFloat (uint32_t block_, double rate_) : QMRAudioBase (block_, rate_, nullptr)
{
    init();
}

template <typename T>
QMREasingFloat<T>::QMREasingFloat (uint32_t block_, double rate_, std::shared_ptr<QMRResetter> r)
    : QMRAudioBase (block_, rate_, std::move (r))
{
    init();
}

template <typename T>
QMREasingFloat<T>::QMREasingFloat (const QMRAudioParams& params) : QMRAudioBase (params)
{
    init();
}

template <typename T>
QMREasingFloat<T>::~QMREasingFloat() = default;

template <typename T>
void QMREasingFloat<T>::init()
{
    // At least one element, since applyOperations works on one sample or more and reads b[n - 1].
    block = QMRArray<T> (std::max<uint32_t> (blockSize, 1));
    // The average change per sample that sets the ramp length: at 44100 Hz a step of 1 takes about
    // 4410 samples.
    rate = static_cast<T> (10.0 / (sampleRate > 0.0 ? sampleRate : 44100.0));
    applyOperations (1);
}

template <typename T>
void QMREasingFloat<T>::reset()
{
    // Stays set until the next processBlock, so several setTarget calls before it all jump.
    snapPending = true;
}

template <typename T>
void QMREasingFloat<T>::jumpTo (T x)
{
    if (x != current)
        updated = true;
    current = target = output = x;
    setRamping (false);
    rampLowerBound.reset();
    rampUpperBound.reset();
    // Puts the result of the operations into output in place of the raw x. The limits are not
    // applied to x.
    applyOperations (1);
}

template <typename T>
void QMREasingFloat<T>::setTarget (T x)
{
    if (snapPending || rate == std::numeric_limits<T>::infinity())
    {
        jumpTo (x);
        return;
    }
    const T oldTarget = target;
    const bool wasRamping = ramping;
    rampLowerBound.reset();
    rampUpperBound.reset();
    // The new ramp inherits the old slope and may run on in the old direction before it turns. A
    // fall from 1 to 0 that is redirected to 0.5 when it has reached 0.4 gets min (0, 0.5) = 0 as
    // its floor.
    if (wasRamping && current > oldTarget)
        rampLowerBound = std::min (oldTarget, x);
    if (wasRamping && oldTarget > current)
        rampUpperBound = std::max (oldTarget, x);

    // startRamp divides by a step derived from the distance, so the distance must not be zero.
    if (x == current)
    {
        setRamping (false);
        target = x;
        return;
    }
    // No ramp is shorter than a quarter of the time for the full range: 1103 samples with range 1
    // and the initial rate at 44100 Hz.
    startRamp (x, static_cast<uint32_t> (std::ceil (range / rate * static_cast<T> (0.25))));
}

template <typename T>
void QMREasingFloat<T>::startRamp (T x, uint32_t minimumLength)
{
    // The old position and length are needed here, before they are overwritten below.
    const bool wasRunning = ramping && rampLength > 0 && rampPosition < rampLength;
    const T p = wasRunning ? static_cast<T> (rampPosition) / static_cast<T> (rampLength) : T (1);

    const T d = x - current;
    const T step = std::clamp (d, -rate, rate);
    // d and step share a sign, so this counts the steps of at most rate that cover the distance.
    // The cap comes before the cast because converting a float beyond the range of uint32_t is
    // undefined.
    const T quotient = std::ceil (d / step);
    const auto q = quotient >= T (4294967295.0) ? 0xffffffffu : static_cast<uint32_t> (std::max (quotient, T (1)));
    rampLength = std::max (minimumLength, q);
    rampPosition = 0;
    target = x;

    // Slope of the old cubic at p, taken before its coefficients are replaced. Halfway through a
    // ramp from 0 to 1 that began with slope 0 it is (3 * -2 * 0.5 + 2 * 3) * 0.5 = 1.5.
    const T s = (wasRunning && p != T (1)) ? (T (3) * cubicA3 * p + T (2) * cubicA2) * p + cubicA1 : T (0);
    rampStart = current;
    // The curve leaves rampStart with slope s at t = 0 and reaches x with slope 0 at t = 1. From 0
    // to 1 with s = 0 the coefficients are 0, 3 and -2, which give 0.5 at t = 0.5.
    cubicA1 = s;
    cubicA2 = T (3) * (x - rampStart) - T (2) * s;
    cubicA3 = T (2) * (rampStart - x) + s;
    setRamping (true);
    updated = true;
}

template <typename T>
T QMREasingFloat<T>::limit (T v) const
{
    // A fixed limit replaces the ramp's own bound on its side, even where that bound is tighter.
    if (lowerLimit.isValid())
        v = std::max (v, lowerLimit.get());
    else if (rampLowerBound.isValid())
        v = std::max (v, rampLowerBound.get());
    if (upperLimit.isValid())
        v = std::min (v, upperLimit.get());
    else if (rampUpperBound.isValid())
        v = std::min (v, rampUpperBound.get());
    return v;
}

template <typename T>
void QMREasingFloat<T>::setRamping (bool r) noexcept
{
    if (r == ramping)
        return;
    ramping = r;
    // A change of the flag that bypassed this count would leave values linked to this one with an
    // outdated link state.
    rampChanges.fetch_add (1, std::memory_order_relaxed);
}

template <typename T>
void QMREasingFloat<T>::advance (unsigned n)
{
    n = std::min<unsigned> (std::max (n, 1u), block.size());
    if (ramping && rampPosition < rampLength)
    {
        cacheValid = false;
        const T length = static_cast<T> (rampLength);
        T* b = block.data();
        for (unsigned k = 0; k < n; ++k)
        {
            // Starts one step into the ramp, as t = 0 is the value current already has. A length
            // of 4 with blocks of 3 gives t = 0.25, 0.5, 0.75 and then 1, 1, 1.
            const uint64_t pos = static_cast<uint64_t> (rampPosition) + 1 + k;
            const T t = pos >= rampLength ? T (1) : static_cast<T> (pos) / length;
            b[k] = limit (((cubicA3 * t + cubicA2) * t + cubicA1) * t + rampStart);
        }
        rampPosition = static_cast<uint32_t> (
            std::min<uint64_t> (static_cast<uint64_t> (rampPosition) + n, rampLength));
        // ramping stays set for this last block, whose samples may still differ from each other;
        // the next advance clears it.
        if (rampPosition >= rampLength)
        {
            // Lands on the limited target itself, free of the cubic's rounding.
            current = limit (target);
            b[n - 1] = current;
        }
        else
            current = b[n - 1];
    }
    else if (ramping)
        setRamping (false);

    // Comes after current has been taken, because it changes block in place and current has to
    // stay the value before the operations.
    applyOperations (n);
    snapPending = false;
}

template <typename T>
bool QMREasingFloat<T>::walkLinks() const noexcept
{
    // isRamping of a linked value includes its own links, so a ramp further along a chain is found
    // too.
    for (const auto& op : binaryOps)
        if (op.other != nullptr && op.other->isRamping())
            return true;
    return false;
}

template <typename T>
void QMREasingFloat<T>::checkLinks() noexcept
{
    const uint64_t count = rampChangeCount();
    if (linksCheckedAt == count)
        return;
    linksRamping = walkLinks();
    linksCheckedAt = count;
}

template <typename T>
T QMREasingFloat<T>::applyUnary (int code, T x) const
{
    // The roots and the logarithm need x >= 0, as negative values give NaN. Unknown codes leave x
    // as it is.
    switch (code)
    {
        case dbToGain: return std::exp (x * Kernels<T>::dbFactor);
        case exponential: return std::exp (x);
        case absolute: return std::abs (x);
        case square: return x * x;
        case squareRoot: return std::sqrt (x);
        case cubeRoot: return std::pow (x, static_cast<T> (0.3333333333333333));
        case fourthRoot: return std::pow (x, static_cast<T> (0.25));
        case oneMinus: return T (1) - x;
        case naturalLog: return std::log (x);
        default: return x;
    }
}

template <typename T>
T QMREasingFloat<T>::applyBinary (int code, T a, T b)
{
    switch (code)
    {
        case multiply: return a * b;
        case divide: return a / b;
        // a is this value and b the linked one: 2 and 3 give 8 here and 9 in reverse.
        case power: return std::pow (a, b);
        case reversePower: return std::pow (b, a);
        default: return a;
    }
}

template <typename T>
void QMREasingFloat<T>::applyOperations (unsigned n)
{
    n = std::min<unsigned> (std::max (n, 1u), block.size());
    if (held (n))
    {
        output = cachedConstant;
        return;
    }
    if (! binaryOps.empty())
        checkLinks();
    T* b = block.data();
    if (isRamping())
    {
        // Only a link moves: advance has written no raw samples, so block is filled with current
        // before the operations run over it.
        if (! ramping)
        {
            Kernels<T>::fill (b, current, n);
            cacheValid = false;
        }
        for (const auto& ref : opOrder)
        {
            if (ref.kind == 0)
            {
                const int code = unaryOps[static_cast<size_t> (ref.index)];
                for (unsigned i = 0; i < n; ++i)
                    b[i] = applyUnary (code, b[i]);
            }
            else
            {
                const auto& op = binaryOps[static_cast<size_t> (ref.index)];
                const T* o = op.other->block.data();
                if (op.op == multiply)
                    Kernels<T>::multiplyInPlace (o, b, n);
                else
                    for (unsigned i = 0; i < n; ++i)
                        b[i] = applyBinary (op.op, b[i], o[i]);
            }
        }
        output = b[n - 1];
        return;
    }

    // The operations are pure: the same inputs, bit for bit, give the cached value.
    bool sameInputs = cacheValid && sameBits (cachedInput, current);
    for (size_t k = 0; sameInputs && k < binaryOps.size(); ++k)
        sameInputs = sameBits (cachedOthers[k], binaryOps[k].other->output);
    T value = cachedConstant;
    if (! sameInputs)
    {
        value = current;
        for (const auto& ref : opOrder)
        {
            if (ref.kind == 0)
                value = applyUnary (unaryOps[static_cast<size_t> (ref.index)], value);
            else
            {
                const auto& op = binaryOps[static_cast<size_t> (ref.index)];
                value = applyBinary (op.op, value, op.other->output);
            }
        }
        cachedInput = current;
        for (size_t k = 0; k < binaryOps.size(); ++k)
            cachedOthers[k] = binaryOps[k].other->output;
    }
    output = value;
    const bool same = cacheValid && cachedConstant == value;
    // block needs no filling when it already holds n samples of this value. A NaN differs from
    // itself and is filled again.
    if (! (same && cachedLength >= n))
        Kernels<T>::fill (b, value, n);
    // An equal value keeps the longer filled length: 64 samples followed by a call for 32 stay 64,
    // while a new value leaves only 32.
    cachedLength = same ? std::max (cachedLength, static_cast<uint32_t> (n)) : static_cast<uint32_t> (n);
    cachedConstant = value;
    cacheValid = true;
}

template <typename T>
void QMREasingFloat<T>::addUnaryOp (int code)
{
    unaryOps.push_back (code);
    opOrder.push_back ({ 0, static_cast<int> (unaryOps.size() - 1) });
    cacheValid = false;
}

template <typename T>
void QMREasingFloat<T>::addBinaryOp (int code, QMREasingFloat* other)
{
    // other is kept as a plain pointer and not owned, so it has to outlive this value.
    if (other == nullptr || other == this)
        return;
    for (const auto& op : other->binaryOps)
        if (op.other == this)
            return;
    binaryOps.push_back ({ code, other });
    opOrder.push_back ({ 1, static_cast<int> (binaryOps.size() - 1) });
    // Kept index for index with binaryOps, as the cache checks compare the two by position.
    cachedOthers.push_back (other->output);
    cacheValid = false;
    rampChanges.fetch_add (1, std::memory_order_relaxed);
}

template <typename T>
void QMREasingFloat<T>::processAndApplyGain (const QMRAudioBuffer<T>& in, QMRAudioBuffer<T>& out, unsigned n)
{
    // Advances once, before the loop, so the channels get the same gain curve.
    processBlock (n);
    const auto count = std::min (in.numChannels, out.numChannels);
    for (uint32_t c = 0; c < count; ++c)
    {
        if (isRamping())
            Kernels<T>::multiply (in.channels[c], block.data(), out.channels[c], n);
        else if (output == T (1))
            copy (in.channels[c], out.channels[c], n);
        else
            Kernels<T>::scale (in.channels[c], output, out.channels[c], n);
    }
}

template <typename T>
void QMREasingFloat<T>::crossfade (const T* a, const T* b, T* out, unsigned n) const
{
    // g is the weight of a, so a rise from 0 to 1 leads from b to a.
    if (isRamping())
        Kernels<T>::crossfade (a, b, block.data(), out, n);
    else if (output == T (0))
        copy (b, out, n);
    else if (output == T (1))
        copy (a, out, n);
    else
    {
        const T g = output;
        for (unsigned i = 0; i < n; ++i)
            out[i] = b[i] + g * (a[i] - b[i]);
    }
}

template <typename T>
void QMREasingFloat<T>::crossfade (const QMRAudioBuffer<T>& a, const QMRAudioBuffer<T>& b, QMRAudioBuffer<T>& out,
                                   unsigned n) const
{
    const auto count = std::min ({ a.numChannels, b.numChannels, out.numChannels });
    for (uint32_t c = 0; c < count; ++c)
        crossfade (a.channels[c], b.channels[c], out.channels[c], n);
}

template <typename T>
void QMREasingFloat<T>::crossfadeEqualPower (T* scratch, const T* a, const T* b, T* out, unsigned n) const
{
    // The ends are copied because the cosine of the rounded halfPi is not exactly 0.
    if (! isRamping() && (output == T (0) || output == T (1)))
    {
        copy (output == T (0) ? b : a, out, n);
        return;
    }
    for (unsigned i = 0; i < n; ++i)
    {
        const T g = isRamping() ? block[i] : output;
        // The squares of the two weights add up to 1; at g = 0.5 both are about 0.7071. scratch is
        // written before a and b are read, so it must not share memory with them.
        scratch[i] = static_cast<T> (g * halfPi);
        out[i] = a[i] * std::sin (scratch[i]) + b[i] * std::cos (scratch[i]);
    }
}

template <typename T>
void QMREasingFloat<T>::crossfadeEqualPower (T* scratch, const QMRAudioBuffer<T>& a, const QMRAudioBuffer<T>& b,
                                             QMRAudioBuffer<T>& out, unsigned n) const
{
    const auto count = std::min ({ a.numChannels, b.numChannels, out.numChannels });
    for (uint32_t c = 0; c < count; ++c)
        crossfadeEqualPower (scratch, a.channels[c], b.channels[c], out.channels[c], n);
}

template <typename T>
void QMREasingFloat<T>::addTo (T* data, unsigned n) const
{
    if (isRamping())
    {
        for (unsigned i = 0; i < n; ++i)
            data[i] += block[i];
    }
    else if (output != T (0))
        for (unsigned i = 0; i < n; ++i)
            data[i] += output;
}

template <typename T>
void QMREasingFloat<T>::multiplyByBlock (T* data, unsigned n) const
{
    Kernels<T>::multiplyInPlace (block.data(), data, n);
}

template <typename T>
void QMREasingFloat<T>::scaleByOutput (T* data, unsigned n) const
{
    Kernels<T>::scale (data, output, data, n);
}

template <typename T>
void QMREasingFloat<T>::applyDivide (QMRAudioBuffer<T>& buffer, unsigned n) const
{
    // Asked once before the loops, since isRamping may have to walk the links.
    const bool moving = isRamping();
    if (! moving && output == T (1))
        return;
    for (uint32_t c = 0; c < buffer.numChannels; ++c)
    {
        T* d = buffer.channels[c];
        for (unsigned i = 0; i < n; ++i)
            d[i] /= moving ? block[i] : output;
    }
}

template <typename T>
void QMREasingFloat<T>::applyPower (T* data, unsigned n) const
{
    const bool moving = isRamping();
    // pow (x, 0) is 1 even for x = 0, so the data need not be read.
    if (! moving && output == T (0))
    {
        Kernels<T>::fill (data, T (1), n);
        return;
    }
    for (unsigned i = 0; i < n; ++i)
    {
        // A negative base with a fractional exponent would give NaN.
        const T x = std::max (data[i], T (0));
        data[i] = (! moving && output == T (1)) ? x : std::pow (x, moving ? block[i] : output);
    }
}

// The header declares these two as extern templates, so their code has to be generated here.
template class QMREasingFloat<float>;
template class QMREasingFloat<double>;
