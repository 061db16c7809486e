#pragma once

#include "dsp/blocks/base/QMRAudioBuffer.h"
#include "dsp/blocks/delays/QMRCircularBuffer.h"
#include "dsp/blocks/equaliser/QMRFastCorrelator.h"
#include "dsp/vector/QMRArray.h"

#include <cstdint>
#include <memory>

// Multichannel float sample-rate conversion with a Kaiser-windowed sinc
// low-pass: integer up (zero stuffing), integer down (decimation), a
// rational factor (polyphase), or a copy at equal rates. Input blocks of any
// length up to the set-up maximum; outputs as the input so far allows.
// Failures throw std::runtime_error "QMRSRC: ...".
class QMRSRC
{
public:
    enum Mode : uint32_t
    {
        equalRates = 0,
        up = 1,
        down = 2
    };

    QMRSRC() = default;

    int setup (double sourceRate, const uint32_t* maxSourceLength, double destRate, uint32_t numChannels,
               uint32_t filterDesign);
    int processSrc (const QMRAudioBuffer<float>& source, uint32_t sourceLength, QMRAudioBuffer<float>& dest,
                    uint32_t* destLength);
    // Behaves afterwards as if fed `prefill` for ever; 1 before setup.
    int reset (double prefill);
    // Group delay in output samples, rounded.
    double getLatency() const;

    uint32_t numChannels = 0;
    bool mSetupSuccess = false;
    std::unique_ptr<QMRCircularBuffer<float>> mSourceCirc;
    uint32_t maxSourceLength = 0;
    QMRAudioBuffer<float> sourceWork;
    QMRAudioBuffer<float> destWork;
    QMRArray<float> phaseTaps;
    uint32_t maxDestLength = 0;
    uint32_t destCapacity = 0;
    double sourceRate = 0.0;
    double destRate = 0.0;
    uint32_t mode = equalRates;
    double ratio = 1.0;
    bool fractional = false;
    uint32_t upFactor = 1;
    uint32_t downFactor = 1;
    double attenuation = 0.0;
    double cutoff = 0.0;
    double kaiserBeta = 0.0;
    QMRArray<float> taps;
    uint32_t filterLength = 0;
    uint32_t historyLength = 0;
    uint64_t sourcePos = 0;
    uint64_t destPos = 0;
    std::unique_ptr<QMRFastCorrelator> correlator;
    QMRArray<float> stuffed;

private:
    void processUp (QMRAudioBuffer<float>& dest, uint32_t* destLength);
    void processDown (QMRAudioBuffer<float>& dest, uint32_t* destLength);
    void processRational (QMRAudioBuffer<float>& dest, uint32_t* destLength);
    void drop (uint32_t count) noexcept;
    void writeGuard() noexcept;
    uint32_t integerFactor() const noexcept { return (uint32_t) ratio; }
};
