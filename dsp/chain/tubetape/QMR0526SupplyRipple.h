#pragma once

#include "dsp/blocks/base/QMRAudioBuffer.h"
#include "dsp/blocks/filters/QMRBiquad.h"
#include "dsp/blocks/delays/QMREasingFloat.h"
#include "dsp/vector/QMRArray.h"

#include <cstdint>

// A low-passed rectified-mains ripple multiplied into the signal.
class QMR0526SupplyRipple
{
public:
    QMR0526SupplyRipple (uint32_t blockSize, double sampleRate);

    // d in 0 .. 1; filtered adds the second pole at sqrt(120 fc).
    void setLevel (double d, bool filtered);
    void process (QMRAudioBuffer<double>& x, unsigned n);
    // Filter state cleared, inactive, phase 0.
    void resetState();

    double sampleRate;
    bool active = false;
    double frequency = 60.0;
    QMRBiquad<double> filter;
    QMRArray<double> work;
    QMREasingFloat<double> level;
    double cachedCutoff = 0.0;
    bool cutoffValid = false;
    double cachedOrder = 0.0;
    bool orderValid = false;
    double phase = 0.0;
};
