/*
 * Declares a stage that colours audio in place with tube-like distortion, along with the state it
 * keeps between blocks. Parameter changes are stored in keyed slots and take effect in the next
 * process call, which moves gains by easing and modes by a fade. The tube path and the two-band
 * engine share one oversampling kit, and a dry copy feeds the on/off crossfade. All buffers are
 * sized by the block size given at construction, so n must not exceed it.
 */
#pragma once

#include "dsp/blocks/base/QMRAudioBuffer.h"
#include "dsp/blocks/filters/QMRBiquad.h"
#include "dsp/blocks/filters/QMRBiquadM.h"
#include "dsp/blocks/delays/QMRCrossfaded.h"
#include "dsp/blocks/delays/QMREasingFloat.h"
#include "dsp/blocks/equaliser/QMRFAMEQ.h"
#include "dsp/blocks/delays/QMRFaded.h"
#include "dsp/blocks/noise/QMRNoiseSource.h"
#include "dsp/blocks/base/QMRResetter.h"
#include "dsp/chain/tubetape/QMR0526Bias.h"
#include "dsp/chain/tubetape/QMR0526KeyedSlots.h"
#include "dsp/chain/tubetape/QMR0526LevelGainTables.h"
#include "dsp/chain/tubetape/QMR0526SupplyRipple.h"
#include "dsp/chain/tubetape/QMR0526TubeVoicing.h"
#include "dsp/chain/tubetape/QMR0526TwoBandTube.h"
#include "dsp/chain/common/QMR0893SatOversampling.h"
#include "dsp/chain/common/QMRGainMeterBuffer.h"
#include "dsp/vector/QMRArray.h"

#include <cstdint>
#include <memory>

// The tube stage: the equalised, driven signal plus a distortion residue
// from two transfer tables of a biased, pre-emphasised copy (mode 8: the
// two-band engine), with input noise, faded mode changes, an on/off
// crossfade and a supply ripple on the output.
class QMR0526AnalogTube
{
public:
    enum TubeMode : int
    {
        mode0 = 0,
        mode1,
        mode2,
        mode3,
        mode4,
        mode5,
        mode6,
        mode7,
        mode8
    };

    // The constructor creates slots 0 to 7 in a loop, so the values must stay contiguous. Noise is
    // in decibels, and any non-zero rippleFilterKey turns that option on.
    enum Key
    {
        amountKey = 0,
        noiseKey = 1,
        modeKey = 2,
        biasKey = 3,
        mixKey = 4,
        rippleLevelKey = 5,
        rippleFilterKey = 6,
        rippleFrequencyKey = 7
    };

    // compensation may be null; otherwise the noise gain is divided by it. heldOff is for an owner
    // that keeps the amount at 0.
    QMR0526AnalogTube (uint32_t blockSize, double sampleRate, uint32_t numChannels,
                       std::shared_ptr<QMRResetter> resetter, int32_t seed, bool oversampled,
                       std::shared_ptr<QMREasingFloat<double>> compensation, bool heldOff = false);
    ~QMR0526AnalogTube();

    QMR0526AnalogTube (const QMR0526AnalogTube&) = delete;
    QMR0526AnalogTube& operator= (const QMR0526AnalogTube&) = delete;

    void setParameter (int key, float value) noexcept { params.set (key, value); }
    // In place; gainMeter is written only while enabled (may be null).
    void process (QMRAudioBuffer<double>& x, QMRGainMeterBuffer* gainMeter, unsigned n);
    void reset();
    // Latency of the oversampling kit; 0 when there is none.
    int32_t getOversamplerLatency() const noexcept { return oversampling != nullptr ? oversampling->getLatency() : 0; }
    // Follows the fade, so it can lag behind the mode last requested.
    int getCurrentMode() const noexcept { return modeFade.current; }

    static double modeConstant (int mode) noexcept;

    double sampleRate;
    QMR0526KeyedSlots<float> params;
    int32_t seed;
    // Set while the stage runs, and cleared by the one reset after it goes off.
    bool active = false;
    bool beforeFirstBlock = true;
    QMRFaded<double, int> modeFade;
    const double* transferTable1;
    // Null in modes with a single table; readers have to check.
    const double* transferTable2;
    double trim = 1.0;
    double currentModeConstant = 0.0;
    QMRFAMEQ<float, double> responseEq;
    QMREasingFloat<double> distortionLevel;
    QMRAudioBuffer<double> dry;
    // tableInput is pre-filtered and feeds the first table; biased is not and feeds the second.
    QMRAudioBuffer<double> tableInput, biased, tableOutput1, tableOutput2;
    // Oversampled form only: both table inputs (then outputs) in float at the high rate.
    QMRAudioBuffer<float> oversampledInFloat, oversampledOutFloat;
    QMRArray<float> transferTable1Float, transferTable2Float;
    QMRBiquadM<double> preFilter, postFilter, dcBlocker;
    uint32_t numBins = 0;
    QMRArray<double> curve, binFrequencies;
    std::shared_ptr<QMR0893DSP::SatOversampling<float>> oversampling;
    std::shared_ptr<QMREasingFloat<double>> compensation;
    QMR0526LevelGainTables levelTables;
    QMR0526Bias bias;
    QMRArray<double> scratch, dcOffset1, dcOffset2;
    QMRBiquad<double> biasFilter;
    // True while the constant offsets need computing per sample; when false, lastDc1 and lastDc2
    // hold them.
    bool dcMoving = false;
    double lastDc1 = 0.0, lastDc2 = 0.0;
    QMREasingFloat<double> wetAmount;
    QMREasingFloat<double> driveGain;
    QMREasingFloat<double> outputGain;
    QMRCrossfaded<double, bool> onOff;
    QMRNoiseSource noiseSource;
    QMRAudioBuffer<double> noise;
    QMREasingFloat<double> noiseGain;
    QMRBiquadM<double> noiseFilter;
    bool reseedNoise = true;
    // Must be declared after oversampling, which its initialiser receives.
    QMR0526TwoBandTube twoBand;
    QMR0526SupplyRipple ripple;

private:
    void setAmount (double amount, double mix, bool ramp);
    void setMode (int mode);
    void processTube (QMRAudioBuffer<double>& x, QMRAudioBuffer<double>& dryBuffer, QMRGainMeterBuffer* gainMeter,
                      unsigned n);
    void shapeTables (QMRAudioBuffer<double>& x, unsigned n);
    void updateDcOffsets (unsigned n);
    void delayDryPath (QMRAudioBuffer<double>& x, unsigned n);
    void copyTablesToFloat() noexcept;
    void resetResamplers();

    // Declared last and so initialised last: the other initialisers have to use the constructor
    // argument.
    uint32_t numChannels;
};
