#pragma once

#include "core/base/QMRChecked.h"
#include "dsp/blocks/base/QMRAudioBase.h"
#include "dsp/blocks/base/QMRAudioBuffer.h"
#include "dsp/vector/QMRArray.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

// A smoothed control value: targets are reached along cubic ramps that keep
// the slope of an interrupted ramp. A chain of unary operations and links to
// other values (by multiplication, division or powers) turns the smoothed
// value into the output: per sample in `block` while anything moves, else
// one constant.
template <typename T>
class QMREasingFloat : public QMRAudioBase
{
public:
    enum UnaryOp
    {
        dbToGain = 0,
        exponential = 1,
        absolute = 2,
        square = 3,
        squareRoot = 4,
        cubeRoot = 5,
        fourthRoot = 6,
        oneMinus = 7,
        naturalLog = 8
    };

    enum BinaryOpCode
    {
        multiply = 0,
        divide = 1,
        power = 2,
        reversePower = 3
    };

    struct BinaryOp
    {
        int op = 0;
        QMREasingFloat* other = nullptr;
    };

    struct OpRef
    {
        int kind = 0; // 0 unary, 1 binary
        int index = 0;
    };

    QMREasingFloat (uint32_t blockSize, double sampleRate);
    QMREasingFloat (uint32_t blockSize, double sampleRate, std::shared_ptr<QMRResetter> resetter);
    explicit QMREasingFloat (const QMRAudioParams& params);
    ~QMREasingFloat() override;

    // Arms a jump for the next setTarget.
    void reset() override;

    void setTarget (T value);
    // Takes value at once (no ramp), whatever snapPending and rate say.
    void jumpTo (T value);
    // Advances by n samples (n <= blockSize) and computes block and output.
    // A held value whose inputs did not change and whose block already
    // holds n samples only restates its output.
    void processBlock (unsigned n)
    {
        if (held (n))
        {
            output = cachedConstant;
            snapPending = false;
            return;
        }
        advance (n);
    }
    bool isRamping() const noexcept { return ramping || (! binaryOps.empty() && linkedRamping()); }

    void addUnaryOp (int code);
    // Ignored for a null other or when other already links to this value.
    void addBinaryOp (int code, QMREasingFloat* other);

    void processAndApplyGain (QMRAudioBuffer<T>& buffer, unsigned n)
    {
        processBlock (n);
        applyGain (buffer, n);
    }
    void processAndApplyGain (const QMRAudioBuffer<T>& in, QMRAudioBuffer<T>& out, unsigned n);

    // out = g * a + (1 - g) * b; exact copies at a constant 0 or 1.
    void crossfade (const T* a, const T* b, T* out, unsigned n) const;
    void crossfade (const QMRAudioBuffer<T>& a, const QMRAudioBuffer<T>& b, QMRAudioBuffer<T>& out, unsigned n) const;
    // out = a sin(g pi/2) + b cos(g pi/2); scratch holds n angles.
    void crossfadeEqualPower (T* scratch, const T* a, const T* b, T* out, unsigned n) const;
    void crossfadeEqualPower (T* scratch, const QMRAudioBuffer<T>& a, const QMRAudioBuffer<T>& b,
                              QMRAudioBuffer<T>& out, unsigned n) const;

    void addTo (T* data, unsigned n) const;
    // Nothing to do for a held gain of exactly 1.
    void applyGain (QMRAudioBuffer<T>& buffer, unsigned n) const
    {
        if (! isRamping() && output == T (1))
            return;
        for (uint32_t c = 0; c < buffer.numChannels; ++c)
            applyGain (buffer.channels[c], n);
    }
    void applyGain (T* data, unsigned n) const
    {
        if (isRamping())
            multiplyByBlock (data, n);
        else if (output != T (1))
            scaleByOutput (data, n);
    }
    void applyDivide (QMRAudioBuffer<T>& buffer, unsigned n) const;
    void applyPower (T* data, unsigned n) const;

    QMRArray<T> block;
    T cachedConstant = 0;
    uint32_t cachedLength = 0;
    bool cacheValid = false;
    T cachedInput = 0; // current and the linked outputs cachedConstant was computed from
    std::vector<T> cachedOthers;
    T current = 0;
    T target = 0;
    bool ramping = false;
    T range = 1;
    T rate = 0;
    uint32_t rampLength = 0;
    uint32_t rampPosition = 0;
    T cubicA3 = 0, cubicA2 = 0, cubicA1 = 0;
    T rampStart = 0;
    bool snapPending = false;
    bool updated = true;
    QMRChecked<T> lowerLimit, upperLimit;
    QMRChecked<T> rampLowerBound, rampUpperBound;
    T output = 0;
    std::vector<int> unaryOps;
    std::vector<BinaryOp> binaryOps;
    std::vector<OpRef> opOrder;

private:
    // Counts every change of any value's ramping flag and every new link:
    // a link state computed at the same count still holds.
    inline static std::atomic<uint64_t> rampChanges { 1 };
    uint64_t linksCheckedAt = 0;
    bool linksRamping = false;

    static bool sameBits (T a, T b) noexcept { return std::memcmp (&a, &b, sizeof (T)) == 0; }
    static uint64_t rampChangeCount() noexcept { return rampChanges.load (std::memory_order_relaxed); }
    bool held (unsigned n) noexcept
    {
        // Only a cached constant that equals itself stays in place: a NaN refills.
        if (ramping || ! cacheValid || n > cachedLength || ! sameBits (current, cachedInput)
            || ! (cachedConstant == cachedConstant))
            return false;
        return binaryOps.empty() || linksHeld();
    }
    bool linksHeld() noexcept
    {
        if (linksCheckedAt != rampChangeCount())
            checkLinks();
        if (linksRamping)
            return false;
        for (size_t k = 0; k < binaryOps.size(); ++k)
            if (! sameBits (cachedOthers[k], binaryOps[k].other->output))
                return false;
        return true;
    }
    void advance (unsigned n);
    void setRamping (bool r) noexcept;
    void checkLinks() noexcept;
    bool linkedRamping() const noexcept { return linksCheckedAt == rampChangeCount() ? linksRamping : walkLinks(); }
    bool walkLinks() const noexcept;
    void multiplyByBlock (T* data, unsigned n) const;
    void scaleByOutput (T* data, unsigned n) const;
    void init();
    void startRamp (T x, uint32_t minimumLength);
    void applyOperations (unsigned n);
    T limit (T v) const;
    T applyUnary (int code, T x) const;
    static T applyBinary (int code, T a, T b);
    bool perSample() const noexcept { return isRamping(); }
};

extern template class QMREasingFloat<float>;
extern template class QMREasingFloat<double>;
