#pragma once

#include "dsp/blocks/base/QMRAudioBuffer.h"
#include "dsp/blocks/base/QMRAudioParams.h"
#include "dsp/blocks/delays/QMRDelay.h"
#include "dsp/blocks/delays/QMREasingFloat.h"
#include "dsp/chain/common/QMR0893SatOversampling.h"
#include "dsp/chain/common/QMRGainMeterBuffer.h"
#include "dsp/chain/common/QMROptoDetector.h"
#include "dsp/vector/QMRArray.h"

#include <cstdint>
#include <memory>

// An optical-style compressor: a linked opto limiter gain whose depth is
// scaled by the amount, with make-up above 100 %, an exponent that takes
// part of the make-up back, a wet/dry mix, slowness and an optional drive
// compensation. The easings link to each other by pointer, so the object
// is neither copyable nor movable.
class QMROptoCompressor
{
public:
    QMROptoCompressor (const QMRAudioParams& params, bool oversampled, unsigned delayLength);
    QMROptoCompressor (const QMROptoCompressor&) = delete;
    QMROptoCompressor& operator= (const QMROptoCompressor&) = delete;

    void setCompAmount (double x);
    void setMode (bool slow);
    void setSlowness (double u);
    void setMix (double q);

    double driveCurve (double driveDb, double rangeDb) const;
    double driveGainEstimate (double driveDb, double rangeDb) const;
    void setDriveTracking (double driveDb, double rangeDb, double rampMs);

    // Compresses x in place (n <= block size).
    void process (QMRAudioBuffer<double>& x, QMRGainMeterBuffer* meterA, QMRGainMeterBuffer* meterB, unsigned n,
                  bool keepGain);
    // divide: x /= stored gain; otherwise x *= compensation. Only while active.
    void applyGain (QMRAudioBuffer<double>& x, unsigned n, bool divide);
    void reset();

    bool isActive() const noexcept { return active; }
    bool isOversampled() const noexcept { return detectorOs != nullptr; }

    uint32_t numChannels;
    bool active = false;
    std::unique_ptr<QMROptoDetector<double>> detector;
    std::unique_ptr<QMROptoDetector<float>> detectorOs;
    QMRAudioBuffer<double> gain;
    QMRAudioBuffer<double> mixGain;
    QMRAudioBuffer<float> work;
    QMREasingFloat<double> amount;
    QMREasingFloat<double> makeUp;
    QMREasingFloat<double> exponent;
    QMREasingFloat<double> mix;
    QMREasingFloat<double> drive;
    QMREasingFloat<double> slope;
    QMRArray<double> compensation;
    double slowness = 0.0;
    double compAmount = 1.0;
    std::unique_ptr<QMRDelay<double>> gainDelay;
    std::unique_ptr<QMR0893DSP::SatOversampling<float>> oversampler;

private:
    void setDetectorTimes (double w, double attackBase, double attackMin, double releaseBase, double releaseMin);
    void computeGain (QMRAudioBuffer<double>& x, unsigned n);
    void holdValues();

    uint32_t delayLength;
};
