#pragma once

#include "core/base/QMRChecked.h"
#include "dsp/blocks/base/QMRAudioBaseM.h"
#include "dsp/blocks/base/QMRAudioBuffer.h"
#include "dsp/blocks/filters/QMRBiquadCoefficients.h"
#include "dsp/blocks/delays/QMREasingFloat.h"
#include "dsp/vector/QMRArray.h"
#include "dsp/vector/vQMR_biquad.h"

#include <memory>
#include <vector>

// Eight identical one-pole stages behind a gain-dependent peak. The slope
// control blends the stage outputs (0 to 8 poles) or turns the stages into
// up to four 6 dB shelving steps; the drive sets a peak at the cutoff shaped
// by the analogue model. Controls glide; while one moves, the filter is
// redesigned per sample.
class QMRLadderFilterBase : public QMRAudioBaseM
{
public:
    class FilterComp;

    QMRLadderFilterBase (unsigned blockSize, double sampleRate, unsigned numChannels, bool highpass,
                         double bypassFrequency, std::shared_ptr<QMRResetter> resetter);
    ~QMRLadderFilterBase() override;

    void reset() override;
    // In place, n <= blockSize.
    virtual void process (QMRAudioBuffer<double>& buffer, unsigned n) = 0;
    virtual void addStateVariableOutput (QMRAudioBuffer<double>& buffer, unsigned n);
    virtual void setParameters (double freq, double gainDb, double slope) = 0;

    void setCutoff (double hz);
    void setDrive (double db);
    // r = -1: 8 poles; 0: unfiltered; 0 .. 1: up to four shelving steps.
    void setSlope (double r);
    // Unless off, builds a correction towards the filter at `rate` (when it
    // differs from the sample rate); off removes the correction.
    void setFilterCompRate (bool off, double rate);

    // Slope value of a slope control r.
    static double slopeValueFor (double r) noexcept;

    struct StageRecord
    {
        StageRecord();
        QMRArray<double> stageInputs;
        QMRArray<double> stageOutputs;
        vQMR_biquad::Scalar<double> peak;
        int32_t peakMode = 0; // 0 active, 1 flat but ringing, 2 skipped
        bool stagesActive = false;
    };

    bool highpass = false;
    QMRChecked<double> bypassFrequency;
    double scale = 1.0;
    double driveValue = 0.0;
    bool driveSet = false;
    double slopeValue = 0.0;
    bool slopeSet = false;
    QMRArray<double> stageWeights;
    double stageNum0 = 1.0, stageNum1 = 0.0, stageDen1 = 0.0;
    std::vector<QMRBiquadCoefficients> design;
    QMREasingFloat<double> cutoff;
    QMREasingFloat<double> slope;
    QMREasingFloat<double> drive;
    QMREasingFloat<double> makeUp;
    std::vector<StageRecord> stages;
    std::unique_ptr<FilterComp> filterComp;

protected:
    // Steps shared by every form of setParameters: peak, stage one-pole and
    // stage weights. Returns the clamped gain.
    double updateCommon (double freq, double gainDb, double slopeX);
    // Advances the three controls; true when the block is steady.
    bool beginBlock (unsigned n);
    void runPeakBlock (StageRecord& s, double* data, unsigned n);
    double runPeakSample (StageRecord& s, double x);
    double runStages (StageRecord& s, double x, double slopeX) noexcept;
    void endBlock (QMRAudioBuffer<double>& buffer, unsigned n);
    void updateFilterComp (unsigned n);
};
