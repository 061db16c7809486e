#pragma once

#include "dsp/blocks/base/QMRAbstractDSP.h"
#include "dsp/blocks/base/QMRAudioBuffer.h"
#include "dsp/blocks/base/QMRKeptPower.h"
#include "dsp/blocks/filters/QMRBiquadM.h"
#include "dsp/blocks/delays/QMREasingFloat.h"
#include "dsp/blocks/equaliser/QMRFAMEQ.h"
#include "dsp/blocks/delays/QMRFadeInFadeOut.h"
#include "dsp/blocks/noise/QMRNoiseSource.h"
#include "dsp/blocks/base/QMRResetter.h"
#include "dsp/blocks/filters/QMRVSButterworth.h"
#include "dsp/chain/tubetape/QMR0526Bias.h"
#include "dsp/chain/tubetape/QMR0526KeyedSlots.h"
#include "dsp/chain/tubetape/QMR0526TapeLevelModulator.h"
#include "dsp/chain/tubetape/QMR0526TapeVoicing.h"
#include "dsp/chain/common/QMR0893SatOversampling.h"
#include "dsp/chain/common/QMRGainMeterBuffer.h"
#include "dsp/chain/common/QMROptoDetector.h"
#include "dsp/vector/QMRArray.h"

#include <array>
#include <cstdint>
#include <memory>

// The tape saturation stage: level modulation, tape response, modulation
// noise and drive on the dry path; voicing EQ, bias, the mode's transfer
// table, a limiter and the wet gains on the parallel wet path; low cuts,
// bias gain, output offset and level compensation on the sum; then wow and
// flutter and hiss. A mode change fades out, switches and fades back in.
class QMR0526AnalogTape
{
public:
    using Voicing = QMR0526TapeVoicing;

    enum Key
    {
        amountKey = 0,
        noiseKey = 1,
        modeKey = 2,
        biasKey = 3,
        mixKey = 4,
        wowAmountKey = 5,
        speedKey = 6,
        speedModeKey = 7
    };

    QMR0526AnalogTape (uint32_t blockSize, double sampleRate, uint32_t numChannels,
                       std::shared_ptr<QMRResetter> resetter, int32_t seed, bool oversampled,
                       std::shared_ptr<QMREasingFloat<double>> compensation);
    ~QMR0526AnalogTape();

    QMR0526AnalogTape (const QMR0526AnalogTape&) = delete;
    QMR0526AnalogTape& operator= (const QMR0526AnalogTape&) = delete;

    // In place; gainMeterA is written only while enabled (may be null).
    void process (QMRAudioBuffer<double>& x, QMRGainMeterBuffer* gainMeterA, unsigned n);
    void reset();
    void setParameter (int key, float value) noexcept { params.set (key, value); }
    // Before the first block (message thread): designs the response for the
    // keys as they stand, so that the first block, which finds the same
    // curve, has nothing left to design.
    void prepareFirstDesign();

    // The voicing of a mode (constant; usable before the first block).
    static const Voicing& getVoicing (int mode) noexcept { return Voicing::forMode (mode); }
    // The noise and random seed from an object's parameter slots: the sum of
    // trunc (normalised x 2^32) over all slots, accumulated in 64 bits and
    // wrapped to 32 bits, read as a two's-complement int32.
    static int32_t seedFromParameters (const QMRAbstractDSP& dsp);
    // The transfer table read at (x + 2) x 1024 with linear interpolation
    // and linear extrapolation.
    static void applyTransfer (const double* table, const double* in, double* out, unsigned n) noexcept;
    // The same in float for the oversampled shaper; infinity and NaN read segment 0.
    static void applyTransfer (const float* table, const float* in, float* out, unsigned n) noexcept;
    // The first n/2 outputs take the even-indexed inputs, the rest the odd
    // ones; for an odd n the one odd index past the block reuses in[n - 1].
    static void splitEvenOdd (const double* in, double* out, unsigned n) noexcept;
    // Round-trip latency of the oversampler; 0 when not oversampled.
    int32_t getOversamplerLatency() const noexcept { return oversampler != nullptr ? oversampler->getLatency() : 0; }

