/*
 * Lets an owner drive an equaliser without knowing its audio sample type: only the curve type U is
 * fixed here, and process takes either buffer precision.
 */
#pragma once

#include "dsp/blocks/base/QMRAudioBuffer.h"

#include <cstdint>

// The interface of the curve equalisers, whatever their sample type.
template <typename U>
class QMRFAMEQBase
{
public:
    virtual void prepare (uint32_t blockSize, double sampleRate, uint32_t numChannels, uint32_t fftSize,
                          bool linearPhase, double windowParam) = 0;
    virtual ~QMRFAMEQBase() = default;
    virtual void reset() = 0;
    virtual void setSmoothingTime (double ms) = 0;
    virtual uint32_t getNumBins() const = 0;
    virtual void getBinFrequencies (U* out) const = 0;
    // Reads getNumBins() values, so size dB after prepare.
    virtual void setMagnitudes (const U* dB) = 0;
    // freqs is not const because QMRFAMEQ clips it in place; pass a copy if the grid is reused.
    virtual void setMagnitudesFromCurve (U* freqs, const U* dB, uint32_t n) = 0;
    virtual void process (QMRAudioBuffer<double>& buffer, uint32_t n) = 0;
    virtual void process (QMRAudioBuffer<float>& buffer, uint32_t n) = 0;
};
