#pragma once

#include "dsp/blocks/base/QMRAudioBaseM.h"
#include "dsp/blocks/base/QMRAudioBuffer.h"
#include "dsp/blocks/delays/QMRDelay.h"
#include "dsp/blocks/delays/QMREasingFloat.h"
#include "dsp/blocks/filters/QMRLadderFilterNoSVF.h"
#include "dsp/blocks/equaliser/QMRTiltEQ.h"
#include "dsp/vector/QMRArray.h"

#include <cstdint>

// The detector front end of the soft-clip processor: the block the
// detector is built from (own input or an external sidechain), two emphasis
// ladders, a tilt and a trim; and the listen path that can replace the
// output by that block, delayed to line up with it.
class QMR0654Sidechain : public QMRAudioBaseM
{
public:
    // neutralEmphasis: the owner holds the emphasis (filters, tilt and trim)
    // neutral for good; it is then not run and its tilt is built flat.
    QMR0654Sidechain (const QMRAudioParams& params, bool oversampled, bool neutralEmphasis = false);
    ~QMR0654Sidechain() override;

    void reset() override;

    // Sizes the listen delay for the owner's total latency.
    void setListenLatency (uint32_t samples);
    // Level-matched tilt from 20 Hz to 20 kHz.
    void setTiltGain (double gainDb);

    // external may be null; externalOn is the owner's switch for it.
    void processDetector (const QMRAudioBuffer<double>& preGained, const QMRAudioBuffer<double>* external,
                          bool externalOn, unsigned n);
    void mixListen (QMRAudioBuffer<double>& out, unsigned n);

    QMRAudioBuffer<double> detectorBlock;
    QMRArray<double> crossfadeScratch;
    QMRLadderFilterNoSVF lowPass;
    QMRLadderFilterNoSVF highPass;
    QMRTiltEQ<float> tilt;
    QMREasingFloat<double> trim;
    QMREasingFloat<double> externalShare;
    bool listenActive = false;
    QMRDelay<double> listenDelay;
    QMREasingFloat<double> listenWeight;
    bool emphasisHeldNeutral = false;
};
