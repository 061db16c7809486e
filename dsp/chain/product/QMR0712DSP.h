#pragma once

#include "dsp/blocks/base/QMRAbstractDSP.h"
#include "dsp/blocks/noise/QMRAnalogTHD.h"
#include "dsp/blocks/base/QMRAudioBuffer.h"
#include "dsp/blocks/metering/QMRCurveMeterFeed.h"
#include "dsp/blocks/delays/QMREasingFloat.h"
#include "dsp/blocks/delays/QMRSeamlessSwitcher.h"
#include "dsp/chain/softclip/QMR0654DSP.h"
#include "dsp/chain/product/QMR0712Clipper.h"
#include "dsp/chain/common/QMRGainMeterBuffer.h"
#include "dsp/chain/opto/QMROptoCompressor.h"

#include "dsp/chain/tubetape/QMR0526DSP.h"

#include <cstdint>
#include <memory>

// The product's signal processor: input gain, the compressor, the drive and
// soft-clip processor and the tube-and-tape processor in one of six orders
// (changes fade out, reset the stages and fade in), output gain and the
// output clipper, with the seven meter feeds and the host's gain-reduction
// value.
class QMR0712DSP : public QMRAbstractDSP
{
public:
    enum Slot : unsigned
    {
        masterSlot = 0,
        inputSlot = 1,
        compSlot = 2,
        clipSlot = 3,
        tapeSlot = 4,
        toneSlot = 5,
        outputSlot = 6,
        vuModeSlot = 7,
        speedLimitSlot = 8,
        orderSlot = 9
    };

    static constexpr unsigned numOrders = 6;
    static constexpr uint8_t aaxWrapperType = 5;
    // Settings sent to the children, computed from the product's values in
    // single precision.
    struct SpeedSettings
    {
        float mix = 1.0f; // 0.5 at 25 .. 1 from 65 on
        float multiplier = 1.0f; // 1 up to 65 .. 4/3 at 99
        float slowness = 1.0f; // 1 up to 65 .. 0 at 99
    };
    static SpeedSettings speedSettings (float v, float s25, float s65, float s99) noexcept;
    static float driveFor (float amount, float multiplier) noexcept;
    static float wowAmountFor (float tapeDrive) noexcept;
    static float tapeSpeedFor (float tone) noexcept;

    QMR0712DSP (const HostConfig& config, unsigned oversamplingFactor);
    ~QMR0712DSP() override;

    void process (const QMRAudioBuffer<float>& in, QMRAudioBuffer<float>& out, const QMRAudioBuffer<float>* sidechain,
                  unsigned n, bool reserved) override;
    // Before the first block, also designs the stages' first curves (see
    // prepareFirstDesigns), so that the first block costs what any other does.
    void reset() override;

    float s25, s65, s99;
    std::shared_ptr<QMR0526DSP> tape;
    std::shared_ptr<QMR0654DSP> clip;
    float speedMultiplier = 1.0f;
    bool blockRun = false; // a block has been processed since construction
    QMRAudioBuffer<double> work;
    QMRSeamlessSwitcher<double> orderSwitch;
    QMREasingFloat<double> inputGain;
    QMREasingFloat<double> outputGain;
    QMRAnalogTHD<float> driveMeter;
    QMRCurveMeterFeed curveFeed;
    QMRAudioBuffer<float> driveLevel;
    QMRAudioBuffer<float> outputMagnitude;
    QMRAudioBuffer<float> overallGain;
    QMRAudioBuffer<float> clipperGain;
    QMRAudioBuffer<double> overallGainDouble;
    QMR0712Clipper outputClipper;
    QMROptoCompressor compressor;
    QMRGainMeterBuffer compMeter;

private:
    void applyParameters();
    void resetStages();
    // The parameters as they stand go to the stages, which design their first
    // curves; the first block applies the same values again, which changes
    // nothing.
    void prepareFirstDesigns();
    void runComp (QMRAudioBuffer<double>& block, unsigned n);
    void runClip (QMRAudioBuffer<double>& block, unsigned n);
    void runTape (QMRAudioBuffer<double>& block, unsigned n);
    void feedMeters (const QMRAudioBuffer<float>& out, unsigned n);
    const QMRAudioBuffer<float>* tapeGain() const noexcept;
};
