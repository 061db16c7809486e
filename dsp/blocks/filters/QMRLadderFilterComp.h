#pragma once

#include "dsp/blocks/filters/QMRBiquadComp.h"
#include "dsp/blocks/filters/QMRLadderFilterBase.h"

// The two corrections a ladder runs after its own processing: one for the
// peak section, one for the stages, each towards the same filter designed
// at the reference rate.
class QMRLadderFilterBase::FilterComp : public QMRAudioBaseM
{
public:
    FilterComp (const QMRAudioParams& params, bool highpass, double referenceRate);
    ~FilterComp() override;

    void reset() override {}
    void update (double freq, double gainDb, double slope, unsigned n);
    void process (QMRAudioBuffer<double>& buffer, unsigned n);

    struct PeakRequest
    {
        double freq = 0.0, gain = 0.0, Q = 0.0, order = 0.0;
        int type = 13;
        bool invert = false;
    };
    struct StageRequest
    {
        double corner = 0.0, slope = 0.0;
        bool highpass = false;
        int type = 13;
    };

    bool highpass = false;
    PeakRequest peakCache;
    bool peakValid = false;
    StageRequest stageCache;
    bool stagesValid = false;
    QMRBiquadComp<double> peakComp;
    QMRBiquadComp<double> stageComp;

private:
    void stageMagnitude (MagnitudeResponse& response, double* out, double corner, double slope);
};
