#pragma once

#include "dsp/blocks/base/QMRAudioBuffer.h"
#include "dsp/blocks/delays/QMREasingFloat.h"
#include "dsp/blocks/base/QMRResetter.h"
#include "dsp/chain/tubetape/QMR0526AnalogTape.h"
#include "dsp/chain/tubetape/QMR0526AnalogTube.h"
#include "dsp/chain/opto/QMROptoCompressor.h"
#include "dsp/chain/common/QMRGainMeterBuffer.h"

#include <cstdint>
#include <memory>

// The saturation stages and the compressor of the tube-and-tape processor,
// built and reset together; the tape stage runs at a fixed level offset.
class QMR0526TubeTapeChain
{
public:
    static constexpr double tapePad = 0.5956621435290104; // -4.5 dB
    static constexpr double tapeMakeUp = 1.6788040181225605; // +4.5 dB

    QMR0526TubeTapeChain (uint32_t blockSize, double sampleRate, uint32_t numChannels,
                          std::shared_ptr<QMRResetter> resetter, int32_t seed, bool oversampled,
                          std::shared_ptr<QMREasingFloat<double>> compensation, bool tubeHeldOff = false);

    void reset();
    void processTape (QMRAudioBuffer<double>& x, unsigned n);
    void processTube (QMRAudioBuffer<double>& x, unsigned n) { tube.process (x, &gainVectorA, n); }

    QMR0526AnalogTape tape;
    QMR0526AnalogTube tube;
    QMROptoCompressor opto;
    QMRGainMeterBuffer gainVectorA, gainVectorB;
};
