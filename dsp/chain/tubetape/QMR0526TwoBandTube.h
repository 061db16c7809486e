#pragma once

#include "dsp/blocks/base/QMRAudioBuffer.h"
#include "dsp/blocks/filters/QMRBiquad.h"
#include "dsp/blocks/filters/QMRBiquadM.h"
#include "dsp/blocks/delays/QMREasingFloat.h"
#include "dsp/blocks/base/QMRResetter.h"
#include "dsp/chain/tubetape/QMR0526Bias.h"
#include "dsp/chain/common/QMR0893SatOversampling.h"
#include "dsp/chain/common/QMRGainMeterBuffer.h"
#include "dsp/vector/QMRArray.h"

#include <cstdint>
#include <memory>

// The mode-8 tube engine: a mid band and the rest (18 dB lower) go through
// one asymmetric curve and are blended with the undriven signal.
class QMR0526TwoBandTube
{
public:
    static constexpr double restGain = 0.12589254117941667;

    QMR0526TwoBandTube (uint32_t blockSize, double sampleRate, uint32_t numChannels,
                        std::shared_ptr<QMRResetter> resetter,
                        std::shared_ptr<QMR0893DSP::SatOversampling<float>> oversampling);

    // The targets of drive, mix and output for an amount and a mix.
    void setAmount (double amount, double mixValue);
    void process (QMRAudioBuffer<double>& x, QMRAudioBuffer<double>& dry, QMRGainMeterBuffer* gainMeter, unsigned n);

    QMREasingFloat<double> drive, mix, output;
    QMRAudioBuffer<double> band, rest, twiceInput, drivenInput;
    QMRBiquadM<double> bandFilter;
    QMRBiquadM<double> highPass;
    // Oversampled form only: both bands in float at the high rate, and the curve in float.
    QMRAudioBuffer<float> oversampledFloat;
    QMRArray<float> tableFloat;
    std::shared_ptr<QMR0893DSP::SatOversampling<float>> oversampling;
    QMR0526Bias bias;
    QMRArray<double> dcOffset, dcBand;
    QMRBiquad<double> biasFilter;
    bool dcMoving = false;
    double lastDc = 0.0;

private:
    void updateDcOffset (unsigned n);
    void shapeOversampled (QMRAudioBuffer<double>& x, unsigned channels, unsigned n);
    void applyBiasGain (double* data, unsigned n) const noexcept;
    uint32_t numChannels;
};
