#pragma once

#include "dsp/blocks/base/QMRAbstractDSP.h"
#include "dsp/blocks/base/QMRAudioBuffer.h"
#include "dsp/blocks/delays/QMREasingFloat.h"
#include "dsp/blocks/filters/QMRLadderFilter.h"
#include "dsp/blocks/base/QMRResetter.h"
#include "dsp/blocks/equaliser/QMRTiltEQ.h"
#include "dsp/chain/tubetape/QMR0526EmphasisEQ.h"

#include <cstdint>
#include <memory>

// High-pass and low-pass ladders, a trim and a tilt; also holds the
// emphasis equaliser that wraps the saturation stages.
class QMR0526FilterSection
{
public:
    QMR0526FilterSection (uint32_t blockSize, double sampleRate, uint32_t numChannels,
                          std::shared_ptr<QMRResetter> resetter, bool oversampled, bool flatTilts = false);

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