    std::shared_ptr<QMRAbstractDSP> wow;
    double sampleRate;
    QMR0526KeyedSlots<float> params;
    int32_t seed;
    int32_t currentMode = 0;
    int32_t pendingMode = 0;
    const double* transferTable;
    bool active = false;
    QMRFadeInFadeOut<double> modeFade;
    uint32_t halfFftSize = 0;
    QMRArray<double> binFrequencies;
    // Amount, mix, speed and mode the curve was computed for.
    std::array<double, 4> curveInputs {};
    bool curveInputsValid = false;
    // The tape response for the inputs set last, computed when the
    // equaliser starts its design.
    struct ResponseCurve : QMRFAMEQ<float, double>::CurveSource
    {
        void fillCurve (double* dB, uint32_t numBins) const noexcept override;
        // The voicing's response at the speed, times mix and drive.
        bool describe (Shape& shape) const noexcept override;
        const Voicing* voicing = nullptr;
        const double* binFrequencies = nullptr;
        double speedFactor = 1.0, mix = 0.0, drive = 0.0;
    };
    ResponseCurve responseCurve;
    QMRFAMEQ<float, double> responseEq;
    QMRArray<double> powerBlock, exponentBlock;
    QMREasingFloat<double> gainA, gainB, gainC, mixSmoother;
    double outputBase = 1.0;
    double exponentBase = 1.0;
    QMREasingFloat<double> inputTrim;
    QMRAudioBuffer<double> wet, shaped, meterWet;
    // Oversampled form only: the wet block at the high rate and the table in float.
    QMRAudioBuffer<float> oversampledIn, oversampledOut;
    QMRArray<float> transferTableFloat;
    QMRBiquadM<double> voicingEq;
    QMRVSButterworth<double> lowCutWet, lowCutDry;
    std::unique_ptr<QMR0893DSP::SatOversampling<float>> oversampler;
    std::shared_ptr<QMREasingFloat<double>> compensation;
    QMRAudioBuffer<double> noise;
    QMREasingFloat<double> modulationNoiseLevel, hissLevel;
    QMRNoiseSource noiseSource;
    QMRBiquadM<double> hissFilter;
    QMRAudioBuffer<double> signalCopy, modulationNoise;
    QMRBiquadM<double> signalFilter, noiseFilter;
    // Filter lists for a mode change, sized once so the change allocates nothing.
    std::vector<QMRFilterSpec> signalSpecs { 1 }, noiseSpecs { 1 }, hissSpecs { 3 };
    bool reseedNoise = true;
    bool hissActive = false;
    bool modulationNoiseResting = false; // the modulation noise step skipped its work at level 0
    bool reseedRandom = true;
    // Set by an owner that holds the noise key at minus infinity for good:
    // the hiss and the modulation noise then stay silent and no noise is drawn.
    bool noiseHeldOff = false;
    QMR0526Bias bias;
    QMRArray<double> offsetBlock, shapedOffsetBlock;
    bool offsetChanging = false;
    double lastShapedOffset = 0.0;
    QMROptoDetector<double> limiter;
    QMR0526TapeLevelModulator levelModulator;

private:
    void core (QMRAudioBuffer<double>& x, QMRGainMeterBuffer* gainMeterA, unsigned n);
    // The steps of core, in order.
    void updateVoicing (double amount, double mix, double speed);
    void updateGains (double amount, double mix);
    void prepareWet (QMRAudioBuffer<double>& x, uint32_t channels, unsigned n);
    bool prepareCompensation (unsigned n, double& constant);
    void processResting (QMRAudioBuffer<double>& x, uint32_t channels, unsigned n);
    void trackShapedOffset (unsigned n);
    void shapeWet (QMRAudioBuffer<double>& x, QMRGainMeterBuffer* gainMeterA, uint32_t channels, unsigned n);
    void limitSum (const QMRAudioBuffer<double>& x, uint32_t channels, unsigned n);
    void mixIntoOutput (QMRAudioBuffer<double>& x, uint32_t channels, unsigned n, bool compensationConstant,
                        double constantO);
    void modeChangeStep (unsigned n);
    void modulationNoiseStep (QMRAudioBuffer<double>& x, unsigned n);
    double speedFactorForResponse() const noexcept;
    void copyTransferTableToFloat() noexcept;
    void shapeOversampled (QMRAudioBuffer<double>& x, unsigned channels, unsigned n);
    void delayDryPath (QMRAudioBuffer<double>& x, unsigned n);

    uint32_t numChannels;
    // The steady gains of a block.
    QMRKeptPower compensationExponent, compensationPower, outputPower;
};
