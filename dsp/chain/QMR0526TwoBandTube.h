#pragma once

#include "dsp/blocks/QMRAudioBuffer.h"
#include "dsp/blocks/QMRBiquad.h"
#include "dsp/blocks/QMRBiquadM.h"
#include "dsp/blocks/QMREasingFloat.h"
#include "dsp/blocks/QMRResetter.h"
#include "dsp/chain/QMR0526Bias.h"
#include "dsp/chain/QMR0893SatOversampling.h"
#include "dsp/chain/QMRGainMeterBuffer.h"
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
