#pragma once

#include "dsp/blocks/base/QMRAudioBuffer.h"
#include "dsp/blocks/equaliser/QMRFAMEQ.h"
#include "dsp/blocks/equaliser/QMRTiltCurve.h"
#include "dsp/vector/QMRArray.h"

#include <cstdint>
#include <memory>

// One minimum-phase curve equaliser with its bin grid, a level weighting
// over the grid and the arrays to design a two-corner tilt on it. A flat
// tilt (for an owner that never tilts) has no bins and costs nothing.
// Built on the message thread; setTilt and process run on the audio thread.
template <typename T>
class QMRTiltEQ
{
public:
    // N = base x 2^ceil(max(0, log2(sampleRate / 48000))); the double form
    // always uses base 1024.
    QMRTiltEQ (uint32_t blockSize, uint32_t numChannels, double sampleRate, uint32_t baseFftSize, double windowParam,
               bool flat = false);

    // double form: no offset, returns 0; float form: level-matched, the
    // offset is added to the curve and returned. A flat tilt returns 0.
    double setTilt (double gainDb, double lowHz, double highHz);
    // Through the equaliser's conversion path.
    void process (QMRAudioBuffer<double>& buffer, uint32_t n);

    static uint32_t fftSizeFor (uint32_t base, double sampleRate);
    bool isFlat() const noexcept { return numBins == 0; }

    uint32_t fftSize;
    uint32_t numBins;
    std::unique_ptr<QMRFAMEQBase<double>> eq;
    QMRArray<double> binFrequencies;
    QMRArray<double> curve;
    QMRArray<double> weights;
    QMRArray<double> scratch;

    QMRFAMEQ<T, double>& getEQ() noexcept { return static_cast<QMRFAMEQ<T, double>&> (*eq); }
};

extern template class QMRTiltEQ<double>;
extern template class QMRTiltEQ<float>;
