#pragma once

#include "dsp/blocks/base/QMRKeptPower.h"
#include "dsp/blocks/delays/QMREasingFloat.h"
#include "dsp/vector/QMRArray.h"

#include <cstdint>

// The bias element: a gain of up to +3 dB and an offset, both faded in by
// a scale after every reset.
class QMR0526Bias
{
public:
    QMR0526Bias (uint32_t blockSize, double sampleRate);

    // Advances amount and scale by n and fills gainBlock (only element 0,
    // as a constant, while nothing moves).
    void computeGain (const QMREasingFloat<double>& wetAmount, unsigned n);
    // data += the bias offset.
    void addOffset (double* data, unsigned n) const;
    // The scale snaps to 0 and fades back to 1.
    void restartScale();
    void setAmount (double a) { amount.setTarget (a); }

    bool isMoving() const noexcept { return moving; }

    bool moving = false;
    QMREasingFloat<double> amount;
    QMREasingFloat<double> scale;
    QMRArray<double> gainBlock;
    QMRKeptPower steadyGain;
    mutable QMRArray<double> work;
    double low = 0.0;
    double high = 1.0;
};
