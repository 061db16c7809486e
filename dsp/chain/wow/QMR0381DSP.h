#pragma once

#include "core/base/QMRRandom.h"
#include "dsp/blocks/base/QMRAbstractDSP.h"
#include "dsp/blocks/base/QMRAudioBuffer.h"
#include "dsp/blocks/delays/QMRDelay.h"
#include "dsp/blocks/delays/QMREasingFloat.h"
#include "dsp/chain/wow/QMR0381WetDelay.h"

#include <cstdint>
#include <vector>

// Tape wow and flutter: the signal runs through a long delay read at a
// delay that two linked low-frequency oscillators modulate (wow, and
// flutter at 18 times its rate), mixed at equal power with the aligned dry
// signal. The rate is free or follows a note value; a random process can
// drift speed, amount, shape or phases.
class QMR0381DSP : public QMRAbstractDSP
{
public:
    struct LfoSettings
    {
        float rateMode = 0.0f;
        float tempo = 120.0f;
        float lockToHost = 1.0f;
        float noteFraction = 0.25f;
        float tempoRate = 2.0f;
    };

    // maxAmountMultiplier (0 .. 8) bounds the amount multiplier setting, and
    // with it the wet delay's length; larger settings are taken as it.
    QMR0381DSP (const HostConfig& config, unsigned oversamplingFactor, unsigned maxAmountMultiplier = 8);
    ~QMR0381DSP() override;

    void process (const QMRAudioBuffer<float>& in, QMRAudioBuffer<float>& out, const QMRAudioBuffer<float>* sidechain,
                  unsigned n, bool reserved) override;
    void process64 (const QMRAudioBuffer<double>& in, QMRAudioBuffer<double>& out,
                    const QMRAudioBuffer<double>* sidechain, unsigned n, bool reserved) override;
    // Clears the wet delay (without touching its memory up front), then the base reset.
    void reset() override;
    void onReset() override;

    // The note value of an index as a fraction of a whole note; 0 outside 0 .. 15.
    static float noteValue (int index) noexcept;
    // Maximum modulation delay in samples at a rate, for amount multipliers
    // up to 2^maxAmountMultiplier.
    static uint32_t maximumModulationDelay (double sampleRate, unsigned maxAmountMultiplier = 8) noexcept;
    // Seed of a reseed: (trunc (fmod (round (t) fs, 2^32 - 10000)) + trunc (seed)) mod 2^32.
    static int32_t reseedValue (double timeInSeconds, double sampleRate, float seed) noexcept;

    static constexpr double wowSemitones = 0.484538;
    static constexpr double flutterSemitones = 0.0832993;
    static constexpr double flutterRateMultiplier = 18.0;

    uint32_t controlBlockSize;
    QMRAudioParams controlParams;
    QMRAudioBuffer<double> work;
    // work's own channel pointers, while work points into an in-place block.
    std::vector<double*> workStorage;
    QMRAudioBuffer<double> floatConversion;
    double wowPhase = 0.0, wowPhaseNext = 0.0, flutterPhase = 0.0, flutterPhaseNext = 0.0;
    double maxMultiplier = 256.0;
    LfoSettings currentLfo, nextLfo, pendingLfo;
    bool switchRequested = false;
    bool switching = false;
    bool stereo;
    double speedRange;
    double wowDeviation, flutterDeviation; // |1 - 2^(depth / 12)| of each part
    QMREasingFloat<double> speed, stereoPhase, phaseOffset, wowAmount, flutterAmount, mix, multiplier, shape,
        switchFade;
    QMRAudioBuffer<double> wetCurrent, wetNext, delayTotal, delayWow;
    QMRDelay<double> dryDelay;
    QMR0381WetDelay wetDelay;
    uint32_t lookAhead = 4;
    uint32_t alignment = 0;
    QMRAudioBuffer<double> phase, raisedCosine, triangle, scratch;
    QMRRandom random;

    bool randomActive = false;
    bool randomOn = false;
    enum Target
    {
        speedTarget = 0,
        amountTarget,
        shapeTarget,
        stereoTarget,
        offsetTarget,
        numTargets
    };
    bool targetOn[numTargets] = {};
    bool targetDone[numTargets] = {};
    uint32_t randomCounter = 0;
    float randomAmount = 1.0f;
    float randomRate = 1.0f;
    float randomPeriod;
    float randomGlide = 1.0f;
    bool reseedPending = true;
    unsigned maxMultiplierIndex = 8;

private:
    void configureRandom();
    void processChunk (unsigned m, double ppq);
    void applyParameters();
    double drawRandom (unsigned parameter);
    void glide (QMREasingFloat<double>& value, double target, double seconds);
    // Channel 1 has phases of its own (a stereo phase is set or moving).
    bool channelsApart() const noexcept;
    // Channel 1's phases are written only when the channels are apart.
    void computePhases (double* out0, double* out1, double& stored, double mult, const LfoSettings& r, unsigned m,
                        double ppq);
    void computeWave (const double* p, double* out, double deviation, double mult,
                      const QMREasingFloat<double>& amountValue, const LfoSettings& r, unsigned m);
    void modulate (const LfoSettings& r, double& wow, double& flutter, QMRAudioBuffer<double>& wet, unsigned m,
                   double ppq);
    bool changed (unsigned index) const noexcept { return slots[index].changed; }
    float value (unsigned index) const noexcept { return slots[index].value; }

    uint32_t numChannels;
};
