#pragma once

#include "dsp/blocks/filters/QMRLadderFilterBase.h"

#include <vector>

// The ladder with a saturating state-variable section that starts to ring
// above 18 dB of drive; its output is added by the owner where it wants it.
class QMRLadderFilter : public QMRLadderFilterBase
{
public:
    QMRLadderFilter (unsigned blockSize, double sampleRate, unsigned numChannels, bool highpass, double bypassFrequency,
                     std::shared_ptr<QMRResetter> resetter);
    ~QMRLadderFilter() override;

    void reset() override;
    void process (QMRAudioBuffer<double>& buffer, unsigned n) override;
    void addStateVariableOutput (QMRAudioBuffer<double>& buffer, unsigned n) override;
    void setParameters (double freq, double gainDb, double slope) override;

    QMRAudioBuffer<double> svfOutput;
    bool svfProduced = false;
    double svfSampleRate;
    double svfSmoothing;
    bool svfActive = true;
    QMRArray<double> svfWork;
    double svfFrequency = 0.0;
    double svfDamping = 2.0;
    double svfAmount = 0.0;
    bool twoPasses;
    double inputGainTarget = 0.0;
    double inputGain = 0.0;
    std::vector<double> low;
    std::vector<double> band;

private:
    double svfStep (unsigned channel, double x) noexcept;
};
