#pragma once

#include "dsp/blocks/QMRAbstractDSP.h"
#include "dsp/blocks/QMRAudioBuffer.h"
#include "dsp/blocks/QMREasingFloat.h"
#include "dsp/blocks/QMRLadderFilter.h"
#include "dsp/blocks/QMRResetter.h"
#include "dsp/blocks/QMRTiltEQ.h"
#include "dsp/chain/QMR0526EmphasisEQ.h"

#include <cstdint>
#include <memory>

// High-pass and low-pass ladders, a trim and a tilt; also holds the
// emphasis equaliser that wraps the saturation stages.
class QMR0526FilterSection
{
public:
    QMR0526FilterSection (uint32_t blockSize, double sampleRate, uint32_t numChannels,
                          std::shared_ptr<QMRResetter> resetter, bool oversampled);

    void process (QMRAudioBuffer<double>& x, unsigned n);
    // The slot rule on the tilt slot.
    void setTilt (float value) noexcept;

    QMRTiltEQ<float> tilt;
    QMRLadderFilter lowPass;
    QMRLadderFilter highPass;
    QMREasingFloat<double> trim;
    QMREasingFloat<double> emphasisTrim;
    QMRAbstractDSP::ParameterSlot tiltSlot;
    QMR0526EmphasisEQ emphasis;
};
